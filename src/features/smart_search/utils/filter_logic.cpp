/*
 * Turns a search view, the search state and the known libraries into the texts, orders and marks
 * that the filter display, the summary chips and the suggestions dialog show. The functions read
 * their inputs and return new values, so a caller asks again after the state changes. Lists that
 * put chosen records first do it through the sort key: "0" before a chosen record, "1" before
 * another, then a plain text sort. The summary joins the condition and order texts with the
 * availability checks, while the dialog builds its full entry list first and narrows it by the
 * query in a second step.
 */
#include "features/smart_search/utils/filter_logic.h"

#include <algorithm>
#include <functional>

#include "utils/localization.h"

namespace corvanta::smart_search {

namespace {

// Key and name are read as Latin-1, so both must stay plain identifiers and not translated text.
// The order starts ascending; a user's direction belongs on a copy, as the shared default list is
// const.
BackEndOrderOperation defaultKey(int type, const char* key, const char* name) {
    BackEndOrderOperation order;
    order.type = type;
    order.keyName = QString::fromLatin1(key);
    order.desc = false;
    order.name = QString::fromLatin1(name);
    return order;
}

// Walks every field placement of every chosen type and stops at the first match. A view without
// types, or with types that have no fields, gives false, which both availability checks turn into
// "not available". The match function is called only during this call, so callers may capture
// locals by reference.
bool viewHasField(const SearchView& view,
                  const std::function<bool(const BackEndcustomFieldResult&)>& match) {
    for (const auto& type : view.selectedDocumentTypes)
        for (const auto& placement : type.customFields)
            if (match(placement.customField)) return true;
    return false;
}

// Tries the date-time forms first and a bare day last; a day such as "2024-03-31" comes out at
// midnight. The result is invalid if nothing reads, so callers must test it. A bare time such as
// "14:30" is not a date-time and stays unread here.
QDateTime readIso(const QString& value) {
    QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(value, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate day = QDate::fromString(value, Qt::ISODate);
        if (day.isValid()) parsed = QDateTime(day, QTime(0, 0));
    }
    return parsed;
}

// The stable sort by a text key compared code unit by code unit.
template <class T, class Key>
void sortByKey(std::vector<T>& list, Key key) {
    // Each key is built once, before its item is moved into the pair, and not again for each
    // comparison. The key function must not look into the list being sorted, because earlier items
    // have already been moved out of it.
    std::vector<std::pair<QString, T>> keyed;
    keyed.reserve(list.size());
    for (auto& item : list) keyed.emplace_back(key(item), std::move(item));
    // Only the keys are compared, so the item type needs no ordering of its own, and items with
    // equal keys keep their incoming order. Upper case sorts before lower case ("Zeta" before
    // "alpha") unless the caller lowers the key.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [k, item] : keyed) list.push_back(std::move(item));
}

}  // namespace

// Built once on the first call and kept until the program ends, so the returned reference stays
// valid. The positions are relied on: callers may index the list, with the modified date last.
const std::vector<BackEndOrderOperation>& defaultOrderOperations() {
    static const std::vector<BackEndOrderOperation> keys{
        defaultKey(0, "DocumentName", "file_manager.grid.name"),
        defaultKey(3, "FileCreated", "file_manager.grid.created"),
        defaultKey(3, "FileModified", "file_manager.grid.last_modified")};
    return keys;
}

// A key made from a field carries the field's id as decimal text in its name: field 13 is found by
// the key "13". Default keys are passed first, since their names are words and would match no
// field id.
bool orderOperationNotAvailable(const SearchView& view, const BackEndOrderOperation& order) {
    if (!view.isExtendedSearch()) return false;
    for (const auto& key : defaultOrderOperations())
        if (key.keyName == order.keyName) return false;
    return !viewHasField(view, [&](const BackEndcustomFieldResult& field) {
        // A field without an id can match no key; the check also guards the dereference after it.
        return field.customFieldId && QString::number(*field.customFieldId) == order.keyName;
    });
}

// A condition that carries no field cannot be judged against the view's types and is never marked.
bool filterOperationNotAvailable(const SearchView& view, const BackEndFilterOperation& row) {
    if (!view.isExtendedSearch() || !row.customField) return false;
    return !viewHasField(view, [&](const BackEndcustomFieldResult& field) {
        return field.customFieldId == row.customField->customFieldId;
    });
}

// The field's kind picks the pattern: for a date field "2024-03-05T00:00:00.000" becomes
// "05.03.2024", while an amount such as "1,5" has no pattern and is returned before any parsing.
QString formatFilterValue(const BackEndFilterOperation& row, const QString& value) {
    if (!row.customField) return value;
    const auto kind = fieldTypeOf(row.customField->typeNumber);
    const char* pattern = kind == AutoFormFieldType::date       ? "dd.MM.yyyy"
                          : kind == AutoFormFieldType::dateTime ? "dd.MM.yyyy HH:mm"
                          : kind == AutoFormFieldType::time     ? "HH:mm"
                                                                : nullptr;
    if (!pattern) return value;
    const QDateTime parsed = readIso(value);
    // Text that does not read as a date is shown as it stands, so the user still sees what the
    // condition holds.
    return parsed.isValid() ? parsed.toString(QString::fromLatin1(pattern)) : value;
}

// Field and values are quoted, the combine word and operator are not. An empty combine word is
// left out, otherwise the chip would begin with a space. The second value is tested for presence
// and not for content, so a "between" with an empty second value still shows an empty pair of
// quotes.
QString ConditionText::joined() const {
    QStringList parts;
    if (!combine.isEmpty()) parts << combine;
    parts << QStringLiteral("\"%1\"").arg(field) << op << QStringLiteral("\"%1\"").arg(value1);
    if (value2) parts << corvanta::tr("common.and") << QStringLiteral("\"%1\"").arg(*value2);
    return parts.join(QLatin1Char(' '));
}

// The index is the row's position among the view's conditions: row 0 has nothing before it to
// combine with. A row without a field falls back to its key name.
ConditionText conditionText(const BackEndFilterOperation& row, int index) {
    ConditionText text;
    if (index != 0) text.combine = getCombineOperationLocal(row.combineOperator);
    text.field = row.customField ? row.customField->customFieldName : row.keyName;
    text.op = getFilterOperationLocal(row.filterOperator);
    // A display value, where there is one, wins over the stored value; both go through the same
    // date formatting.
    text.value1 =
        formatFilterValue(row, row.displayValue1.isEmpty() ? row.value1 : row.displayValue1);
    if (row.filterOperator == FilterOperator::between)
        text.value2 = formatFilterValue(row, row.value2);
    return text;
}

// The index counts from 0 and the chip from 1, so a descending key at index 0 reads "1 ↓" and its
// title. Arrow and title are filled in by one call, so a percent marker inside a title is not
// taken for a placeholder.
QString orderText(const BackEndOrderOperation& order, int index) {
    return QStringLiteral("%1 %2 %3")
        .arg(index + 1)
        .arg(order.desc ? QStringLiteral("↓") : QStringLiteral("↑"), orderOperationTitle(order));
}

// Used for the labels and for the sort keys alike, so libraries are ordered by the same connection
// name the user reads.
QString connectionNameOf(const DocumentLibrariesState& libraries,
                         const DocumentLibraryInfo& library) {
    if (const auto connection = libraries.tryTenantOf(library)) return connection->shownName();
    return library.tenantIdText();
}

// The order of the parts is fixed, from the widest to the narrowest; callers choose the separator
// when they join them.
QStringList libraryLabelParts(const DocumentLibrariesState& libraries,
                              const DocumentLibraryInfo& library) {
    return {connectionNameOf(libraries, library), library.site.displayName, library.lib.name};
}

// With Offers chosen, a key like "0 Contoso Sales" comes before "1 Contoso Finance". Chosen means
// the same library id, not an equal record. The library's own name is not in the key, so libraries
// of one site keep the registry's order, and case counts.
std::vector<DocumentLibraryInfo> sortedLibraries(const DocumentLibrariesState& libraries,
                                                 const SearchView& view) {
    std::vector<DocumentLibraryInfo> list = libraries.cloudLibraries();
    sortByKey(list, [&](const DocumentLibraryInfo& library) {
        const bool chosen =
            std::any_of(view.selectedDrives.begin(), view.selectedDrives.end(),
                        [&](const DocumentLibraryInfo& d) { return d.lib.id == library.lib.id; });
        return QStringLiteral("%1 %2 %3")
            .arg(chosen ? QStringLiteral("0") : QStringLiteral("1"),
                 connectionNameOf(libraries, library), library.site.displayName);
    });
    return list;
}

// In an extended search the list is a copy of the view's own types, so each of them gets the "0 "
// prefix and the name alone decides the order.
std::vector<BackEndDocumentTypeResult> displayedDocumentTypes(const SmartSearchState& state) {
    const SearchView& view = state.activeSearchView;
    std::vector<BackEndDocumentTypeResult> list;
    if (view.isExtendedSearch())
        list = view.selectedDocumentTypes;
    else
        list.assign(state.documentTypeSuggestions.cbegin(), state.documentTypeSuggestions.cend());
    // Runs before the sort and without regard to the choice: a chosen type that is inactive is
    // hidden too while the filter is collapsed.
    if (!state.showFilter) std::erase_if(list, [](const auto& t) { return !t.isActive; });
    sortByKey(list, [&](const BackEndDocumentTypeResult& type) {
        const bool chosen =
            std::any_of(view.selectedDocumentTypes.begin(), view.selectedDocumentTypes.end(),
                        [&](const auto& t) { return t.documentTypeId == type.documentTypeId; });
        return (chosen ? QStringLiteral("0 ") : QStringLiteral("1 ")) + type.name;
    });
    return list;
}

// Takes its own copy, so the caller's list keeps its order. Tags that differ only in case stay in
// the order they came in.
std::vector<BackEndQuickResult> sortedTags(std::vector<BackEndQuickResult> tags) {
    sortByKey(tags, [](const BackEndQuickResult& tag) { return tag.text.toLower(); });
    return tags;
}

// Chips come out in a fixed order: libraries, types, tags, conditions, the table's sort, then the
// view's sort keys. Libraries, conditions and keys that can no longer be resolved are kept and
// marked as errors, so the user can see what the saved view still asks for.
std::vector<SummaryItem> summaryItems(const SearchView& view,
                                      const DocumentLibrariesState& libraries) {
    std::vector<SummaryItem> out;
    for (const auto& drive : view.selectedDrives) {
        const auto& mine = libraries.myLibraries;
        // The registry's id may be longer than the saved one and still match: a saved "abc" finds
        // "x-abc". The first hit wins.
        const auto found =
            std::find_if(mine.begin(), mine.end(), [&](const DocumentLibraryInfo& l) {
                return l.lib.id == drive.lib.id || l.lib.id.contains(drive.lib.id);
            });
        SummaryItem item;
        item.kind = SummaryItem::Kind::library;
        // The registry's record is preferred for the label; the view's own record stands in for a
        // library that is not found.
        item.text = libraryLabelParts(libraries, found != mine.end() ? *found : drive)
                        .join(QStringLiteral(" > "));
        if (found == mine.end()) {
            item.error = true;
            item.tooltip = corvanta::tr("document_library.not_found");
        }
        out.push_back(std::move(item));
    }
    // Inactive types get no chip and no error mark.
    for (const auto& type : view.selectedDocumentTypes)
        if (type.isActive) out.push_back({SummaryItem::Kind::documentType, type.name, false, {}});
    for (const auto& tag : view.selectedTags) {
        // A tag of the tags kind that carries several items gives one chip per item, and none if
        // that list is empty. In all other cases the tag's text makes a single chip.
        const bool tagsField =
            tag.customField && tag.customField->typeNumber == int(AutoFormFieldType::tags);
        if (tagsField && tag.multiTagItems) {
            for (const QString& entry : *tag.multiTagItems)
                out.push_back({SummaryItem::Kind::tag, entry, false, {}});
        } else {
            out.push_back({SummaryItem::Kind::tag, tag.text, false, {}});
        }
    }
    // The position is passed on so that only the first condition lacks its combine word.
    for (std::size_t i = 0; i < view.filterOperations.size(); ++i) {
        const bool missing = filterOperationNotAvailable(view, view.filterOperations[i]);
        out.push_back(
            {SummaryItem::Kind::condition, conditionText(view.filterOperations[i], int(i)).joined(),
             missing,
             missing ? corvanta::tr("file_manager.tags_management.tag_not_available") : QString()});
    }
    // The sort set in the table is shown at position 1 and gets no availability check; the view's
    // own keys below count from 1 again.
    if (view.tableSortOperation)
        out.push_back(
            {SummaryItem::Kind::order, orderText(*view.tableSortOperation, 0), false, {}});
    for (std::size_t i = 0; i < view.orderOperations.size(); ++i) {
        const bool missing = orderOperationNotAvailable(view, view.orderOperations[i]);
        out.push_back(
            {SummaryItem::Kind::order, orderText(view.orderOperations[i], int(i)), missing,
             missing ? corvanta::tr("file_manager.tags_management.tag_not_available") : QString()});
    }
    return out;
}

// There is no default case, so compilers that check switches can warn when a kind is added. A
// value outside the enumeration gives an empty string.
QString filterSuggestionsTypeText(FilterSuggestionsType type) {
    switch (type) {
        case FilterSuggestionsType::documentType:
            return QStringLiteral("FilterSuggestionsType.documentType");
        case FilterSuggestionsType::documentLibrary:
            return QStringLiteral("FilterSuggestionsType.documentLibrary");
        case FilterSuggestionsType::tag:
            return QStringLiteral("FilterSuggestionsType.tag");
    }
    return {};
}

// Gives a key and not the title itself. Like the function above, it needs a new case for each new
// kind.
QString filterSuggestionsTitleKey(FilterSuggestionsType type) {
    switch (type) {
        case FilterSuggestionsType::documentType:
            return QStringLiteral("filter_suggestions.filter_document_types");
        case FilterSuggestionsType::documentLibrary:
            return QStringLiteral("filter_suggestions.filter_document_libraries");
        case FilterSuggestionsType::tag:
            return QStringLiteral("filter_suggestions.filter_tags");
    }
    return {};
}

// Each entry fills exactly one of its three records, the one of the asked kind, and leaves the
// other two empty; readers must go by the kind before they dereference. Types and libraries are
// sorted here, tags are not.
std::vector<SuggestionEntry> suggestionEntries(FilterSuggestionsType type,
                                               const SmartSearchState& state,
                                               const DocumentLibrariesState& libraries) {
    const SearchView& view = state.activeSearchView;
    std::vector<SuggestionEntry> out;
    switch (type) {
        case FilterSuggestionsType::documentType: {
            // Outside an extended search the dialog offers all document types, while the filter
            // display above lists the suggestions only.
            std::vector<BackEndDocumentTypeResult> list =
                view.isExtendedSearch()
                    ? view.selectedDocumentTypes
                    : std::vector<BackEndDocumentTypeResult>(state.allDocumentTypes.cbegin(),
                                                             state.allDocumentTypes.cend());
            if (!state.showFilter) std::erase_if(list, [](const auto& t) { return !t.isActive; });
            const auto chosen = [&](const BackEndDocumentTypeResult& type) {
                return std::any_of(
                    view.selectedDocumentTypes.begin(), view.selectedDocumentTypes.end(),
                    [&](const auto& t) { return t.documentTypeId == type.documentTypeId; });
            };
            // Lowering the whole key leaves the digit as it is, so "0 invoice" still precedes "1
            // contract" and case no longer matters among the names.
            sortByKey(list, [&](const BackEndDocumentTypeResult& t) {
                return ((chosen(t) ? QStringLiteral("0 ") : QStringLiteral("1 ")) + t.name)
                    .toLower();
            });
            for (auto& t : list) {
                const bool isChosen =
                    std::find(view.selectedDocumentTypes.begin(), view.selectedDocumentTypes.end(),
                              t) != view.selectedDocumentTypes.end();
                out.push_back({t.name, t.name, isChosen, t, std::nullopt, std::nullopt});
            }
            break;
        }
        case FilterSuggestionsType::documentLibrary: {
            std::vector<DocumentLibraryInfo> list = libraries.cloudLibraries();
            const auto chosen = [&](const DocumentLibraryInfo& library) {
                return std::any_of(view.selectedDrives.begin(), view.selectedDrives.end(),
                                   [&](const auto& d) { return d.lib.id == library.lib.id; });
            };
            // Same key as in sortedLibraries but lowered, so here case does not affect the order.
            // Libraries of one site again tie and keep the registry's order.
            sortByKey(list, [&](const DocumentLibraryInfo& l) {
                return QStringLiteral("%1 %2 %3")
                    .arg(chosen(l) ? QStringLiteral("0") : QStringLiteral("1"),
                         connectionNameOf(libraries, l), l.site.displayName)
                    .toLower();
            });
            for (auto& l : list) {
                const QStringList parts = libraryLabelParts(libraries, l);
                // By id, as the order above and the toggle tell a chosen library: a saved view
                // keeps fewer of a library's fields than the registry has.
                const bool isChosen = chosen(l);
                // The text is joined with spaces because the query is matched against it: "contoso
                // sales" can run across two parts. The tooltip shows the path form.
                out.push_back({parts.join(QLatin1Char(' ')), parts.join(QStringLiteral(" > ")),
                               isChosen, std::nullopt, l, std::nullopt});
            }
            break;
        }
        case FilterSuggestionsType::tag: {
            // The chosen tags lead because they are put in first; the suggestions follow in the
            // order the state holds them. A tag counts as chosen when its whole record equals a
            // chosen one.
            std::vector<BackEndQuickResult> list = view.selectedTags;
            list.insert(list.end(), state.customFieldSuggestions.cbegin(),
                        state.customFieldSuggestions.cend());
            for (auto& tag : list) {
                const bool isChosen = std::find(view.selectedTags.begin(), view.selectedTags.end(),
                                                tag) != view.selectedTags.end();
                out.push_back({tag.value, tag.value, isChosen, std::nullopt, std::nullopt, tag});
            }
            break;
        }
    }
    return out;
}

// Counts what the view holds and not what the dialog lists, so a chosen type that is hidden as
// inactive is still counted.
int chosenCount(FilterSuggestionsType type, const SmartSearchState& state) {
    const SearchView& view = state.activeSearchView;
    switch (type) {
        case FilterSuggestionsType::documentType:
            return int(view.selectedDocumentTypes.size());
        case FilterSuggestionsType::documentLibrary:
            return int(view.selectedDrives.size());
        case FilterSuggestionsType::tag:
            return int(view.selectedTags.size());
    }
    return 0;
}

// Keeps the order of the entries and copies the matches, so the full list can be filtered again
// for the next query. The query is not trimmed: a space in it has to match too.
std::vector<SuggestionEntry> filterEntries(const std::vector<SuggestionEntry>& entries,
                                           const QString& query) {
    if (query.isEmpty()) return entries;
    std::vector<SuggestionEntry> out;
    for (const auto& entry : entries)
        if (entry.text.contains(query, Qt::CaseInsensitive)) out.push_back(entry);
    return out;
}

}  // namespace corvanta::smart_search
