/*
 * Keeps form values by name and the controls in step with them. An edit in a control goes to
 * didChange, while a write from outside goes to setValue, which also emits valueSet for the
 * control to follow; both then tell the form. Fields register themselves when built and leave when
 * destroyed, and the form holds them by weak pointers. A value written for a name without a field
 * waits in pending_ and is adopted at registration, so each control builds its field first and
 * reads the value back from it.
 */
#include "corvanta_ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dropdown_form_field.h"

namespace corvanta {

// Text of blanks only is missing, but 0 and false are values, so an unticked check box passes
// requiredRule.
bool isMissingValue(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().trimmed().isEmpty();
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            // A string list converts to a variant list, so both kinds share this check.
            return value.toList().isEmpty();
        case QMetaType::QVariantMap:
            return value.toMap().isEmpty();
        default:
            return false;
    }
}

FieldRule requiredRule(QString message) {
    return [message](const QVariant& value) -> std::optional<QString> {
        if (isMissingValue(value)) return message;
        return std::nullopt;
    };
}

// CVFormField

CVFormField::CVFormField(CVForm* form, QString name, QVariant initial, QObject* owner)
    : QObject(owner), form_(form), name_(std::move(name)), initial_(initial), value_(initial) {
    // Registration may call adopt at once, so value_ must be set by then. Adopting leaves initial_
    // alone, and a later reset returns to the initial value, not the adopted one.
    if (form_) form_->registerField(this);
}

CVFormField::~CVFormField() {
    if (form_) form_->unregisterField(this);
}

// The stored value stays as entered; rules and the form see the transformed one.
QVariant CVFormField::formValue() const {
    return transformer ? transformer(value_) : value_;
}

void CVFormField::didChange(const QVariant& value) {
    value_ = value;
    touched_ = true;
    // Runs before the reports, so a receiver of changed finds the error that belongs to the new
    // value. Both modes other than disabled check here.
    if (autovalidateMode != AutovalidateMode::disabled) validate();
    Q_EMIT changed(value_, true);
    // The form passes on the transformed value, whereas the field's own signal carries the stored
    // one.
    if (form_) Q_EMIT form_->changed(name_, formValue());
}

void CVFormField::setValue(const QVariant& value) {
    value_ = value;
    // Sent first, so the control already shows the value when validation and the other receivers
    // run. touched_ stays as it was.
    Q_EMIT valueSet(value_);
    if (autovalidateMode == AutovalidateMode::always) validate();
    Q_EMIT changed(value_, false);
    if (form_) Q_EMIT form_->changed(name_, formValue());
}

void CVFormField::reset() {
    touched_ = false;
    // Remembered because error_ is empty by the time the report is due.
    const bool hadError = error_.has_value();
    // Cleared before setValue, since a dropdown rebuilds on valueSet and would copy the old error.
    error_.reset();
    setValue(initial_);
    if (hadError) Q_EMIT errorChanged();
}

// The first failing rule decides, so the order of rules sets which message shows. With no rules
// the error is cleared.
bool CVFormField::validate() {
    std::optional<QString> error;
    for (const FieldRule& rule : rules) {
        error = rule(formValue());
        if (error) break;
    }
    // Reports only a change. An empty message still differs from no error, so it marks the field
    // as wrong.
    if (error != error_) {
        error_ = error;
        Q_EMIT errorChanged();
    }
    return !error_;
}

// CVForm

CVForm::CVForm(QObject* parent) : QObject(parent) {}

void CVForm::registerField(CVFormField* field) {
    // A later field of the same name takes the place of the earlier one.
    fields_.insert(field->name(), field);
    const auto it = pending_.find(field->name());
    if (it != pending_.end()) {
        // No signal is sent: this runs inside the field's constructor, before a control can be
        // connected.
        field->adopt(it.value());
        pending_.erase(it);
    }
}

void CVForm::unregisterField(CVFormField* field) {
    const auto it = fields_.find(field->name());
    // If another field has taken the name since, its entry must stay when the old field goes.
    if (it != fields_.end() && (it.value() == field || it.value().isNull())) fields_.erase(it);
}

// A lookup can run a waiting build, which may register another field under the name. For that
// reason the map is read after the build and not before.
CVFormField* CVForm::field(const QString& name) const {
    const auto it = deferred_.find(name);
    if (it == deferred_.end()) return fields_.value(name).data();
    // Building may take away whatever held the name: keep a copy.
    const QString kept = name;
    const std::function<void()> build = std::move(it.value().build);
    // Gone before the build runs, so a lookup of the same name from inside it does not start it
    // again.
    deferred_.erase(it);
    if (build) build();
    return fields_.value(kept).data();
}

void CVForm::deferBuild(const QString& name, QObject* owner, std::function<void()> build) {
    deferred_.insert(name, {owner, std::move(build)});
}

void CVForm::dropDeferredBuild(const QString& name, QObject* owner) {
    const auto it = deferred_.find(name);
    // A waiting build whose owner has been destroyed may be removed by anyone.
    if (it != deferred_.end() && (it.value().owner == owner || it.value().owner.isNull()))
        deferred_.erase(it);
}

QStringList CVForm::fieldNames() const {
    return fields_.keys();
}

QVariantMap CVForm::instantValue() const {
    QVariantMap map;
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        if (it.value()) map.insert(it.key(), it.value()->formValue());
    return map;
}

void CVForm::patchValue(const QVariantMap& values) {
    for (auto it = values.begin(); it != values.end(); ++it) setFieldValue(it.key(), it.value());
}

// Unlike field(), this never starts a waiting build. Of several values written before a field
// registers, the last one counts.
void CVForm::setFieldValue(const QString& name, const QVariant& value) {
    // A field not built yet takes the value into the field standing in for it.
    if (CVFormField* f = fields_.value(name).data())
        f->setValue(value);
    else
        pending_.insert(name, value);
}

// Values in pending_ and the last saved values are not touched.
void CVForm::reset() {
    for (const auto& f : fields_)
        if (f) f->reset();
}

void CVForm::save() {
    saved_ = instantValue();
}

bool CVForm::validate() {
    // Errors show on the controls, so the fields not built yet are built now.
    while (!deferred_.isEmpty()) field(deferred_.firstKey());
    bool valid = true;
    // Does not stop at the first failure, so that each wrong field gets its error.
    for (const auto& f : fields_)
        if (f && !f->validate()) valid = false;
    return valid;
}

bool CVForm::saveAndValidate() {
    // The values are saved even when validation then fails; callers must look at the result before
    // using them.
    save();
    return validate();
}

// Reads the errors of earlier checks and runs no rule: a form never validated counts as valid.
bool CVForm::isValid() const {
    for (const auto& f : fields_)
        if (f && f->hasError()) return false;
    return true;
}

void CVForm::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // The form only announces the state; its own write methods keep working while it is disabled.
    Q_EMIT enabledChanged(enabled);
}

// CVFormCheckbox

CVFormCheckbox::CVFormCheckbox(CVForm* form, const QString& name, const QString& title,
                               QVariant initial, QWidget* parent)
    : QWidget(parent), field_(new CVFormField(form, name, initial, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    box_ = new QCheckBox(title, this);
    box_->setAccessibleName(title.isEmpty() ? name : title);
    // Read from the field and not from the argument, since the field may have adopted a waiting
    // value.
    const QVariant value = field_->value();
    box_->setChecked(value.isValid() && !value.isNull() && value.toBool());
    layout->addWidget(box_);
    connect(box_, &QCheckBox::toggled, field_, [this](bool on) { field_->didChange(on); });
    connect(field_, &CVFormField::valueSet, box_, [this](const QVariant& v) {
        // setChecked would emit toggled, and didChange would then take a patch or reset for an
        // edit by the user.
        const QSignalBlocker block(box_);
        box_->setChecked(v.isValid() && !v.isNull() && v.toBool());
    });
}

// Only the box is locked; the field still accepts values from the form.
void CVFormCheckbox::setReadOnly(bool readOnly) {
    box_->setEnabled(!readOnly);
}

// CVFormDropdown

CVFormDropdown::CVFormDropdown(CVForm* form, const QString& name, const QString& label,
                               std::vector<Item> items, QVariant initial, QWidget* parent)
    : QWidget(parent),
      form_(form),
      field_(new CVFormField(form, name, initial, this)),
      items_(std::move(items)),
      label_(label) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs the layout made above, into which it puts the dropdown.
    rebuild();
    connect(field_, &CVFormField::valueSet, this, [this] { rebuild(); });
    connect(field_, &CVFormField::errorChanged, this,
            [this] { dropdown_->setErrorText(field_->error().value_or(QString())); });
}

void CVFormDropdown::setReadOnly(bool readOnly) {
    // Each build makes a new dropdown: only a change is worth one.
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    rebuild();
}

// Makes a new dropdown from the field's current value, error and read-only state. For a value "x"
// that no item holds, nothing is selected and the hint becomes "x", which shows only while the
// dropdown is disabled.
void CVFormDropdown::rebuild() {
    const QVariant value = field_->value();
    std::vector<CVDropdownButtonFormField::Item> items;
    std::optional<QVariant> shown;
    QString hint;
    for (const Item& item : items_) {
        items.push_back({item.value, item.label, item.view});
        if (!value.isNull() && value.isValid() && item.value == value) {
            shown = value;
            hint = item.label;
        }
    }
    if (!value.isNull() && value.isValid() && hint.isEmpty()) hint = value.toString();
    CVDropdownButtonFormField::Options options;
    options.label = label_;
    options.disabledHint = hint;
    auto* dropdown = new CVDropdownButtonFormField(std::move(items), shown, options, this);
    // Replaces the dropdown's own fallback name, so one without a label is announced by its field
    // name.
    dropdown->setAccessibleName(label_.isEmpty() ? field_->name() : label_);
    dropdown->setInteractive(!readOnly_);
    // The error did not change, so no errorChanged will come to bring it to the new dropdown.
    dropdown->setErrorText(field_->error().value_or(QString()));
    // didChange does not emit valueSet, so a pick alone does not rebuild the dropdown it came
    // from.
    connect(dropdown, &CVDropdownButtonFormField::changed, field_,
            [this](const QVariant& v) { field_->didChange(v); });
    if (dropdown_) {
        layout()->replaceWidget(dropdown_, dropdown);
        // The old one may be sending the change that led here: it goes later, out of sight now.
        dropdown_->hide();
        dropdown_->deleteLater();
    } else {
        layout()->addWidget(dropdown);
    }
    dropdown_ = dropdown;
}

// CVFormTextField

CVFormTextField::CVFormTextField(CVForm* form, const QString& name, const QString& label,
                                 QVariant initial, QWidget* parent)
    : QWidget(parent), field_(new CVFormField(form, name, initial, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edit_ = new QLineEdit(field_->value().toString(), this);
    edit_->setPlaceholderText(label);
    edit_->setAccessibleName(label.isEmpty() ? name : label);
    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->hide();
    layout->addWidget(edit_);
    layout->addWidget(error_);
    // textEdited comes from the user's typing only, not from setText, so the handler below needs
    // no signal blocker.
    connect(edit_, &QLineEdit::textEdited, field_,
            [this](const QString& text) { field_->didChange(text); });
    connect(field_, &CVFormField::valueSet, edit_,
            [this](const QVariant& v) { edit_->setText(v.isNull() ? QString() : v.toString()); });
    connect(field_, &CVFormField::errorChanged, error_, [this] {
        const std::optional<QString> error = field_->error();
        error_->setText(error.value_or(QString()));
        // An error with empty text leaves the line hidden, though the field still counts as wrong.
        error_->setVisible(error && !error->isEmpty());
        QPalette p = error_->palette();
        // The colour is read at each error change, so it comes from the theme in force then.
        p.setColor(QPalette::WindowText, cvThemeOf(this).colorScheme.error);
        error_->setPalette(p);
    });
}

}  // namespace corvanta
