#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/document_library/utils/library_pickers.h"
#include "models/document_library_info.h"
#include "models/library_selection_item.h"

class QLabel;
class QStyledItemDelegate;

namespace corvanta {

class Clock;
class CorvantaSearchDropdown;
class CorvantaSearchMultiDropdown;
class DocumentLibrariesCubit;
class Timer;

// What the library pickers read: the registry, the user's rights and the connections' choices.
struct LibraryPickerServices {
    DocumentLibrariesCubit* registry = nullptr;
    // The cloud connections the user administers, in the order their checks finished.
    std::function<QCoro::Task<std::vector<TenantInfo>>()> adminTenants;
    // The ids of the libraries the user owns, as the last permission check found them.
    std::function<QStringList()> ownedLibraryIds;
    // The library choices of one connection.
    LibrarySelectionLoader::Source selectionItems;
    // Times the own report of `SimpleLibrarySelect`; null: the computer's time.
    Clock* clock = nullptr;
};

// Chooses a whole connection the user administers and/or a connected library the user owns. It
// reports the choice of the user, and its own choice once the lists are known when the caller
// gave none. Only the newest administrator check counts; a failed one keeps the items and ends
// the loading state without reporting.
class DocumentLibraryDropdown : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DocumentLibraryDropdownType type = DocumentLibraryDropdownType::documentLibraryOnly;
        std::optional<QString> selectedLibraryId;
        std::optional<QString> selectedTenantId;
        std::optional<QString> tenantId;
        bool enabled = true;
        bool required = false;
        std::function<void(TenantLibraryInfo)> onChanged;
    };
    DocumentLibraryDropdown(LibraryPickerServices services, Options options,
                            QWidget* parent = nullptr);
    ~DocumentLibraryDropdown() override;

    // A new type rebuilds the list and selects (and reports) its first item.
    void setType(DocumentLibraryDropdownType type);
    void setEnabled(bool enabled);
    void setRequired(bool required);
    void setOnChanged(std::function<void(TenantLibraryInfo)> onChanged);

    const std::vector<TenantLibraryInfo>& items() const { return items_; }
    const std::optional<TenantLibraryInfo>& selection() const { return selection_; }
    bool loading() const { return adminLoading_ || ownerLoading_; }
    CorvantaSearchDropdown* dropdown() const { return dropdown_; }
    // The title and search text of an item.
    QString itemTitle(const TenantLibraryInfo& item) const;
    // Picks an item as the user does.
    void pick(int index);

private:
    QCoro::Task<void> fillListItems(bool refill);
    QCoro::Task<void> checkUserIsAdmin();
    void checkUserIsOwner();
    void select(std::optional<TenantLibraryInfo> item, bool report);
    void redraw();

    LibraryPickerServices services_;
    Options options_;
    DocumentLibraryDropdownType lastType_;
    std::vector<DocumentLibraryInfo> owned_;
    std::vector<TenantInfo> administered_;
    std::vector<TenantLibraryInfo> items_;
    std::optional<TenantLibraryInfo> selection_;
    bool adminLoading_ = false;
    bool ownerLoading_ = false;
    int adminGeneration_ = 0;
    CorvantaSearchDropdown* dropdown_;
    QStyledItemDelegate* delegate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The caller's field decoration: its label and hint.
struct LibraryFieldDecoration {
    QString label;
    QString hint;
};

// A form field holding the `id1` of one library choice of a connection (and further ones). It
// loads the choices unless it is given them; after a load it reports the item of its initial
// value once.
class LibrarySelectionDropdown : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString name;
        QString tenantId;
        QStringList additionalTenantIds;
        std::optional<std::vector<LibrarySelectionItem>> items;
        std::optional<QString> initialValue;
        bool enabled = true;
        LibraryFieldDecoration decoration;
        std::function<void(std::optional<LibrarySelectionItem>)> onChanged;
        // The field's error text for a value; none when it is valid.
        std::function<std::optional<QString>(const std::optional<QString>&)> validator;
    };
    LibrarySelectionDropdown(LibraryPickerServices services, Options options,
                             QWidget* parent = nullptr);

    // A new connection starts over: given items are taken again, otherwise they load again.
    void setTenantId(const QString& tenantId);
    void setEnabled(bool enabled);

    const QString& name() const { return options_.name; }
    const std::optional<QString>& value() const { return value_; }
    const std::vector<LibrarySelectionItem>& items() const { return items_; }
    bool loading() const { return loader_->loading(); }
    // Runs the validator and shows its error; true when valid.
    bool validate();
    CorvantaSearchDropdown* dropdown() const { return dropdown_; }
    QLabel* errorLabel() const { return error_; }
    void pick(int index);

private:
    void start();
    void redraw();

    LibraryPickerServices services_;
    Options options_;
    std::optional<QString> value_;
    std::vector<LibrarySelectionItem> items_;
    LibrarySelectionLoader* loader_;
    CorvantaSearchDropdown* dropdown_;
    QLabel* error_;
    QStyledItemDelegate* delegate_;
};

// Several library choices of a connection (and further ones) at once; the choice is kept across
// loads.
class LibrarySelectionMultiDropdown : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString tenantId;
        QStringList additionalTenantIds;
        LibraryFieldDecoration decoration;
        std::function<void(std::vector<LibrarySelectionItem>)> onChanged;
        std::function<void(std::vector<LibrarySelectionItem>)> onItemsLoaded;
    };
    LibrarySelectionMultiDropdown(LibraryPickerServices services, Options options,
                                  QWidget* parent = nullptr);
    void setTenantId(const QString& tenantId);

    const std::vector<LibrarySelectionItem>& items() const { return items_; }
    const std::vector<LibrarySelectionItem>& selected() const { return selected_; }
    bool loading() const { return loader_->loading(); }
    CorvantaSearchMultiDropdown* dropdown() const { return dropdown_; }
    void choose(const std::vector<int>& indexes);

private:
    void redraw();
    LibrarySelectionLoader* loader_;
    Options options_;
    std::vector<LibrarySelectionItem> items_;
    std::vector<LibrarySelectionItem> selected_;
    CorvantaSearchMultiDropdown* dropdown_;
    QStyledItemDelegate* delegate_;
};

// A compact picker of the connected libraries whose ids the caller lists. It keeps its choice
// while offered (else the caller's, else the first) and, a second after (re)building its list,
// reports that choice when the caller holds another.
class SimpleLibrarySelect : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QStringList libraryIds;
        std::optional<QString> selectedLibraryId;
        bool enabled = true;
        std::function<void(DocumentLibraryInfo)> onChanged;
    };
    SimpleLibrarySelect(LibraryPickerServices services, Options options, QWidget* parent = nullptr);
    ~SimpleLibrarySelect() override;

    void setLibraryIds(const QStringList& ids);
    // Shows the connected library with that id (or none); reports nothing.
    void setSelectedLibraryId(const std::optional<QString>& id);
    void setEnabled(bool enabled);

    const std::vector<DocumentLibraryInfo>& items() const { return items_; }
    const std::optional<DocumentLibraryInfo>& selection() const { return selection_; }
    CorvantaSearchDropdown* dropdown() const { return dropdown_; }
    void pick(int index);

private:
    void initItems();
    void redraw();

    LibraryPickerServices services_;
    Options options_;
    std::vector<DocumentLibraryInfo> items_;
    std::vector<DocumentLibraryInfo> shownLibraries_;
    std::optional<DocumentLibraryInfo> selection_;
    std::unique_ptr<Timer> report_;
    CorvantaSearchDropdown* dropdown_;
    QStyledItemDelegate* delegate_;
};

}  // namespace corvanta
