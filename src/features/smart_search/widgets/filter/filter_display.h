#pragma once

#include <QList>
#include <QWidget>
#include <optional>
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

    // What the long chip lists were last built from: a toggle in one list leaves the others as
    // they are, and the toggled list changes the one chip (see ChipListModel::setEntries).
    bool librariesChanged_ = true;
    struct LibraryInputs {
        std::vector<DocumentLibraryInfo> chosen;
        bool expanded = false;
        bool extended = false;
        bool operator==(const LibraryInputs&) const = default;
    };
    std::optional<LibraryInputs> shownLibraries_;
    struct TypeInputs {
        QList<BackEndDocumentTypeResult> suggestions;
        std::vector<BackEndDocumentTypeResult> chosen;
        bool loading = false;
        bool expanded = false;
        bool extended = false;
        bool operator==(const TypeInputs&) const = default;
    };
    std::optional<TypeInputs> shownTypes_;
    struct TagInputs {
        std::vector<BackEndQuickResult> chosen;
        QList<BackEndQuickResult> suggestions;
        bool loading = false;
        bool operator==(const TagInputs&) const = default;
    };
    std::optional<TagInputs> shownTags_;
};

}  // namespace corvanta
