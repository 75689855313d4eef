#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/document_types_management/cubit/document_type_edit/tag_list_changes.h"
#include "features/document_types_management/widgets/document_types_services.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace corvanta {

class CVButton;

// The title of a group: a button to add a group (no group), to name it, or its name with the
// rename, add-field and menu buttons; editing shows a text field with cancel and confirm.
class TagGroupTitle : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(BackEndTagsGroup)> onCreate;
        std::function<void(BackEndTagsGroup)> onChange;
        std::function<void(int position)> onMove;
        std::function<void()> onDelete;
        std::function<void()> onAddTag;
    };
    TagGroupTitle(std::optional<BackEndTagsGroup> group, bool isLast, int position, Actions actions,
                  QWidget* parent = nullptr);
    bool editing() const { return editing_; }
    QLineEdit* nameEdit() const { return edit_; }
    CVButton* confirmButton() const { return confirm_; }
    // The menu's entries as shown: move up, move down, delete.
    QStringList menuEntries() const;
    void startEditing();
    void cancel();
    void confirm();

private:
    void build();
    std::optional<BackEndTagsGroup> group_;
    bool isLast_;
    int position_;
    Actions actions_;
    bool editing_ = false;
    std::optional<QString> name_;
    QLineEdit* edit_ = nullptr;
    CVButton* confirm_ = nullptr;
};

// The type's fields in their groups: drag to reorder or move between groups, add from the
// all-tags picker, open a field's options or its tag editor, name, add, move and delete groups.
class DocumentTypeEditTags : public QWidget {
    Q_OBJECT
public:
    DocumentTypeEditTags(DocumentTypeEditCubit& cubit, const DocumentTypesServices& services,
                         QWidget* parent = nullptr);
    const std::vector<TagListItem>& items() const { return items_; }
    QListWidget* list() const { return list_; }
    TagGroupTitle* defaultTitle() const { return defaultTitle_; }
    TagGroupTitle* newGroupTitle() const { return newGroupTitle_; }

    void reorder(int from, int to);
    QCoro::Task<void> addTag(BackEndTagsGroup group);
    void changeField(const BackEndCustomFieldOrder& field);
    void deleteField(const BackEndCustomFieldOrder& field);
    QCoro::Task<void> editField(BackEndCustomFieldOrder field);
    QCoro::Task<void> fieldOptions(BackEndCustomFieldOrder field);

private:
    void rebuild();
    void buildTitles(const BackEndDocumentTypeResult& type);
    void buildRows(const BackEndDocumentTypeResult& type);
    QWidget* rowWidget(const TagListItem& item, QListWidgetItem* row,
                       const BackEndDocumentTypeResult& type);
    // Shows `next` by moving one shown row, when that is all that changed.
    bool followMove(std::vector<TagListItem>& next);
    TagGroupTitle::Actions groupActions(const BackEndTagsGroup& group);
    DocumentTypeEditCubit& cubit_;
    DocumentTypesServices services_;
    std::vector<TagListItem> items_;
    std::vector<QWidget*> rows_;  // the widget of each item's row
    std::vector<BackEndCustomFieldOrder> shownFields_;
    std::vector<BackEndTagsGroup> shownGroups_;
    bool shownAi_ = false;
    bool built_ = false;
    QWidget* defaultSlot_;
    TagGroupTitle* defaultTitle_ = nullptr;
    QListWidget* list_;
    QWidget* newGroupSlot_;
    TagGroupTitle* newGroupTitle_ = nullptr;
};

}  // namespace corvanta
