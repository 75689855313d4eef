#include "corvanta_ui/auto_form_builder.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/autocomplete.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/form_fields.h"
#include "corvanta_ui/formats.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/token_controllers.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

bool isDateKind(AutoFormFieldType type) {
    return type == AutoFormFieldType::date || type == AutoFormFieldType::dateTime ||
           type == AutoFormFieldType::time;
}

// Kinds other than time and dateTime fall through to date; build() calls this for the three date
// kinds alone.
DateFieldInputType inputTypeOf(AutoFormFieldType type) {
    if (type == AutoFormFieldType::time) return DateFieldInputType::time;
    if (type == AutoFormFieldType::dateTime) return DateFieldInputType::dateTime;
    return DateFieldInputType::date;
}

// Null gives an empty text, a QDateTime the form's own date text, and other types QVariant's
// conversion: true becomes "true" and 7 becomes "7". Callers that must tell null from empty test
// the variant themselves.
QString textOfInitial(const QVariant& value) {
    if (value.isNull()) return {};
    if (value.metaType().id() == QMetaType::QDateTime) return dateTimeTextForm(value.toDateTime());
    return value.toString();
}

// The whole-number kind: digits, "-" and "," only, one "-" in front.
QString wholeNumberInput(const QString& text) {
    QString kept;
    for (QChar c : text)
        if (c.isDigit() || c == u'-' || c == u',') kept += c;
    // The loop keeps a minus wherever it stood, so "1-2x" arrives here as "1-2"; placing or
    // dropping it is left to this call.
    return sanitizeWholeNumber(kept);
}

// A dot of a choice's colour after its text.
QWidget* colourDot(const QColor& colour, QWidget* parent) {
    auto* dot = new QLabel(parent);
    QPixmap pixmap(20, 20);
    // A new pixmap has undefined contents; without this fill the corners around the circle could
    // show garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, 20, 20));
    // The painter has to let go of the pixmap before the label takes it.
    p.end();
    dot->setPixmap(pixmap);
    return dot;
}

QLabel* plainText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default and would render a text that looks like HTML as rich
    // text. These texts come from the field's data, so they are shown as they stand.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A tooltip showing outside text literally.
QString literalToolTip(const QString& text) {
    // The paragraph makes Qt treat the tooltip as rich text in every case, so escaping is what
    // keeps markup in the text visible as characters. The pre-wrap style keeps line breaks and
    // runs of blanks that rich text would fold.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace

// Accepts 0 to kAutoFormFieldTypeCount - 1 and gives nullopt for the rest before the cast. The
// count has to follow the enum, because it also sizes the table in builtRowSize().
std::optional<AutoFormFieldType> autoFormFieldTypeOf(int number) {
    if (number < 0 || number >= kAutoFormFieldTypeCount) return std::nullopt;
    return static_cast<AutoFormFieldType>(number);
}

// A given format wins for any kind and is not checked against it; the defaults apply when it is
// empty.
QString autoFormDatePattern(AutoFormFieldType type, const QString& dateFormat) {
    if (!dateFormat.isEmpty()) return dateFormat;
    if (type == AutoFormFieldType::dateTime) return QStringLiteral("dd.MM.yyyy HH:mm");
    if (type == AutoFormFieldType::time) return QStringLiteral("HH:mm");
    return QStringLiteral("dd.MM.yyyy");
}

// Takes the keys made of "cf_" and digits, so "cf_12" gives 12 while "cf_12a" and "xcf_12" are
// skipped. A null value stays in the result as an empty text.
std::map<int, QString> customFieldValues(const QVariantMap& formValue) {
    static const QRegularExpression key(QStringLiteral("^cf_(\\d+)$"));
    std::map<int, QString> values;
    for (auto it = formValue.cbegin(); it != formValue.cend(); ++it) {
        const QRegularExpressionMatch m = key.match(it.key());
        if (!m.hasMatch()) continue;
        bool ok = false;
        const int id = m.captured(1).toInt(&ok);
        // The pattern does not limit the digits, so a number too large for int, such as
        // "cf_99999999999", fails the conversion and is left out.
        if (!ok) continue;
        const QVariant& v = it.value();
        if (v.metaType().id() == QMetaType::Bool)
            values[id] = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else
            values[id] = textOfInitial(v);
    }
    return values;
}

namespace {

// Rows of one form built at once (a window's height of rows and more); later rows stand in
// until built.
constexpr int kAutoFormRowsBuiltAtOnce = 40;
// Time spent building stood-in rows per turn of the event loop.
constexpr int kAutoFormChunkMs = 8;
// Stood-in rows build in chunks this long after the first one at the latest, painted or not.
constexpr int kAutoFormLateStartMs = 150;

// The size of a built row of a kind (with or without its info mark), seen last: the size of the
// rows standing in for rows of that kind.
QSize& builtRowSize(AutoFormFieldType type, bool info) {
    // Entries start as QSize(), which is invalid; sizeHint() relies on that to notice that no such
    // row has been built yet.
    static QSize sizes[kAutoFormFieldTypeCount][2];
    return sizes[int(type)][info ? 1 : 0];
}

// The rows of one form in the order they were made, and the chunks that build the stood-in ones.
class AutoFormRowQueue : public QObject {
public:
    // One queue per form, made on first use and owned by the form, so its timers end with it. The
    // class has no Q_OBJECT, so it is searched as a QObject by name and cast; no other direct
    // child of the form may carry that name. Looking at direct children alone keeps a nested
    // form's queue apart.
    static AutoFormRowQueue* of(CVForm* form) {
        static const QString name = QStringLiteral("autoFormRowQueue");
        if (auto* found = form->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
            return static_cast<AutoFormRowQueue*>(found);
        auto* queue = new AutoFormRowQueue(form);
        queue->setObjectName(name);
        return queue;
    }

    // Adds a row; whether it is among the first of the form, built at once.
    bool add(AutoFormBuilderField* row) {
        // Rows deleted meanwhile are dropped before counting, so the limit applies to living rows:
        // with 40 made and 5 of them gone, the next one is number 36 and is built at once. With
        // all 40 alive it would be number 41 and stand in.
        std::erase_if(rows_, [](const QPointer<AutoFormBuilderField>& r) { return r.isNull(); });
        rows_.emplace_back(row);
        const bool atOnce = int(rows_.size()) <= kAutoFormRowsBuiltAtOnce;
        // Armed once, by the first row that stands in; it covers a form that is not painted, where
        // paintEvent() would not start the queue.
        if (!atOnce && !lateStart_) {
            lateStart_ = true;
            QTimer::singleShot(kAutoFormLateStartMs, this, [this] { start(); });
        }
        return atOnce;
    }

    // The form has been painted: the stood-in rows build from the next turn on.
    void start() {
        // Painted rows call this on every paint, so calls after the first must cost nothing.
        if (started_) return;
        started_ = true;
        schedule();
    }

private:
    explicit AutoFormRowQueue(QObject* parent) : QObject(parent) {}

    void schedule() {
        if (scheduled_) return;
        scheduled_ = true;
        // A zero timer fires once the pending events are handled, which lets input and painting in
        // between two chunks. The flag is cleared before the chunk runs, because the chunk may
        // have to schedule the next one.
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            buildChunk();
        });
    }

    // Builds rows in the order they were made until the time is used up, then schedules itself
    // again. Each pass starts from the front and skips what is built by now, so rows built by a
    // paint or the focus need no bookkeeping here.
    void buildChunk() {
        QElapsedTimer spent;
        spent.start();
        // Rows may come and go while others build: walk a copy.
        const std::vector<QPointer<AutoFormBuilderField>> rows = rows_;
        for (const QPointer<AutoFormBuilderField>& row : rows) {
            // Building one row can delete another; the pointers in the copy then turn null and are
            // skipped.
            if (!row || row->isBuilt()) continue;
            // Tested before a row and not during it, so a chunk can overrun by the length of one
            // row. With rows of 3 ms, rows start at 0, 3 and 6 ms, and the check at 9 ms ends the
            // chunk.
            if (spent.elapsed() >= kAutoFormChunkMs) {
                schedule();
                return;
            }
            row->ensureBuilt();
        }
    }

    std::vector<QPointer<AutoFormBuilderField>> rows_;
    bool lateStart_ = false;
    bool started_ = false;
    bool scheduled_ = false;
};

}  // namespace

AutoFormBuilderField::AutoFormBuilderField(CVForm* form, AutoFormBuilderSettings settings,
                                           QWidget* parent, Clock* clock)
    : QWidget(parent), settings_(std::move(settings)), form_(form), clock_(clock) {
    // Without a form there is nothing to hold a waiting value, so the row is built right away.
    // Otherwise add() counts the row in either case and its answer decides.
    if (!form || AutoFormRowQueue::of(form)->add(this)) {
        ensureBuilt();
        return;
    }
    standIn();
}

AutoFormBuilderField::~AutoFormBuilderField() {
    // A row that goes while still standing in takes its pending build out of the form. Built rows
    // need no such step: ensureBuilt() dropped the entry, or there was none.
    if (!built_ && form_) form_->dropDeferredBuild(settings_.name, this);
}

// Puts a bare form field in place of the control, so that the form can read, set and validate the
// value before the row is built. Start value and rules have to match what build() will produce,
// otherwise the field would change merely by being built.
void AutoFormBuilderField::standIn() {
    const AutoFormBuilderSettings& s = settings_;
    // The value the control's field would start with.
    QVariant initial =
        s.initialValue.isNull() ? QVariant() : QVariant(textOfInitial(s.initialValue));
    // For these kinds build() passes the stored text on even when it is empty, so their field
    // starts as "" and not as null. A select without a stored value, in contrast, starts as null
    // in both places.
    if (s.initialValue.isNull() &&
        (s.type == AutoFormFieldType::doubleNumber || isDateKind(s.type) ||
         s.type == AutoFormFieldType::tags || s.type == AutoFormFieldType::people))
        initial = QString();
    standIn_ = new CVFormField(form_, s.name, initial, this);
    // The checkbox kind takes no required rule; build() clears its rules in the same way.
    if (s.required && s.type != AutoFormFieldType::boolean) {
        standIn_->rules.push_back(requiredRule());
        standIn_->autovalidateMode = s.autovalidateMode;
    }
    // The form keeps this callback, which does nothing if it runs after the row is gone.
    QPointer<AutoFormBuilderField> self(this);
    form_->deferBuild(s.name, this, [self] {
        if (self) self->ensureBuilt();
    });
    // Lets the Tab key reach a row that has no control yet; focusInEvent() then builds it and
    // passes the focus on. The label serves as accessible name for the same time, and
    // ensureBuilt() takes both back.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(s.label.isEmpty() ? s.name : s.label);
}

void AutoFormBuilderField::ensureBuilt() {
    if (built_) return;
    // Set before any work, so a call that comes back here through an accessor during the build
    // returns at once.
    built_ = true;
    if (standIn_) {
        // The built control's field takes over the value the stand-in holds.
        if (form_) form_->dropDeferredBuild(settings_.name, this);
        const QVariant value = standIn_->value();
        const bool changed = value != standIn_->initialValue();
        const bool wrong = standIn_->hasError();
        delete standIn_;
        standIn_ = nullptr;
        // An unchanged value needs no hand-over, since build() starts from the same settings. If
        // "A" was stored and "B" set while the row waited, "B" goes into the form before the new
        // field is made.
        if (changed && form_) form_->setFieldValue(settings_.name, value);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QString());
        build(form_, clock_);
        // An error that was already showing is brought back on the new field; a row without one is
        // not validated just because it got built.
        if (wrong) field_->validate();
        // Qt puts controls made now right after the row in the tab order; a shown row does not
        // show them by itself.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
        // From here on sizeHint() gives the real size instead of the estimate, and the layout has
        // to ask again.
        updateGeometry();
        return;
    }
    build(form_, clock_);
    builtRowSize(settings_.type, infoMark_ != nullptr) = QWidget::sizeHint();
}

QSize AutoFormBuilderField::sizeHint() const {
    if (built_) return QWidget::sizeHint();
    // The settings are asked here because the info mark itself does not exist before the build. If
    // no row of this kind was built so far, 200 by 48 serves as the guess.
    const QSize seen =
        builtRowSize(settings_.type, !settings_.hideInfo && !settings_.info.isEmpty());
    return seen.isValid() ? seen : QSize(200, 48);
}

// An unbuilt row asks for no width, but keeps its estimated height so that the layout cannot
// squeeze it and the length of the form stays close to the final one.
QSize AutoFormBuilderField::minimumSizeHint() const {
    if (built_) return QWidget::minimumSizeHint();
    return QSize(0, sizeHint().height());
}

void AutoFormBuilderField::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The first row painted shows that the form is on the screen, which starts the queue for the
    // remaining rows.
    if (form_) AutoFormRowQueue::of(form_)->start();
    // A row scrolled to builds on the next turn (not while the window paints).
    if (!built_) QTimer::singleShot(0, this, [this] { ensureBuilt(); });
}

void AutoFormBuilderField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (built_) return;
    ensureBuilt();
    // Focus goes on to the row's first control (its last when going back).
    const bool back = event->reason() == Qt::BacktabFocusReason;
    QWidget* target = nullptr;
    // Follows the tab order from the row for as long as it stays among the row's descendants. With
    // controls A and B in that order, Tab stops at A, while Shift+Tab goes on to the end and keeps
    // B.
    for (QWidget* w = nextInFocusChain(); w && w != this && isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window()) && w->isEnabled()) {
            if (!target || back) target = w;
            if (!back) break;
        }
    }
    // A row with no control to focus, such as one whose input is disabled, passes the focus on in
    // the direction it came from, so the keyboard does not get stuck here.
    if (target)
        target->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else
        focusNextPrevChild(!back);
}

// What the accessors from here to storedValueUnreadable() return exists only after build(), so
// each of them builds a waiting row first. The cast allows that from a const method; asking for
// one of these ends the row's waiting.
CVFormField* AutoFormBuilderField::field() const {
    const_cast<AutoFormBuilderField*>(this)->ensureBuilt();
    return field_;
}

QWidget* AutoFormBuilderField::input() const {
    const_cast<AutoFormBuilderField*>(this)->ensureBuilt();
    return input_;
}

// Null when no clear button is offered: for a read-only row, and by default for kinds other than
// the date kinds.
CVButton* AutoFormBuilderField::clearButton() const {
    const_cast<AutoFormBuilderField*>(this)->ensureBuilt();
    return clear_;
}

QLabel* AutoFormBuilderField::infoMark() const {
    const_cast<AutoFormBuilderField*>(this)->ensureBuilt();
    return infoMark_;
}

// Null except for a tags row that can be edited.
CvAutocomplete* AutoFormBuilderField::tagSuggestions() const {
    const_cast<AutoFormBuilderField*>(this)->ensureBuilt();
    return tagSuggestions_;
}

// Known only after the build, because it is set while the control is made from the stored value.
bool AutoFormBuilderField::storedValueUnreadable() const {
    const_cast<AutoFormBuilderField*>(this)->ensureBuilt();
    return unreadable_;
}

void AutoFormBuilderField::report(const QVariant& value) {
    if (settings_.onChanged) settings_.onChanged(value);
}

// Runs once per row: makes the control, adds the rules, connects the reports and lays out the row.
// Every case of the switch has to set field_ and input_, since the steps after it use both without
// a check.
void AutoFormBuilderField::build(CVForm* form, Clock* clock) {
    const AutoFormBuilderSettings& s = settings_;
    const QString stored = textOfInitial(s.initialValue);
    const QString label = s.label.isEmpty() ? s.name : s.label;
    std::vector<FieldRule> rules;
    if (s.required) rules.push_back(requiredRule());

    // The single choices: the select kind and the library choice.
    const auto addDropdown = [&](std::vector<CVFormDropdown::Item> items) {
        // Null means that nothing was stored and stays distinct from a stored empty text, which is
        // passed on as a value.
        auto* field =
            new CVFormDropdown(form, s.name, label, std::move(items),
                               s.initialValue.isNull() ? QVariant() : QVariant(stored), this);
        field->setReadOnly(s.readOnly);
        field_ = field->field();
        input_ = field;
    };

    switch (s.type) {
        case AutoFormFieldType::string:
        case AutoFormFieldType::integer: {
            const bool whole = s.type == AutoFormFieldType::integer;
            FormBuilderTypeAheadField::Settings t;
            t.name = s.name;
            t.label = label;
            // Left unset for null, so that the field starts without a value instead of with an
            // empty text.
            if (!s.initialValue.isNull()) t.initialValue = stored;
            t.readOnly = s.readOnly;
            t.suggestionsCallback = s.suggestionsCallback;
            t.rules = rules;
            t.autovalidateMode = s.autovalidateMode;
            if (whole) t.inputFilter = wholeNumberInput;
            // Typed text is reported from here, which is why the changed handler below is not
            // connected for these two kinds; it would report each edit twice.
            t.onChanged = [this](const QString& text) { report(text); };
            t.onSuggestionSelected = [this, whole](const BackEndTagSuggestion& suggestion) {
                // The suggestion callback runs first, so its effects are in place when the chosen
                // value is reported.
                if (settings_.onSuggestionSelected) settings_.onSuggestionSelected(suggestion);
                // The whole-number kind leaves the chosen value unreported.
                if (!whole) report(suggestion.value);
            };
            auto* field = new FormBuilderTypeAheadField(form, t, this, clock);
            field_ = field->field();
            input_ = field;
            break;
        }
        case AutoFormFieldType::doubleNumber: {
            NumberFieldFormat format;
            // Without a custom field the defaults of NumberFieldFormat stand; with one, missing
            // parts fall back to the default display and 2 decimal digits.
            if (s.customField) {
                format.display =
                    s.customField->numberDisplayFormat.value_or(kDefaultNumberDisplayFormat);
                format.leadingZeros =
                    getLeadingZerosCountFromPattern(s.customField->customNumberPattern);
                format.decimalDigits = s.customField->decimalDigits.value_or(2);
            }
            auto* field = new CVFormNumberField(form, s.name, label, format, stored, this);
            field->edit()->setReadOnly(s.readOnly);
            field_ = field->field();
            input_ = field;
            break;
        }
        case AutoFormFieldType::date:
        case AutoFormFieldType::dateTime:
        case AutoFormFieldType::time: {
            auto* field = new CVFormDateField(
                form, s.name, autoFormDatePattern(s.type, s.dateFormat), stored, this);
            field->date()->setInputType(inputTypeOf(s.type));
            field->date()->setClock(clock);
            // Read-only is done by disabling here, so such a field also takes no keyboard focus.
            field->setEnabled(!s.readOnly);
            unreadable_ = field->storedTextUnreadable();
            field_ = field->field();
            input_ = field;
            break;
        }
        case AutoFormFieldType::boolean: {
            // Only the exact text "true" ticks the box; the stored text stays the form's value
            // until the user ticks or unticks.
            auto* box = new CVFormCheckbox(
                form, s.name, label, s.initialValue.isNull() ? QVariant() : QVariant(stored), this);
            {
                // Ticking from code emits the same signals as a change by the user. Blocked, a
                // stored "yes" stays "yes" in the form although the box shows unticked.
                const QSignalBlocker block(box->box());
                box->box()->setChecked(stored == QLatin1String("true"));
            }
            // A stored "yes" or an empty text is flagged, since neither is one of the two exact
            // words; null means nothing was stored and is not flagged. The select kind below
            // differs in letting an empty text pass.
            unreadable_ = !s.initialValue.isNull() && stored != QLatin1String("true") &&
                          stored != QLatin1String("false");
            box->setReadOnly(s.readOnly);
            field_ = box->field();
            input_ = box;
            // Being unticked is a valid answer, so the required rule is dropped before the common
            // step below could add it.
            rules.clear();
            break;
        }
        case AutoFormFieldType::select: {
            std::vector<CVFormDropdown::Item> items;
            // The text serves both as value and as label, so a value stored under a text that was
            // since renamed no longer matches an entry. The builder holds a copy of its entry
            // because it can run after this loop has ended.
            for (const BackEndCustomFieldSelectionItem& entry : s.dropdownItems) {
                items.push_back({entry.text, entry.text,
                                 [entry](QWidget* parent, bool selectedView) -> QWidget* {
                                     auto* row = new QWidget(parent);
                                     auto* layout = new QHBoxLayout(row);
                                     layout->setContentsMargins(0, 0, 0, 0);
                                     auto* column = new QVBoxLayout;
                                     auto* text = plainText(entry.text, row);
                                     column->addWidget(text);
                                     // Bold text with the info line below it appears in the full
                                     // view alone; the selected view keeps to one line.
                                     if (!selectedView && entry.info) {
                                         QFont bold = text->font();
                                         bold.setBold(true);
                                         text->setFont(bold);
                                         auto* info = plainText(*entry.info, row);
                                         QFont small = info->font();
                                         small.setPointSizeF(9);
                                         info->setFont(small);
                                         column->addWidget(info);
                                     }
                                     layout->addLayout(column, 1);
                                     // A colour name that Qt cannot read gives no dot.
                                     if (entry.color && QColor::isValidColorName(*entry.color))
                                         layout->addWidget(colourDot(QColor(*entry.color), row));
                                     return row;
                                 }});
            }
            // With entries "New" and "Open", a stored "Old" is flagged so that the row can tell
            // the user about it; an empty stored text counts as no choice.
            const bool known = std::any_of(s.dropdownItems.begin(), s.dropdownItems.end(),
                                           [&](const auto& e) { return e.text == stored; });
            unreadable_ = !s.initialValue.isNull() && !stored.isEmpty() && !known;
            addDropdown(std::move(items));
            break;
        }
        case AutoFormFieldType::librarySelection: {
            // A factory installed through the hook takes over this kind; without one, the plain
            // dropdown below shows the items from the settings. The hook is asked at build time,
            // so a row built earlier keeps the control it got.
            if (const AutoFormLibraryFieldFactory factory = AutoFormLibraryFieldHook::current()) {
                // The program's library choice holds the field's `id1`.
                field_ = new CVFormField(
                    form, s.name, s.initialValue.isNull() ? QVariant() : QVariant(stored), this);
                AutoFormLibraryFieldArgs args;
                args.name = s.name;
                args.label = label;
                args.tenantId =
                    s.customField ? s.customField->tenantId.value_or(QString()) : QString();
                args.additionalTenantIds = s.additionalTenantIds;
                // An empty list is left unset rather than passed on as a list without items.
                if (!s.libraryItems.empty()) args.items = s.libraryItems;
                if (!stored.isEmpty()) args.initialValue = stored;
                args.enabled = !s.readOnly;
                QPointer<AutoFormBuilderField> self(this);
                args.onChanged = [self](std::optional<LibrarySelectionItem> item) {
                    // The control may outlive the row or report no item; in both cases the field
                    // keeps its value.
                    if (!self || !item) return;
                    // Has to be set before didChange(): the changed handler below compares its id
                    // with the new value and so gets the whole item, which need not be among the
                    // settings' items.
                    self->pickedLibrary_ = *item;
                    self->field_->didChange(item->id1);
                };
                // The control and, below it, the form's error for the field.
                auto* box = new QWidget(this);
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(2);
                // A factory may return no widget; the row then still has its field and the error
                // label.
                if (QWidget* control = factory(args, box)) column->addWidget(control);
                auto* error = new QLabel(box);
                error->setObjectName(QStringLiteral("autoFormLibraryError"));
                error->setTextFormat(Qt::PlainText);
                error->hide();
                column->addWidget(error);
                CVFormField* held = field_;
                // The label is the context, so the connection ends with it. The colour is read
                // from the theme on every change of the error instead of once at build time.
                connect(held, &CVFormField::errorChanged, error, [held, error] {
                    const std::optional<QString> problem = held->error();
                    error->setText(problem.value_or(QString()));
                    error->setAccessibleName(error->text());
                    error->setVisible(problem && !problem->isEmpty());
                    QPalette p = error->palette();
                    p.setColor(QPalette::WindowText, cvThemeOf(error).colorScheme.error);
                    error->setPalette(p);
                });
                input_ = box;
                break;
            }
            std::vector<CVFormDropdown::Item> items;
            for (const LibrarySelectionItem& item : s.libraryItems) {
                items.push_back(
                    {item.id1, item.title, [item](QWidget* parent, bool selectedView) -> QWidget* {
                         // The selected view shows the title alone; the full view adds the info on
                         // a second line if there is one.
                         const QString text = selectedView || !item.info
                                                  ? item.title
                                                  : item.title + u'\n' + *item.info;
                         return plainText(text, parent);
                     }});
            }
            addDropdown(std::move(items));
            break;
        }
        case AutoFormFieldType::tags: {
            auto* field = new CVFormTagsField(form, s.name, label, stored, this);
            field->setReadOnly(s.readOnly);
            field_ = field->field();
            input_ = field;
            // A read-only field accepts no choice, so it gets no suggestions.
            if (!s.readOnly) addTagSuggestions(field);
            break;
        }
        case AutoFormFieldType::people: {
            auto* field =
                new CVFormEmailField(form, s.name, label, stored, this, s.searchUsers, clock);
            field->setReadOnly(s.readOnly);
            field->setPhotos(s.photos);
            field_ = field->field();
            input_ = field;
            break;
        }
    }

    // Appended, so rules that the control gave its field stay and come first.
    if (s.type != AutoFormFieldType::boolean && !rules.empty()) {
        field_->rules.insert(field_->rules.end(), rules.begin(), rules.end());
        field_->autovalidateMode = s.autovalidateMode;
    }

    // Reports of the kinds whose own control does not report.
    const AutoFormFieldType type = s.type;
    if (type != AutoFormFieldType::string && type != AutoFormFieldType::integer) {
        // A checkbox or a select reports every change, also one made by code; the remaining kinds
        // report changes by the user. An emptied field is reported as the text "null" by those
        // two, as a null variant by the date kinds and as an empty text by the kinds under
        // default.
        connect(field_, &CVFormField::changed, this, [this, type](const QVariant& v, bool byUser) {
            switch (type) {
                case AutoFormFieldType::boolean:
                    if (v.isNull())
                        report(QStringLiteral("null"));
                    else
                        report(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
                    break;
                case AutoFormFieldType::select:
                    report(v.isNull() ? QStringLiteral("null") : v.toString());
                    break;
                case AutoFormFieldType::librarySelection:
                    if (!byUser || v.isNull()) break;
                    // The id tells whether the change came from the installed control, whose item
                    // is used as it is. Otherwise the item is looked up by its id among the
                    // settings' items.
                    if (pickedLibrary_ && pickedLibrary_->id1 == v.toString()) {
                        // The returned task is not awaited: the lookup goes on by itself, and
                        // chooseLibrary() checks on its own whether the row and the choice still
                        // count.
                        chooseLibrary(*pickedLibrary_);
                        break;
                    }
                    for (const LibrarySelectionItem& item : settings_.libraryItems)
                        if (item.id1 == v.toString()) chooseLibrary(item);
                    break;
                case AutoFormFieldType::date:
                case AutoFormFieldType::dateTime:
                case AutoFormFieldType::time:
                    if (byUser) report(v.toString().isEmpty() ? QVariant() : v);
                    break;
                default:
                    if (byUser) report(v.toString());
                    break;
            }
            updateClear();
        });
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(input_, 1);
    // Read-only wins over an explicit wish for the button; without a wish, the kind decides.
    const bool clearOffered = s.showClearButton.value_or(isDateKind(s.type)) && !s.readOnly;
    if (clearOffered) {
        clear_ = new CVButton(CVButtonVariant::text, this);
        clear_->setObjectName(QStringLiteral("autoFormClear"));
        clear_->setChildGlyph(icons::clear);
        clear_->setAccessibleName(corvanta::tr("kit_controls.clear"));
        CVButtonStyle style;
        style.margin = QMarginsF(4, 4, 4, 4);
        style.padding = QMarginsF(4, 4, 4, 4);
        style.maxZoomEffect = 1.15;
        clear_->setButtonStyle(style);
        row->addWidget(clear_, 0, Qt::AlignVCenter);
        // The click reports an empty text and then calls onClear; the value of field_ is not
        // changed in this handler.
        connect(clear_, &CVButton::clicked, this, [this] {
            report(QString());
            if (settings_.onClear) settings_.onClear();
            updateClear();
        });
        // These two kinds have no changed handler from above, so the button's visibility needs a
        // connection of its own.
        if (type == AutoFormFieldType::string || type == AutoFormFieldType::integer)
            connect(field_, &CVFormField::changed, this, [this] { updateClear(); });
        // Sets the visibility for the start value, as no change has been signalled yet.
        updateClear();
    }
    if (!s.hideInfo && !s.info.isEmpty()) {
        infoMark_ = new QLabel(this);
        infoMark_->setObjectName(QStringLiteral("autoFormInfo"));
        infoMark_->setPixmap(cv::materialIcon(icons::info, 14, cvThemeOf(this).onSurface()));
        infoMark_->setToolTip(literalToolTip(s.info));
        // The mark is just a picture, so the info text doubles as its name for screen readers.
        infoMark_->setAccessibleName(s.info);
        row->addWidget(infoMark_, 0, Qt::AlignTop);
    }
    // The control cannot show what was stored, so the tooltip quotes the raw text; the property
    // marks the input for code and style sheets that look for it.
    if (unreadable_) {
        input_->setProperty("storedValueUnreadable", true);
        input_->setToolTip(
            literalToolTip(corvanta::tr("common.stored_value_unreadable", {stored})));
    }
}

void AutoFormBuilderField::addTagSuggestions(CVFormTagsField* field) {
    // The lookup holds a copy of the callback instead of the row, so a search still running does
    // not reach into a deleted row.
    FormBuilderTypeAheadField::Suggestions source = settings_.suggestionsCallback;
    // The cast relies on a tags field being driven by a TagsEditingController.
    auto& tags = static_cast<TagsEditingController&>(field->controller());
    TokenTextField* edit = field->edit();
    // Suggestions for the plain fragment at the caret; a missing or failing source gives none.
    auto* complete = new CvAutocomplete(
        edit,
        [source](QString text, int caret) -> QCoro::Task<QVariantList> {
            QVariantList options;
            if (!source) co_return options;
            try {
                const std::vector<BackEndTagSuggestion> found =
                    co_await source(TagsEditingController::getTagAtIndex(text, caret));
                for (const BackEndTagSuggestion& s : found) options << QVariant::fromValue(s);
            } catch (const std::exception&) {
                // Drops whatever was collected before the failure, so the user sees either the
                // full list or none.
                options.clear();
            }
            co_return options;
        },
        [](const QVariant& option) { return option.value<BackEndTagSuggestion>().toString(); },
        field);
    // A choice replaces the fragment at the caret by the tag and a blank, which the controller
    // turns into a token (or ignores when the tag is already there).
    complete->setWriter([&tags, edit, field](const QVariant& option) {
        const QString label = option.value<BackEndTagSuggestion>().toString();
        const QString text = tags.text();
        // Guards the index in case the edit reports a negative position.
        const int caret = std::max(0, edit->cursorPosition());
        const QString next =
            TagsEditingController::replaceTagAtIndex(text, caret, label + QLatin1Char(' '));
        // The caret moves by as much as the text grew or shrank: at 4 in a text of 4 characters
        // that becomes 7 long, it goes to 7, behind the inserted blank.
        const int moved = caret + int(next.size() - text.size());
        tags.setValue(TextValue::collapsed(next, moved));
        edit->refresh();
        edit->setFocus();
        // Read after setValue(), so a tag that has just become a token is included. The form holds
        // the tags joined by commas, such as "red,blue".
        field->field()->didChange(tags.tags().join(QLatin1Char(',')));
    });
    tagSuggestions_ = complete;
}

// Shows the button while there is something to clear. It may be called for rows without a button,
// since the changed handler calls it for any kind it is connected to.
void AutoFormBuilderField::updateClear() {
    if (!clear_) return;
    // A date kind offers clearing while it shows a date (a stored "[today]" shows none).
    if (auto* date = input_->findChild<DateTextField*>()) {
        clear_->setVisible(date->value().has_value());
        return;
    }
    const QVariant v = field_->value();
    QString text;
    // An unticked box counts as the text "false" and can still be cleared back to no value; a null
    // value leaves the text empty and hides the button.
    if (v.metaType().id() == QMetaType::Bool)
        text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else
        text = v.isNull() ? QString() : v.toString();
    clear_->setVisible(!text.isEmpty());
}

// Reports a chosen library item after asking the suggestion source for a mapped value. The item is
// taken by value because the coroutine can be suspended while the caller's copy goes away.
QCoro::Task<void> AutoFormBuilderField::chooseLibrary(LibrarySelectionItem item) {
    ensureBuilt();
    // Numbers the choices so that a late answer can be told from the current one. If A takes 1 and
    // B takes 2 before A's answer arrives, A resumes, finds 2 and ends without a report.
    const quint64 choice = ++libraryChoice_;
    // The row can be deleted during the lookup, so after the wait this pointer is tested before
    // any member is read.
    QPointer<AutoFormBuilderField> self(this);
    std::vector<BackEndTagSuggestion> answer;
    if (settings_.suggestionsCallback) {
        try {
            answer = co_await settings_.suggestionsCallback(item.id1);
        } catch (const std::exception& error) {
            // The choice is still reported; only the mapped value is missing.
            logger().w(QStringLiteral("Library suggestion lookup failed"),
                       QString::fromUtf8(error.what()));
        }
    }
    // A newer choice supersedes this one.
    if (!self || choice != libraryChoice_) co_return;
    // The item is reported before its mapped value, so a receiver knows the choice when the
    // suggestion callback comes.
    report(QVariant::fromValue(item));
    // Only the first answer counts, and only if it maps to something other than the item's own id:
    // for id "7" a mapped "7" adds nothing and is skipped.
    if (!answer.empty() && answer.front().mappedValue != item.id1 && settings_.onSuggestionSelected)
        settings_.onSuggestionSelected(answer.front());
}

namespace {
// The factories in order of installation, each with a number of its own, since function objects
// cannot be compared when one has to be removed.
struct InstalledLibraryFields {
    quint64 next = 0;
    std::vector<std::pair<quint64, AutoFormLibraryFieldFactory>> factories;
};
InstalledLibraryFields& installedLibraryFields() {
    // Created on first use, so a hook that is itself a static object finds it ready.
    static InstalledLibraryFields installed;
    return installed;
}
}  // namespace

AutoFormLibraryFieldHook::AutoFormLibraryFieldHook(AutoFormLibraryFieldFactory factory)
    : id_(++installedLibraryFields().next) {
    // Added at the end, which makes the newest hook the current one.
    installedLibraryFields().factories.emplace_back(id_, std::move(factory));
}

AutoFormLibraryFieldHook::~AutoFormLibraryFieldHook() {
    auto& factories = installedLibraryFields().factories;
    // Removal goes by number, so hooks may end in any order. With A and B installed, ending A
    // leaves B current, while ending B brings A back.
    std::erase_if(factories, [this](const auto& entry) { return entry.first == id_; });
}

AutoFormLibraryFieldFactory AutoFormLibraryFieldHook::current() {
    const auto& factories = installedLibraryFields().factories;
    // Without a hook this is an empty function, which build() tests before it calls it. The
    // factory is returned as a copy and stays usable if its hook ends meanwhile.
    return factories.empty() ? AutoFormLibraryFieldFactory() : factories.back().second;
}

}  // namespace corvanta
