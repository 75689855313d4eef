/*
 * Shows the filters of the active search as rows of chips and turns presses and drags on them into
 * calls on the search cubit. The handlers do not touch the chips themselves: the cubit changes its
 * state, scheduleApply() queues one pass, and apply() redraws from the state. For libraries, types
 * and tags apply() fills a list beside the chips, and a press finds its item there by row, so
 * chips and list must be filled in step. These three groups also remember their last inputs and
 * are rebuilt only when those differ. Extension actions run as coroutines and end in a toast.
 */
#include "features/smart_search/widgets/filter/filter_display.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "features/extensions/extensions_controller.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/widgets/filter/document_type_filter_dialog.h"
#include "features/smart_search/widgets/filter/suggestions_dialog.h"
#include "features/smart_search/widgets/search_glyphs.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"
#include "utils/toast_sink.h"

namespace corvanta {

namespace {

using smart_search::FilterSuggestionsType;

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Starts from the label's own font, so that family and size stay and just the weight changes.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

ExpandedSection* expandable(QWidget* child, QWidget* parent, Clock* clock) {
    return new ExpandedSection(child, false, {}, parent, clock);
}

// Five blank chips that stand in while suggestions load. The keys are fixed and distinct, so
// showing them twice in a row is no change to the model, and being inert they take no press.
std::vector<ChipEntry> placeholders() {
    std::vector<ChipEntry> out;
    for (int i = 0; i < 5; ++i) {
        ChipEntry e;
        e.key = QStringLiteral("placeholder%1").arg(i);
        e.placeholder = true;
        e.inert = true;
        out.push_back(std::move(e));
    }
    return out;
}

// A chip with a single plain part; `key` identifies it to the model and is never shown.
ChipEntry textChip(const QString& key, const QString& text, bool selected) {
    ChipEntry e;
    e.key = key;
    e.parts = {ChipPart{text, false, std::nullopt}};
    e.selected = selected;
    return e;
}

}  // namespace

FilterDisplay::FilterDisplay(const SmartSearchScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("filterDisplay"));
    setAccessibleName(corvanta::tr("common.filter_options"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    Clock* clock = &services_.clock;

    // Header: title, extended search, tenant actions.
    auto* headerRow = new QWidget;
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 4, 0, 4);
    auto* title = boldLabel(corvanta::tr("common.filter_options"), headerRow);
    QFont large = cvFont(CVTextStyle::largeTitle);
    large.setBold(true);
    title->setFont(large);
    headerLayout->addWidget(title);
    extended_ =
        new CVButton(CVButtonVariant::outlined, corvanta::tr("common.extended_search"), headerRow);
    extended_->setObjectName(QStringLiteral("extendedSearchButton"));
    extended_->setAccessibleName(corvanta::tr("common.extended_search"));
    extended_->setLeadingGlyph(search_glyphs::filter);
    // The task is not awaited, so the click returns while the dialog is open. What the dialog
    // applies comes back through the search state, like any other change.
    connect(extended_, &QAbstractButton::clicked, this,
            [this] { showDocumentTypeFilterDialog(this, services_); });
    headerLayout->addWidget(extended_);
    // Left empty here; rebuildActions() fills it with a button for each action that suits the
    // active search.
    actionsRow_ = new QWidget(headerRow);
    auto* actionsLayout = new QHBoxLayout(actionsRow_);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(10);
    headerLayout->addWidget(actionsRow_);
    headerLayout->addStretch(1);
    header_ = expandable(headerRow, this, clock);
    column->addWidget(header_);

    // Libraries.
    librariesHeader_ =
        expandable(sectionHeader(QStringLiteral("common.drive"),
                                 int(FilterSuggestionsType::documentLibrary), nullptr),
                   this, clock);
    column->addWidget(librariesHeader_);
    libraries_ = new ChipListView(false, this);
    libraries_->setObjectName(QStringLiteral("libraryChips"));
    libraries_->setAccessibleName(corvanta::tr("common.drive"));
    // The row is a position in libraryList_, which apply() fills together with the chips. The
    // check keeps a row without an entry from reading past the end.
    connect(libraries_, &ChipListView::chipPressed, this, [this](int row) {
        if (row < int(libraryList_.size()))
            services_.search.toggleDriveSelection(libraryList_[std::size_t(row)]);
    });
    column->addWidget(libraries_);

    // Document types.
    typesHeader_ = expandable(sectionHeader(QStringLiteral("common.doc_type"),
                                            int(FilterSuggestionsType::documentType), nullptr),
                              this, clock);
    column->addWidget(typesHeader_);
    types_ = new ChipListView(false, this);
    types_->setObjectName(QStringLiteral("documentTypeChips"));
    types_->setAccessibleName(corvanta::tr("common.doc_type"));
    connect(types_, &ChipListView::chipPressed, this, [this](int row) {
        // The type of an extended search is chosen in its dialog, together with conditions that
        // depend on its fields, so a press here must not change it.
        if (services_.search.state().activeSearchView.isExtendedSearch()) return;
        if (row < int(typeList_.size()))
            services_.search.toggleDocumentTypeSelection(typeList_[std::size_t(row)]);
    });
    column->addWidget(types_);

    // Sort keys: a tap flips the direction, a drag reorders.
    auto* ordersTitle = new QWidget;
    auto* ordersLayout = new QHBoxLayout(ordersTitle);
    ordersLayout->setContentsMargins(0, 0, 0, 0);
    ordersLayout->addWidget(boldLabel(corvanta::tr("common.sort"), ordersTitle));
    ordersHeader_ = expandable(ordersTitle, this, clock);
    column->addWidget(ordersHeader_);
    orders_ = new ChipListView(false, this);
    orders_->setObjectName(QStringLiteral("sortChips"));
    orders_->setAccessibleName(corvanta::tr("common.sort"));
    orders_->setReorderable(true);
    orders_->setSpacing(0);
    // Types and conditions of the current view go along with the new sort keys, since
    // setExtendedSearch() takes them together and would otherwise receive empty ones.
    const auto applyOrders = [this](std::vector<BackEndOrderOperation> orders) {
        const SearchView& view = services_.search.state().activeSearchView;
        services_.search.setExtendedSearch(view.selectedDocumentTypes, view.filterOperations,
                                           std::move(orders));
    };
    // Works on a copy of the keys in the state, not on the chips. The state can be ahead of the
    // chips, because apply() is queued, so the row is checked against the present list.
    connect(orders_, &ChipListView::chipPressed, this, [this, applyOrders](int row) {
        auto orders = services_.search.state().activeSearchView.orderOperations;
        if (row >= int(orders.size())) return;
        orders[std::size_t(row)].desc = !orders[std::size_t(row)].desc;
        applyOrders(std::move(orders));
    });
    // The gap is counted while the dragged chip is still in the row, so it runs from 0 to n, and n
    // means after the last chip. The chip's own index ends at n - 1.
    connect(orders_, &ChipListView::chipMoved, this, [this, applyOrders](int from, int gap) {
        auto orders = services_.search.state().activeSearchView.orderOperations;
        const int n = int(orders.size());
        if (from < 0 || from >= n || gap < 0 || gap > n) return;
        BackEndOrderOperation moved = orders[std::size_t(from)];
        orders.erase(orders.begin() + from);
        // Taking the chip out shifts the gaps behind it down by one. In A B C D, moving A (0) to
        // gap 3 inserts at 2 and gives B C A D; moving D (3) to gap 1 inserts at 1 and gives A D B
        // C. Gaps 1 and 2 for chip 1 both leave the order as it was.
        orders.insert(orders.begin() + (from < gap ? gap - 1 : gap), std::move(moved));
        applyOrders(std::move(orders));
    });
    column->addWidget(orders_);

    // Conditions: shown, not changed here.
    auto* conditionsTitle = new QWidget;
    auto* conditionsLayout = new QHBoxLayout(conditionsTitle);
    conditionsLayout->setContentsMargins(0, 0, 0, 0);
    conditionsLayout->addWidget(boldLabel(corvanta::tr("common.filtering"), conditionsTitle));
    conditionsHeader_ = expandable(conditionsTitle, this, clock);
    column->addWidget(conditionsHeader_);
    conditions_ = new ChipListView(false, this);
    conditions_->setObjectName(QStringLiteral("conditionChips"));
    conditions_->setAccessibleName(corvanta::tr("common.filtering"));
    column->addWidget(conditions_);

    // Tags.
    tagsHeader_ = expandable(
        sectionHeader(QStringLiteral("common.tags"), int(FilterSuggestionsType::tag), nullptr),
        this, clock);
    column->addWidget(tagsHeader_);
    // Placed directly in the column and not in an expandable section, so that the chosen tags stay
    // in view while the filter is collapsed.
    chosenTags_ = new ChipListView(false, this);
    chosenTags_->setObjectName(QStringLiteral("chosenTagChips"));
    chosenTags_->setAccessibleName(corvanta::tr("common.tags"));
    column->addWidget(chosenTags_);
    // Made without a parent, since it goes into the expandable section created just below, which
    // opens and closes with the filter.
    suggestedTags_ = new ChipListView(false);
    suggestedTags_->setObjectName(QStringLiteral("suggestedTagChips"));
    suggestedTags_->setAccessibleName(corvanta::tr("smart_search_screens.suggestions"));
    suggestedSection_ = expandable(suggestedTags_, this, clock);
    column->addWidget(suggestedSection_);
    // A pair with a second value stands for one entry of a tag with several, and only that entry
    // is toggled; without it the tag is toggled as a whole.
    const auto toggleTag = [this](const std::pair<BackEndQuickResult, std::optional<QString>>& t) {
        if (t.second)
            services_.search.toggleMultiTagSelection(t.first, *t.second);
        else
            services_.search.toggleTagSelection(t.first);
    };
    connect(chosenTags_, &ChipListView::chipPressed, this, [this, toggleTag](int row) {
        if (row < int(chosenTagList_.size())) toggleTag(chosenTagList_[std::size_t(row)]);
    });
    connect(suggestedTags_, &ChipListView::chipPressed, this, [this, toggleTag](int row) {
        if (row < int(suggestedTagList_.size())) toggleTag(suggestedTagList_[std::size_t(row)]);
    });

    // The tuple names the parts of the state that apply() draws from. If apply() comes to read
    // another part, it has to be added here, or a change of that part alone would not redraw the
    // display.
    cv::bindField(
        services_.search, this,
        [](const SmartSearchState& s) {
            return std::make_tuple(s.showFilter, s.activeSearchView, s.documentTypeSuggestions,
                                   s.documentTypeSuggestionsLoading, s.customFieldSuggestions,
                                   s.customFieldSuggestionsLoading, s.extensionActionRunning);
        },
        [this](const auto&) { scheduleApply(); });
    connect(&services_.libraries, &CubitBase::changed, this, [this] {
        // The remembered inputs of the library row hold the selection and two switches but not the
        // libraries themselves, so apply() could not notice a changed library without this flag.
        librariesChanged_ = true;
        scheduleApply();
    });
    // Called directly and not queued, so the display is already filled when the constructor
    // returns.
    apply();
}

// Joins a burst of changes into one pass: of three states emitted in a row the first queues the
// call, the other two return at the flag, and apply() reads the third.
void FilterDisplay::scheduleApply() {
    // One toggle emits several states: the display follows the last of them once.
    if (applyPending_) return;
    applyPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before apply(), so that a change raised during the pass queues another one
            // instead of being lost. Because `this` is the context of the queued call, Qt drops it
            // if the display is destroyed first.
            applyPending_ = false;
            apply();
        },
        Qt::QueuedConnection);
}

// Builds a section's title with the button that opens its suggestions. The kind travels as an int
// and is cast back to FilterSuggestionsType for both the button's name and the dialog.
QWidget* FilterDisplay::sectionHeader(const QString& titleKey, int suggestionsKind,
                                      QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(boldLabel(corvanta::tr(titleKey), row));
    layout->addStretch(1);
    // Opens the suggestions dialog of the kind.
    auto* list = new CVButton(CVButtonVariant::outlined, row);
    list->setObjectName(QStringLiteral("filterListButton%1").arg(suggestionsKind));
    list->setChildGlyph(search_glyphs::filterList);
    list->setAccessibleName(corvanta::tr(
        smart_search::filterSuggestionsTitleKey(FilterSuggestionsType(suggestionsKind))));
    // The button shows just a glyph, so the tooltip gives sighted users the name that the
    // accessibility tree already has.
    list->setToolTip(list->accessibleName());
    connect(list, &QAbstractButton::clicked, this, [this, suggestionsKind] {
        showFilterSuggestionsDialog(this, services_, FilterSuggestionsType(suggestionsKind));
    });
    layout->addWidget(list);
    return row;
}

// Redraws the display from the current state of both cubits. It can run at any time and any number
// of times, as it depends on the state and the remembered inputs and not on which change caused
// it.
void FilterDisplay::apply() {
    const SmartSearchState& s = services_.search.state();
    const DocumentLibrariesState& libraries = services_.libraries.state();
    const SearchView& view = s.activeSearchView;
    const bool expanded = s.showFilter;
    const bool extended = view.isExtendedSearch();

    header_->setExpand(expanded);
    extended_->setLeadingGlyph(search_glyphs::filter);
    // The primary colour marks that an extended search is in force; passing no colour takes the
    // mark off again.
    extended_->setColor(extended ? std::optional(cvThemeOf(this).primaryColor()) : std::nullopt);
    rebuildActions();

    // Libraries: chosen first; while collapsed only the chosen ones.
    LibraryInputs libraryInputs{view.selectedDrives, expanded, extended};
    // Sorting and labelling the libraries is skipped while nothing that shapes the row has
    // changed; this method also runs for changes that concern other rows.
    if (librariesChanged_ || shownLibraries_ != libraryInputs) {
        librariesChanged_ = false;
        shownLibraries_ = std::move(libraryInputs);
        libraryList_.clear();
        std::vector<ChipEntry> libraryChips;
        if (!extended) {
            for (auto& library : smart_search::sortedLibraries(libraries, view)) {
                const bool chosen = std::any_of(
                    view.selectedDrives.begin(), view.selectedDrives.end(),
                    [&](const DocumentLibraryInfo& d) { return d.lib.id == library.lib.id; });
                if (!chosen && !expanded) continue;
                ChipEntry e;
                e.key = library.lib.id;
                e.parts = arrowRowParts(smart_search::libraryLabelParts(libraries, library));
                e.selected = chosen;
                libraryChips.push_back(std::move(e));
                // Added right after its chip and past the `continue`, so both have the same row
                // even when libraries are left out. The library is moved last, because the chip's
                // key and label are read from it.
                libraryList_.push_back(std::move(library));
            }
        }
        libraries_->setEntries(std::move(libraryChips));
    }
    // Header and chips follow different rules: when collapsed, the header goes but a row with a
    // chosen library stays. In an extended search both are hidden.
    librariesHeader_->setExpand(expanded && !extended);
    libraries_->setVisible(!extended && (!view.selectedDrives.empty() || expanded));

    // Document types.
    const bool noSuggestions = s.documentTypeSuggestions.isEmpty();
    TypeInputs typeInputs{s.documentTypeSuggestions, view.selectedDocumentTypes,
                          s.documentTypeSuggestionsLoading, expanded, extended};
    if (shownTypes_ != typeInputs) {
        shownTypes_ = std::move(typeInputs);
        typeList_.clear();
        std::vector<ChipEntry> typeChips;
        // Without suggestions the row gets no type chips, not even for chosen types, and the
        // visibility below follows the same condition.
        if (!noSuggestions) {
            for (auto& type : smart_search::displayedDocumentTypes(s)) {
                const bool chosen = std::any_of(
                    view.selectedDocumentTypes.begin(), view.selectedDocumentTypes.end(),
                    [&](const auto& t) { return t.documentTypeId == type.documentTypeId; });
                if (!chosen && !expanded) continue;
                // The key joins id and name because a type may lack an id: two such types get
                // "-1:A" and "-1:B" and remain distinct to the model.
                ChipEntry e = textChip(QString::number(type.documentTypeId.value_or(-1)) +
                                           QLatin1Char(':') + type.name,
                                       type.name, chosen);
                // Matches the press handler, which ignores the types during an extended search, so
                // the chip does not look as if it could be pressed.
                e.inert = extended;
                typeChips.push_back(std::move(e));
                typeList_.push_back(std::move(type));
            }
        }
        // An extended search keeps showing its real type while suggestions load, since its choice
        // does not come from them.
        if (s.documentTypeSuggestionsLoading && !extended)
            types_->setEntries(placeholders());
        else
            types_->setEntries(std::move(typeChips));
    }
    // As with the libraries, collapsing removes the header and the unchosen chips, while a chosen
    // type stays visible as long as there are suggestions.
    typesHeader_->setExpand(expanded && !noSuggestions);
    types_->setVisible(!noSuggestions && (!view.selectedDocumentTypes.empty() || expanded));

    // Sort keys and conditions of an extended search.
    std::vector<ChipEntry> orderChips;
    // Sort and condition chips are built on each pass without remembered inputs. The chip model
    // compares the new entries with its own and changes just the rows that differ.
    for (std::size_t i = 0; i < view.orderOperations.size(); ++i) {
        const auto& order = view.orderOperations[i];
        ChipEntry e;
        // The key name stays the same when the direction flips or the chip is dragged, so the
        // model can update or move the row and the view keeps its current chip.
        e.key = order.keyName;
        // The parts are the priority counted from 1, the arrow for the direction and the title:
        // the second key, sorted descending, reads 2, down arrow, title.
        e.parts = {{QString::number(i + 1), false, std::nullopt},
                   {QString(), false,
                    order.desc ? search_glyphs::arrowDownward : search_glyphs::arrowUpward},
                   {orderOperationTitle(order), false, std::nullopt}};
        e.selected = true;
        // Marks a sort key that the present view can no longer offer; the chip stays, in the error
        // colour and with a tooltip giving the reason.
        e.error = smart_search::orderOperationNotAvailable(view, order);
        if (e.error) e.tooltip = corvanta::tr("file_manager.tags_management.tag_not_available");
        orderChips.push_back(std::move(e));
    }
    const bool showOrders = extended && !view.orderOperations.empty();
    ordersHeader_->setExpand(expanded && showOrders);
    orders_->setEntries(std::move(orderChips));
    orders_->setVisible(showOrders);

    std::vector<ChipEntry> conditionChips;
    for (std::size_t i = 0; i < view.filterOperations.size(); ++i) {
        const auto& row = view.filterOperations[i];
        const auto text = smart_search::conditionText(row, int(i));
        ChipEntry e;
        // Conditions are keyed by position, so the same field may occur in several of them and
        // still give distinct chips.
        e.key = QString::number(i);
        // The word that joins a condition to the one before it is left out when empty, as it would
        // otherwise be a blank part in the chip.
        if (!text.combine.isEmpty()) e.parts.push_back({text.combine, false, std::nullopt});
        e.parts.push_back({QStringLiteral("\"%1\"").arg(text.field), true, std::nullopt});
        e.parts.push_back({text.op, false, std::nullopt});
        e.parts.push_back({QStringLiteral("\"%1\"").arg(text.value1), true, std::nullopt});
        // A second value extends the chip: field F with values 1 and 5 reads "F", the operator,
        // "1", the word for and, "5", with the quoted parts in bold.
        if (text.value2) {
            e.parts.push_back({corvanta::tr("common.and"), false, std::nullopt});
            e.parts.push_back({QStringLiteral("\"%1\"").arg(*text.value2), true, std::nullopt});
        }
        e.selected = true;
        e.error = smart_search::filterOperationNotAvailable(view, row);
        if (e.error) e.tooltip = corvanta::tr("file_manager.tags_management.tag_not_available");
        conditionChips.push_back(std::move(e));
    }
    const bool showConditions = extended && !view.filterOperations.empty();
    conditionsHeader_->setExpand(expanded && showConditions);
    conditions_->setEntries(std::move(conditionChips));
    conditions_->setVisible(showConditions);

    // Tags: the chosen ones always, the suggestions while expanded.
    const auto tagChips =
        [](const std::vector<BackEndQuickResult>& tags, bool selected,
           std::vector<std::pair<BackEndQuickResult, std::optional<QString>>>& list) {
            std::vector<ChipEntry> chips;
            list.clear();
            for (const auto& tag : smart_search::sortedTags(tags)) {
                const bool people = tag.customField &&
                                    tag.customField->typeNumber == int(AutoFormFieldType::people);
                // A people tag becomes one chip for each of its entries: one tag with two entries
                // takes two rows, and both list items carry the same tag with a different entry.
                if (people && tag.multiTagItems) {
                    for (const QString& entry : *tag.multiTagItems) {
                        // The line break in the key separates tag and entry; without it "ab" with
                        // "c" and "a" with "bc" would give the same key.
                        chips.push_back(
                            textChip(tag.text + QLatin1Char('\n') + entry, entry, selected));
                        list.push_back({tag, entry});
                    }
                } else {
                    // Shows just the tag's text. The value is still part of the key, so two tags
                    // with the same text and different values stay apart.
                    chips.push_back(
                        textChip(tag.text + QLatin1Char('\n') + tag.value, tag.text, selected));
                    list.push_back({tag, std::nullopt});
                }
            }
            return chips;
        };
    const bool hasTags = !view.selectedTags.empty() || !s.customFieldSuggestions.isEmpty();
    tagsHeader_->setExpand(expanded && hasTags);
    // Whether the filter is expanded is not among these inputs, because it decides which tag rows
    // are visible and not which chips they hold.
    TagInputs tagInputs{view.selectedTags, s.customFieldSuggestions,
                        s.customFieldSuggestionsLoading};
    if (shownTags_ != tagInputs) {
        shownTags_ = std::move(tagInputs);
        chosenTags_->setEntries(tagChips(view.selectedTags, true, chosenTagList_));
        // Copied into a vector, the form in which the selected tags come, so that one helper
        // serves both rows.
        const std::vector<BackEndQuickResult> suggestions(s.customFieldSuggestions.cbegin(),
                                                          s.customFieldSuggestions.cend());
        if (s.customFieldSuggestionsLoading) {
            // Emptied along with the switch to placeholders, so that no row of the blank chips
            // leads to a tag from the previous suggestions.
            suggestedTagList_.clear();
            suggestedTags_->setEntries(placeholders());
        } else {
            suggestedTags_->setEntries(tagChips(suggestions, false, suggestedTagList_));
        }
    }
    // Independent of expansion: chosen tags disappear when there are none, while the suggestions
    // below open and close with the filter.
    chosenTags_->setVisible(!view.selectedTags.empty());
    suggestedSection_->setExpand(expanded && !s.customFieldSuggestions.isEmpty());
}

// Matches the buttons to the actions offered for the active search. Without an extensions
// controller the list is empty, which removes the buttons that were there.
void FilterDisplay::rebuildActions() {
    std::vector<const SearchViewActionExtension*> actions;
    if (services_.extensions)
        actions = services_.extensions->getActiveSearchViewActions(
            services_.search.state().activeSearchView);
    const bool running = services_.search.state().extensionActionRunning;
    // The same actions in the same order keep their buttons, and just the enabled state follows. A
    // button thus survives the change of state that its own click causes when the action starts.
    if (actions == shownActions_) {
        for (CVButton* b : actionButtons_) b->setEnabled(!running);
        return;
    }
    // The actions are remembered and compared as plain pointers, and the click handlers use them
    // too, so an action must live as long as its button is shown.
    shownActions_ = actions;
    for (CVButton* b : actionButtons_) b->deleteLater();
    actionButtons_.clear();
    for (const SearchViewActionExtension* action : actions) {
        auto* button = new CVButton(CVButtonVariant::outlined, action->title(), actionsRow_);
        button->setObjectName(QStringLiteral("searchViewAction"));
        button->setAccessibleName(action->title());
        // A glyph is a single UTF-16 unit here, so the icon's code point has to lie within U+FFFF
        // to come through unchanged.
        button->setLeadingGlyph(char16_t(action->iconCodePoint()));
        button->setEnabled(!running);
        connect(button, &QAbstractButton::clicked, this, [this, action] { runAction(action); });
        actionsRow_->layout()->addWidget(button);
        actionButtons_.push_back(button);
    }
}

// Runs the action and reports its outcome. The action's title is read after the wait, so the
// action must still exist when the search has finished with it.
QCoro::Task<void> FilterDisplay::runAction(const SearchViewActionExtension* action) {
    // Fetched before the wait, since the display may be gone afterwards; from then on no member is
    // used.
    ToastSink* toasts = services_.toasts;
    const ExtensionActionOutcome outcome =
        co_await services_.search.startSearchExtensionAction(action);
    // Without a toast sink the action still runs, but its outcome, even a failure, is not shown.
    if (!toasts) co_return;
    switch (outcome.kind) {
        case ExtensionActionOutcome::Kind::done:
            // The toast names the action and the number of hits it reports.
            toasts->showToast({Toast::Kind::information, QString(),
                               corvanta::tr("smart_search_screens.action_done",
                                            {action->title(), QString::number(outcome.hits)}),
                               std::nullopt});
            break;
        case ExtensionActionOutcome::Kind::notRun:
        // An action that was not run is reported like one that failed, with the message the
        // outcome carries.
        case ExtensionActionOutcome::Kind::failed:
            // The user has to act on it: it stays until read or closed.
            toasts->showToast(errorToRead(outcome.message));
            break;
    }
}

}  // namespace corvanta
