#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/smart_search/cubit/smart_search/smart_search_state.h"
#include "models/document_libraries_state.h"

// What the filter display, the summary of a saved view and the suggestions dialog show, as plain
// decisions without widgets.
namespace corvanta::smart_search {

// The sort keys every document type offers: name, created, modified.
const std::vector<BackEndOrderOperation>& defaultOrderOperations();

// Only for an extended search: a key that is neither a default key nor a field of the view's
// types; a condition whose field no type of the view has.
bool orderOperationNotAvailable(const SearchView& view, const BackEndOrderOperation& order);
bool filterOperationNotAvailable(const SearchView& view, const BackEndFilterOperation& row);

// A condition's value as shown: dates "dd.MM.yyyy", date-times "dd.MM.yyyy HH:mm", times
// "HH:mm", anything else unchanged (also a date that does not read).
QString formatFilterValue(const BackEndFilterOperation& row, const QString& value);
// The parts of a condition's chip: combine word (none on the first), field, operator, value,
// and for "between" the second value.
struct ConditionText {
    QString combine;
    QString field;
    QString op;
    QString value1;
    std::optional<QString> value2;
    QString joined() const;
};
ConditionText conditionText(const BackEndFilterOperation& row, int index);
// A sort key's chip: position, arrow (desc: down), title.
QString orderText(const BackEndOrderOperation& order, int index);

// A connection's shown name; the library's id when its connection is unknown.
QString connectionNameOf(const DocumentLibrariesState& libraries,
                         const DocumentLibraryInfo& library);
// Connection, site and library names.
QStringList libraryLabelParts(const DocumentLibrariesState& libraries,
                              const DocumentLibraryInfo& library);

// The cloud libraries with the view's chosen ones first, each group by connection and site name.
std::vector<DocumentLibraryInfo> sortedLibraries(const DocumentLibrariesState& libraries,
                                                 const SearchView& view);
// The document types the display lists: the view's own for an extended search, the
// suggestions otherwise; only active ones while collapsed; chosen ones first, then by name.
std::vector<BackEndDocumentTypeResult> displayedDocumentTypes(const SmartSearchState& state);
// Tags by their text, ignoring case.
std::vector<BackEndQuickResult> sortedTags(std::vector<BackEndQuickResult> tags);

// One chip of a saved view's summary line.
struct SummaryItem {
    enum class Kind { library, documentType, tag, condition, order };
    Kind kind = Kind::tag;
    QString text;
    bool error = false;
    QString tooltip;
    bool operator==(const SummaryItem&) const = default;
};
std::vector<SummaryItem> summaryItems(const SearchView& view,
                                      const DocumentLibrariesState& libraries);

// The kinds of the suggestions dialog.
enum class FilterSuggestionsType { documentType, documentLibrary, tag };
QString filterSuggestionsTypeText(FilterSuggestionsType type);
QString filterSuggestionsTitleKey(FilterSuggestionsType type);

// One entry of the suggestions dialog: its shown text and whether it is chosen.
struct SuggestionEntry {
    QString text;
    QString tooltip;
    bool chosen = false;
    // Which record: an index into the state's lists as the entry kind says.
    std::optional<BackEndDocumentTypeResult> documentType;
    std::optional<DocumentLibraryInfo> library;
    std::optional<BackEndQuickResult> tag;
};
std::vector<SuggestionEntry> suggestionEntries(FilterSuggestionsType type,
                                               const SmartSearchState& state,
                                               const DocumentLibrariesState& libraries);
// The number of chosen entries of the kind.
int chosenCount(FilterSuggestionsType type, const SmartSearchState& state);
// The entries whose shown text contains the query, ignoring case (an empty query keeps all).
std::vector<SuggestionEntry> filterEntries(const std::vector<SuggestionEntry>& entries,
                                           const QString& query);

}  // namespace corvanta::smart_search
