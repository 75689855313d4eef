#include "corvanta_ui/form_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/token_controllers.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

QVBoxLayout* fieldColumn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    return layout;
}

// The token text of stored tags joined with ",".
QString tokenTextOfTags(const QString& stored) {
    QString out;
    for (const QString& tag : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!tag.trimmed().isEmpty()) out += u'<' + tag.trimmed() + u'>';
    return out;
}

}  // namespace

// CVFormTokenField

CVFormTokenField::CVFormTokenField(std::unique_ptr<TokenController> controller, CVForm* form,
                                   const QString& name, const QString& initial, QWidget* parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      field_(new CVFormField(form, name, initial, this)) {}

CVFormTokenField::~CVFormTokenField() = default;

void CVFormTokenField::setReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}

namespace {

// Builds the chip field once the controller holds the initial text, and keeps it and the form
// field in step: edits report `current`, patches and resets show `load` of the new value.
TokenTextField* tokenEdit(QWidget* owner, TokenController& controller, bool outlined,
                          const QString& name, const QString& label, CVFormField* field,
                          std::function<QString()> current,
                          std::function<void(const QString&)> load) {
    load(field->value().toString());
    auto* edit = new TokenTextField(
        controller, outlined ? TokenTextField::Chips::outlined : TokenTextField::Chips::filled,
        owner);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label.isEmpty() ? name : label);
    fieldColumn(owner)->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textEdited, field,
                     [field, current](const QString&) { field->didChange(current()); });
    QObject::connect(field, &CVFormField::valueSet, edit, [edit, load](const QVariant& v) {
        load(v.isNull() ? QString() : v.toString());
        edit->refresh();
    });
    return edit;
}

}  // namespace

CVFormTagsField::CVFormTagsField(CVForm* form, const QString& name, const QString& label,
                                 const QString& initial, QWidget* parent)
    : CVFormTokenField(std::make_unique<TagsEditingController>(), form, name, initial, parent) {
    auto& tags = static_cast<TagsEditingController&>(*controller_);
    edit_ = tokenEdit(
        this, tags, false, name, label, field_,
        [&tags] { return tags.tags().join(QLatin1Char(',')); },
        [&tags](const QString& stored) { tags.setText(tokenTextOfTags(stored)); });
}

QStringList CVFormTagsField::tags() const {
    return static_cast<const TagsEditingController&>(*controller_).tags();
}

CVFormEmailField::CVFormEmailField(CVForm* form, const QString& name, const QString& label,
                                   const QString& initial, QWidget* parent)
    : CVFormTokenField(std::make_unique<EmailEditingController>(), form, name, initial, parent) {
    auto& emails = static_cast<EmailEditingController&>(*controller_);
    edit_ = tokenEdit(
        this, emails, true, name, label, field_, [&emails] { return emails.emails(); },
        [&emails](const QString& stored) { emails.init(stored); });
}

// CVFormDateField

CVFormDateField::CVFormDateField(CVForm* form, const QString& name, const QString& pattern,
                                 const QString& storedText, QWidget* parent)
    : QWidget(parent), field_(new CVFormField(form, name, storedText, this)) {
    const std::optional<QDateTime> initial =
        readStoredDateTime(field_->value().toString(), &unreadable_);
    date_ = new DateTextField(pattern, initial, this);
    mark_ = new QLabel(this);
    mark_->setTextFormat(Qt::PlainText);
    mark_->setVisible(unreadable_);
    if (unreadable_) mark_->setText(corvanta::tr("common.stored_value_unreadable", {storedText}));
    auto* layout = fieldColumn(this);
    layout->addWidget(date_);
    layout->addWidget(mark_);
    connect(date_, &DateTextField::changed, field_, [this](std::optional<QDateTime> value) {
        unreadable_ = false;
        mark_->hide();
        field_->didChange(value ? dateTimeTextForm(*value) : QString());
    });
    connect(field_, &CVFormField::valueSet, date_, [this](const QVariant& v) {
        bool unreadable = false;
        date_->setValue(v.isNull() ? std::nullopt : readStoredDateTime(v.toString(), &unreadable));
    });
    // A typed text that cannot be read fails validation.
    field_->rules.push_back([this](const QVariant&) -> std::optional<QString> {
        if (date_->isValid()) return std::nullopt;
        return date_->errorText();
    });
}

// CVFormNumberField

CVFormNumberField::CVFormNumberField(CVForm* form, const QString& name, const QString& label,
                                     NumberFieldFormat format, const QString& storedText,
                                     QWidget* parent)
    : QWidget(parent), format_(format), field_(new CVFormField(form, name, storedText, this)) {
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(label);
    edit_->setAccessibleName(label.isEmpty() ? name : label);
    auto show = [this](const QVariant& v) {
        bool ok = false;
        const double number = v.toString().toDouble(&ok);
        edit_->setText(ok ? format_.formatDouble(number) : QString());
    };
    show(field_->value());
    fieldColumn(this)->addWidget(edit_);
    connect(edit_, &QLineEdit::textEdited, field_, [this](const QString& typed) {
        const QString formatted = format_.formatEdit(QString(), typed);
        if (formatted != typed) edit_->setText(formatted);
        const std::optional<double> number = format_.stringToDouble(formatted);
        field_->didChange(number ? numberTextForm(*number) : QString());
    });
    connect(field_, &CVFormField::valueSet, edit_, show);
}

}  // namespace corvanta
