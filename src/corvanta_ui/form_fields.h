#pragma once

#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "corvanta_ui/form.h"
#include "corvanta_ui/formats.h"
#include "models/file_user.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace corvanta {

class Clock;
class DateTextField;
class Timer;
class EmailEditingController;
class TagsEditingController;
class TokenController;
class TokenTextField;
class UserPhotos;

// A form field of tokens drawn as chips over its controller.
class CVFormTokenField : public QWidget {
public:
    ~CVFormTokenField() override;
    CVFormField* field() const { return field_; }
    TokenTextField* edit() const { return edit_; }
    TokenController& controller() const { return *controller_; }
    virtual void setReadOnly(bool readOnly);

protected:
    CVFormTokenField(std::unique_ptr<TokenController> controller, CVForm* form, const QString& name,
                     const QString& initial, QWidget* parent);
    std::unique_ptr<TokenController> controller_;
    CVFormField* field_;
    TokenTextField* edit_ = nullptr;
};

// Tags: the form holds the stored text until the user edits the tags, then the tags joined
// with ",". Stored tags are shown cleaned, each once; leaving the field turns what is still
// plain text into tags.
class CVFormTagsField : public CVFormTokenField {
public:
    CVFormTagsField(CVForm* form, const QString& name, const QString& label, const QString& initial,
                    QWidget* parent = nullptr);
    QStringList tags() const;
};

// E-mail addresses: the form holds the stored text until the user edits it, then the addresses
// joined with ",". Enter turns a valid address at the caret into a chip; each chip has a remove
// button; while the field has focus, a panel above it offers the people that `searchUsers`
// finds for the text at the caret (asked 500 ms after the last keystroke). A search that fails
// shows its error's text in the panel instead of people.
class CVFormEmailField : public CVFormTokenField {
public:
    using SearchUsers = std::function<QCoro::Task<std::vector<FileUser>>(QString text)>;
    CVFormEmailField(CVForm* form, const QString& name, const QString& label,
                     const QString& initial, QWidget* parent = nullptr,
                     SearchUsers searchUsers = {}, Clock* clock = nullptr);
    ~CVFormEmailField() override;
    void setReadOnly(bool readOnly) override;
    // The people rows show the photos the service has; none: initials only.
    void setPhotos(UserPhotos* photos) { photos_ = photos; }
    // The panel of people found; null or hidden while none is offered.
    QListWidget* peoplePanel() const { return panel_; }
    const std::vector<FileUser>& peopleFound() const { return found_; }
    // The text of the last search's failure, empty after a search that answered.
    const QString& searchError() const { return searchError_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EmailEditingController& emails() const;
    // Hands the addresses to the form when they differ from its value.
    void commit();
    void submit();
    void choose(const FileUser& person);
    QCoro::Task<void> searchEmails();
    void showPanel();

    SearchUsers searchUsers_;
    UserPhotos* photos_ = nullptr;
    std::unique_ptr<Clock> ownClock_;
    std::unique_ptr<Timer> typing_;
    std::vector<FileUser> found_;
    QString searchError_;
    QPointer<QListWidget> panel_;
    quint64 search_ = 0;
    bool readOnly_ = false;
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
    QLabel* mark_ = nullptr;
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
