#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace corvanta {

class CVDropdownButtonFormField;

// When a field checks its rules by itself.
enum class AutovalidateMode { disabled, onUserInteraction, always };

// A rule gives an error text for a value, or none when the value passes. An error text may be
// empty: the field is then only styled as wrong.
using FieldRule = std::function<std::optional<QString>(const QVariant& value)>;
// The value must be present: not none, not text that is empty after trimming, not an empty list
// or map.
FieldRule requiredRule(QString message = {});
bool isMissingValue(const QVariant& value);

class CVForm;

// The state of one named field: its initial and current value (a null QVariant is "no value"),
// its rules and its error. Controls own one and show what it holds.
class CVFormField : public QObject {
    Q_OBJECT
public:
    CVFormField(CVForm* form, QString name, QVariant initial, QObject* owner);
    ~CVFormField() override;

    const QString& name() const { return name_; }
    QVariant value() const { return value_; }
    // What the form reads: the value through the transformer when one is set.
    QVariant formValue() const;
    QVariant initialValue() const { return initial_; }
    // A change made by the user: validates when the mode asks for it, reports `changed`.
    void didChange(const QVariant& value);
    // A change from outside (patch, reset): the control shows it; reports `changed`.
    void setValue(const QVariant& value);
    void reset();
    bool validate();
    // A value the form held for this name before the field registered; the control reads it
    // when it builds.
    void adopt(const QVariant& value) { value_ = value; }
    std::optional<QString> error() const { return error_; }
    bool hasError() const { return error_.has_value(); }
    bool touched() const { return touched_; }

    std::vector<FieldRule> rules;
    AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
    std::function<QVariant(const QVariant&)> transformer;
    bool enabled = true;

Q_SIGNALS:
    // The value changed; `byUser` tells an edit from a patch or reset.
    void changed(const QVariant& value, bool byUser);
    // The shown value must follow (patch, reset).
    void valueSet(const QVariant& value);
    void errorChanged();

private:
    QPointer<CVForm> form_;
    QString name_;
    QVariant initial_;
    QVariant value_;
    std::optional<QString> error_;
    bool touched_ = false;
};

// A form of named fields: a map from field name to value that callers read when they save and
// write into (patch, reset, set one field) when values arrive or change elsewhere.
class CVForm : public QObject {
    Q_OBJECT
public:
    explicit CVForm(QObject* parent = nullptr);

    void registerField(CVFormField* field);
    void unregisterField(CVFormField* field);
    CVFormField* field(const QString& name) const;
    QStringList fieldNames() const;

    // The current value of every field.
    QVariantMap instantValue() const;
    // The values as of the last save.
    QVariantMap value() const { return saved_; }
    // Values of the named fields; names without a field are kept for fields registered later.
    void patchValue(const QVariantMap& values);
    void setFieldValue(const QString& name, const QVariant& value);
    void reset();
    void save();
    bool validate();
    bool saveAndValidate();
    bool isValid() const;
    // Whether the user may edit the fields.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // A field whose control `owner` builds later: `build` builds it at once when the field is
    // looked up by name or the form is validated. Its value meanwhile lives in a field of its own.
    void deferBuild(const QString& name, QObject* owner, std::function<void()> build);
    // Forgets the later build of `owner` (built, or gone); another owner's stays.
    void dropDeferredBuild(const QString& name, QObject* owner);

Q_SIGNALS:
    void changed(const QString& name, const QVariant& value);
    void enabledChanged(bool enabled);

private:
    QMap<QString, QPointer<CVFormField>> fields_;
    QVariantMap saved_;
    QVariantMap pending_;
    struct DeferredBuild {
        QPointer<QObject> owner;
        std::function<void()> build;
    };
    mutable QMap<QString, DeferredBuild> deferred_;
    bool enabled_ = true;
};

// A labelled check box field; its value is a flag, or none (shown unticked).
class CVFormCheckbox : public QWidget {
public:
    CVFormCheckbox(CVForm* form, const QString& name, const QString& title, QVariant initial,
                   QWidget* parent = nullptr);
    CVFormField* field() const { return field_; }
    QCheckBox* box() const { return box_; }
    void setReadOnly(bool readOnly);

private:
    CVFormField* field_;
    QCheckBox* box_;
};

// A single-choice dropdown field, drawn with CVDropdownButtonFormField. Its value is the chosen
// item's value; a value no item holds is shown as text while the field is disabled.
class CVFormDropdown : public QWidget {
public:
    struct Item {
        QVariant value;
        QString label;
        std::function<QWidget*(QWidget* parent, bool selectedView)> view;
    };
    CVFormDropdown(CVForm* form, const QString& name, const QString& label, std::vector<Item> items,
                   QVariant initial, QWidget* parent = nullptr);
    CVFormField* field() const { return field_; }
    CVDropdownButtonFormField* dropdown() const { return dropdown_; }
    void setReadOnly(bool readOnly);

private:
    void rebuild();
    CVForm* form_;
    CVFormField* field_;
    std::vector<Item> items_;
    QString label_;
    bool readOnly_ = false;
    CVDropdownButtonFormField* dropdown_ = nullptr;
};

// A plain text field with a label and an error line. Its value is the text; an untouched field
// keeps its initial value as it was given.
class CVFormTextField : public QWidget {
public:
    CVFormTextField(CVForm* form, const QString& name, const QString& label, QVariant initial,
                    QWidget* parent = nullptr);
    CVFormField* field() const { return field_; }
    QLineEdit* edit() const { return edit_; }

private:
    CVFormField* field_;
    QLineEdit* edit_;
    QLabel* error_;
};

}  // namespace corvanta
