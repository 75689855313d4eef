#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/document_library_info.h"
#include "models/tenant_info.h"
#include "utils/toast_sink.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QStyledItemDelegate;

namespace corvanta {

class CVButton;
class Clock;
class DocLibListTile;
class DocumentLibrariesCubit;
class IGeneralConnectorApi;
class SearchCorvantaList;
class SearchListModel;
class SpinningIcon;

// One row of the library and site lists: the provider icon, a bold title and up to two lines.
struct LibraryRow {
    QString title;
    QString subtitle;
    QString info;
    QString iconPath;
    bool isTenantItem = false;
    bool selected = false;
};
// Draws list rows as library rows; `rowOf` answers the row of an item index.
QStyledItemDelegate* makeLibraryRowDelegate(std::function<LibraryRow(int itemIndex)> rowOf,
                                            QObject* parent);

// A thin line in the hint colour between parts of a library screen.
QFrame* makeLibraryDivider(QWidget* parent);

// What the library screens ask of the rest of the program; unset hooks are skipped.
struct LibraryViewServices {
    DocumentLibrariesCubit* registry = nullptr;
    // Sites and libraries of a connection; without it the picker lists nothing.
    IGeneralConnectorApi* connectors = nullptr;
    // Times the second ask for sites; null: the computer's time.
    Clock* clock = nullptr;
    // The set-up holder beside the view: whether it holds a chosen library, and handing one to
    // it (which connects it and learns whether the user owns it).
    std::function<bool()> setupHasLibrary;
    std::function<void(DocumentLibraryInfo)> setSetupLibrary;
    // The one library of a single-library connection; none for other kinds.
    std::function<std::optional<DocumentLibraryInfo>(const TenantInfo&)> singleLibrary;
    // Records the tab as the selected file manager of the connection.
    std::function<void(const QString& tabId, const QString& connectionId)> selectTab;
    // Closes every tab of the library in its connection's tab holder.
    std::function<void(const QString& connectionId, const DocumentLibraryInfo&)> closeLibTabs;
    // Asks before a library is removed; empty: the confirmation dialog.
    std::function<QCoro::Task<bool>(QWidget* context)> confirmRemove;
    std::function<void(const Toast&)> toast;
};

// The connected libraries of one connection, searchable, with a refresh button. A tap chooses a
// library; in manage mode rows do not react to taps and carry a remove button instead.
class MyDocumentLibraries : public QWidget {
    Q_OBJECT
public:
    using Selected = std::function<void(DocumentLibraryInfo)>;
    MyDocumentLibraries(LibraryViewServices services, TenantInfo connection, bool manageMode,
                        Selected onSelected, QWidget* parent = nullptr);

    const std::vector<DocumentLibraryInfo>& libraries() const { return libraries_; }
    SearchCorvantaList* list() const { return list_; }
    QLabel* emptyText() const { return empty_; }
    CVButton* refreshButton() const { return refresh_; }
    bool refreshing() const { return refreshing_; }
    // The remove buttons of the shown rows (manage mode), in row order.
    QList<CVButton*> removeButtons() const;
    QCoro::Task<void> refresh();
    QCoro::Task<void> remove(DocumentLibraryInfo library);

private:
    void follow();
    void placeRemoveButtons();

    LibraryViewServices services_;
    TenantInfo connection_;
    bool manageMode_;
    Selected onSelected_;
    bool refreshing_ = false;
    std::vector<DocumentLibraryInfo> libraries_;
    QStackedLayout* stack_;
    QLabel* empty_;
    SearchCorvantaList* list_;
    CVButton* refresh_;
    SpinningIcon* spinner_;
};

// The sites (drives for the local disk) of a connection and the libraries of a chosen site; a
// tap connects a library, a row connects every site at once.
class AddDocumentLibrary : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void(DocumentLibraryInfo)> onLibraryAdded;
        std::function<void()> onBack;
        bool hideBack = false;
        bool hideConnectAll = false;
    };
    AddDocumentLibrary(LibraryViewServices services, TenantInfo connection, Options options,
                       QWidget* parent = nullptr);
    ~AddDocumentLibrary() override;

    // None until loaded.
    const std::optional<std::vector<SharePointSite>>& shownSites() const { return shownSites_; }
    const std::optional<std::vector<SharePointDocLibrary>>& shownLibraries() const {
        return shownLibraries_;
    }
    const std::optional<SharePointSite>& chosenSite() const { return chosenSite_; }
    bool connectingAll() const { return connectingAll_; }
    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    QLabel* title() const { return title_; }
    QLabel* emptyText() const { return empty_; }
    CVButton* backButton() const { return back_; }
    CVButton* connectAllButton() const { return connectAll_; }
    DocLibListTile* placeholder() const { return placeholder_; }

    // A tap on the shown site or library at a position of the shown list.
    void tapSite(int index);
    void tapLibrary(int index);
    QCoro::Task<void> connectAll();
    void leaveSite();
    void setQuery(const QString& text);

private:
    QCoro::Task<void> loadSites();
    QCoro::Task<void> loadLibraries(SharePointSite site);
    void addLibrary(const SharePointDocLibrary& library, const SharePointSite& site);
    void applyQuery();
    void redraw();
    bool isLocal() const;

    LibraryViewServices services_;
    TenantInfo connection_;
    Options options_;
    QString query_;
    std::optional<std::vector<SharePointSite>> sites_;
    std::optional<std::vector<SharePointSite>> shownSites_;
    std::optional<SharePointSite> chosenSite_;
    std::optional<std::vector<SharePointDocLibrary>> libraries_;
    std::optional<std::vector<SharePointDocLibrary>> shownLibraries_;
    bool connectingAll_ = false;
    // Bumped when the chosen site changes: a late library answer for another site is dropped.
    int siteGeneration_ = 0;
    QLabel* title_;
    CVButton* back_;
    QLineEdit* search_;
    CVButton* connectAll_;
    QWidget* divider_;
    DocLibListTile* placeholder_;
    QLabel* empty_;
    QListView* list_;
    SearchListModel* model_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The libraries of one connection: the connected ones, or the picker of further ones. Opening it
// asks the registry to connect every library the connection's provider lists.
class SelectDocumentLibraryView : public QWidget {
    Q_OBJECT
public:
    using Chosen = std::function<void(DocumentLibraryInfo library, bool existing)>;
    struct Options {
        bool manageMode = false;
        std::optional<QString> tabId;
    };
    SelectDocumentLibraryView(LibraryViewServices services, TenantInfo connection, Chosen onChanged,
                              Options options, QWidget* parent = nullptr);
    // The in-tab form without the registry's other services.
    SelectDocumentLibraryView(DocumentLibrariesCubit& registry, TenantInfo connection,
                              Chosen onChanged, QWidget* parent = nullptr);

    bool adding() const { return adding_; }
    MyDocumentLibraries* myLibraries() const { return mine_; }
    AddDocumentLibrary* picker() const { return picker_; }
    QWidget* header() const { return header_; }
    // The connected libraries' list and its empty text (of the connected-libraries view).
    const std::vector<DocumentLibraryInfo>& libraries() const;
    SearchCorvantaList* list() const;
    QLabel* emptyText() const;

private:
    void addICloud(const DocumentLibraryInfo& library);
    void showBody();

    LibraryViewServices services_;
    TenantInfo connection_;
    Chosen onChanged_;
    Options options_;
    bool adding_ = false;
    std::optional<TenantInfo> pickerConnection_;
    QWidget* header_ = nullptr;
    QStackedLayout* body_;
    MyDocumentLibraries* mine_ = nullptr;
    AddDocumentLibrary* picker_ = nullptr;
};

}  // namespace corvanta
