#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/file_user.h"
#include "utils/request_slot.h"

class QListWidget;
class QPlainTextEdit;

namespace corvanta {

class CVButton;

// A text with its caret, as the mention rules change it.
struct MentionEdit {
    QString text;
    int caret = 0;
    bool operator==(const MentionEdit&) const = default;
};

// A line break at the caret (Shift+Enter, Alt+Enter).
MentionEdit insertNewLine(const MentionEdit& at);
// The place of the "@" whose query ends at the caret: no white space between it and the caret.
std::optional<int> mentionQueryStart(const MentionEdit& at);
// The query from "@" to the caret replaced by "@", the shown name and one blank; the caret after
// the blank.
MentionEdit applyMentionText(const MentionEdit& at, int triggerAt, const QString& shown);
// Backspace right after "@" and a recorded mention's shown name removes them at once; the index
// of the mention in `shown` (the first that matches), or none when Backspace acts as usual.
std::optional<std::pair<MentionEdit, int>> backspaceMention(const MentionEdit& at,
                                                            const QStringList& shown);

// The chat's message input: several lines, Enter sends, Shift+Enter and Alt+Enter break the
// line at the caret, and "@" offers the service's people, a chosen one inserted as a mention.
class InputCustom : public QWidget {
    Q_OBJECT
public:
    using UserSearch = std::function<QCoro::Task<std::vector<FileUser>>(QString)>;
    // Draws one suggested person's row; none: the name and address as text.
    using SuggestionView = std::function<QWidget*(const FileUser& user, QWidget* parent)>;
    static constexpr int kMaxLines = 5;
    static constexpr int kSuggestionRowHeight = 50;
    explicit InputCustom(UserSearch search, QWidget* parent = nullptr);
    void setSuggestionView(SuggestionView view) { suggestionView_ = std::move(view); }
    // The lines the field shows now: as many as the text takes, one to five.
    int shownLines() const;
    ~InputCustom() override;
    QPlainTextEdit* field() const { return field_; }
    CVButton* sendButton() const { return send_; }
    QListWidget* suggestionList() const { return list_; }
    const std::vector<FileUser>& suggestions() const { return suggestions_; }
    // The principal names (e-mail, else id) of the people mentioned in the current text.
    QStringList mentions() const;
    void applySuggestion(const FileUser& user);
    void sendNow();

Q_SIGNALS:
    void sendRequested(const QString& text, const QStringList& mentions);
    void mentioned(const corvanta::FileUser& user);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Mention {
        QString key;    // e-mail, else id: what the backend is told
        QString shown;  // what stands after "@" in the text
    };
    QCoro::Task<void> searchMentions();
    void showSuggestions();
    MentionEdit current() const;
    void setCurrent(const MentionEdit& edit);

    void fitHeight();
    UserSearch search_;
    SuggestionView suggestionView_;
    bool focusedOnce_ = false;
    QPlainTextEdit* field_;
    CVButton* send_;
    QPointer<QListWidget> list_;
    std::vector<FileUser> suggestions_;
    std::vector<Mention> mentions_;
    RequestSlot searches_{this};
};

}  // namespace corvanta
