#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/tags_management/cubit/edit_tag/edit_tag_cubit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QVBoxLayout;

namespace corvanta {

class CorvantaDialog;
class ExpandedSection;
class CVButton;
class DragReorder;
class DocumentLibraryDropdown;
struct DocumentTypesServices;

// The rights and backend calls of a tag editor, from the program's services.
EditTagServices editTagServices(const DocumentTypesServices& services);

// The kinds a tag can have in the editor (every kind but library selection), in order.
std::vector<int> editableTagKinds();
// The example lines of the number options: 100000 and 0 in the display format and pattern.
QStringList numberExamples(std::optional<NumberDisplayFormat> format, std::optional<int> decimals,
                           const std::optional<QString>& pattern);

// Autofill from an e-mail header or an EXIF tag: shown for text, date and date-time tags.
class TagAutofillOptions : public QWidget {
    Q_OBJECT
public:
    explicit TagAutofillOptions(EditTagCubit& cubit, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return toggle_; }
    QRadioButton* exifChoice() const { return exif_; }
    QRadioButton* mailChoice() const { return mail_; }
    QWidget* valueInput() const { return value_; }

private:
    void redraw();
    EditTagCubit& cubit_;
    QCheckBox* toggle_;
    // Opens while autofill is on, closes otherwise (animated).
    ExpandedSection* section_;
    QRadioButton* exif_;
    QRadioButton* mail_;
    QVBoxLayout* valueSlot_;
    QPointer<QWidget> value_;
    std::optional<QString> shownExif_;
    std::optional<EmailOption> shownMail_;
    bool shownAny_ = false;
};

// One option of a select tag: its number, text, description and colour; edited in place.
class SelectItem : public QWidget {
    Q_OBJECT
public:
    SelectItem(const BackEndCustomFieldSelectionItem& option, bool enabled, int position,
               bool startEditing, QWidget* parent = nullptr);
    bool editing() const { return editing_; }
    QLineEdit* textEdit() const { return text_; }
    QPlainTextEdit* infoEdit() const { return info_; }
    CVButton* colorButton() const { return color_; }
    CVButton* editButton() const { return edit_; }
    CVButton* doneButton() const { return done_; }
    CVButton* deleteButton() const { return delete_; }
    QWidget* dragHandle() const { return handle_; }
    const BackEndCustomFieldSelectionItem& workingCopy() const { return copy_; }
    // The colour picker's choice: transparent removes the colour.
    void setColor(const std::optional<QColor>& color);

Q_SIGNALS:
    void editStarted();
    void edited(const BackEndCustomFieldSelectionItem& option);
    void removed(const BackEndCustomFieldSelectionItem& option);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    BackEndCustomFieldSelectionItem option_;
    BackEndCustomFieldSelectionItem copy_;
    bool enabled_;
    int position_;
    bool editing_;
    QLineEdit* text_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    CVButton* color_ = nullptr;
    CVButton* edit_ = nullptr;
    CVButton* done_ = nullptr;
    CVButton* delete_ = nullptr;
    QWidget* handle_ = nullptr;
};

// The options of a select tag: a column of option rows, reordered by their drag handles (or
// Alt+Up/Down on a handle), and "add option". The rows are plain widgets, so that each option's
// controls are in the accessibility tree.
class SelectOptions : public QWidget {
    Q_OBJECT
public:
    explicit SelectOptions(EditTagCubit& cubit, QWidget* parent = nullptr);
    // The column holding the option rows.
    QWidget* list() const { return list_; }
    CVButton* addButton() const { return add_; }
    int count() const { return int(items_.size()); }
    SelectItem* item(int row) const;
    // Moves the option at `from` before the option at `to` (`to` = count: to the end).
    void move(int from, int to);

private:
    void redraw();
    void apply(std::vector<BackEndCustomFieldSelectionItem> items);
    EditTagCubit& cubit_;
    QWidget* list_;
    QList<QWidget*> items_;
    DragReorder* reorder_;
    // The stored option whose Edit was pressed, while options are edited.
    std::optional<int> editingRow_;
    CVButton* add_;
    std::optional<std::vector<BackEndCustomFieldSelectionItem>> shownItems_;
    int shownType_ = -1;
    bool shownEditing_ = false;
};

// The inputs of the tag editor.
class EditTagDetails : public QWidget {
    Q_OBJECT
public:
    EditTagDetails(EditTagCubit& cubit, const DocumentTypesServices& services,
                   bool lockLibrary = false, QWidget* parent = nullptr);
    DocumentLibraryDropdown* library() const { return library_; }
    QLineEdit* name() const { return name_; }
    QLineEdit* description() const { return description_; }
    QComboBox* kind() const { return kind_; }
    QWidget* numberOptions() const { return number_; }
    QComboBox* numberFormat() const { return format_; }
    QComboBox* leadingZeros() const { return zeros_; }
    QComboBox* decimalPlaces() const { return decimals_; }
    QStringList examples() const;
    QCheckBox* aiImageLabeling() const { return aiLabels_; }
    TagAutofillOptions* autofill() const { return autofill_; }
    SelectOptions* options() const { return options_; }

private:
    void redraw();
    EditTagCubit& cubit_;
    DocumentLibraryDropdown* library_ = nullptr;
    QLineEdit* name_;
    QLineEdit* description_;
    QWidget* kindRow_;
    QComboBox* kind_;
    QWidget* number_;
    QComboBox* format_;
    QComboBox* zeros_;
    QComboBox* decimals_;
    QLabel* example_;
    QCheckBox* aiLabels_;
    TagAutofillOptions* autofill_;
    SelectOptions* options_;
    bool lockLibrary_ = false;
};

struct EditTagDialogOptions {
    std::optional<BackEndcustomFieldResult> customField;
    std::optional<QString> driveId;
    std::optional<QString> tenantId;
    // The calling document type is a template: no delete.
    bool isTemplate = false;
    // The new tag stays in the given library or connection (a tag made for a document type).
    bool lockLibrary = false;
    // Runs after the tag was deleted.
    std::function<void()> onDeleted;
};

// The tag editor: its dialog (which owns its state holder) and the result it closes with.
CorvantaDialog* makeEditTagDialog(QWidget* context, const DocumentTypesServices& services,
                                  EditTagDialogOptions options,
                                  std::shared_ptr<std::optional<BackEndcustomFieldResult>> result);
// The saved tag (a template field's edited copy); none when cancelled or deleted.
QCoro::Task<std::optional<BackEndcustomFieldResult>> showEditTagDialog(
    QWidget* context, DocumentTypesServices services, EditTagDialogOptions options);

}  // namespace corvanta
