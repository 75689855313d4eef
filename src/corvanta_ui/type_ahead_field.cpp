/*
 * A form field with a line edit and a list of suggestions. Typed text is cleaned, put into the
 * form field and reported in edited; a chosen suggestion is stored first, then written to field
 * and edit by one timer and announced by a second. Values set from the form side come back through
 * valueSet and show. The stored choice links these paths: further typing clears it, which voids
 * timers still pending.
 */
#include "corvanta_ui/type_ahead_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/autocomplete.h"
#include "corvanta_ui/text_value.h"
#include "utils/clock.h"

namespace corvanta {

namespace {

using namespace std::chrono_literals;

constexpr auto kValueSettles = 100ms;
// Has to stay longer than kValueSettles, so that the field already holds the value when the choice
// is announced.
constexpr auto kSuggestionNotice = 150ms;

}  // namespace

FormBuilderTypeAheadField::FormBuilderTypeAheadField(CVForm* form, Settings settings,
                                                     QWidget* parent, Clock* clock)
    : QWidget(parent), settings_(std::move(settings)) {
    // Without a clock from the caller the field makes its own and keeps it as a member, since the
    // timers made from it are used long after the constructor.
    if (!clock) {
        ownClock_ = std::make_unique<SystemClock>();
        clock = ownClock_.get();
    }
    chosenValue_ = clock->createTimer();
    chosenNotice_ = clock->createTimer();
    // No initial value is a null value, not an empty text.
    const QVariant initial =
        settings_.initialValue ? QVariant(*settings_.initialValue) : QVariant();
    field_ = new CVFormField(form, settings_.name, initial, this);
    field_->rules = settings_.rules;
    field_->autovalidateMode = settings_.autovalidateMode;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("typeAheadEdit"));
    edit_->setPlaceholderText(settings_.label);
    edit_->setAccessibleName(settings_.label.isEmpty() ? settings_.name : settings_.label);
    edit_->setText(field_->value().toString());
    edit_->setReadOnly(settings_.readOnly);
    // A read-only field without text takes no focus.
    if (settings_.readOnly && edit_->text().isEmpty()) edit_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(edit_);

    // Copied for the callback below, so that fetching suggestions does not reach back into this
    // widget.
    const bool readOnly = settings_.readOnly;
    Suggestions source = settings_.suggestionsCallback;
    autocomplete_ = new CvAutocomplete(
        edit_,
        [readOnly, source](QString text, int) -> QCoro::Task<QVariantList> {
            QVariantList options;
            if (readOnly || !source) co_return options;
            // The source is asked in lower case, "Re" as "re"; the text in the edit keeps its
            // case.
            const std::vector<BackEndTagSuggestion> found = co_await source(text.toLower());
            for (const BackEndTagSuggestion& s : found) options << QVariant::fromValue(s);
            co_return options;
        },
        [](const QVariant& option) { return option.value<BackEndTagSuggestion>().toString(); },
        this);
    // A choice settles into the field shortly after and is then announced; the text the user
    // sees is written here, not by the suggestion list, which stays closed over it.
    autocomplete_->setChoiceText(
        [](const QVariant& option) { return option.value<BackEndTagSuggestion>().value; });
    autocomplete_->setWriter([this](const QVariant& option) {
        chosen_ = option.value<BackEndTagSuggestion>();
        chosenValue_->start(kValueSettles, false, [this] {
            // Typing within the 100 ms clears the choice, and the typed text then wins over the
            // suggestion.
            if (!chosen_) return;
            field_->didChange(chosen_->value);
            show(chosen_->value);
        });
        chosenNotice_->start(kSuggestionNotice, false, [this] {
            if (chosen_ && settings_.onSuggestionSelected) settings_.onSuggestionSelected(*chosen_);
        });
    });

    // textEdited is sent for the user's edits and not for setText, so the texts written by show
    // and by the cleaning do not come back into edited.
    connect(edit_, &QLineEdit::textEdited, this, &FormBuilderTypeAheadField::edited);
    connect(field_, &CVFormField::valueSet, this,
            [this](const QVariant& value) { show(value.isNull() ? QString() : value.toString()); });
    // The error line is built when the first error shows: most fields never have one.
    connect(field_, &CVFormField::errorChanged, this, [this, column] {
        // An empty message counts as no error.
        const bool shown = field_->error() && !field_->error()->isEmpty();
        if (!error_ && !shown) return;
        if (!error_) {
            error_ = new QLabel(this);
            error_->setTextFormat(Qt::PlainText);
            error_->setFont(cvFont(CVTextStyle::smallBody));
            column->addWidget(error_);
        }
        error_->setText(field_->error().value_or(QString()));
        error_->setVisible(shown);
    });
}

FormBuilderTypeAheadField::~FormBuilderTypeAheadField() = default;

void FormBuilderTypeAheadField::edited(const QString& text) {
    QString cleaned = removeZeroWidthChars(text);
    // The filter sees text already freed of zero-width characters, and its result is what the
    // field and onChanged get.
    if (settings_.inputFilter) cleaned = settings_.inputFilter(cleaned);
    if (cleaned != text) {
        // Moves the caret back by as many characters as were removed: with three characters, caret
        // 2 and one removed in front of it, the caret ends at 1. The clamp covers a filter that
        // shortens or lengthens the text by more than the caret can follow.
        const int caret = edit_->cursorPosition() - int(text.size() - cleaned.size());
        edit_->setText(cleaned);
        edit_->setCursorPosition(std::clamp(caret, 0, int(cleaned.size())));
    }
    // Cleared before the field changes, so that a pending choice cannot overwrite what was just
    // typed.
    chosen_.reset();
    field_->didChange(cleaned);
    if (settings_.onChanged) settings_.onChanged(cleaned);
}

void FormBuilderTypeAheadField::show(const QString& text) {
    // Leaving equal text alone keeps the user's caret, which setText would move.
    if (edit_->text() == text) return;
    edit_->setText(text);
    edit_->setCursorPosition(int(text.size()));
    // A read-only field may gain or lose its text later, so the constructor's focus rule is
    // applied again.
    if (settings_.readOnly) edit_->setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
}

}  // namespace corvanta
