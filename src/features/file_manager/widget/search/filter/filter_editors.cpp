/*
 * Builds the widgets that edit a search's conditions and sort keys: typed wrappers around one
 * dropdown field, a condition row, and a list of sort rows. An edit travels in a loop: the widget
 * copies the condition or sort key it was given, changes the copy and emits it, and its own stored
 * copy changes when the owner passes the result back through setCondition or setOrders. That
 * answer may arrive while the signal is still being handled, so replaced widgets are taken out at
 * once but deleted later. The condition row also remembers the text each value input last
 * reported, which lets it tell the echo of its own edit from a value set from outside.
 */
#include "features/file_manager/widget/search/filter/filter_editors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/drag_reorder.h"
#include "corvanta_ui/dropdown_form_field.h"
#include "corvanta_ui/form.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr char16_t kRemoveConditionGlyph = 0xe872;
constexpr int kFieldSelectMinWidth = 250;
constexpr int kOperatorSelectMinWidth = 150;
constexpr int kSortOrderWidth = 100;
// Room for the field's insets and its arrow beside the widest label.
constexpr int kSelectChrome = 64;

// Removes a widget that may be the sender of the signal being handled.
void discard(QWidget* w) {
    // Null is accepted, so callers can pass a widget that was not built yet.
    if (!w) return;
    w->hide();
    // Without its parent the widget is no longer found by findChild on the old row, although it
    // still exists until the deletion runs.
    w->setParent(nullptr);
    // A plain delete would destroy the object whose signal is still on the call stack; the
    // deferred one waits until control is back in the event loop.
    w->deleteLater();
}

// The key the value inputs are built for: a field of another name or kind builds fresh ones.
QString inputsKeyOf(const BackEndFilterOperation& c) {
    // The separator keeps name and kind apart: without it a field "a1" of kind 2 and a field "a"
    // of kind 12 would both give "a12". A condition without a field has an empty name part.
    return (c.customField ? c.customField->customFieldName : QString()) + QChar(0x1f) +
           QString::number(int(conditionKind(c)));
}

}  // namespace

// FixedChoiceSelect

FixedChoiceSelect::FixedChoiceSelect(std::vector<Choice> choices, std::optional<QVariant> selected,
                                     QString decorationLabel, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), label_(std::move(decorationLabel)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout has to be set by now, as rebuild puts the dropdown into it.
    rebuild(std::move(selected));
}

// Replaces the dropdown widget itself, so a pointer taken from dropdown() before this call must
// not be used after it.
void FixedChoiceSelect::setChoices(std::vector<Choice> choices, std::optional<QVariant> selected) {
    choices_ = std::move(choices);
    rebuild(std::move(selected));
}

// Keeps the dropdown and its entries and changes the shown value alone.
void FixedChoiceSelect::setSelected(std::optional<QVariant> selected) {
    dropdown_->setValue(std::move(selected));
}

// Measures the decoration label as well as the choices, so the wider of the two decides. With a
// widest text of 60 pixels the result is 60 + 64 = 124.
int FixedChoiceSelect::contentWidth() const {
    const QFontMetrics metrics(cvFont(CVTextStyle::mediumTitle));
    int widest = metrics.horizontalAdvance(label_);
    for (const Choice& c : choices_) widest = std::max(widest, metrics.horizontalAdvance(c.label));
    return widest + kSelectChrome;
}

// Builds a complete new dropdown and puts it in the place of the old one. This can run inside the
// old dropdown's own signal: a chosen operator is reported, the owner calls setCondition, and
// setKind ends up here.
void FixedChoiceSelect::rebuild(std::optional<QVariant> selected) {
    std::vector<CVDropdownButtonFormField::Item> items;
    for (const Choice& c : choices_) items.push_back({c.value, c.label, {}});
    CVDropdownButtonFormField::Options options;
    options.label = label_;
    auto* dropdown =
        new CVDropdownButtonFormField(std::move(items), std::move(selected), options, this);
    // The field draws its outline at its full height; it never shrinks below it.
    dropdown->setMinimumHeight(dropdown->sizeHint().height());
    if (!label_.isEmpty()) dropdown->setAccessibleName(label_);
    connect(dropdown, &CVDropdownButtonFormField::changed, this,
            [this](const QVariant& v) { Q_EMIT chosen(v); });
    // Null only on the first call, made by the constructor; later calls swap in place, so the
    // layout holds one dropdown.
    if (dropdown_) {
        layout()->replaceWidget(dropdown_, dropdown);
        discard(dropdown_);
    } else {
        layout()->addWidget(dropdown);
    }
    dropdown_ = dropdown;
    // Has to be renewed with each dropdown, or focus given to this widget would go to the
    // discarded one.
    setFocusProxy(dropdown_);
}

// CombineOperatorSelect

namespace {

// Values are stored as int, the same form choiceOf gives the selection, so that the selected value
// can be matched with an entry.
std::vector<FixedChoiceSelect::Choice> combineChoices() {
    std::vector<FixedChoiceSelect::Choice> out;
    for (CombineOperartor op : {CombineOperartor::andOperator, CombineOperartor::orOperator})
        out.push_back({int(op), getCombineOperationLocal(op)});
    return out;
}

// Keeps the order of the operator list, so the position in the menu is the position in that list.
std::vector<FixedChoiceSelect::Choice> operatorChoices(AutoFormFieldType kind) {
    std::vector<FixedChoiceSelect::Choice> out;
    for (FilterOperator op : filterOperatorsForCustomFieldType(kind))
        out.push_back({int(op), getFilterOperationLocal(op)});
    return out;
}

// Turns an optional enum into an optional menu value. An empty one stays empty instead of becoming
// 0, which could be the number of a real entry.
template <class E>
std::optional<QVariant> choiceOf(std::optional<E> e) {
    if (!e) return std::nullopt;
    return QVariant(int(*e));
}

}  // namespace

CombineOperatorSelect::CombineOperatorSelect(std::optional<CombineOperartor> selected,
                                             QString decorationLabel, QWidget* parent)
    : FixedChoiceSelect(combineChoices(), choiceOf(selected), std::move(decorationLabel), parent) {
    // The row passes no decoration label, so without this name a screen reader would have nothing
    // that tells what the select is for.
    setAccessibleName(getCombineOperationLocal(CombineOperartor::andOperator) + " / " +
                      getCombineOperationLocal(CombineOperartor::orOperator));
    connect(this, &FixedChoiceSelect::chosen, this,
            [this](const QVariant& v) { Q_EMIT changed(CombineOperartor(v.toInt())); });
}

void CombineOperatorSelect::setOperator(std::optional<CombineOperartor> selected) {
    setSelected(choiceOf(selected));
}

// FilterOperatorSelect

FilterOperatorSelect::FilterOperatorSelect(AutoFormFieldType kind,
                                           std::optional<FilterOperator> selected,
                                           QString decorationLabel, QWidget* parent)
    : FixedChoiceSelect(operatorChoices(kind), choiceOf(selected), std::move(decorationLabel),
                        parent) {
    connect(this, &FixedChoiceSelect::chosen, this,
            [this](const QVariant& v) { Q_EMIT changed(FilterOperator(v.toInt())); });
}

// The list is built anew even when the kind is the same, so each setCondition of a row gives its
// operator select a new dropdown.
void FilterOperatorSelect::setKind(AutoFormFieldType kind, std::optional<FilterOperator> selected) {
    setChoices(operatorChoices(kind), choiceOf(selected));
}

// SortOrderSelect

SortOrderSelect::SortOrderSelect(std::optional<bool> desc, QString decorationLabel, QWidget* parent)
    : FixedChoiceSelect({{false, corvanta::tr("common.asc")}, {true, corvanta::tr("common.desc")}},
                        desc ? std::optional<QVariant>(*desc) : std::nullopt,
                        std::move(decorationLabel), parent) {
    connect(this, &FixedChoiceSelect::chosen, this, [this](const QVariant& v) {
        // An invalid value is passed on as "no direction" and not as false; OrderOperationList
        // then reads it as ascending.
        Q_EMIT changed(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
    });
}

// FilterOperation

FilterOperation::FilterOperation(BackEndFilterOperation condition, FilterOperationOptions options,
                                 QWidget* parent)
    : QWidget(parent),
      condition_(std::move(condition)),
      options_(std::move(options)),
      form_(new CVForm(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    combine_ = new CombineOperatorSelect(condition_.combineOperator, {}, this);
    // Fixed to its widest label, so the column is equally wide in each row whichever operator is
    // chosen.
    combine_->setFixedWidth(combine_->contentWidth());
    QSizePolicy keepPlace = combine_->sizePolicy();
    // A layout normally gives the room of a hidden widget to its neighbours; this flag makes the
    // first row keep the gap, so its field select starts where the others do.
    keepPlace.setRetainSizeWhenHidden(true);
    combine_->setSizePolicy(keepPlace);
    // Read here only: a row that becomes the first one later does not hide its select by itself.
    combine_->setVisible(!options_.firstRow);
    row->addWidget(combine_);

    QStringList names;
    for (const BackEndcustomFieldResult& f : options_.customFields) names << f.customFieldName;
    SearchDropdownOptions fieldOptions;
    fieldOptions.label = corvanta::tr("common.tag");
    fieldOptions.clock = options_.clock;
    fieldOptions.focusSearchField = true;
    // Starts without a selection; showFieldChoice at the end of the constructor sets it from the
    // condition.
    field_ = new CorvantaSearchDropdown(names, std::nullopt, fieldOptions, this);
    field_->setMinimumWidth(kFieldSelectMinWidth);
    field_->setAccessibleName(corvanta::tr("common.tag"));
    // The stretch factors 2, 1 and 3 share the spare width among field, operator and values; the
    // combine select and the delete button take no part in it.
    row->addWidget(field_, 2);

    operator_ =
        new FilterOperatorSelect(conditionKind(condition_), condition_.filterOperator, {}, this);
    operator_->setMinimumWidth(kOperatorSelectMinWidth);
    operator_->setAccessibleName(corvanta::tr("filter_editors.operator"));
    row->addWidget(operator_, 1);

    // The inputs get a container of their own, so they can be swapped without touching the outer
    // row's columns.
    values_ = new QWidget(this);
    auto* valueRow = new QHBoxLayout(values_);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(8);
    // The dash is the one lasting item of this layout: rebuildInputs inserts the first input
    // before it and appends the second after it.
    dash_ = new QLabel(QStringLiteral("-"), values_);
    dash_->hide();
    valueRow->addWidget(dash_);
    row->addWidget(values_, 3);

    delete_ = new CVButton(CVButtonVariant::text, this);
    delete_->setChildGlyph(kRemoveConditionGlyph);
    delete_->setColor(cvThemeOf(this).onSurface());
    delete_->setAccessibleName(corvanta::tr("common.delete"));
    row->addWidget(delete_);

    // The handlers change a copy. condition_ stays as it is until the owner answers with
    // setCondition, so an owner that ignores the report leaves the row's condition unchanged.
    connect(combine_, &CombineOperatorSelect::changed, this, [this](CombineOperartor op) {
        BackEndFilterOperation next = condition_;
        next.combineOperator = op;
        Q_EMIT changed(next);
    });
    connect(field_, &CorvantaSearchDropdown::changed, this, [this](int i) { chooseField(i); });
    connect(operator_, &FilterOperatorSelect::changed, this, [this](FilterOperator op) {
        BackEndFilterOperation next = condition_;
        next.filterOperator = op;
        Q_EMIT changed(next);
    });
    connect(delete_, &CVButton::clicked, this, &FilterOperation::deleteRequested);

    // These two come last because they use field_, values_ and dash_, which have to exist by then.
    showFieldChoice();
    rebuildInputs();
}

FilterOperation::~FilterOperation() = default;

void FilterOperation::showFieldChoice() {
    // The offered field equal to the condition's, else the one of its id; a field that is no
    // longer offered is still shown, as the condition still filters by it.
    const std::vector<BackEndcustomFieldResult>& offered = options_.customFields;
    // With "A" and "B" offered and a condition on a field "C" that matches neither, the names
    // become A, B, C and index 2 is selected. chooseField(2) then finds the index beyond the two
    // offered fields and returns.
    QStringList names;
    for (const BackEndcustomFieldResult& f : offered) names << f.customFieldName;
    std::optional<int> selected;
    if (condition_.customField) {
        const BackEndcustomFieldResult& own = *condition_.customField;
        // Full equality is tried over the whole list first, so an exact match wins over an earlier
        // entry that merely shares the id.
        for (std::size_t i = 0; i < offered.size() && !selected; ++i)
            if (offered[i] == own) selected = int(i);
        // Finds a field whose record changed, for example by a new name, while its id stayed. A
        // field without an id cannot match this way.
        for (std::size_t i = 0; i < offered.size() && !selected; ++i)
            if (own.customFieldId && offered[i].customFieldId == own.customFieldId)
                selected = int(i);
        if (!selected) {
            names << own.customFieldName;
            selected = int(names.size()) - 1;
        }
    }
    // The names go in before the selection, because the index may point at the entry just added.
    field_->setItems(names);
    field_->setSelected(selected);
}

void FilterOperation::chooseField(int index) {
    if (index < 0) return;
    if (index >= int(options_.customFields.size())) {
        // The shown field that is no longer offered: choosing it again changes nothing.
        return;
    }
    // The new condition is derived from the old one, since parts such as the combine operator have
    // to survive a change of field.
    const BackEndFilterOperation next =
        withCustomField(condition_, options_.customFields[std::size_t(index)]);
    if (next == condition_) {
        // A field without operators leaves the condition; show it again.
        showFieldChoice();
        return;
    }
    Q_EMIT changed(next);
}

// Refreshes the field select alone: the condition, the operators and the value inputs stay, so
// text being typed is not lost.
void FilterOperation::setCustomFields(std::vector<BackEndcustomFieldResult> fields) {
    if (fields == options_.customFields) return;
    options_.customFields = std::move(fields);
    showFieldChoice();
}

// Stores the condition first, as the steps below read condition_. It may be called from a handler
// of changed, that is, while one of this row's own inputs or selects is still reporting.
void FilterOperation::setCondition(BackEndFilterOperation condition) {
    condition_ = std::move(condition);
    combine_->setOperator(condition_.combineOperator);
    showFieldChoice();
    operator_->setKind(conditionKind(condition_), condition_.filterOperator);
    rebuildInputs();
}

// Takes the member by reference and sets it to null, which is how rebuildInputs sees that an input
// has to be made. A null input is left alone.
void FilterOperation::dropInput(AutoFormBuilderField*& input) {
    if (!input) return;
    values_->layout()->removeWidget(input);
    discard(input);
    input = nullptr;
}

// Creates an input for the current condition without placing it; rebuildInputs puts it into the
// layout. It also resets the matching firstHolds_ or secondHolds_, so the next setCondition
// compares with the right value.
AutoFormBuilderField* FilterOperation::makeInput(bool first) {
    const AutoFormFieldType kind = conditionKind(condition_);
    AutoFormBuilderSettings s;
    s.type = kind;
    s.name = first ? QStringLiteral("v1") : QStringLiteral("v2");
    s.label = corvanta::tr("common.filter_value");
    s.customField = condition_.customField;
    s.libraryItems = options_.libraryItems;
    s.autovalidateMode = AutovalidateMode::disabled;
    if (first) {
        // A stored value that is no option of a select is offered too, so the input shows what
        // the condition filters by.
        s.dropdownItems = firstInputChoices(condition_);
        s.initialValue = firstInputValue(condition_);
        firstHolds_ = condition_.value1;
        // Reads condition_ when the edit happens, not when the input was built, so operator or
        // field changes made since then are kept.
        s.onChanged = [this](const QVariant& v) {
            BackEndFilterOperation next = condition_;
            // A chosen library is filtered by its id but shown by its title, so both are stored.
            // Other inputs leave displayValue1 as it was.
            if (v.metaType() == QMetaType::fromType<LibrarySelectionItem>()) {
                const auto item = v.value<LibrarySelectionItem>();
                next.value1 = item.id1;
                next.displayValue1 = item.title;
            } else {
                next.value1 = v.toString().trimmed();
            }
            // Must come before the signal: the owner may call setCondition from inside it, and
            // with the old text still here rebuildInputs would see a difference and replace the
            // input under the user's cursor.
            firstHolds_ = next.value1;
            Q_EMIT changed(next);
        };
    } else {
        if (condition_.customField && condition_.customField->dropdownItems)
            s.dropdownItems = *condition_.customField->dropdownItems;
        s.initialValue = condition_.value2;
        secondHolds_ = condition_.value2;
        s.onChanged = [this](const QVariant& v) {
            BackEndFilterOperation next = condition_;
            next.value2 = v.toString().trimmed();
            // Set before the signal for the same reason as firstHolds_.
            secondHolds_ = next.value2;
            Q_EMIT changed(next);
        };
    }
    auto* input = new AutoFormBuilderField(form_, std::move(s), values_, options_.clock);
    input->setObjectName(first ? QStringLiteral("filterValue1") : QStringLiteral("filterValue2"));
    if (kind == AutoFormFieldType::boolean) {
        // A check box with an empty label; its name still says what it is.
        if (auto* box = input->findChild<QCheckBox*>()) {
            box->setText(QString());
            box->setAccessibleName(corvanta::tr("common.filter_value"));
        }
    }
    return input;
}

// Decides for each input whether it can stay. On the first call inputsKey_ is empty while a key
// holds at least the separator, so the inputs count as fresh.
void FilterOperation::rebuildInputs() {
    const QString key = inputsKeyOf(condition_);
    const bool fresh = key != inputsKey_;
    inputsKey_ = key;
    auto* layout = static_cast<QHBoxLayout*>(values_->layout());
    // Typing " x " reports "x" and sets firstHolds_ to "x"; when the owner returns "x" the input
    // stays, spaces included. If the owner sends "reset" instead, the texts differ and a new input
    // is built.
    if (fresh || !first_ || condition_.value1 != firstHolds_) {
        dropInput(first_);
        first_ = makeInput(true);
        layout->insertWidget(0, first_, 1);
    }
    const bool between = condition_.filterOperator == FilterOperator::between;
    // Switching away from "between" hides the second input; the condition keeps its value.
    if (!between || fresh || (second_ && condition_.value2 != secondHolds_)) dropInput(second_);
    // Checked after the drop above, so an outdated second input is replaced in the same pass.
    // Coming back to "between" builds it from the value2 the condition kept.
    if (between && !second_) {
        second_ = makeInput(false);
        layout->addWidget(second_, 1);
    }
    dash_->setVisible(between);
}

// OrderOperationList

OrderOperationList::OrderOperationList(std::vector<BackEndOrderOperation> orders, QWidget* parent)
    : QWidget(parent), orders_(std::move(orders)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Ties the widget's minimum size to that of its rows, so that a surrounding layout does not
    // squeeze them as rows are added.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // The rows are handed over as a function because rows_ changes with each rebuild; a copied
    // list would go on pointing at discarded rows. This object must exist before rebuild, which
    // uses it.
    reorder_ = new DragReorder(
        this, [this] { return rows_; }, QStringLiteral("orderDropMark"));
    // A move is passed on without touching orders_; the rows change places when the owner calls
    // setOrders.
    connect(reorder_, &DragReorder::reordered, this, &OrderOperationList::reordered);
    setAccessibleName(corvanta::tr("common.sort"));
    rebuild();
}

// An equal list keeps the existing rows. Any difference, even one direction, builds all of them
// anew, so pointers to rows and their parts do not outlast such a call.
void OrderOperationList::setOrders(std::vector<BackEndOrderOperation> orders) {
    if (orders == orders_) return;
    orders_ = std::move(orders);
    rebuild();
}

// QList::value gives null for an index out of range, negative ones included, so this and the three
// lookups below return null instead of failing.
QWidget* OrderOperationList::dragHandle(int row) const {
    return rows_.value(row) ? rows_[row]->findChild<QLabel*>(QStringLiteral("orderDragHandle"))
                            : nullptr;
}

SortOrderSelect* OrderOperationList::directionSelect(int row) const {
    // Found by type and not by name, which relies on a row holding a single SortOrderSelect.
    return rows_.value(row) ? rows_[row]->findChild<SortOrderSelect*>() : nullptr;
}

QLabel* OrderOperationList::positionLabel(int row) const {
    return rows_.value(row) ? rows_[row]->findChild<QLabel*>(QStringLiteral("orderPosition"))
                            : nullptr;
}

QLabel* OrderOperationList::titleLabel(int row) const {
    return rows_.value(row) ? rows_[row]->findChild<QLabel*>(QStringLiteral("orderTitle"))
                            : nullptr;
}

void OrderOperationList::rebuild() {
    reorder_->reset();
    // The rows may be replaced from within a signal that one of their own children sent, hence
    // discard and not delete.
    for (QWidget* r : rows_) discard(r);
    rows_.clear();
    auto* column = static_cast<QVBoxLayout*>(layout());
    for (std::size_t i = 0; i < orders_.size(); ++i) {
        // A copy, because the lambda below keeps it: a reference into orders_ would dangle once
        // setOrders moves a new list in.
        const BackEndOrderOperation order = orders_[i];
        auto* row = new QWidget(this);
        row->setObjectName(order.keyName);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(0);
        auto* position = new QLabel(QString::number(i + 1), row);
        position->setObjectName(QStringLiteral("orderPosition"));
        line->addWidget(position);
        line->addSpacing(14);
        auto* direction = new SortOrderSelect(order.desc, {}, row);
        direction->setFixedWidth(kSortOrderWidth);
        line->addWidget(direction);
        line->addSpacing(16);
        auto* title = new QLabel(orderOperationTitle(order), row);
        title->setObjectName(QStringLiteral("orderTitle"));
        // QLabel would otherwise detect markup by itself and show a key such as "<b>size</b>" in
        // bold instead of as written.
        title->setTextFormat(Qt::PlainText);
        line->addWidget(title, 1);
        direction->setAccessibleName(title->text());
        QLabel* handle = makeDragHandle(row, QStringLiteral("orderDragHandle"));
        // The handles are new after each rebuild, so each has to be registered again to be
        // draggable.
        reorder_->watch(handle);
        line->addWidget(handle);
        row->setAccessibleName(title->text());
        // Changes only the direction of the entry this row was built from; a missing direction
        // counts as ascending.
        connect(direction, &SortOrderSelect::changed, this, [this, order](std::optional<bool> d) {
            BackEndOrderOperation next = order;
            next.desc = d.value_or(false);
            Q_EMIT changed(next);
        });
        column->addWidget(row);
        rows_ << row;
    }
}

}  // namespace corvanta
