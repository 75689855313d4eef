/*
 * Builds the Qt pickers for connections and libraries on top of shared search dropdowns. A
 * registry, a rights check or a loader fills items_, and redraw() then pushes texts, chosen index
 * and enabled state into the dropdown. The row delegates read the same items_ by index, so list
 * and texts must stay in step. A user's choice comes back as an index through the changed signal
 * and leaves through the caller's onChanged. DocumentLibraryDropdown runs coroutines that may
 * resume late, which is why it keeps a generation number and an alive flag.
 */
#include "features/document_library/widget/library_dropdowns.h"

#include <algorithm>

#include <QDebug>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/widget/select_document_library_view.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// The fallback is a function static, so the returned reference stays valid after the call. A null
// registry thus reads like a default-constructed state.
const DocumentLibrariesState& registryState(const DocumentLibrariesCubit* registry) {
    static const DocumentLibrariesState empty;
    return registry ? registry->state() : empty;
}

QStringList selectionTitles(const std::vector<LibrarySelectionItem>& items) {
    QStringList out;
    for (const auto& item : items) out << item.title;
    return out;
}

// An index outside the list gives a blank row instead of reading past the end. An item titled
// Invoices with the info Finance gets Finance as its subtitle; without info the subtitle is empty.
LibraryRow selectionRow(const std::vector<LibrarySelectionItem>& items, int index) {
    LibraryRow row;
    if (index < 0 || std::size_t(index) >= items.size()) return row;
    row.title = items[std::size_t(index)].title;
    row.subtitle = items[std::size_t(index)].info.value_or(QString());
    row.isTenantItem = true;
    return row;
}

}  // namespace

// ---- connections and libraries ----

DocumentLibraryDropdown::DocumentLibraryDropdown(LibraryPickerServices services, Options options,
                                                 QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      options_(std::move(options)),
      lastType_(options_.type) {
    SearchDropdownOptions look;
    look.label = corvanta::tr("common.drive");
    look.isRequired = options_.required;
    look.clock = services_.clock;
    dropdown_ = new CorvantaSearchDropdown({}, std::nullopt, look, this);
    dropdown_->field()->setAccessibleName(look.label);
    // The lambda reads items_ and the registry when a row is asked for and keeps no copies, so
    // rows follow later changes.
    delegate_ = makeLibraryRowDelegate(
        [this](int index) {
            LibraryRow row;
            if (index < 0 || std::size_t(index) >= items_.size()) return row;
            const TenantLibraryInfo& item = items_[std::size_t(index)];
            const auto& state = registryState(services_.registry);
            row.title = itemTitle(item);
            row.isTenantItem = item.isTenantItem;
            // A connection shows its host below the title, or its connection type when the host is
            // missing or empty. One the registry does not list keeps an empty subtitle.
            if (item.isTenantItem) {
                const auto& all = state.connectionList();
                const auto it = std::find_if(all.begin(), all.end(), [&](const TenantInfo& t) {
                    return t.tenantId == item.tenantId;
                });
                if (it != all.end()) {
                    const auto host = it->authConfig ? it->authConfig->host : std::nullopt;
                    row.subtitle =
                        host && !host->isEmpty() ? *host : it->connectionTypeDisplayName();
                }
            } else if (auto library = state.getLibrary(item.docLibId.value_or(QString()))) {
                if (auto connection = state.tryTenantOf(*library)) {
                    row.subtitle = pickerConnectionName(*connection);
                    row.iconPath = connection->iconPath();
                }
            }
            row.selected = selection_ == item;
            return row;
        },
        this);
    dropdown_->setItemDelegate(delegate_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(dropdown_);
    connect(dropdown_, &CorvantaSearchDropdown::changed, this, [this](int index) { pick(index); });

    // Start: the preselected library shows at once, before the rights are known.
    const auto candidates =
        dropdownCandidates(registryState(services_.registry), options_.tenantId);
    // A preselected id that is not among the candidates leaves selection_ empty. A found one is
    // the only item for the moment and is not reported, as the caller already holds it.
    if (options_.selectedLibraryId) {
        const auto it = std::find_if(
            candidates.begin(), candidates.end(),
            [this](const auto& library) { return library.lib.id == *options_.selectedLibraryId; });
        if (it != candidates.end()) {
            const TenantLibraryInfo item{false, it->tenantIdText(), it->lib.id};
            selection_ = item;
            items_ = {item};
        }
    }
    redraw();
    // Started but not awaited: it runs up to its first suspension inside the constructor. For a
    // type without connections nothing suspends before the owner step, so onChanged can be called
    // before the constructor returns.
    fillListItems(false);
}

// Waiting coroutines hold their own share of this flag, so it outlives the widget and tells them
// to stop.
DocumentLibraryDropdown::~DocumentLibraryDropdown() {
    *alive_ = false;
}

// Names are resolved from the registry on each call. What the registry does not know falls back to
// its raw id, so the item still has a text.
QString DocumentLibraryDropdown::itemTitle(const TenantLibraryInfo& item) const {
    const auto& state = registryState(services_.registry);
    if (item.isTenantItem) {
        for (const TenantInfo& t : state.connectionList())
            if (t.tenantId == item.tenantId) return t.displayName;
        return item.tenantId;
    }
    // A site Sales with a library Reports gives "Sales | Reports " with a trailing space.
    if (auto library = state.getLibrary(item.docLibId.value_or(QString())))
        return library->site.displayName + QStringLiteral(" | ") + library->lib.name + u' ';
    return item.docLibId.value_or(QString());
}

// Setting the same type again neither reloads nor reports. options_.type must change before
// fillListItems(), because the checks read it from there, also after they resume.
void DocumentLibraryDropdown::setType(DocumentLibraryDropdownType type) {
    options_.type = type;
    if (type == lastType_) return;
    qDebug("Type changed");
    lastType_ = type;
    fillListItems(true);
}

void DocumentLibraryDropdown::setEnabled(bool enabled) {
    options_.enabled = enabled;
    redraw();
}

void DocumentLibraryDropdown::setRequired(bool required) {
    if (options_.required == required) return;
    options_.required = required;
    dropdown_->field()->setLabel(corvanta::tr("common.drive") +
                                 (required ? QStringLiteral(" *") : QString()));
}

void DocumentLibraryDropdown::setOnChanged(std::function<void(TenantLibraryInfo)> onChanged) {
    options_.onChanged = std::move(onChanged);
}

// The connection step comes first, since the owner step builds the joint list from administered_
// and may pick its first item. refill is false at the start, where the steps choose by themselves,
// and true after a type change, where the first item is taken even over a preselection.
QCoro::Task<void> DocumentLibraryDropdown::fillListItems(bool refill) {
    auto alive = alive_;
    if (offersConnections(options_.type)) co_await checkUserIsAdmin();
    // The widget may have been destroyed during the wait. alive lives in the coroutine frame and
    // can still be read; touching a member before this check would use freed memory.
    if (!*alive) co_return;
    checkUserIsOwner();
    if (refill) {
        if (items_.empty()) {
            // The old choice is dropped silently, because onChanged cannot carry an empty one.
            select(std::nullopt, false);
        } else {
            select(items_.front(), true);
        }
    }
}

// Each call takes a new generation number. If call 1 answers after call 2 has started, 1 no longer
// equals adminGeneration_ and its answer is ignored; the loading flag is then left for call 2 to
// clear.
QCoro::Task<void> DocumentLibraryDropdown::checkUserIsAdmin() {
    auto alive = alive_;
    const int generation = ++adminGeneration_;
    adminLoading_ = true;
    redraw();
    std::vector<TenantInfo> administered;
    bool failed = false;
    try {
        // Without a source the vector stays empty and counts as a good answer. An exception only
        // sets the flag, so that one test for the newest call covers both outcomes.
        if (services_.adminTenants) administered = co_await services_.adminTenants();
    } catch (const std::exception& error) {
        qDebug() << "Administered connections could not be read:" << error.what();
        failed = true;
    }
    // Only the newest check counts; it also ends the loading state.
    if (!*alive || generation != adminGeneration_) co_return;
    if (!failed) {
        administered_ = std::move(administered);
        items_ = dropdownItems(options_.type, administered_, owned_);
        // The caller's connection is selected without a report, and if it is not among the items
        // the selection is cleared. A preselected library takes precedence and is left alone here.
        if (options_.selectedTenantId && !options_.selectedLibraryId) {
            std::optional<TenantLibraryInfo> tenantItem;
            for (const auto& item : items_)
                if (item.isTenantItem && item.tenantId == *options_.selectedTenantId)
                    tenantItem = item;
            select(tenantItem, false);
        } else if (!options_.selectedTenantId &&
                   options_.type == DocumentLibraryDropdownType::globalOnly) {
            // Types that offer libraries make their first choice in checkUserIsOwner() instead,
            // once owned_ is known.
            if (!items_.empty()) select(items_.front(), true);
        }
    }
    adminLoading_ = false;
    redraw();
}

void DocumentLibraryDropdown::checkUserIsOwner() {
    ownerLoading_ = true;
    redraw();
    if (offersLibraries(options_.type)) {
        // Not awaited: this method goes on at the first suspension, and the answer later rebuilds
        // the list with the owned_ set below. The call also makes earlier checks stale, and it can
        // keep loading() true after ownerLoading_ is cleared.
        checkUserIsAdmin();
        const auto candidates =
            dropdownCandidates(registryState(services_.registry), options_.tenantId);
        const QStringList owned =
            services_.ownedLibraryIds ? services_.ownedLibraryIds() : QStringList{};
        // Emptied first, as this step runs again after a type change and would otherwise list a
        // library twice.
        owned_.clear();
        for (const auto& library : candidates)
            if (owned.contains(library.lib.id)) owned_.push_back(library);
        // Uses the connections of the last good check so far. With A and B administered and a1
        // owned, a list offering both kinds starts with A, which is then selected and reported.
        items_ = dropdownItems(options_.type, administered_, owned_);
        if (!options_.selectedLibraryId && !options_.selectedTenantId && !items_.empty())
            select(items_.front(), true);
    }
    ownerLoading_ = false;
    redraw();
}

// The control is redrawn before the callback, so a caller reading the widget inside onChanged sees
// the new choice. An empty selection is not reported even when report is true.
void DocumentLibraryDropdown::select(std::optional<TenantLibraryInfo> item, bool report) {
    selection_ = std::move(item);
    redraw();
    if (report && selection_ && options_.onChanged) options_.onChanged(*selection_);
}

void DocumentLibraryDropdown::pick(int index) {
    if (index < 0 || std::size_t(index) >= items_.size()) return;
    select(items_[std::size_t(index)], true);
}

// Position i in texts must match items_[i], because the selected index, the delegate and pick()
// share that numbering. The texts are set before the index that refers to them.
void DocumentLibraryDropdown::redraw() {
    QStringList texts;
    std::optional<int> selected;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        texts << itemTitle(items_[i]);
        if (selection_ && items_[i] == *selection_) selected = int(i);
    }
    dropdown_->setItems(texts);
    dropdown_->setSelected(selected);
    // A preselected library the user does not own stays shown, though not offered.
    if (!selected && selection_) dropdown_->field()->setValueText(itemTitle(*selection_));
    dropdown_->setLoading(loading());
    dropdown_->setEnabled(options_.enabled && !loading());
}

// ---- one library choice ----

LibrarySelectionDropdown::LibrarySelectionDropdown(LibraryPickerServices services, Options options,
                                                   QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      options_(std::move(options)),
      value_(options_.initialValue) {
    loader_ = new LibrarySelectionLoader(
        services_.selectionItems,
        [registry = services_.registry]() -> const DocumentLibrariesState& {
            return registryState(registry);
        },
        this);
    SearchDropdownOptions look;
    look.decorationLabel = options_.decoration.label;
    look.clock = services_.clock;
    dropdown_ = new CorvantaSearchDropdown({}, std::nullopt, look, this);
    dropdown_->field()->setAccessibleName(
        options_.decoration.label.isEmpty() ? options_.name : options_.decoration.label);
    delegate_ = makeLibraryRowDelegate(
        [this](int index) {
            LibraryRow row = selectionRow(items_, index);
            row.selected = index >= 0 && std::size_t(index) < items_.size() && value_ &&
                           items_[std::size_t(index)].id1 == *value_;
            return row;
        },
        this);
    dropdown_->setItemDelegate(delegate_);
    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(dropdown_);
    column->addWidget(error_);
    connect(dropdown_, &CorvantaSearchDropdown::changed, this, [this](int index) { pick(index); });
    connect(loader_, &LibrarySelectionLoader::loadingChanged, this, [this] { redraw(); });
    connect(loader_, &LibrarySelectionLoader::loaded, this,
            [this](const std::vector<LibrarySelectionItem>& items) {
                items_ = items;
                redraw();
                // The caller holds only an id, so a load hands it the full item behind
                // initialValue, or an empty optional when no item matches. Without an initialValue
                // a load stays silent.
                if (options_.initialValue && options_.onChanged)
                    options_.onChanged(selectionItemOf(items_, options_.initialValue));
            });
    connect(loader_, &LibrarySelectionLoader::failed, this, [this](const QString& message) {
        qDebug() << "Library choices could not be loaded:" << message;
        // items_ and value_ stay as they were and onChanged is not called, so a failed load does
        // not look like an emptied field.
        redraw();
    });
    // Comes after the connects, so that a signal sent during load() already reaches its handler.
    start();
}

// Given items win over loading: the loader is not asked and nothing is reported. Otherwise the old
// items stay until the loader answers.
void LibrarySelectionDropdown::start() {
    if (options_.items) {
        items_ = *options_.items;
        redraw();
        return;
    }
    loader_->load(options_.tenantId, options_.additionalTenantIds);
    redraw();
}

// value_ survives the switch. If the new items lack it, redraw() shows the hint while value()
// still returns the id.
void LibrarySelectionDropdown::setTenantId(const QString& tenantId) {
    if (tenantId == options_.tenantId) return;
    options_.tenantId = tenantId;
    start();
}

void LibrarySelectionDropdown::setEnabled(bool enabled) {
    options_.enabled = enabled;
    redraw();
}

void LibrarySelectionDropdown::pick(int index) {
    if (index < 0 || std::size_t(index) >= items_.size()) return;
    // A copy, since onChanged may switch the connection and replace items_ while the id is still
    // needed for value_. As value_ is set last, value() called inside the callback gives the
    // previous id.
    const LibrarySelectionItem item = items_[std::size_t(index)];
    if (options_.onChanged) options_.onChanged(item);
    value_ = item.id1;
    redraw();
}

// Without a validator any value passes. The class updates the error label nowhere else, so an
// error stays visible after a new pick until this runs again.
bool LibrarySelectionDropdown::validate() {
    const auto problem = options_.validator ? options_.validator(value_) : std::nullopt;
    error_->setText(problem.value_or(QString()));
    error_->setVisible(problem.has_value());
    return !problem;
}

void LibrarySelectionDropdown::redraw() {
    QStringList texts;
    std::optional<int> selected;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        texts << items_[i].title;
        if (!selected && value_ && items_[i].id1 == *value_) selected = int(i);
    }
    dropdown_->setItems(texts);
    dropdown_->setSelected(selected);
    if (!selected) dropdown_->field()->setValueText(options_.decoration.hint);
    dropdown_->setLoading(loader_->loading());
    dropdown_->setEnabled(options_.enabled && !loader_->loading());
}

// ---- several library choices ----

LibrarySelectionMultiDropdown::LibrarySelectionMultiDropdown(LibraryPickerServices services,
                                                             Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    loader_ = new LibrarySelectionLoader(
        services.selectionItems,
        [registry = services.registry]() -> const DocumentLibrariesState& {
            return registryState(registry);
        },
        this);
    // One field of the toolbar's height: the hint in it while nothing is chosen, then the chosen
    // titles; no caption or chips below it.
    SearchMultiDropdownOptions look;
    look.hint = options_.decoration.hint;
    look.chips = false;
    look.showClearButton = true;
    look.clock = services.clock;
    dropdown_ = new CorvantaSearchMultiDropdown({}, {}, look, this);
    dropdown_->field()->setAccessibleName(options_.decoration.hint.isEmpty()
                                              ? corvanta::tr("document_library.select")
                                              : options_.decoration.hint);
    delegate_ =
        makeLibraryRowDelegate([this](int index) { return selectionRow(items_, index); }, this);
    dropdown_->setItemDelegate(delegate_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(dropdown_);
    connect(dropdown_, &CorvantaSearchMultiDropdown::changed, this,
            [this](std::vector<int> indexes) { choose(indexes); });
    connect(loader_, &LibrarySelectionLoader::loadingChanged, this, [this] { redraw(); });
    connect(loader_, &LibrarySelectionLoader::loaded, this,
            [this](const std::vector<LibrarySelectionItem>& items) {
                // This callback runs before items_ is replaced, so items() called inside it
                // returns the former list. selected_ is not touched, even if the new items lack
                // part of it.
                if (options_.onItemsLoaded) options_.onItemsLoaded(items);
                items_ = items;
                redraw();
            });
    connect(loader_, &LibrarySelectionLoader::failed, this, [this](const QString& message) {
        qDebug() << "Library choices could not be loaded:" << message;
        redraw();
    });
    loader_->load(options_.tenantId, options_.additionalTenantIds);
    redraw();
}

void LibrarySelectionMultiDropdown::setTenantId(const QString& tenantId) {
    if (tenantId == options_.tenantId) return;
    options_.tenantId = tenantId;
    loader_->load(options_.tenantId, options_.additionalTenantIds);
}

// Replaces the whole choice, in the order of the indexes, and drops indexes outside the list.
// Items kept from a former connection that the current list lacks have no index, so they leave
// with the next change.
void LibrarySelectionMultiDropdown::choose(const std::vector<int>& indexes) {
    std::vector<LibrarySelectionItem> chosen;
    for (int index : indexes)
        if (index >= 0 && std::size_t(index) < items_.size())
            chosen.push_back(items_[std::size_t(index)]);
    if (options_.onChanged) options_.onChanged(chosen);
    selected_ = std::move(chosen);
    redraw();
}

void LibrarySelectionMultiDropdown::redraw() {
    QStringList texts;
    std::vector<int> chosen;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        texts << items_[i].title;
        // Compares whole items. With One and Two chosen and a new list holding just Two, index 0
        // is marked, while the field text below comes from selected_ and still reads "One, Two".
        if (std::find(selected_.begin(), selected_.end(), items_[i]) != selected_.end())
            chosen.push_back(int(i));
    }
    dropdown_->setItems(texts);
    dropdown_->setSelected(chosen);
    dropdown_->field()->setValueText(selectionTitles(selected_).join(QStringLiteral(", ")));
    // Something to clear only while something is chosen.
    if (dropdown_->clearButton()) dropdown_->clearButton()->setVisible(!selected_.empty());
    dropdown_->field()->setLoading(loader_->loading());
    dropdown_->setEnabled(!loader_->loading());
}

// ---- connected libraries ----

SimpleLibrarySelect::SimpleLibrarySelect(LibraryPickerServices services, Options options,
                                         QWidget* parent)
    : QWidget(parent), services_(std::move(services)), options_(std::move(options)) {
    SearchDropdownOptions look;
    look.clock = services_.clock;
    dropdown_ = new CorvantaSearchDropdown({}, std::nullopt, look, this);
    dropdown_->field()->setAccessibleName(corvanta::tr("document_library.select"));
    delegate_ = makeLibraryRowDelegate(
        [this](int index) {
            LibraryRow row;
            if (index < 0 || std::size_t(index) >= items_.size()) return row;
            const DocumentLibraryInfo& library = items_[std::size_t(index)];
            row.title = library.site.displayName + QStringLiteral(" | ") + library.lib.name;
            if (auto connection = registryState(services_.registry).tryTenantOf(library)) {
                row.subtitle = pickerConnectionName(*connection);
                row.iconPath = connection->iconPath();
            }
            row.selected = selection_ && selection_->lib.id == library.lib.id;
            return row;
        },
        this);
    dropdown_->setItemDelegate(delegate_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(dropdown_);
    connect(dropdown_, &CorvantaSearchDropdown::changed, this, [this](int index) { pick(index); });
    if (services_.registry)
        connect(services_.registry, &CubitBase::changed, this, [this] {
            const auto& libraries = registryState(services_.registry).myLibraries;
            // A registry signal that leaves the libraries as they were must not rebuild the list
            // and start the delayed report again.
            if (libraries == shownLibraries_) return;
            initItems();
        });
    initItems();
}

// Defined here because the header only forward-declares Timer, and unique_ptr needs the full type
// to delete it.
SimpleLibrarySelect::~SimpleLibrarySelect() = default;

void SimpleLibrarySelect::initItems() {
    const auto& state = registryState(services_.registry);
    shownLibraries_ = state.myLibraries;
    items_ = simpleLibraryChoices(state, options_.libraryIds);
    selection_ = simpleLibrarySelection(items_, selection_, options_.selectedLibraryId);
    redraw();
    // No report is started without a choice. One pending from an earlier build does nothing while
    // selection_ is empty.
    if (!selection_) return;
    if (!report_) {
        if (!services_.clock) {
            static SystemClock system;
            services_.clock = &system;
        }
        report_ = services_.clock->createTimer();
    }
    // The ids are compared when the second is over, not when it starts. If the caller has taken
    // the choice over through setSelectedLibraryId() by then, nothing is reported.
    report_->start(std::chrono::seconds(1), false, [this] {
        if (selection_ && selection_->lib.id != options_.selectedLibraryId.value_or(QString()) &&
            options_.onChanged)
            options_.onChanged(*selection_);
    });
}

void SimpleLibrarySelect::setLibraryIds(const QStringList& ids) {
    if (ids == options_.libraryIds) return;
    options_.libraryIds = ids;
    initItems();
}

// Looks in the registry and not in items_, so a library outside libraryIds can be shown too; no
// row is selected then and redraw() only sets the text. An unknown id clears the choice.
void SimpleLibrarySelect::setSelectedLibraryId(const std::optional<QString>& id) {
    if (id == options_.selectedLibraryId) return;
    options_.selectedLibraryId = id;
    selection_ = id ? registryState(services_.registry).getLibrary(*id) : std::nullopt;
    redraw();
}

void SimpleLibrarySelect::setEnabled(bool enabled) {
    options_.enabled = enabled;
    redraw();
}

// Reports at once, without the one-second wait, unless the caller already holds this library.
// options_.selectedLibraryId is left for the caller to update.
void SimpleLibrarySelect::pick(int index) {
    if (index < 0 || std::size_t(index) >= items_.size()) return;
    selection_ = items_[std::size_t(index)];
    redraw();
    if (selection_->lib.id != options_.selectedLibraryId.value_or(QString()) && options_.onChanged)
        options_.onChanged(*selection_);
}

void SimpleLibrarySelect::redraw() {
    QStringList texts;
    std::optional<int> selected;
    const auto& state = registryState(services_.registry);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto connection = state.tryTenantOf(items_[i]);
        // The item's text carries library, site and connection name so that a search can match
        // each of them; the field itself shows just site and library.
        texts << items_[i].lib.name + u' ' + items_[i].site.displayName + u' ' +
                     (connection ? pickerConnectionName(*connection) : QString());
        if (selection_ && items_[i].lib.id == selection_->lib.id) selected = int(i);
    }
    dropdown_->setItems(texts);
    dropdown_->setSelected(selected);
    if (selection_)
        dropdown_->field()->setValueText(selection_->site.displayName + QStringLiteral(" | ") +
                                         selection_->lib.name);
    dropdown_->setEnabled(options_.enabled);
}

}  // namespace corvanta
