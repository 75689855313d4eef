#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/smart_search/cubit/smart_search/smart_search_state.h"
#include "models/document_libraries_state.h"
#include "utils/cubit.h"

namespace corvanta {

class Clock;
class SearchViewActionExtension;
class SmartSearchBackend;
class Timer;

// What the smart search uses besides the backend.
struct SmartSearchServices {
    SmartSearchBackend& backend;
    Clock& clock;
    // The connection registry's state, read at every call.
    std::function<DocumentLibrariesState()> libraries;
    // The app setting's default sort of the search; empty: "TagsEdited", descending.
    std::function<SortColumnDetails()> defaultSort = {};
    // The favourites' mirror of the saved views: the views and whether the list is complete (an
    // incomplete list removes no favourite).
    std::function<void(const std::vector<SearchView>& views, bool complete)> updateFavorites = {};
};

// How a search-view action over all hits ended.
struct ExtensionActionOutcome {
    enum class Kind { done, notRun, failed };
    Kind kind = Kind::notRun;
    // The reason it did not run or the error; for a finished run, how many hits it sent.
    QString message;
    int hits = 0;
};

// The one smart search of the program: the query with its 200 ms typing debounce, the active
// view, the paged result (only the newest request's answer is applied), the suggestions, and the
// saved views with their favourite marks.
class SmartSearchCubit : public Cubit<SmartSearchState> {
public:
    static constexpr int kDebounceMs = 200;

    explicit SmartSearchCubit(SmartSearchServices services, QObject* parent = nullptr);
    ~SmartSearchCubit() override;

    // ---- query and paging ----
    // A keystroke: the query runs 200 ms after the last one, unless it is the running query.
    void search(const QString& text, bool loadTagSuggestions = true, bool showTagsLoading = true);
    // A new query: a fresh result, the suggestions and page 0. With `selectedTag` the chip (or
    // `tagText` of a tags field's chip) becomes the only selected tag first.
    void setSearch(const QString& text, bool loadTagSuggestions = true,
                   std::optional<BackEndQuickResult> selectedTag = std::nullopt,
                   std::optional<QString> tagText = std::nullopt, bool showTagsLoading = true);
    // A chip pressed outside the search (a listing's tag): the chip alone, on the empty view
    // and without text, so that the search shows what the chip finds.
    void searchByChip(const BackEndQuickResult& chip, std::optional<QString> tagText);
    QCoro::Task<void> loadPage(int page, bool silent = false);
    void changePage(int page);
    QCoro::Task<void> loadPageByTag(BackEndSearchType type);
    // Reads the current page again; silent keeps it on screen meanwhile.
    void refresh(bool silent = false);

    // ---- selections, sorting, flags ----
    void toggleTagSelection(const BackEndQuickResult& tag, bool reset = false);
    void toggleMultiTagSelection(const BackEndQuickResult& tag, const QString& value,
                                 bool reset = false);
    void toggleDocumentTypeSelection(const BackEndDocumentTypeResult& type);
    void toggleDriveSelection(const DocumentLibraryInfo& library);
    void setExtendedSearch(
        std::vector<BackEndDocumentTypeResult> documentTypes,
        std::vector<BackEndFilterOperation> filterOperations,
        std::vector<BackEndOrderOperation> orderOperations,
        std::optional<std::vector<BackEndcustomFieldResult>> additionalColumns = std::nullopt,
        std::optional<std::vector<DocumentLibraryInfo>> selectedDrives = std::nullopt);
    void setSorting(bool desc, const QString& keyName, int type);
    void clearSorting();
    void toogleShowFilter();
    void toogleMyActivities();

    // ---- suggestions, document types, patches ----
    QCoro::Task<void> loadAllDocumentTypes();
    // The distinct connection ids of the cloud libraries that stand for a whole connection.
    QStringList globalTenantIds() const;
    // The ids of every cloud library.
    QStringList docLibGuids() const;
    void setResultAsDeleted(const QString& documentId);
    void setResultAsRenamed(const QString& documentId, const QString& name);
    QCoro::Task<void> reloadItem(QString documentId);
    // Loads every page and hands all hits to the action. Runs one action at a time, only for a
    // view with a document type; says why it did not run.
    QCoro::Task<ExtensionActionOutcome> startSearchExtensionAction(
        const SearchViewActionExtension* action);

    // ---- saved views ----
    QCoro::Task<void> loadSearchViews();
    void setActiveSearchView(const SearchView& view, std::optional<bool> showFilter = std::nullopt);
    void resetActiveSearchView();
    // Each raises the backend's error and then changes nothing.
    QCoro::Task<void> createSearchView(SearchView view);
    QCoro::Task<void> saveSearchView(SearchView view);
    QCoro::Task<void> saveActiveView();
    QCoro::Task<void> renameSearchViewById(int id, QString name);
    // Flips the mark at once and stores it; a refused mark comes back, and the error is raised.
    QCoro::Task<void> toogleSearchViewFavorite(SearchView view);
    // Takes a view deleted on the backend out of the list; the active one stays, not editable.
    void deleteSearchView(const SearchView& view);

    SearchView defaultView() const;

private:
    // Starts a new query with the current text.
    void startQuery(bool showTagsLoading = true);
    QCoro::Task<void> requestPage(int page, bool silent);
    SearchEngineQuery queryFor(int page) const;
    void updateActiveView(
        std::optional<BackEndOrderOperation> gridSort,
        std::optional<std::vector<BackEndQuickResult>> tags = std::nullopt,
        std::optional<std::vector<DocumentLibraryInfo>> drives = std::nullopt,
        std::optional<std::vector<BackEndDocumentTypeResult>> types = std::nullopt,
        std::optional<std::vector<BackEndFilterOperation>> filters = std::nullopt,
        std::optional<std::vector<BackEndOrderOperation>> orders = std::nullopt,
        std::optional<std::vector<BackEndcustomFieldResult>> columns = std::nullopt);
    QCoro::Task<void> loadDocumentTypeSuggestions(quint64 generation);
    QCoro::Task<void> loadCustomFieldSuggestions(quint64 generation);
    QStringList suggestionLibraries() const;
    void mirrorFavorites(const QList<SearchView>& views);

    SmartSearchServices services_;
    std::unique_ptr<Timer> debounce_;
    // The newest page request; an answer of any other is dropped.
    QString requestToken_;
    // The newest query's suggestion loads; answers of an older query are dropped.
    quint64 suggestionGeneration_ = 0;
    // Whether the last load of the saved views heard from every connection.
    bool viewsComplete_ = true;
};

}  // namespace corvanta
