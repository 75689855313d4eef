#pragma once

#include <QWidget>
#include <vector>

#include "features/smart_search/widgets/filter/chip_list.h"
#include "features/smart_search/widgets/smart_search_services.h"
#include "utils/backend/models/back_end_quick_result.h"

class QLabel;

namespace corvanta {

class CVButton;
class ExpandedSection;
class SearchViewActionExtension;

// The filter area of the search page: libraries, document types, sort keys, conditions and
// tags of the active view, collapsed to the chosen ones or expanded with every choice, the
// extended search and the tenant actions.
class FilterDisplay : public QWidget {
public:
    explicit FilterDisplay(const SmartSearchScreenServices& services, QWidget* parent = nullptr);

    ExpandedSection* header() const { return header_; }
    CVButton* extendedSearchButton() const { return extended_; }
    QList<CVButton*> actionButtons() const { return actionButtons_; }
    ChipListView* libraries() const { return libraries_; }
    ChipListView* documentTypes() const { return types_; }
    ChipListView* sortKeys() const { return orders_; }
    ChipListView* conditions() const { return conditions_; }
    ChipListView* chosenTags() const { return chosenTags_; }
    ChipListView* suggestedTags() const { return suggestedTags_; }

    // Shows the holder's current state now (it otherwise follows after the current event).
    void apply();

private:
    void scheduleApply();
    bool applyPending_ = false;
    void rebuildActions();
    QCoro::Task<void> runAction(const SearchViewActionExtension* action);
    QWidget* sectionHeader(const QString& titleKey, int suggestionsKind, QWidget* parent);

    const SmartSearchScreenServices& services_;
    ExpandedSection* header_;
    QWidget* actionsRow_;
    CVButton* extended_;
    QList<CVButton*> actionButtons_;
    std::vector<const SearchViewActionExtension*> shownActions_;
    ExpandedSection* librariesHeader_;
    ChipListView* libraries_;
    std::vector<DocumentLibraryInfo> libraryList_;
    ExpandedSection* typesHeader_;
    ChipListView* types_;
    std::vector<BackEndDocumentTypeResult> typeList_;
    ExpandedSection* ordersHeader_;
    ChipListView* orders_;
    ExpandedSection* conditionsHeader_;
    ChipListView* conditions_;
    ExpandedSection* tagsHeader_;
    ChipListView* chosenTags_;
    ExpandedSection* suggestedSection_;
    ChipListView* suggestedTags_;
    // What each tag chip toggles: the tag and, for a people field, the entry.
    std::vector<std::pair<BackEndQuickResult, std::optional<QString>>> chosenTagList_;
    std::vector<std::pair<BackEndQuickResult, std::optional<QString>>> suggestedTagList_;
};

}  // namespace corvanta
