/*
 * Drives the smart search: holds the query, its paged hits, the filters of the active view, the
 * suggestions and the saved views in one immutable-style state that is copied, changed and
 * emitted. A change of text, chip, type, library or sort goes through updateActiveView and
 * startQuery into setSearch, which empties the result and asks for page 0. Network calls are
 * coroutines that outlive their caller, so each one checks after its wait that the cubit still
 * exists. Page answers are also matched against requestToken_, and suggestion answers against
 * suggestionGeneration_, so that late ones are dropped.
 */
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"

#include <QPointer>
#include <algorithm>

#include "features/extensions/search_view_action_extension.h"
#include "features/smart_search/repositories/smart_search_backend.h"
#include "utils/clock.h"
#include "utils/generate_guid.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

// Copies the elements, since the Qt list stays in use in the state.
template <class T>
std::vector<T> toVector(const QList<T>& list) {
    return std::vector<T>(list.cbegin(), list.cend());
}

// Takes the vector by value and moves its elements over, so a caller that passes an rvalue pays
// for no element copies.
template <class T>
QList<T> toList(std::vector<T> list) {
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (T& item : list) out.push_back(std::move(item));
    return out;
}

// A library whose global flag is unset counts as an ordinary one.
bool isGlobal(const DocumentLibraryInfo& library) {
    return library.lib.isGlobalLibrary.value_or(false);
}

// Exception text is read as UTF-8. An exception without text gets a translated fallback, so the
// user is not shown an empty message.
QString errorText(const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? corvanta::tr("smart_search_screens.unknown_error") : text;
}

// What the user reads when an action's service refused it: the action, and what to do about it.
QString refusalText(const QString& action, int status) {
    // The status picks the advice: 401 and 403 mean access was denied; 429 and everything from 500
    // up count as temporarily unavailable; the rest are plain refusals. So 503 gives the
    // "unavailable" text and 404 the "refused" one.
    const char* key = status == 401 || status == 403 ? "smart_search_screens.action_failed_denied"
                      : status >= 500 || status == 429
                          ? "smart_search_screens.action_failed_unavailable"
                          : "smart_search_screens.action_failed_refused";
    return corvanta::tr(key, {action, QString::number(status)});
}

// Ends the cause with a full stop when it has none, because it is placed inside a translated
// sentence: "Timeout" becomes "Timeout.", while "Timeout." stays as it is.
QString failureText(const QString& action, QString cause) {
    if (!cause.endsWith(QLatin1Char('.'))) cause += QLatin1Char('.');
    return corvanta::tr("smart_search_screens.action_failed", {action, cause});
}

}  // namespace

// Prints list sizes and the active view's name instead of their contents; a search that was never
// set appears as null, which tells it apart from an empty one.
QString SmartSearchState::toString() const {
    return QStringLiteral(
               "SmartSearchState(search: %1, userIsTyping: %2, totalItems: %3, curPage: %4, "
               "showFilter: %5, activeSearchView: %6, activeSearchViewHasChanges: %7, "
               "searchViews: %8, myActivities: %9)")
        .arg(search.value_or(QStringLiteral("null")))
        .arg(userIsTyping)
        .arg(searchResult.totalItems)
        .arg(searchResult.curPage)
        .arg(showFilter)
        .arg(activeSearchView.name)
        .arg(activeSearchViewHasChanges)
        .arg(searchViews.size())
        .arg(myActivities);
}

// The timer is created from the member services_, since the parameter has already been moved from.
// The first state is put in place with replaceState once services_ is filled, because defaultView
// reads the sort callback from it.
SmartSearchCubit::SmartSearchCubit(SmartSearchServices services, QObject* parent)
    : Cubit<SmartSearchState>(SmartSearchState{}, parent),
      services_(std::move(services)),
      debounce_(services_.clock.createTimer()) {
    SmartSearchState initial;
    initial.activeSearchView = defaultView();
    replaceState(std::move(initial));
}

SmartSearchCubit::~SmartSearchCubit() = default;

// Built afresh on each call, so the result follows the current answer of the defaultSort callback.
// Without that callback the sort is TagsEdited, newest first. updateActiveView also compares
// against this view to decide whether there are changes.
SearchView SmartSearchCubit::defaultView() const {
    return SearchView::defaultView(
        services_.defaultSort
            ? services_.defaultSort()
            : SortColumnDetails{QStringLiteral("TagsEdited"), SortDirection::descending});
}

// ---- query and paging ---------------------------------------------------------------------

void SmartSearchCubit::search(const QString& text, bool loadTagSuggestions, bool showTagsLoading) {
    // Each keystroke restarts the wait, so only the text that stands for kDebounceMs is searched.
    // The typing flag goes out at once, before the wait begins.
    debounce_->stop();
    SmartSearchState next = state();
    next.userIsTyping = true;
    next.documentTypeSuggestionsLoading = showTagsLoading;
    next.customFieldSuggestionsLoading = showTagsLoading;
    emit(std::move(next));
    QPointer<SmartSearchCubit> self(this);
    debounce_->start(std::chrono::milliseconds(kDebounceMs), false,
                     [self, text, loadTagSuggestions, showTagsLoading] {
                         if (!self) return;
                         // Typing that ends at the text already searched, such as adding a letter
                         // and deleting it again, only clears the typing flag and keeps the hits.
                         // A search that was never set does not equal an empty text, so the first
                         // empty query still runs.
                         if (self->state().search == text) {
                             SmartSearchState done = self->state();
                             done.userIsTyping = false;
                             self->emit(std::move(done));
                             return;
                         }
                         self->setSearch(text, loadTagSuggestions, std::nullopt, std::nullopt,
                                         showTagsLoading);
                     });
}

// Stores the text, drops the old hits and error, and then starts the requests. The new state must
// be emitted first, because queryFor and the suggestion loaders read the text from state(). With a
// selected tag no page is requested here: the toggle methods put the chip into the view and come
// back through startQuery without a tag.
void SmartSearchCubit::setSearch(const QString& text, bool loadTagSuggestions,
                                 std::optional<BackEndQuickResult> selectedTag,
                                 std::optional<QString> tagText, bool showTagsLoading) {
    SmartSearchState next = state();
    next.search = text;
    next.userIsTyping = false;
    next.searchResult = SearchModel{};
    next.searchError.reset();
    next.documentTypeSuggestionsLoading = showTagsLoading;
    next.customFieldSuggestionsLoading = showTagsLoading;
    emit(std::move(next));
    if (loadTagSuggestions) {
        // Both loaders share one number, so both answers are accepted until the next query raises
        // it. When a chip follows, the startQuery at the end of its toggle raises it again, and
        // the answers asked for before the chip was in the view are dropped.
        const quint64 generation = ++suggestionGeneration_;
        loadCustomFieldSuggestions(generation);
        loadDocumentTypeSuggestions(generation);
    }
    if (!selectedTag) {
        requestPage(0, false);
        return;
    }
    // Fields of the tags type hold several values and are toggled value by value; other chips are
    // toggled whole. Both calls pass reset as true, so the new chip replaces the custom-field
    // chips chosen before.
    const bool tagsField = selectedTag->customField &&
                           selectedTag->customField->typeNumber == int(AutoFormFieldType::tags);
    if (tagsField)
        toggleMultiTagSelection(*selectedTag, tagText.value_or(QString()), true);
    else
        toggleTagSelection(*selectedTag, true);
}

void SmartSearchCubit::searchByChip(const BackEndQuickResult& chip,
                                    std::optional<QString> tagText) {
    // A keystroke still waiting would search its text after the chip.
    debounce_->stop();
    // Going back to the default view first makes the chip the only condition: filters, libraries
    // and types of the former view are gone, and the search text is emptied by the call below.
    SmartSearchState next = state();
    next.activeSearchView = defaultView();
    next.activeSearchViewHasChanges = false;
    emit(std::move(next));
    setSearch(QString(), true, chip, std::move(tagText));
}

// Runs the current text again after the view has changed. The suggestions are requested again too,
// because they depend on the view's chips and libraries.
void SmartSearchCubit::startQuery(bool showTagsLoading) {
    setSearch(state().search.value_or(QString()), true, std::nullopt, std::nullopt,
              showTagsLoading);
}

// Turns the state into a backend query without changing anything. It must be called after the new
// state was emitted, since it reads nothing else but the library list from the services.
SearchEngineQuery SmartSearchCubit::queryFor(int page) const {
    const SearchView& view = state().activeSearchView;
    SearchEngineQuery query;
    query.searchText = state().search.value_or(QString());
    // Only custom-field chips travel as tags. Document types are kept separately in the view and
    // are sent by name.
    QStringList tags;
    for (const auto& chip : view.selectedTags)
        if (chip.tagType == TagType::customField) tags << chip.value;
    query.tags = tags;
    for (const auto& type : view.selectedDocumentTypes) query.documentTypes << type.name;
    // Explicit order operations win over the sort of a grid column, which applies only when there
    // are none. With neither, an empty list is sent instead of leaving the sort unset.
    if (!view.orderOperations.empty())
        query.sort = view.orderOperations;
    else if (view.tableSortOperation)
        query.sort = std::vector<BackEndOrderOperation>{*view.tableSortOperation};
    else
        query.sort = std::vector<BackEndOrderOperation>{};
    // No selected library means all cloud libraries, plus the tenants of the global ones. With a
    // selection, a global library adds only its tenant and an ordinary one only its id: global G
    // of tenant T together with ordinary L gives driveIds [L] and tenantIds [T]. Without a global
    // one among them, tenantIds stays unset.
    if (view.selectedDrives.empty()) {
        query.driveIds = docLibGuids();
        query.tenantIds = globalTenantIds();
    } else {
        QStringList tenants;
        for (const auto& library : view.selectedDrives) {
            if (isGlobal(library))
                tenants << library.tenantIdText();
            else
                query.driveIds << library.lib.id;
        }
        if (!tenants.isEmpty()) query.tenantIds = tenants;
    }
    query.pageSize = SearchModel::pageSize;
    query.pageIndex = page;
    query.filterOperations = view.filterOperations;
    query.isMyActivities = state().myActivities;
    query.searchType = state().searchType;
    return query;
}

// Fetches one page and merges it into the result. A loaded page is not asked for again unless the
// call is silent. There is one token for all pages, so a newer request for any page makes this
// answer void; pages that are all needed must be awaited one after the other.
QCoro::Task<void> SmartSearchCubit::requestPage(int page, bool silent) {
    if (state().searchResult.pageLoaded(page) && !silent) co_return;
    const SearchEngineQuery query = queryFor(page);
    const QString token = generateGuid();
    requestToken_ = token;
    QPointer<SmartSearchCubit> self(this);
    std::optional<BackEndSearchResultV2> answer;
    QString failure;
    try {
        answer = co_await services_.backend.search(query);
        if (!answer) failure = corvanta::tr("smart_search_screens.load_error");
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // The existence check has to come first, because the token is a member. A superseded answer
    // leaves the state alone, errors included, as the newer request will report its own outcome.
    if (!self || self->requestToken_ != token) co_return;
    if (!answer) {
        // The page stays unloaded; the grid offers it again.
        SmartSearchState next = state();
        next.searchError = failure;
        emit(std::move(next));
        co_return;
    }
    const int total = std::max(0, answer->totalItemsCount);
    const SearchModel& current = state().searchResult;
    // At most one page of hits, placed where it was asked for.
    std::vector<BackEndExternalDocumentResult> hits = std::move(answer->files);
    if (hits.size() > std::size_t(SearchModel::pageSize)) hits.resize(SearchModel::pageSize);
    SearchModel model;
    // An unchanged total means the positions of the other pages are still taken as valid, so the
    // page is placed among them and their hits and marks are kept.
    if (total == current.totalItems) {
        // Reached when the total changed and the page came back empty. With a page size of 50 and
        // 120 hits left, (120 + 49) / 50 - 1 gives 2 as the last page, so a request for page 4 is
        // repeated for page 2. The sum is done in 64 bits so that a huge total cannot overflow.
        model = current;
        model.place(page * SearchModel::pageSize, hits);
        model.loadedPages[page] = true;
    } else if (total > 0 && hits.empty() &&
               (qint64(total) + SearchModel::pageSize - 1) / SearchModel::pageSize - 1 < page) {
        // The page lies beyond the new end: ask for the new last page.
        co_await requestPage(
            int((qint64(total) + SearchModel::pageSize - 1) / SearchModel::pageSize) - 1, false);
        co_return;
    } else {
        // A changed total may have shifted every hit, so the model is built anew with only this
        // page filled. The other known pages stay listed but marked as not loaded, which makes
        // requestPage fetch them when they are needed.
        model.totalItems = total;
        model.slotCount = total;
        model.place(page * SearchModel::pageSize, hits);
        for (auto it = current.loadedPages.cbegin(); it != current.loadedPages.cend(); ++it)
            model.loadedPages.insert(it.key(), false);
        model.loadedPages[page] = true;
        model.curPage = page;
        model.loading = current.loading;
    }
    model.loading = false;
    SmartSearchState next = state();
    next.searchResult = std::move(model);
    next.searchError.reset();
    emit(std::move(next));
}

// Requests a page and tidies up afterwards. A silent load clears isSilentLoading whether the
// request succeeded, failed or was superseded.
QCoro::Task<void> SmartSearchCubit::loadPage(int page, bool silent) {
    QPointer<SmartSearchCubit> self(this);
    co_await requestPage(page, silent);
    if (!self) co_return;
    // When nothing is left but a later page is still current, the view goes back to page 0. This
    // cannot repeat endlessly, since curPage is 0 the next time.
    if (state().searchResult.totalItems == 0 && state().searchResult.curPage > 0) changePage(0);
    if (silent) {
        SmartSearchState next = state();
        next.isSilentLoading = false;
        emit(std::move(next));
    }
}

// The page number is emitted before loading, so the state shows the new page while its hits are
// still on their way. Negative numbers become 0; for a page already loaded no request is sent.
void SmartSearchCubit::changePage(int page) {
    SmartSearchState next = state();
    next.searchResult.curPage = std::max(0, page);
    emit(std::move(next));
    loadPage(std::max(0, page));
}

QCoro::Task<void> SmartSearchCubit::loadPageByTag(BackEndSearchType type) {
    SmartSearchState next = state();
    next.searchType = type;
    emit(next);
    // Hits of the former search type must not count as loaded, or requestPage would return without
    // asking for page 0.
    for (auto it = next.searchResult.loadedPages.begin(); it != next.searchResult.loadedPages.end();
         ++it)
        it.value() = false;
    emit(std::move(next));
    changePage(0);
    co_await requestPage(0, false);
}

// Reads the current page again and lets the others be fetched on demand. The text, the view and
// the total are kept, unlike in setSearch, which empties the result.
void SmartSearchCubit::refresh(bool silent) {
    SmartSearchState next = state();
    if (silent) next.isSilentLoading = true;
    SearchModel& model = next.searchResult;
    // A silent refresh leaves the current page marked as loaded while it is read again; the
    // request still goes out because silent skips the loaded check in requestPage.
    for (auto it = model.loadedPages.begin(); it != model.loadedPages.end(); ++it)
        if (!silent || it.key() != model.curPage) it.value() = false;
    // Steps back one page when the current one no longer exists, for instance after the last hit
    // on it was deleted: with 4 pages left (0 to 3), page 4 becomes page 3. It stays at 0 when
    // there are no pages.
    if (model.curPage + 1 > model.pageCount()) model.curPage = std::max(0, model.curPage - 1);
    next.searchError.reset();
    const int page = model.curPage;
    emit(std::move(next));
    loadPage(page, silent);
    loadAllDocumentTypes();
}

// ---- selections ---------------------------------------------------------------------------

void SmartSearchCubit::updateActiveView(
    std::optional<BackEndOrderOperation> gridSort,
    std::optional<std::vector<BackEndQuickResult>> tags,
    std::optional<std::vector<DocumentLibraryInfo>> drives,
    std::optional<std::vector<BackEndDocumentTypeResult>> types,
    std::optional<std::vector<BackEndFilterOperation>> filters,
    std::optional<std::vector<BackEndOrderOperation>> orders,
    std::optional<std::vector<BackEndcustomFieldResult>> columns) {
    // The arguments differ in what an empty optional means. The grid sort is always overwritten,
    // so nullopt removes it, and callers that change something else pass the present sort back in.
    // For all other arguments nullopt leaves the value alone, while an empty list clears it.
    SmartSearchState next = state();
    SearchView& view = next.activeSearchView;
    view.tableSortOperation = std::move(gridSort);
    if (tags) view.selectedTags = std::move(*tags);
    if (drives) view.selectedDrives = std::move(*drives);
    if (types) view.selectedDocumentTypes = std::move(*types);
    if (filters) view.filterOperations = std::move(*filters);
    if (orders) view.orderOperations = std::move(*orders);
    if (columns) view.customFields = std::move(*columns);
    next.activeSearchViewHasChanges = view != defaultView();
    emit(std::move(next));
}

// Adds the chip, or removes it when an equal one is selected. Document types have their own list
// in the view and are handed to toggleDocumentTypeSelection; for those, reset has no effect.
void SmartSearchCubit::toggleTagSelection(const BackEndQuickResult& tag, bool reset) {
    if (tag.tagType == TagType::documentType) {
        const auto& suggestions = state().documentTypeSuggestions;
        const auto it = std::find_if(suggestions.cbegin(), suggestions.cend(),
                                     [&](const auto& t) { return t.documentTypeId == tag.id; });
        if (it != suggestions.cend()) {
            toggleDocumentTypeSelection(*it);
            return;
        }
        // The chip names a type that is not among the suggestions, so a minimal one is made from
        // its id and name. These are what the selection compares and what the query sends.
        BackEndDocumentTypeResult type = BackEndDocumentTypeResult::newItem();
        type.name = tag.value;
        type.documentTypeId = tag.id;
        toggleDocumentTypeSelection(type);
        return;
    }
    std::vector<BackEndQuickResult> selection =
        reset ? std::vector<BackEndQuickResult>{} : state().activeSearchView.selectedTags;
    QList<BackEndQuickResult> suggestions = state().customFieldSuggestions;
    const auto selected = std::find(selection.begin(), selection.end(), tag);
    if (selected != selection.end()) {
        selection.erase(selected);
    } else {
        selection.push_back(tag);
        suggestions.removeOne(tag);
    }
    updateActiveView(state().activeSearchView.tableSortOperation, std::move(selection));
    // The state is read again after updateActiveView, as that call has already emitted the new
    // selection; a copy taken earlier would undo it.
    SmartSearchState next = state();
    next.customFieldSuggestions = std::move(suggestions);
    emit(std::move(next));
    startQuery(false);
}

namespace {

// A chip of a multi-value field as its chosen values make it: it searches for those values and
// says so, not for the whole value of the document it was taken from ("urgent" of a document's
// "urgent,q1").
BackEndQuickResult withChosenValues(BackEndQuickResult chip, std::vector<QString> values) {
    // The texts are copied before the values are moved into the chip. For a field named Label with
    // urgent and q1 this gives the value "urgent,q1" and the text "Label: urgent,q1"; without a
    // field the text is the value alone.
    QStringList texts(values.begin(), values.end());
    chip.value = texts.join(QLatin1Char(','));
    chip.text = chip.customField
                    ? chip.customField->customFieldName + QStringLiteral(": ") + chip.value
                    : chip.value;
    chip.multiTagItems = std::move(values);
    return chip;
}

}  // namespace

// Keeps one chip per id and toggles a single value inside it. Starting from [urgent], toggling q1
// gives [urgent,q1], toggling urgent then gives [q1], and toggling q1 once more empties the chip,
// which removes it from the selection. With reset the selection starts empty, so the result is one
// chip with one value.
void SmartSearchCubit::toggleMultiTagSelection(const BackEndQuickResult& tag, const QString& value,
                                               bool reset) {
    std::vector<BackEndQuickResult> selection =
        reset ? std::vector<BackEndQuickResult>{} : state().activeSearchView.selectedTags;
    QList<BackEndQuickResult> fieldSuggestions = state().customFieldSuggestions;
    const QList<BackEndDocumentTypeResult> typeSuggestions = state().documentTypeSuggestions;
    const auto same = std::find_if(selection.begin(), selection.end(),
                                   [&](const BackEndQuickResult& c) { return c.id == tag.id; });
    if (same != selection.end()) {
        BackEndQuickResult chip = *same;
        std::vector<QString> values = chip.multiTagItems.value_or(std::vector<QString>{});
        const auto present = std::find(values.begin(), values.end(), value);
        if (present != values.end()) {
            values.erase(present);
        } else {
            values.push_back(value);
            // The suggestion of the same field no longer offers the value.
            for (BackEndQuickResult& suggestion : fieldSuggestions) {
                // Suggestions are matched by field id, not by chip id, and the search stops at the
                // first one of that field. Chips without a field have no counterpart to adjust.
                if (!suggestion.customField || !chip.customField ||
                    suggestion.customField->customFieldId != chip.customField->customFieldId)
                    continue;
                if (suggestion.multiTagItems) std::erase(*suggestion.multiTagItems, value);
                break;
            }
        }
        if (values.empty())
            selection.erase(same);
        else
            *same = withChosenValues(std::move(chip), std::move(values));
    } else {
        selection.push_back(withChosenValues(tag, std::vector<QString>{value}));
    }
    updateActiveView(state().activeSearchView.tableSortOperation, std::move(selection));
    SmartSearchState next = state();
    next.customFieldSuggestions = std::move(fieldSuggestions);
    next.documentTypeSuggestions = typeSuggestions;
    emit(std::move(next));
    startQuery(false);
}

// Toggles by document type id. The argument may refer to an element of the state's own suggestion
// list, as toggleTagSelection passes one, so it has to be used up before updateActiveView replaces
// the state. The emit in between happens only for a type that is not in that list.
void SmartSearchCubit::toggleDocumentTypeSelection(const BackEndDocumentTypeResult& type) {
    const auto sameId = [&type](const BackEndDocumentTypeResult& t) {
        return t.documentTypeId == type.documentTypeId;
    };
    const auto& suggestions = state().documentTypeSuggestions;
    // A type from outside the suggestions is added to them first, so that the selected type is
    // also listed.
    if (std::none_of(suggestions.cbegin(), suggestions.cend(), sameId)) {
        SmartSearchState next = state();
        next.documentTypeSuggestions.push_back(type);
        emit(std::move(next));
    }
    std::vector<BackEndDocumentTypeResult> selected =
        state().activeSearchView.selectedDocumentTypes;
    if (std::none_of(selected.begin(), selected.end(), sameId))
        selected.push_back(type);
    else
        std::erase_if(selected, sameId);
    updateActiveView(state().activeSearchView.tableSortOperation, std::nullopt, std::nullopt,
                     std::move(selected));
    startQuery(false);
}

// Libraries are compared by id, so a copy with otherwise different details still removes the
// selected one. Removing the last one widens the search to all cloud libraries, see queryFor.
void SmartSearchCubit::toggleDriveSelection(const DocumentLibraryInfo& library) {
    std::vector<DocumentLibraryInfo> drives = state().activeSearchView.selectedDrives;
    const auto it = std::find_if(drives.begin(), drives.end(), [&](const DocumentLibraryInfo& d) {
        return d.lib.id == library.lib.id;
    });
    if (it != drives.end())
        drives.erase(it);
    else
        drives.push_back(library);
    updateActiveView(state().activeSearchView.tableSortOperation, std::nullopt, std::move(drives));
    startQuery();
}

void SmartSearchCubit::setExtendedSearch(
    std::vector<BackEndDocumentTypeResult> documentTypes,
    std::vector<BackEndFilterOperation> filterOperations,
    std::vector<BackEndOrderOperation> orderOperations,
    std::optional<std::vector<BackEndcustomFieldResult>> additionalColumns,
    std::optional<std::vector<DocumentLibraryInfo>> selectedDrives) {
    // Replaces types, filters and order operations even when they are empty, and drops the column
    // sort. The chips stay; libraries and columns change only when they are given.
    updateActiveView(std::nullopt, std::nullopt, std::move(selectedDrives),
                     std::move(documentTypes), std::move(filterOperations),
                     std::move(orderOperations), std::move(additionalColumns));
    startQuery();
}

// Sets the sort of a grid column. Order operations in the view still take precedence in queryFor.
void SmartSearchCubit::setSorting(bool desc, const QString& keyName, int type) {
    BackEndOrderOperation sort;
    sort.type = type;
    sort.keyName = keyName;
    sort.desc = desc;
    updateActiveView(sort);
    startQuery();
}

void SmartSearchCubit::clearSorting() {
    // Passing nullopt is what removes the sort; everything else in the view is kept.
    updateActiveView(std::nullopt);
    startQuery();
}

void SmartSearchCubit::toogleShowFilter() {
    SmartSearchState next = state();
    next.showFilter = !next.showFilter;
    emit(std::move(next));
}

void SmartSearchCubit::toogleMyActivities() {
    // The flag must be emitted before refresh, because queryFor reads it from the state when the
    // page is requested.
    SmartSearchState next = state();
    next.myActivities = !next.myActivities;
    emit(std::move(next));
    refresh();
}

// ---- suggestions and document types -------------------------------------------------------

QStringList SmartSearchCubit::globalTenantIds() const {
    // Several global libraries can belong to one tenant, which is listed once. Without a library
    // callback the list is empty.
    QStringList ids;
    if (!services_.libraries) return ids;
    for (const DocumentLibraryInfo& library : services_.libraries().cloudLibraries())
        if (isGlobal(library) && !ids.contains(library.tenantIdText()))
            ids << library.tenantIdText();
    return ids;
}

QStringList SmartSearchCubit::docLibGuids() const {
    // Lists every cloud library, the global ones included.
    QStringList ids;
    if (!services_.libraries) return ids;
    for (const DocumentLibraryInfo& library : services_.libraries().cloudLibraries())
        ids << library.lib.id;
    return ids;
}

// Unlike queryFor, this sends global libraries by their id as well, not by tenant.
QStringList SmartSearchCubit::suggestionLibraries() const {
    const auto& drives = state().activeSearchView.selectedDrives;
    if (drives.empty()) return docLibGuids();
    QStringList ids;
    for (const auto& library : drives) ids << library.lib.id;
    return ids;
}

// A failed request is only logged and then treated as an empty answer, so the loading flag is
// still cleared. An answer that is no longer the newest leaves the flag to the request that
// replaced it.
QCoro::Task<void> SmartSearchCubit::loadDocumentTypeSuggestions(quint64 generation) {
    QPointer<SmartSearchCubit> self(this);
    std::vector<BackEndDocumentTypeResult> types;
    try {
        types = co_await services_.backend.documentTypeSuggestions(
            state().search, state().activeSearchView.selectedTags, suggestionLibraries());
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Document type suggestions failed"), errorText(e));
    }
    // Only the newest query's answer: a late one of an older query would replace it.
    if (!self || generation != suggestionGeneration_) co_return;
    // Selected types missing from the answer are appended; otherwise a chosen type would vanish
    // from the list in which the user can deselect it.
    for (const auto& selected : state().activeSearchView.selectedDocumentTypes) {
        const bool listed = std::any_of(types.begin(), types.end(), [&](const auto& t) {
            return t.documentTypeId == selected.documentTypeId;
        });
        if (!listed) types.push_back(selected);
    }
    SmartSearchState next = state();
    next.documentTypeSuggestions = toList(std::move(types));
    next.documentTypeSuggestionsLoading = false;
    emit(std::move(next));
}

// Works like the loader for document types, but takes the answer as it is, without adding the
// selected chips.
QCoro::Task<void> SmartSearchCubit::loadCustomFieldSuggestions(quint64 generation) {
    QPointer<SmartSearchCubit> self(this);
    std::vector<BackEndQuickResult> chips;
    try {
        chips = co_await services_.backend.customFieldSuggestions(
            state().search, state().activeSearchView.selectedTags, suggestionLibraries());
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Custom field suggestions failed"), errorText(e));
    }
    if (!self || generation != suggestionGeneration_) co_return;
    SmartSearchState next = state();
    next.customFieldSuggestions = toList(std::move(chips));
    next.customFieldSuggestionsLoading = false;
    emit(std::move(next));
}

// Reads the types of the user's own libraries, not of all cloud libraries as the search does. If
// the request fails, the list becomes empty.
QCoro::Task<void> SmartSearchCubit::loadAllDocumentTypes() {
    QStringList ids;
    if (services_.libraries)
        for (const DocumentLibraryInfo& library : services_.libraries().myLibraries)
            ids << library.lib.id;
    QPointer<SmartSearchCubit> self(this);
    std::vector<BackEndDocumentTypeResult> types;
    try {
        types = co_await services_.backend.activeDocumentTypes(ids);
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error getting doc types"), errorText(e));
    }
    if (!self) co_return;
    SmartSearchState next = state();
    next.allDocumentTypes = toList(std::move(types));
    emit(std::move(next));
}

// ---- result patches -----------------------------------------------------------------------

void SmartSearchCubit::setResultAsDeleted(const QString& documentId) {
    // Patches the result without a new request. Lowering the total matters for the next page: if
    // 41 hits become 40 and the backend then also reports 40, requestPage sees an unchanged total
    // and keeps the pages already loaded.
    SmartSearchState next = state();
    next.searchResult.removeHits(documentId);
    next.searchResult.totalItems = std::max(0, next.searchResult.totalItems - 1);
    emit(std::move(next));
}

void SmartSearchCubit::setResultAsRenamed(const QString& documentId, const QString& name) {
    SmartSearchState next = state();
    next.searchResult.updateHit(
        documentId, [&name](BackEndExternalDocumentResult& hit) { hit.documentName = name; });
    emit(std::move(next));
}

// Reads a single hit again and replaces it in place. Library and tenant are copied out before the
// wait, and the new hit is put into a freshly read state, so changes made in the meantime survive.
// On an error or an empty answer the old hit stays.
QCoro::Task<void> SmartSearchCubit::reloadItem(QString documentId) {
    SearchModel model = state().searchResult;
    const auto* hit = model.findHit(documentId);
    if (!hit) co_return;
    const QString library = hit->documentLibraryGuid;
    const std::optional<QString> tenant =
        hit->library ? std::optional<QString>(hit->library->tenantId) : std::nullopt;
    QPointer<SmartSearchCubit> self(this);
    std::vector<BackEndExternalDocumentResult> documents;
    try {
        const QStringList ids{documentId};
        documents = co_await services_.backend.externalDocuments(library, ids, tenant);
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("A search hit could not be read again"), errorText(e));
        co_return;
    }
    if (!self || documents.empty()) co_return;
    SmartSearchState next = state();
    const BackEndExternalDocumentResult reread = documents.front();
    next.searchResult.updateHit(documentId,
                                [&reread](BackEndExternalDocumentResult& hit) { hit = reread; });
    emit(std::move(next));
}

// Runs an action on all hits of the query, not just on the loaded ones. Refusals and errors are
// returned as an outcome instead of being thrown. The action must stay alive until the coroutine
// ends, since its title is read after the wait.
QCoro::Task<ExtensionActionOutcome> SmartSearchCubit::startSearchExtensionAction(
    const SearchViewActionExtension* action) {
    using Kind = ExtensionActionOutcome::Kind;
    if (!action) co_return ExtensionActionOutcome{Kind::notRun, {}, 0};
    if (state().extensionActionRunning)
        co_return ExtensionActionOutcome{Kind::notRun,
                                         corvanta::tr("smart_search_screens.action_running"), 0};
    if (state().activeSearchView.selectedDocumentTypes.empty())
        co_return ExtensionActionOutcome{Kind::notRun,
                                         corvanta::tr("smart_search_screens.action_needs_type"), 0};
    if (action->validTenantId().isEmpty() || action->getWebServiceUrl().isEmpty())
        co_return ExtensionActionOutcome{Kind::notRun,
                                         corvanta::tr("smart_search_screens.action_not_set_up"), 0};
    QPointer<SmartSearchCubit> self(this);
    const auto setRunning = [this](bool running) {
        SmartSearchState next = state();
        next.extensionActionRunning = running;
        emit(std::move(next));
    };
    setRunning(true);
    // The pages are loaded strictly in turn, as parallel requests would void each other through
    // the shared token. The page count is read anew in each round, because an answer may change
    // the total.
    for (int page = 0; page < state().searchResult.pageCount(); ++page) {
        co_await loadPage(page);
        if (!self) co_return ExtensionActionOutcome{};
    }
    // Hits and view are copied here, so the action gets a consistent pair even if the user changes
    // the search while it runs.
    const SearchModel model = state().searchResult;
    const SearchView view = state().activeSearchView;
    QStringList ids;
    bool complete = true;
    for (int position = 0; position < model.slotCount; ++position) {
        const auto* hit = model.at(position);
        // An empty slot means that some page failed to load or was superseded. The action is then
        // not run at all, instead of covering only part of the hits.
        if (!hit) {
            complete = false;
            break;
        }
        ids << hit->documentGuid;
    }
    if (!complete) {
        setRunning(false);
        co_return ExtensionActionOutcome{Kind::notRun,
                                         corvanta::tr("smart_search_screens.action_incomplete"), 0};
    }
    if (ids.isEmpty()) {
        setRunning(false);
        co_return ExtensionActionOutcome{Kind::notRun, corvanta::tr("common.no_items_found"), 0};
    }
    // The number in the outcome is the count of hits handed over; it is 0 for every outcome other
    // than done.
    ExtensionActionOutcome outcome{Kind::done, {}, int(ids.size())};
    try {
        co_await services_.backend.runExtensionAction(action, ids, view);
    } catch (const ActionServiceRefused& e) {
        outcome = {Kind::failed, refusalText(action->title(), e.status()), 0};
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("The search-view action failed"), errorText(e));
        outcome = {Kind::failed, failureText(action->title(), errorText(e)), 0};
    }
    // The cubit may be gone by now, but the outcome still reaches the caller.
    if (self) setRunning(false);
    co_return outcome;
}

// ---- saved views --------------------------------------------------------------------------

void SmartSearchCubit::mirrorFavorites(const QList<SearchView>& views) {
    // Hands on all views, not only the marked ones, together with whether the list is complete, so
    // the receiver can tell a missing view from one that was not loaded.
    if (services_.updateFavorites) services_.updateFavorites(toVector(views), viewsComplete_);
}

QCoro::Task<void> SmartSearchCubit::loadSearchViews() {
    {
        SmartSearchState next = state();
        next.searchViewsLoading = true;
        emit(std::move(next));
    }
    QPointer<SmartSearchCubit> self(this);
    SearchViewsAnswer answer;
    try {
        answer = co_await services_.backend.searchViews();
    } catch (const std::exception& e) {
        // After a failure the list is empty and marked incomplete, so the favourites are not told
        // that no views exist.
        logger().e(QStringLiteral("Saved search views could not be loaded"), errorText(e));
        answer.complete = false;
    }
    if (!self) co_return;
    // Has to be set before mirrorFavorites, which passes it on.
    viewsComplete_ = answer.complete;
    SmartSearchState next = state();
    next.searchViews = toList(std::move(answer.views));
    next.searchViewsLoading = false;
    const QList<SearchView> views = next.searchViews;
    emit(std::move(next));
    mirrorFavorites(views);
}

// Switches to the given view and searches with the current text. Without a value for showFilter
// the filter stays as it is.
void SmartSearchCubit::setActiveSearchView(const SearchView& view, std::optional<bool> showFilter) {
    SmartSearchState next = state();
    next.activeSearchView = view;
    next.activeSearchViewHasChanges = false;
    next.showFilter = showFilter.value_or(next.showFilter);
    emit(std::move(next));
    startQuery();
}

void SmartSearchCubit::resetActiveSearchView() {
    SearchView view = defaultView();
    // Ids above 0 belong to stored views, which go back to their listed version. An unsaved view,
    // or one no longer in the list, falls back to the default view.
    const int id = state().activeSearchView.id;
    if (id > 0)
        for (const SearchView& listed : state().searchViews)
            if (listed.id == id) {
                view = listed;
                break;
            }
    SmartSearchState next = state();
    next.activeSearchView = std::move(view);
    next.activeSearchViewHasChanges = false;
    emit(std::move(next));
    startQuery();
}

QCoro::Task<void> SmartSearchCubit::createSearchView(SearchView view) {
    // Id 0 marks the view as new, so a view made from an existing one does not carry that one's id
    // to the backend. If saving throws, the exception reaches the caller and the state is
    // unchanged.
    view.id = 0;
    QPointer<SmartSearchCubit> self(this);
    const SearchView stored = co_await services_.backend.saveView(std::move(view));
    if (!self) co_return;
    SmartSearchState next = state();
    next.searchViews.push_back(stored);
    next.activeSearchView = stored;
    next.activeSearchViewHasChanges = false;
    const QList<SearchView> views = next.searchViews;
    mirrorFavorites(views);
    emit(std::move(next));
}

QCoro::Task<void> SmartSearchCubit::saveSearchView(SearchView view) {
    QPointer<SmartSearchCubit> self(this);
    const SearchView stored = co_await services_.backend.saveView(view);
    if (!self) co_return;
    SmartSearchState next = state();
    // Only name and visibility are taken over into the active view, so filters changed there since
    // the last save are not replaced by the stored ones.
    if (next.activeSearchView.id == view.id) {
        next.activeSearchView.name = view.name;
        next.activeSearchView.isPublic = view.isPublic;
    }
    for (SearchView& listed : next.searchViews)
        if (listed.id == stored.id) listed = stored;
    next.activeSearchViewHasChanges = false;
    emit(std::move(next));
}

// Clears the changes flag and sets the saving flag before the request, then takes over the stored
// view. Whatever goes wrong, the handler restores the changes flag, ends the saving state and
// throws on, so the caller must handle the exception.
QCoro::Task<void> SmartSearchCubit::saveActiveView() {
    {
        SmartSearchState next = state();
        next.activeSearchViewHasChanges = false;
        next.searchViewSaving = true;
        emit(std::move(next));
    }
    QPointer<SmartSearchCubit> self(this);
    try {
        const SearchView stored = co_await services_.backend.saveView(state().activeSearchView);
        if (!self) co_return;
        SmartSearchState next = state();
        const auto it = std::find_if(next.searchViews.begin(), next.searchViews.end(),
                                     [&](const SearchView& v) { return v.id == stored.id; });
        // A stored view that is not in the list is treated as a failure; the exception is caught
        // by the handler below and follows the same path as a backend error.
        if (it == next.searchViews.end())
            throw std::runtime_error(corvanta::tr("smart_search_screens.not_saved").toStdString());
        *it = stored;
        next.activeSearchView = stored;
        next.searchViewSaving = false;
        const QList<SearchView> views = next.searchViews;
        mirrorFavorites(views);
        emit(std::move(next));
    } catch (...) {
        if (self) {
            SmartSearchState next = state();
            next.activeSearchViewHasChanges = true;
            next.searchViewSaving = false;
            emit(std::move(next));
        }
        throw;
    }
}

QCoro::Task<void> SmartSearchCubit::renameSearchViewById(int id, QString name) {
    for (const SearchView& listed : state().searchViews) {
        if (listed.id != id) continue;
        SearchView renamed = listed;
        renamed.name = std::move(name);
        // The view was copied and the method returns right after the wait, because saving replaces
        // the very list this loop walks through. An unknown id ends the loop without doing
        // anything.
        co_await saveSearchView(std::move(renamed));
        co_return;
    }
}

QCoro::Task<void> SmartSearchCubit::toogleSearchViewFavorite(SearchView view) {
    // By id: the caller's copy may be older than the listed view.
    const auto flip = [this](int id, std::optional<bool> mark) -> std::optional<SearchView> {
        // Sets the mark, or flips it when none is given, and passes the change to both the list
        // and the favourites. An unknown id changes nothing and returns no view, which ends the
        // method before the backend is called.
        SmartSearchState next = state();
        std::optional<SearchView> changed;
        for (SearchView& listed : next.searchViews) {
            if (listed.id != id) continue;
            listed.isFavorite = mark.value_or(!listed.isFavorite);
            changed = listed;
            break;
        }
        if (!changed) return std::nullopt;
        const QList<SearchView> views = next.searchViews;
        emit(std::move(next));
        mirrorFavorites(views);
        return changed;
    };
    // The mark changes at once, before the backend has answered.
    const auto changed = flip(view.id, std::nullopt);
    if (!changed) co_return;
    QPointer<SmartSearchCubit> self(this);
    try {
        co_await services_.backend.setFavorite(*changed);
    } catch (...) {
        // The backend kept the old mark: so does the list, and so do the favourites.
        if (self) flip(changed->id, !changed->isFavorite);
        throw;
    }
}

void SmartSearchCubit::deleteSearchView(const SearchView& view) {
    // Changes only the local state and the favourites. If the deleted view is active, its filters
    // stay in use, but it is marked as not editable.
    SmartSearchState next = state();
    next.searchViews.removeIf([&](const SearchView& v) { return v.id == view.id; });
    if (next.activeSearchView.id == view.id) next.activeSearchView.editable = false;
    // The favourites let go of the deleted view also while the list is incomplete: it is
    // handed on as no longer marked.
    QList<SearchView> mirrored = next.searchViews;
    // Copied before the emit, since the argument may refer to an element of the list that the emit
    // replaces.
    SearchView gone = view;
    gone.isFavorite = false;
    mirrored.push_back(std::move(gone));
    emit(std::move(next));
    mirrorFavorites(mirrored);
}

}  // namespace corvanta
