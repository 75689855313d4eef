/*
 * Builds, compares, hashes and prints the record of one listing and picks out its selected items.
 * One comparison takes in the whole visible state, the other leaves out what is not stored, so a
 * change of selection alone differs for the first and not for the second. The selection is kept as
 * ids and becomes items only when asked for, by looking the ids up in the shown folder. Equality,
 * hash and printed text each name the fields by hand, so a new field has to be added to each of
 * them.
 */
#include "features/file_manager/cubit/file_manager_state.h"

#include <QHash>
#include <QStringList>

namespace corvanta {
namespace {

// Both absent counts as the same. Once the first line has found the presence equal, testing `a`
// alone is enough to make reading `*b` valid too.
template <class T>
bool sameOptionalFrozen(const std::optional<Frozen<T>>& a, const std::optional<Frozen<T>>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->sameAs(*b);
}

QString boolText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// No selection prints as "null" and an empty one as "[]", since the two are different states.
QString idsText(const std::optional<SelectedIds>& ids) {
    if (!ids) return QStringLiteral("null");
    QStringList list(ids->begin(), ids->end());
    return '[' + list.join(QStringLiteral(", ")) + ']';
}

QString dirsText(const DirectoryList& dirs) {
    QStringList list;
    for (const auto& d : dirs) list << d.toString();
    return '[' + list.join(QStringLiteral(", ")) + ']';
}

}  // namespace

// What the defaults do not cover keeps its member initialiser, so a new state is loading, has no
// folder and has history index -1.
FileManagerState FileManagerState::initial(const FileManagerDefaults& defaults) {
    FileManagerState state;
    state.sortColumnDetails = defaults.sortColumn;
    state.viewMode = defaults.viewMode;
    return state;
}

// The sort cache is left out on purpose: it is derived from the folder and the sort column, and a
// record that has already been sorted must still equal one that has not.
bool FileManagerState::operator==(const FileManagerState& o) const {
    return directory == o.directory && loading == o.loading && loadingMore == o.loadingMore &&
           navigation == o.navigation && customFields == o.customFields && hasError == o.hasError &&
           errorMessage == o.errorMessage && exceptionCode == o.exceptionCode &&
           sortColumnDetails == o.sortColumnDetails &&
           selectedDirectories == o.selectedDirectories && selectedFiles == o.selectedFiles &&
           directoryFilter == o.directoryFilter && navigationHistory == o.navigationHistory &&
           navigationHistoryIndex == o.navigationHistoryIndex && viewMode == o.viewMode &&
           selectMode == o.selectMode && directoryHasMoreItems == o.directoryHasMoreItems;
}

// Covers the fields of the JSON table in file_manager_state_json.cpp and has to stay in step with
// it: a field stored there but not compared here could change while this still returns true.
// Switching `selectMode` alone gives true here and false from `operator==`.
bool FileManagerState::samePersistedFields(const FileManagerState& o) const {
    return sameOptionalFrozen(directory, o.directory) && loading == o.loading &&
           loadingMore == o.loadingMore && navigation.sameAs(o.navigation) &&
           customFields.sameAs(o.customFields) && hasError == o.hasError &&
           errorMessage == o.errorMessage && exceptionCode == o.exceptionCode &&
           sortColumnDetails == o.sortColumnDetails && directoryFilter == o.directoryFilter &&
           navigationHistory.sameAs(o.navigationHistory) &&
           navigationHistoryIndex == o.navigationHistoryIndex && viewMode == o.viewMode &&
           directoryHasMoreItems == o.directoryHasMoreItems;
}

// `items` must lie inside the object that `owner` keeps alive, because the view is handed only its
// address.
template <class Item>
static ItemsView<Item> selectedOf(std::shared_ptr<const void> owner, const ItemList<Item>& items,
                                  const std::optional<SelectedIds>& ids) {
    // `owner` is copied, not moved, into the view: the braces are evaluated left to right, and the
    // lookup after it still needs the pointer. Without a selection the positions are empty, which
    // gives an empty view.
    return {owner, &items, ids ? ids->positionsIn(items, owner) : std::vector<std::uint32_t>()};
}

// With a folder shown, a missing selection gives an empty view and not nullopt, so callers can
// tell "nothing selected" from "no folder".
std::optional<ItemsView<FileManagerFile>> FileManagerState::selectedFileManagerFiles() const {
    if (!directory) return std::nullopt;
    return selectedOf(directory->share(), (*directory)->files, selectedFiles);
}

std::optional<ItemsView<FileManagerDirectory>> FileManagerState::selectedFileManagerDirectories()
    const {
    if (!directory) return std::nullopt;
    return selectedOf(directory->share(), (*directory)->directories, selectedDirectories);
}

// Meant for reading, not for parsing back: custom fields appear only as their count, and the error
// message and the filter go in without quotes, so a filter with the text "null" looks like no
// filter.
QString FileManagerState::toString() const {
    QStringList parts;
    parts << QStringLiteral("directory: ") + (directory ? (*directory)->toString() : "null")
          << QStringLiteral("loading: ") + boolText(loading)
          << QStringLiteral("loadingMore: ") + boolText(loadingMore)
          << QStringLiteral("navigation: ") + dirsText(*navigation)
          << QStringLiteral("customFields: ") + QString::number(customFields->size())
          << QStringLiteral("hasError: ") + boolText(hasError)
          << QStringLiteral("errorMessage: ") + errorMessage
          << QStringLiteral("exceptionCode: ") +
                 (exceptionCode ? QString::number(*exceptionCode) : QStringLiteral("null"))
          << QStringLiteral("sortColumnDetails: ") +
                 QString::fromStdString(
                     SortColumnDetailsConverter::toJson(sortColumnDetails).dump())
          << QStringLiteral("selectedDirectories: ") + idsText(selectedDirectories)
          << QStringLiteral("selectedFiles: ") + idsText(selectedFiles)
          << QStringLiteral("directoryFilter: ") + directoryFilter.value_or(QStringLiteral("null"))
          << QStringLiteral("navigationHistory: ") + dirsText(*navigationHistory)
          << QStringLiteral("navigationHistoryIndex: ") + QString::number(navigationHistoryIndex)
          << QStringLiteral("viewMode: ") + directoryViewModeName(viewMode)
          << QStringLiteral("selectMode: ") + boolText(selectMode)
          << QStringLiteral("directoryHasMoreItems: ") + (directoryHasMoreItems
                                                              ? boolText(*directoryHasMoreItems)
                                                              : QStringLiteral("null"));
    return QStringLiteral("FileManagerState(") + parts.join(QStringLiteral(", ")) + ')';
}

// Chains the fields into one seed, so the order of the steps is part of the result. Equal states
// must give equal hashes, which is why nothing that `operator==` ignores, such as the sort cache,
// may be mixed in.
std::size_t hashValue(const FileManagerState& s) {
    std::size_t seed = s.directory ? hashValue(s.directory->get()) : 0;
    // The lengths of the lists are not mixed in: breadcrumb [A] with history [B] gives the same
    // seed here as [A, B] with an empty history. Such a collision is allowed, as equality decides
    // in the end.
    for (const auto& d : *s.navigation) seed = qHashMulti(seed, hashValue(d));
    for (const auto& d : *s.navigationHistory) seed = qHashMulti(seed, hashValue(d));
    for (const auto& c : *s.customFields) seed = qHashMulti(seed, std::hash<ordered_json>()(c));
    // Optional values go in as a fallback plus a presence flag. Exception code -1 and no code both
    // contribute -1, and an empty filter and no filter both an empty string; only the flag tells
    // them apart.
    seed = qHashMulti(seed, s.loading, s.loadingMore, s.hasError, s.errorMessage,
                      s.exceptionCode.value_or(-1), s.exceptionCode.has_value(),
                      s.sortColumnDetails ? s.sortColumnDetails->name : QString(),
                      s.sortColumnDetails ? int(s.sortColumnDetails->sortDirection) : -1,
                      s.directoryFilter.value_or(QString()), s.directoryFilter.has_value(),
                      s.navigationHistoryIndex, int(s.viewMode), s.selectMode,
                      s.directoryHasMoreItems.value_or(false), s.directoryHasMoreItems.has_value());
    // Looping over pointers avoids copying the two selections. Presence is mixed in before the
    // ids, so that an empty selection and none feed different input even though neither adds an
    // id.
    for (const auto* ids : {&s.selectedDirectories, &s.selectedFiles}) {
        seed = qHashMulti(seed, ids->has_value());
        if (*ids)
            for (const auto& id : **ids) seed = qHashMulti(seed, id);
    }
    return seed;
}

}  // namespace corvanta
