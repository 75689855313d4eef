/*
 * Runs the chat's message field with its send button and the popup of people offered after "@". A
 * text change updates the button, drops mentions whose text is gone and starts a search whose
 * answer fills the popup; choosing a row writes the person into the text and records the mention.
 * The free functions work on a plain text and caret, which current() reads from the editor and
 * setCurrent() writes back. Since writing the text sets off that same cleanup, the order of
 * changes to the text and to the recorded mentions matters.
 */
#include "features/document_chat/widget/input_custom.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr char16_t kInputSendGlyph = 0xe163;

}  // namespace

MentionEdit insertNewLine(const MentionEdit& at) {
    MentionEdit out = at;
    out.text.insert(at.caret, QLatin1Char('\n'));
    out.caret = at.caret + 1;
    return out;
}

// Walks left from the caret and stops at the first "@" or white space. For "hi @an" with the caret
// at 6 it passes "n" and "a" and returns 3; a caret at 0 gives none.
std::optional<int> mentionQueryStart(const MentionEdit& at) {
    for (int i = at.caret - 1; i >= 0; --i) {
        const QChar c = at.text.at(i);
        if (c == QLatin1Char('@')) return i;
        if (c.isSpace()) return std::nullopt;
    }
    return std::nullopt;
}

// For "hi @an" with triggerAt 3, caret 6 and shown "Ann", the result is "hi @Ann " with the caret
// at 3 + 5 = 8. The text after the caret is kept.
MentionEdit applyMentionText(const MentionEdit& at, int triggerAt, const QString& shown) {
    const QString inserted = QLatin1Char('@') + shown + QLatin1Char(' ');
    MentionEdit out;
    out.text = at.text.left(triggerAt) + inserted + at.text.mid(at.caret);
    out.caret = triggerAt + int(inserted.size());
    return out;
}

// For "hi @Ann" with the caret at 7 and shown {"Bob", "Ann"}, start is 7 - 4 = 3, so the result is
// "hi " with caret 3 and index 1. The blank that applyMentionText adds has to be deleted first,
// because the text before the caret must end with the name itself.
std::optional<std::pair<MentionEdit, int>> backspaceMention(const MentionEdit& at,
                                                            const QStringList& shown) {
    const QString before = at.text.left(at.caret);
    for (int i = 0; i < shown.size(); ++i) {
        const QString mention = QLatin1Char('@') + shown[i];
        if (!before.endsWith(mention)) continue;
        const int start = at.caret - int(mention.size());
        return std::pair{MentionEdit{at.text.left(start) + at.text.mid(at.caret), start}, i};
    }
    return std::nullopt;
}

InputCustom::InputCustom(UserSearch search, QWidget* parent)
    : QWidget(parent), search_(std::move(search)) {
    setObjectName(QStringLiteral("inputCustom"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("chatInput"));
    field_->setPlaceholderText(corvanta::tr("common.message"));
    field_->setAccessibleName(corvanta::tr("common.message"));
    field_->setTabChangesFocus(true);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter sees key presses before the field does, which lets Enter send instead of breaking
    // the line.
    field_->installEventFilter(this);
    fitHeight();
    // One line to start with, growing with the text up to five.
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, [this] { fitHeight(); });
    row->addWidget(field_, 1);
    send_ = new CVButton(CVButtonVariant::solid, this);
    send_->setObjectName(QStringLiteral("chatSend"));
    send_->setChildGlyph(kInputSendGlyph);
    send_->setAccessibleName(corvanta::tr("common.send"));
    send_->setVisible(false);
    row->addWidget(send_);
    connect(send_, &CVButton::clicked, this, [this] { sendNow(); });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // The same trimmed test as in sendNow(), so the button is not offered for a text that
        // would not be sent.
        send_->setVisible(!field_->toPlainText().trimmed().isEmpty());
        // Mentions whose text was edited away are no longer sent.
        const QString text = field_->toPlainText();
        std::erase_if(mentions_, [&text](const Mention& m) {
            return !text.contains(QLatin1Char('@') + m.shown);
        });
        searchMentions();
    });
}

// The layout of a QPlainTextEdit gives its document height in lines, not pixels, so the value
// needs no division by the line height. Seven lines are clamped to 5, an empty layout to 1.
int InputCustom::shownLines() const {
    const int lines = int(std::ceil(field_->document()->documentLayout()->documentSize().height()));
    return std::clamp(lines, 1, kMaxLines);
}

void InputCustom::fitHeight() {
    const int line = field_->fontMetrics().lineSpacing();
    const QMargins margins = field_->contentsMargins();
    // The parts of the height that are not text: frame, contents margins and document margin, top
    // and bottom. Without them the last line would be cut off.
    const int frame = 2 * field_->frameWidth() + margins.top() + margins.bottom() +
                      int(2 * field_->document()->documentMargin());
    field_->setFixedHeight(shownLines() * line + frame);
}

void InputCustom::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The field takes the focus when it is first shown.
    if (focusedOnce_) return;
    focusedOnce_ = true;
    QPointer<QPlainTextEdit> field(field_);
    // The zero timer puts the focus off until the event loop runs again, after the show event is
    // done. The field is held by a QPointer because it may be gone by then.
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

InputCustom::~InputCustom() {
    // The list is a child of the window, not of this widget, so it would otherwise stay behind. If
    // the window has already destroyed it, the QPointer is null.
    if (list_) list_->deleteLater();
}

MentionEdit InputCustom::current() const {
    return {field_->toPlainText(), field_->textCursor().position()};
}

// setPlainText() emits textChanged, so the mention cleanup and a new search start inside this
// call, before the caret is placed. It also clears the undo history. The caret must lie within the
// new text.
void InputCustom::setCurrent(const MentionEdit& edit) {
    field_->setPlainText(edit.text);
    QTextCursor cursor = field_->textCursor();
    cursor.setPosition(edit.caret);
    field_->setTextCursor(cursor);
}

// Someone mentioned twice is listed once, at the place of the first mention.
QStringList InputCustom::mentions() const {
    QStringList out;
    for (const Mention& m : mentions_)
        if (!out.contains(m.key)) out << m.key;
    return out;
}

bool InputCustom::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Tested before plain Enter, since the next branch would send for any Enter key.
    if (enter && (key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
        setCurrent(insertNewLine(current()));
        return true;
    }
    if (enter) {
        sendNow();
        return true;
    }
    // With a selection, Backspace deletes the selected text as usual.
    if (key->key() == Qt::Key_Backspace && !field_->textCursor().hasSelection()) {
        QStringList shown;
        for (const Mention& m : mentions_) shown << m.shown;
        if (const auto removed = backspaceMention(current(), shown)) {
            // The record goes before the text changes: the cleanup run by setCurrent() can drop it
            // as well, and the index would then point at another mention or past the end.
            mentions_.erase(mentions_.begin() + removed->second);
            setCurrent(removed->first);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InputCustom::sendNow() {
    const QString text = field_->toPlainText().trimmed();
    if (text.isEmpty()) return;
    // Collected before clear(), whose textChanged handler drops the mentions. The field is empty
    // by the time the signal goes out.
    const QStringList mentioned = mentions();
    field_->clear();
    mentions_.clear();
    Q_EMIT sendRequested(text, mentioned);
}

QCoro::Task<void> InputCustom::searchMentions() {
    const MentionEdit at = current();
    const auto trigger = mentionQueryStart(at);
    // Started even when there is nothing to look up, so that a late answer to an earlier query
    // does not reopen the list.
    const RequestSlot::Request request = searches_.start();
    if (!trigger || !search_) {
        suggestions_.clear();
        showSuggestions();
        co_return;
    }
    // For "hi @an" with trigger 3 and caret 6 this is mid(4, 2), "an". A lone "@" gives an empty
    // query, which skips the search and hides the list.
    const QString query = at.text.mid(*trigger + 1, at.caret - *trigger - 1);
    std::vector<FileUser> found;
    if (!query.isEmpty()) {
        try {
            auto answer = co_await request.guard(search_(query));
            if (!answer) co_return;  // an older query's answer, or the input is gone
            found = std::move(*answer);
        } catch (...) {
            // A failed search leaves the current suggestions as they are.
            co_return;
        }
    }
    suggestions_ = std::move(found);
    showSuggestions();
}

void InputCustom::showSuggestions() {
    if (!list_) {
        // Created on first use as a child of the window, so that it can extend above this widget
        // without being clipped.
        list_ = new QListWidget(window());
        list_->setObjectName(QStringLiteral("mentionSuggestions"));
        list_->setAccessibleName(corvanta::tr("common.email"));
        list_->setFocusPolicy(Qt::NoFocus);
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const int row = list_->row(item);
            // Applying a suggestion clears the list and with it the clicked item, so this waits
            // until the click has been handled. The suggestions may change meanwhile, hence the
            // range check on the row.
            QTimer::singleShot(0, this, [this, row] {
                if (row >= 0 && row < int(suggestions_.size()))
                    applySuggestion(suggestions_[std::size_t(row)]);
            });
        });
    }
    list_->clear();
    for (const FileUser& user : suggestions_) {
        auto* item = new QListWidgetItem(list_);
        item->setText(user.displayName + QStringLiteral("  ") + user.email.value_or(user.id));
        item->setSizeHint(QSize(0, kSuggestionRowHeight));
        if (suggestionView_)
            if (QWidget* row = suggestionView_(user, list_)) {
                // The row draws the person; the item keeps the text for the accessibility tree.
                item->setData(Qt::DisplayRole, QString());
                item->setData(Qt::AccessibleTextRole, user.displayName + QStringLiteral("  ") +
                                                          user.email.value_or(user.id));
                list_->setItemWidget(item, row);
            }
    }
    const bool show = !suggestions_.empty();
    list_->setVisible(show);
    if (!show) return;
    // Three people take 150 pixels; five would take 250 and are held at 200, the rest being
    // reached by scrolling. The bottom edge of the list meets the top of the field.
    const int height =
        std::min(int(suggestions_.size()) * kSuggestionRowHeight, 200) + 2 * list_->frameWidth();
    const QPoint topLeft = field_->mapTo(list_->parentWidget(), QPoint(0, 0));
    list_->setGeometry(topLeft.x(), topLeft.y() - height, field_->width(), height);
    list_->raise();
}

void InputCustom::applySuggestion(const FileUser& user) {
    const MentionEdit at = current();
    // Looked up again because the text or caret may have moved since the search; without an "@"
    // query at the caret nothing is inserted.
    const auto trigger = mentionQueryStart(at);
    if (!trigger) return;
    // A person without e-mail is shown by name and told to the backend by id.
    const QString key = user.email && !user.email->isEmpty() ? *user.email : user.id;
    const QString shown = user.email && !user.email->isEmpty()
                              ? *user.email
                              : (user.displayName.isEmpty() ? user.id : user.displayName);
    if (key.isEmpty()) return;
    // The cleanup that setCurrent() sets off keeps this record, as the new text contains "@" and
    // the shown name.
    mentions_.push_back({key, shown});
    setCurrent(applyMentionText(at, *trigger, shown));
    suggestions_.clear();
    showSuggestions();
    Q_EMIT mentioned(user);
}

}  // namespace corvanta
