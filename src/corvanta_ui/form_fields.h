#pragma once

#include <QWidget>
#include <memory>

#include "corvanta_ui/form.h"
#include "corvanta_ui/formats.h"

class QLabel;
class QLineEdit;

namespace corvanta {

class DateTextField;
class EmailEditingController;
class TagsEditingController;
class TokenController;
class TokenTextField;

// A form field of tokens drawn as chips over its controller.
class CVFormTokenField : public QWidget {
public:
    ~CVFormTokenField() override;
    CVFormField* field() const { return field_; }
    TokenTextField* edit() const { return edit_; }
    TokenController& controller() const { return *controller_; }
    void setReadOnly(bool readOnly);

protected:
    CVFormTokenField(std::unique_ptr<TokenController> controller, CVForm* form, const QString& name,
                     const QString& initial, QWidget* parent);
    std::unique_ptr<TokenController> controller_;
    CVFormField* field_;
    TokenTextField* edit_ = nullptr;
};

// Tags: the form holds the stored text until the user edits the tags, then the tags joined
// with ",".
class CVFormTagsField : public CVFormTokenField {
public:
    CVFormTagsField(CVForm* form, const QString& name, const QString& label, const QString& initial,
                    QWidget* parent = nullptr);
    QStringList tags() const;
};

// E-mail addresses: the form holds the stored text until the user edits it, then the addresses
// joined with ",".
class CVFormEmailField : public CVFormTokenField {
public:
    CVFormEmailField(CVForm* form, const QString& name, const QString& label,
                     const QString& initial, QWidget* parent = nullptr);
};

// A date form field over the masked date field. The form holds the stored text until the user
// changes the date, then the date's text form (empty for none). A stored text that cannot be
// read shows no date and is marked, but stays the form's value.
class CVFormDateField : public QWidget {
public:
    CVFormDateField(CVForm* form, const QString& name, const QString& pattern,
                    const QString& storedText, QWidget* parent = nullptr);
    CVFormField* field() const { return field_; }
    DateTextField* date() const { return date_; }
    bool storedTextUnreadable() const { return unreadable_; }

private:
    CVFormField* field_;
    DateTextField* date_;
    QLabel* mark_;
    bool unreadable_ = false;
};

// A number form field formatted as typed in the custom field's number format. The form holds the
// stored text until the user edits it, then the number as plain decimal text (empty for none).
class CVFormNumberField : public QWidget {
public:
    CVFormNumberField(CVForm* form, const QString& name, const QString& label,
                      NumberFieldFormat format, const QString& storedText,
                      QWidget* parent = nullptr);
    CVFormField* field() const { return field_; }
    QLineEdit* edit() const { return edit_; }

private:
    NumberFieldFormat format_;
    CVFormField* field_;
    QLineEdit* edit_;
};

}  // namespace corvanta
