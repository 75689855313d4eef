#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/smart_chat/models/smart_chat_models.h"

class QLabel;
class QPlainTextEdit;
class QTextBrowser;

namespace corvanta {

class Clock;
class CVButton;
class Timer;

// One message of the chat view.
struct CvChatMessage {
    enum class Kind { text, markdown };
    QString id;
    QString authorId;
    QString authorName;
    qint64 createdAt = 0;  // ms since the epoch; 0: unknown
    Kind kind = Kind::text;
    QString text;
    std::vector<SmartChatSourceDocument> files;
    // A small line under the bubble (a send state); empty: none.
    QString note;
    bool noteIsError = false;
    bool operator==(const CvChatMessage&) const = default;
};

// Where a message stands in a run of one author's messages, each less than a minute after the
// one before: the author's name shows over the first of the run, the avatar beside the last, and
// the bubbles of a run sit close together.
struct CvChatGroupPlace {
    bool first = true;
    bool last = true;
    bool operator==(const CvChatGroupPlace&) const = default;
};
// Whether `later` continues the run of `earlier`: the same author and both times known and less
// than a minute apart.
bool cvChatSameGroup(const CvChatMessage& earlier, const CvChatMessage& later);
// The place of `message` between its neighbours in the oldest-first list (null: none).
CvChatGroupPlace cvChatGroupPlace(const CvChatMessage* before, const CvChatMessage& message,
                                  const CvChatMessage* after);

// A Markdown text as the chat shows it: no HTML, nothing loaded from anywhere (images stay
// empty), links only handed to the chat's link handler.
class ChatMarkdownDocument : public QTextDocument {
public:
    explicit ChatMarkdownDocument(const QString& markdown, const QFont& font,
                                  QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// The rows of the chat view, oldest first.
class CvChatModel : public QAbstractListModel {
public:
    enum Roles {
        MessageRole = Qt::UserRole + 1,
        MineRole,
        DateHeaderRole,
        GroupFirstRole,
        GroupLastRole
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Newest first. Emits the smallest change: the newest rows changed, rows appended, or a
    // reset. False when nothing changed.
    bool setMessages(const std::vector<CvChatMessage>& newestFirst, const QString& currentUserId);
    const CvChatMessage& at(int row) const { return messages_[row]; }
    bool mine(int row) const { return messages_[row].authorId == currentUserId_; }
    bool dateHeader(int row) const;
    CvChatGroupPlace groupPlace(int row) const;
    // The laid-out Markdown of a row at a width (cached per row).
    QTextDocument* document(int row, int width, const QFont& font) const;
    // The size of a row's text wrapped at `width`: measured on first use and kept.
    QSize textSize(int row, int width, const QFont& font) const;
    bool measured(int row, int width) const;
    // The size the row is laid out with: the measured one, or until the row is measured a guess
    // from the text's length, so that rows out of sight cost no text layout.
    QSize layoutTextSize(int row, int width, const QFont& font) const;

private:
    std::vector<CvChatMessage> messages_;
    QString currentUserId_;
    struct Cached {
        std::unique_ptr<QTextDocument> document;
        int width = -1;
        QString text;
        QSize size;
        int sizeWidth = -1;
    };
    mutable std::vector<Cached> cache_;
    // The font the guesses were made for and its measures.
    mutable QFont guessFont_;
    mutable qreal charWidth_ = 0;
    mutable int lineHeight_ = 0;
};

// Paints the bubbles: the user's on the right, other authors' on the left beside an avatar.
class CvChatDelegate : public QStyledItemDelegate {
public:
    CvChatDelegate(CvChatModel& model, QAbstractItemView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the row's text sits within the row's rectangle.
    QRect textRect(const QRect& row, const QModelIndex& index) const;
    QRect bubbleRect(const QRect& row, const QModelIndex& index) const;
    // The width the texts are wrapped at, from the view's width.
    int textWidth() const;
    bool showUserNames = false;
    // The robot beside other authors' messages; false: an empty place.
    bool botAvatar = true;
    QColor surface;

private:
    QRect bubbleRect(const QRect& row, int index, QSize text) const;
    CvChatModel& model_;
    QAbstractItemView* view_;
    // The robot's glyph (kept: a font made anew looks its glyphs up again).
    QFont iconFont_;
};

struct CvChatOptions {
    QString currentUserId;
    bool showUserNames = false;
    // Takes the place of the theme's surface colour.
    std::optional<QColor> surface;
    // A tapped link of a Markdown message.
    std::function<void(const CvChatMessage&, const QString& link)> onLink;
    QString typingName;
    // A press on a bubble outside its links, with the row (oldest first); none: nothing.
    std::function<void(int row)> onTap;
    bool botAvatar = true;
};

// The chat view shared by the AI chat and the document chat: a list view with one delegate
// (no widget per message), an empty state, a line under the newest message, the typing line, a
// copy button over the hovered message, and the caller's input below.
class CvChat : public QWidget {
    Q_OBJECT
public:
    CvChat(CvChatOptions options, Clock& clock, QWidget* parent = nullptr);
    ~CvChat() override;

    // Newest first, as the chat view component takes them.
    void setMessages(const std::vector<CvChatMessage>& newestFirst);
    void setEmptyState(QWidget* widget);
    // Shown under the newest message (the indexing banner); null: none.
    void setFooter(QWidget* widget);
    void setBottomArea(QWidget* widget);
    void setTyping(bool typing);

    QListView* view() const { return view_; }
    CvChatModel* model() const { return model_; }
    // The copy button over the hovered message, made when a message is first hovered.
    CVButton* copyButton();
    QLabel* typingLine() const { return typing_; }
    // The answer text under the mouse as selectable text (hidden while none was hovered; made
    // when an answer is first hovered).
    QTextBrowser* selectableText();
    // The row's rectangle of a link with this target, in viewport coordinates; empty when none.
    QRect linkRect(int row, const QString& link) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Measures the rows in sight that were laid out with a guess and lays the list out again
    // where a guess was wrong: the newest row stays at the bottom while the view follows it,
    // otherwise the rows looked at stay where they are. `modelChanged`: lay out in any case.
    void settleRows(bool modelChanged);
    // Measures a row laid out with a guessed height: its exact height; `wrong` is set when the
    // guess differed.
    int measureGuessed(const QModelIndex& index, int width, bool& wrong);
    // Measures the newest rows until they fill the view; true when a guess was wrong.
    bool measureNewest(int width);
    // Measures the rows in sight; true when a guess was wrong. `anchor` is set to the first row
    // in sight that was measured before and its top.
    bool measureInSight(int width, std::pair<int, int>& anchor);
    // The row at the top of the view.
    int rowAtTop() const;
    void hoverRow(int row);
    void placeCopy();
    // Lays the selectable text over the Markdown answer of `row`; -1 hides it.
    void placeSelectable(int row);
    void copyNow();
    void refreshEmpty(bool empty);

    CvChatOptions options_;
    Clock& clock_;
    QListView* view_;
    CvChatModel* model_;
    CvChatDelegate* delegate_;
    QWidget* emptyHolder_;
    QPointer<QWidget> empty_;
    QWidget* footerHolder_;
    QWidget* bottomHolder_;
    QLabel* typing_;
    CVButton* copy_ = nullptr;
    QTextBrowser* selectable_ = nullptr;
    int selectableRow_ = -1;
    QString selectableText_;
    int hoveredRow_ = -1;
    bool copying_ = false;
    // Whether the newest message is kept in sight at the bottom (the user has not scrolled up).
    bool followBottom_ = true;
    bool settling_ = false;
    // The text width the rows were laid out for.
    int laidOutWidth_ = -1;
    std::unique_ptr<Timer> leaveTimer_;
    std::unique_ptr<Timer> copiedTimer_;
};

}  // namespace corvanta
