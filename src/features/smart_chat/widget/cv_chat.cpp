/*
 * Shows a conversation as a scrolling list with the newest message at the bottom. Messages arrive
 * newest first; the model turns them round, works out what changed and caches each row's document
 * and size, and the delegate derives the bubble places that sizing, painting and mouse handling
 * share. Rows not yet seen have a guessed height, so after each change of messages, size or scroll
 * position the chat measures the rows in sight, lays out again and puts the view back in place.
 * The copy button and the selectable text lie over the painted bubbles and must be placed again
 * whenever rows move.
 */
#include "features/smart_chat/widget/cv_chat.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "features/smart_chat/widget/smart_chat_glyphs.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {

namespace {

constexpr int kCvChatAvatar = 28;
constexpr int kCvChatMargin = 8;
constexpr int kCvChatPadding = 10;
constexpr int kCvChatDateHeader = 22;
constexpr int kCvChatNameLine = 16;
constexpr int kCvChatNoteLine = 16;
// 15 minutes. The gap must be longer than this for a new date header; exactly 15 minutes brings
// none.
constexpr qint64 kCvChatDateGapMs = 900000;
// One minute. Messages of one author must be closer than this to share a run; exactly one minute
// apart starts a new one.
constexpr qint64 kCvChatGroupGapMs = 60000;
// The space between two bubbles of one run.
constexpr int kCvChatGroupGap = 1;

// The chat's list, which tells the chat when it has taken a new size.
class CvChatList : public QListView {
public:
    using QListView::executeDelayedItemsLayout;
    using QListView::QListView;
    std::function<void()> onResized;
    // True while the list takes in a new size.
    bool resizing = false;

protected:
    void resizeEvent(QResizeEvent* event) override {
        {
            // Taking a new size can move the scroll bar. The flag keeps the chat from reading such
            // a move as the user's scrolling, and it is down again before onResized runs.
            const QScopedValueRollback<bool> guard(resizing, true);
            QListView::resizeEvent(event);
        }
        if (onResized) onResized();
    }
};

// A guess of the size of a text of `length` characters wrapped at `width`.
QSize cvChatGuessTextSize(qsizetype length, int width, qreal charWidth, int lineHeight) {
    const qreal textWidth = qreal(length) * charWidth;
    const int lines = std::max(1, int(std::ceil(textWidth / width)));
    return QSize(std::min(width, int(std::ceil(textWidth))), lines * lineHeight);
}

}  // namespace

// Compares two neighbours, not the whole run, so a run can last longer than the gap: messages of
// one author at 10, 60 and 110 seconds are one run although its ends are 100 seconds apart.
bool cvChatSameGroup(const CvChatMessage& earlier, const CvChatMessage& later) {
    // Messages without a time (stored before times were kept) never join a run.
    if (earlier.createdAt == 0 || later.createdAt == 0) return false;
    return earlier.authorId == later.authorId &&
           std::abs(later.createdAt - earlier.createdAt) < kCvChatGroupGapMs;
}

// A null neighbour means the end of the list and closes the run on that side. A message that
// stands alone is both first and last.
CvChatGroupPlace cvChatGroupPlace(const CvChatMessage* before, const CvChatMessage& message,
                                  const CvChatMessage* after) {
    return {!before || !cvChatSameGroup(*before, message),
            !after || !cvChatSameGroup(message, *after)};
}

// ---- ChatMarkdownDocument

ChatMarkdownDocument::ChatMarkdownDocument(const QString& markdown, const QFont& font,
                                           QObject* parent)
    : QTextDocument(parent) {
    setDefaultFont(font);
    // Without a margin the document's origin is the corner of the text rectangle. Painting, link
    // places and link hits all convert between the two by that corner alone.
    setDocumentMargin(0);
    setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                          QTextDocument::MarkdownNoHTML));
}

// Answering each request with nothing keeps an image named in a message from being read from disk
// or fetched.
QVariant ChatMarkdownDocument::loadResource(int, const QUrl&) {
    return {};
}

// ---- CvChatModel

int CvChatModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(messages_.size());
}

// The date header and the place in a run are worked out from the neighbours at each call and not
// stored, so a change to one row can alter the answer for the rows beside it. This is why
// setMessages also reports the row before the one it touched.
QVariant CvChatModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(messages_.size())) return {};
    const CvChatMessage& m = messages_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m.text;
        case MineRole:
            return mine(index.row());
        case DateHeaderRole:
            return dateHeader(index.row());
        case GroupFirstRole:
            return groupPlace(index.row()).first;
        case GroupLastRole:
            return groupPlace(index.row()).last;
        default:
            return {};
    }
}

// The gap is taken to the row before, not to the last header shown. Messages that follow each
// other every 10 minutes for an hour get one header, above the first.
bool CvChatModel::dateHeader(int row) const {
    const CvChatMessage& m = messages_[row];
    if (m.createdAt == 0) return false;
    if (row == 0) return true;
    // After messages without a time (stored before times were kept) the first timed one gets its
    // header.
    const qint64 before = messages_[row - 1].createdAt;
    return before == 0 || m.createdAt - before > kCvChatDateGapMs;
}

CvChatGroupPlace CvChatModel::groupPlace(int row) const {
    const int count = int(messages_.size());
    return cvChatGroupPlace(row > 0 ? &messages_[row - 1] : nullptr, messages_[row],
                            row + 1 < count ? &messages_[row + 1] : nullptr);
}

// Returns whether anything changed. Rows are compared from the oldest on, and the common start
// decides the signal. From A B to A B C the new row is inserted; from A B to A B with another text
// in B the last row alone is replaced. Anything else, such as B changed and C added at once,
// resets the model and drops each cached document and size. Another user also means a reset, since
// the side a bubble is on depends on it.
bool CvChatModel::setMessages(const std::vector<CvChatMessage>& newestFirst,
                              const QString& currentUserId) {
    // Only what changed is copied: while an answer streams in, that is its own row.
    const size_t count = newestFirst.size();
    // Reads the newest-first list in row order: with three messages, row 0 is element 2, the
    // oldest.
    const auto next = [&newestFirst, count](size_t row) -> const CvChatMessage& {
        return newestFirst[count - 1 - row];
    };
    const bool sameUser = currentUserId == currentUserId_;
    currentUserId_ = currentUserId;
    const size_t old = messages_.size();
    size_t common = 0;
    while (common < old && common < count && messages_[common] == next(common)) ++common;
    if (sameUser && common == old && count > old) {
        beginInsertRows({}, int(old), int(count) - 1);
        messages_.reserve(count);
        for (size_t row = old; row < count; ++row) messages_.push_back(next(row));
        // The cache holds one entry per message and is indexed by row without a check. It must
        // have grown before endInsertRows, because views may ask for the new rows' sizes from
        // there.
        cache_.resize(count);
        endInsertRows();
        // The row before may now be inside a run: no avatar, less space below.
        if (old > 0) Q_EMIT dataChanged(index(int(old) - 1), index(int(old) - 1));
    } else if (sameUser && count == old && common + 1 == old) {
        messages_[old - 1] = next(old - 1);
        // A cached size is looked up by width alone, so the entry must be emptied with the text.
        // Otherwise a growing answer would keep the height of its earlier, shorter text.
        cache_[old - 1] = {};
        // The row before belongs to the same run or not anymore when the newest one's time or
        // author changed.
        Q_EMIT dataChanged(index(std::max(0, int(old) - 2)), index(int(old) - 1));
    } else if (!(sameUser && common == old && count == old)) {
        beginResetModel();
        messages_.assign(newestFirst.rbegin(), newestFirst.rend());
        // Cleared before it is resized, so that no entry of an old message stays at a row that now
        // holds another one.
        cache_.clear();
        cache_.resize(count);
        endResetModel();
    } else {
        return false;
    }
    return true;
}

// Parses the Markdown once per text and lays it out again only when the width differs from the
// last one asked for. The cache owns the document, so the pointer must not be kept: a changed text
// replaces it, and a reset of the model deletes it.
QTextDocument* CvChatModel::document(int row, int width, const QFont& font) const {
    Cached& c = cache_[row];
    const CvChatMessage& m = messages_[row];
    if (!c.document || c.text != m.text) {
        c.document = std::make_unique<ChatMarkdownDocument>(m.text, font);
        c.text = m.text;
        // No real width equals -1, so the new document is sure to get its text width below.
        c.width = -1;
    }
    if (c.width != width) {
        c.document->setTextWidth(width);
        c.width = width;
    }
    return c.document.get();
}

// Gives the exact size and remembers it, which also turns measured() true for this width. A later
// sizeHint then uses the real height in place of the guess, so a call here can make a row's
// laid-out height out of date.
QSize CvChatModel::textSize(int row, int width, const QFont& font) const {
    Cached& c = cache_[row];
    if (c.sizeWidth == width) return c.size;
    const CvChatMessage& m = messages_[row];
    if (m.kind == CvChatMessage::Kind::markdown) {
        QTextDocument* doc = document(row, width, font);
        // A short answer gets a bubble as narrow as its longest line. Fractions are rounded up,
        // 83.2 to 84, because a pixel less could wrap the last word.
        c.size = QSize(std::min(width, int(std::ceil(doc->idealWidth()))),
                       int(std::ceil(doc->size().height())));
    } else {
        // The box is far taller than a usual message, so the height follows from the wrapped
        // lines.
        c.size = QFontMetrics(font)
                     .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, m.text)
                     .size();
    }
    c.sizeWidth = width;
    return c.size;
}

bool CvChatModel::measured(int row, int width) const {
    return cache_[row].sizeWidth == width;
}

// Never measures, so laying out a long conversation does not parse the Markdown of each row. A row
// that was measured for this width gives its exact size, and the others give a guess from the
// number of characters.
QSize CvChatModel::layoutTextSize(int row, int width, const QFont& font) const {
    const Cached& c = cache_[row];
    if (c.sizeWidth == width) return c.size;
    // The character width and line height are taken from the font once and reused for each row
    // until the font changes.
    if (charWidth_ <= 0 || font != guessFont_) {
        const QFontMetricsF metrics(font);
        guessFont_ = font;
        charWidth_ = std::max<qreal>(1, metrics.averageCharWidth());
        lineHeight_ = int(std::ceil(metrics.lineSpacing()));
    }
    return cvChatGuessTextSize(messages_[row].text.size(), width, charWidth_, lineHeight_);
}

// ---- CvChatDelegate

CvChatDelegate::CvChatDelegate(CvChatModel& model, QAbstractItemView* view)
    : QStyledItemDelegate(view),
      model_(model),
      view_(view),
      iconFont_(QStringLiteral("Material Icons")) {
    iconFont_.setPixelSize(18);
}

// The bubble takes four fifths of what the avatar and three margins leave, kept between 120 and
// 640, and the padding on both sides comes off that. A viewport 500 wide gives 448, then 358, then
// 338 for the text; one 1000 wide reaches the cap and gives 620. The text never gets less than
// 100.
int CvChatDelegate::textWidth() const {
    const int row = view_->viewport()->width();
    return std::max(120, std::min(640, (row - kCvChatAvatar - 3 * kCvChatMargin) * 4 / 5)) -
           2 * kCvChatPadding;
}

// Measures the row if that has not been done for the current width. Painting, hit tests and the
// overlays go through here and so agree on the exact bubble, while sizeHint uses the other
// overload with a size that may be guessed.
QRect CvChatDelegate::bubbleRect(const QRect& row, const QModelIndex& index) const {
    return bubbleRect(row, index.row(), model_.textSize(index.row(), textWidth(), view_->font()));
}

QRect CvChatDelegate::bubbleRect(const QRect& row, int index, QSize text) const {
    const bool mine = model_.mine(index);
    const bool first = model_.groupPlace(index).first;
    // Counts down from the row's top. A first message of a run with a date header and a name line
    // starts 4 + 22 + 16 = 42 pixels down, and a later one of the same run without a header starts
    // 1 pixel down.
    const int top = row.top() + (first ? kCvChatMargin / 2 : kCvChatGroupGap) +
                    (model_.dateHeader(index) ? kCvChatDateHeader : 0) +
                    (showUserNames && !mine && first ? kCvChatNameLine : 0);
    const QSize bubble(text.width() + 2 * kCvChatPadding, text.height() + 2 * kCvChatPadding);
    // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 to 499 an own bubble
    // 120 wide starts at 372 and ends at 491, which leaves 8 free. Other bubbles start 44 from the
    // left whether an avatar is drawn or not, so a run stays in line.
    const int left = mine ? row.right() - kCvChatMargin - bubble.width() + 1
                          : row.left() + kCvChatMargin + kCvChatAvatar + kCvChatMargin;
    return QRect(QPoint(left, top), bubble);
}

QRect CvChatDelegate::textRect(const QRect& row, const QModelIndex& index) const {
    return bubbleRect(row, index)
        .adjusted(kCvChatPadding, kCvChatPadding, -kCvChatPadding, -kCvChatPadding);
}

// The height must match what paint draws, so it comes from the same bubbleRect, for a row at the
// origin.
QSize CvChatDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!heldRow(index)) return {};
    const int row = index.row();
    const QRect bubble =
        bubbleRect(QRect(), row, model_.layoutTextSize(row, textWidth(), view_->font()));
    const int note = model_.at(row).note.isEmpty() ? 0 : kCvChatNoteLine;
    const bool last = model_.groupPlace(row).last;
    // QRect::bottom() is the last pixel inside, hence the + 1. A text 20 high has a bubble of 40.
    // Inside a run it starts at 1 and the row is 1 + 40 + 1 = 42 high; standing alone it starts at
    // 4 and the row is 4 + 40 + 4 = 48. A note adds its line.
    return QSize(option.rect.width(),
                 bubble.bottom() + 1 + note + (last ? kCvChatMargin / 2 : kCvChatGroupGap));
}

void CvChatDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (!heldRow(index)) return;
    const CvChatMessage& m = model_.at(index.row());
    const CVThemeData& theme = cvThemeOf(view_->parentWidget() ? view_->parentWidget() : view_);
    const bool mine = index.data(CvChatModel::MineRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(CvChatModel::DateHeaderRole).toBool()) {
        painter->setPen(theme.hint);
        const QRect header(option.rect.left(), option.rect.top(), option.rect.width(),
                           kCvChatDateHeader);
        painter->drawText(
            header, Qt::AlignCenter,
            QLocale().toString(QDateTime::fromMSecsSinceEpoch(m.createdAt), QLocale::ShortFormat));
    }
    const QRect bubble = bubbleRect(option.rect, index);
    if (showUserNames && !mine && index.data(CvChatModel::GroupFirstRole).toBool()) {
        painter->setPen(theme.hint);
        // The extra width lets a name run on past a short bubble.
        painter->drawText(QRect(bubble.left(), bubble.top() - kCvChatNameLine, bubble.width() + 200,
                                kCvChatNameLine),
                          Qt::AlignLeft | Qt::AlignVCenter, m.authorName);
    }
    // One avatar stands for a whole run, level with the bottom of its last bubble.
    if (!mine && botAvatar && index.data(CvChatModel::GroupLastRole).toBool()) {
        const QRect avatar(option.rect.left() + kCvChatMargin, bubble.bottom() - kCvChatAvatar + 1,
                           kCvChatAvatar, kCvChatAvatar);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.highlight);
        painter->drawEllipse(avatar);
        painter->setFont(iconFont_);
        painter->setPen(theme.onSurface());
        painter->drawText(avatar, Qt::AlignCenter, QString(QChar(chat_glyphs::robot)));
        // The plain text and the note below use the painter's font, so the icon font must be put
        // back first.
        painter->setFont(view_->font());
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(mine ? theme.primaryColor()
                           : (surface.isValid() ? surface : theme.colorScheme.surface));
    painter->drawRoundedRect(bubble, 12, 12);
    const QRect text =
        bubble.adjusted(kCvChatPadding, kCvChatPadding, -kCvChatPadding, -kCvChatPadding);
    const QColor ink = mine ? theme.colorScheme.onPrimary : theme.onSurface();
    if (m.kind == CvChatMessage::Kind::markdown) {
        QTextDocument* doc = model_.document(index.row(), textWidth(), view_->font());
        painter->save();
        // The layout draws from its own origin, so the painter is moved to the text's corner, and
        // the inner save and restore undo that before the note is drawn.
        painter->translate(text.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, ink);
        context.palette.setColor(QPalette::Link, mine ? ink : theme.primaryColor());
        doc->documentLayout()->draw(painter, context);
        painter->restore();
    } else {
        painter->setPen(ink);
        painter->drawText(text, Qt::TextWordWrap, m.text);
    }
    if (!m.note.isEmpty()) {
        painter->setPen(m.noteIsError ? theme.colorScheme.error : theme.hint);
        // The note of an own message is laid out from the row's left edge and ends at the bubble's
        // right side, so it can be wider than a short bubble. Other notes begin at the bubble's
        // left side.
        const QRect note(mine ? option.rect.left() : bubble.left(), bubble.bottom() + 1,
                         mine ? bubble.right() - option.rect.left() : option.rect.width(),
                         kCvChatNoteLine);
        painter->drawText(note, (mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, m.note);
    }
    painter->restore();
}

// ---- CvChat

CvChat::CvChat(CvChatOptions options, Clock& clock, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      clock_(clock),
      leaveTimer_(clock.createTimer()),
      copiedTimer_(clock.createTimer()) {
    setObjectName(QStringLiteral("cvChat"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* stackHolder = new QWidget(this);
    auto* stack = new QStackedLayout(stackHolder);
    // Both pages stay stacked over each other, and refreshEmpty decides which of them is visible.
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* list = new CvChatList(stackHolder);
    // A new size changes how texts wrap, so the rows are settled first and the two overlays are
    // then placed by the final rows.
    list->onResized = [this] {
        settleRows(false);
        placeCopy();
        placeSelectable(selectableRow_);
    };
    view_ = list;
    view_->setObjectName(QStringLiteral("chatMessages"));
    view_->setAccessibleName(corvanta::tr("smart_chat.conversation"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, the viewport would report moves only while a button is held, and hovering
    // would not be noticed.
    view_->setMouseTracking(true);
    view_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    view_->viewport()->setAutoFillBackground(false);
    model_ = new CvChatModel(view_);
    delegate_ = new CvChatDelegate(*model_, view_);
    delegate_->showUserNames = options_.showUserNames;
    delegate_->botAvatar = options_.botAvatar;
    if (options_.surface) delegate_->surface = *options_.surface;
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->viewport()->installEventFilter(this);
    emptyHolder_ = new QWidget(stackHolder);
    emptyHolder_->setLayout(new QVBoxLayout);
    emptyHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(view_);
    stack->addWidget(emptyHolder_);
    column->addWidget(stackHolder, 1);
    footerHolder_ = new QWidget(this);
    footerHolder_->setLayout(new QVBoxLayout);
    footerHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(footerHolder_);
    typing_ = new QLabel(this);
    typing_->setObjectName(QStringLiteral("typingLine"));
    typing_->setTextFormat(Qt::PlainText);
    typing_->setText(options_.typingName + QStringLiteral(" …"));
    typing_->setAccessibleName(typing_->text());
    // Indented by 44 pixels, where the other side's bubbles begin.
    typing_->setContentsMargins(kCvChatMargin + kCvChatAvatar + kCvChatMargin, 0, 0, 0);
    typing_->hide();
    column->addWidget(typing_);
    bottomHolder_ = new QWidget(this);
    bottomHolder_->setLayout(new QVBoxLayout);
    bottomHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bottomHolder_);

    // Moves made while rows are settled or the list is resized are the chat's own and must not
    // change followBottom_. For the others, being within 4 pixels of the end counts as following
    // it. The overlays are placed again in both cases, because the rows moved under them.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, list] {
        if (!settling_ && !list->resizing) {
            const QScrollBar* bar = view_->verticalScrollBar();
            followBottom_ = bar->value() >= bar->maximum() - 4;
            settleRows(false);
        }
        placeCopy();
        placeSelectable(selectableRow_);
    });
    refreshEmpty(model_->rowCount() == 0);
}

CvChat::~CvChat() = default;

void CvChat::setMessages(const std::vector<CvChatMessage>& newestFirst) {
    // Read before the model changes: new rows raise the maximum, and a view that was at the end
    // would no longer seem to be there.
    const bool atEnd =
        view_->verticalScrollBar()->value() >= view_->verticalScrollBar()->maximum() - 4;
    const int before = model_->rowCount();
    bool changed = false;
    {
        // Changing rows and visibility can move the scroll bar, and its handler would then
        // overwrite followBottom_ with a value from a half-finished state.
        const QScopedValueRollback<bool> guard(settling_, true);
        // The list takes its size before the newest rows are measured for it.
        if (!newestFirst.empty()) refreshEmpty(false);
        changed = model_->setMessages(newestFirst, options_.currentUserId);
        if (hoveredRow_ >= model_->rowCount()) hoverRow(-1);
        // A changed number of rows brings the view to the end even if the user had scrolled up. An
        // answer that grows in its own row does so only for a view that was at the end, so older
        // messages can be read while it streams in.
        followBottom_ = atEnd || model_->rowCount() != before;
        // Measured before the list lays the rows out, which it does when it is shown.
        if (changed && followBottom_) measureNewest(delegate_->textWidth());
        refreshEmpty(model_->rowCount() == 0);
    }
    // Must come after the guard has ended, since settleRows returns at once while settling_ is
    // true.
    settleRows(changed);
    placeCopy();
    placeSelectable(selectableRow_);
}

// Brings layout and scroll position in line with the measured heights. With followBottom_ the view
// goes to its end; otherwise one row is chosen as anchor before the layout and put back in its
// place after it. The flag keeps the scrolling done here from starting the same work again. The
// number of rounds is limited, so heights and scroll bar cannot keep changing each other without
// end.
void CvChat::settleRows(bool modelChanged) {
    if (settling_ || model_->rowCount() == 0) return;
    const QScopedValueRollback<bool> guard(settling_, true);
    QScrollBar* bar = view_->verticalScrollBar();
    // Each round measures the rows that came into sight; it ends when none was guessed wrong.
    for (int round = 0; round < 8; ++round) {
        // Every row's height depends on the width (which a scroll bar shown or hidden changes).
        const int width = delegate_->textWidth();
        const bool widthChanged = width != laidOutWidth_;
        laidOutWidth_ = width;
        std::pair<int, int> anchor(-1, 0);
        int anchorHeight = 0;
        bool wrong = false;
        if (followBottom_) {
            wrong = measureNewest(width);
        } else if (widthChanged) {
            // The first row in sight stays first, as much of it above the top as before.
            const int first = rowAtTop();
            if (first + 1 < model_->rowCount()) {
                anchor = {first, view_->visualRect(model_->index(first)).top()};
                // The old height is taken from the distance between two laid-out tops, as the size
                // hint may already tell the new one. The last row has no next top, so it gets no
                // anchor here.
                anchorHeight = view_->visualRect(model_->index(first + 1)).top() - anchor.second;
                model_->textSize(first, width, view_->font());
            }
        } else {
            wrong = measureInSight(width, anchor);
        }
        // Guessed heights that proved wrong, or a new width, need a full layout. After a plain
        // change of the model the list has only put its layout off, and it must run now, before
        // the places below are read.
        if (wrong || widthChanged)
            view_->doItemsLayout();
        else if (modelChanged)
            static_cast<CvChatList*>(view_)->executeDelayedItemsLayout();
        if (followBottom_) {
            view_->scrollToBottom();
        } else if (anchor.first >= 0) {
            const QRect now = view_->visualRect(model_->index(anchor.first));
            // The part above the top edge grows with the row. An anchor at -50 that was 200 high
            // and is now 300 goes to -75, so about the same words stay at the edge. Without an old
            // height the top is kept as it was.
            const int top =
                anchorHeight > 0 ? anchor.second * now.height() / anchorHeight : anchor.second;
            // Scrolls by the distance the anchor has moved: if it now lies at 120 and belongs at
            // -75, the value rises by 195.
            bar->setValue(bar->value() + now.top() - top);
        }
        // A new width asks for another round even if no guess was wrong, since the layout may have
        // shown or hidden the scroll bar and so changed the width once more.
        if (!wrong && !widthChanged) break;
    }
}

// Halves the range until one row is left, the last whose top is at or above the viewport's edge. A
// thousand rows take about ten steps.
int CvChat::rowAtTop() const {
    // By the rows' places as laid out: a row measured since has its new height already, which
    // indexAt would take.
    int low = 0;
    int high = model_->rowCount() - 1;
    while (low < high) {
        // Rounded up, because low can be set to middle: with 3 and 4 left, rounding down would
        // give 3 again and the loop would not end.
        const int middle = (low + high + 1) / 2;
        if (view_->visualRect(model_->index(middle)).top() <= 0)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The order matters: sizeHint gives the guess until textSize has stored the real size, and the
// exact height after that. The flag is only ever raised, so one wrong row among several is enough
// for a new layout.
int CvChat::measureGuessed(const QModelIndex& index, int width, bool& wrong) {
    const QStyleOptionViewItem option;
    const int guessed = delegate_->sizeHint(option, index).height();
    model_->textSize(index.row(), width, view_->font());
    const int exact = delegate_->sizeHint(option, index).height();
    wrong = wrong || exact != guessed;
    return exact;
}

// Goes up from the newest row until the heights fill the viewport, so the cost does not grow with
// the conversation. With a viewport of 500 and rows of 200 it stops after three. The result tells
// whether a guessed height was wrong.
bool CvChat::measureNewest(int width) {
    const int height = view_->viewport()->height();
    QStyleOptionViewItem option;
    bool wrong = false;
    int filled = 0;
    for (int row = model_->rowCount() - 1; row >= 0 && filled < height; --row) {
        const QModelIndex index = model_->index(row);
        filled += model_->measured(row, width) ? delegate_->sizeHint(option, index).height()
                                               : measureGuessed(index, width, wrong);
    }
    return wrong;
}

// Measures the rows in sight and chooses the anchor: the first of them that was already measured.
// When the user scrolls up, a guessed row comes in at the top and changes its height, and the row
// below it, which was being read, keeps its place.
bool CvChat::measureInSight(int width, std::pair<int, int>& anchor) {
    const int height = view_->viewport()->height();
    const QModelIndex index = model_->index(rowAtTop());
    bool wrong = false;
    for (int row = index.row(); row < model_->rowCount(); ++row) {
        const QModelIndex at = model_->index(row);
        const QRect rect = view_->visualRect(at);
        // The tops are those of the last layout, so this ends at the first row that was laid out
        // below the viewport.
        if (rect.top() >= height) break;
        if (model_->measured(row, width)) {
            if (anchor.first < 0) anchor = {row, rect.top()};
            continue;
        }
        measureGuessed(at, width, wrong);
    }
    // Nothing measured before in sight (a jump): the first row stays.
    if (anchor.first < 0) anchor = {index.row(), view_->visualRect(index).top()};
    return wrong;
}

// Takes the widget over and deletes the one before. The early return matters: setting the same
// widget again would otherwise delete it and then add it. Null leaves the empty page blank.
void CvChat::setEmptyState(QWidget* widget) {
    if (empty_ == widget) return;
    delete empty_;
    empty_ = widget;
    if (widget) emptyHolder_->layout()->addWidget(widget);
    refreshEmpty(model_->rowCount() == 0);
}

void CvChat::setFooter(QWidget* widget) {
    // takeAt hands the layout item to the caller and does not delete its widget, so both go here.
    // A footer given earlier is gone after this and must not be used again.
    while (auto* item = footerHolder_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (widget) footerHolder_->layout()->addWidget(widget);
}

// Adds below what is already there, unlike setFooter, which replaces.
void CvChat::setBottomArea(QWidget* widget) {
    if (widget) bottomHolder_->layout()->addWidget(widget);
}

void CvChat::setTyping(bool typing) {
    typing_->setVisible(typing);
}

void CvChat::refreshEmpty(bool empty) {
    emptyHolder_->setVisible(empty);
    view_->setVisible(!empty);
}

// Gives a small spot at the first character of a link, in viewport coordinates. The rectangle is
// empty if the row does not exist, is not Markdown or has no link with exactly this address.
QRect CvChat::linkRect(int row, const QString& link) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    const QModelIndex index = model_->index(row);
    const QRect rowRect = view_->visualRect(index);
    const QRect text = delegate_->textRect(rowRect, index);
    if (model_->at(row).kind != CvChatMessage::Kind::markdown) return {};
    QTextDocument* doc = model_->document(
        row, text.width() > 0 ? delegate_->textRect(rowRect, index).width() : 100, view_->font());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != link) continue;
            QTextCursor cursor(doc);
            cursor.setPosition(fragment.position());
            const QRectF at = doc->documentLayout()->blockBoundingRect(block);
            // A fragment's position counts from the start of the document, while a block's layout
            // counts from the start of the block, so the block's position is taken off here and
            // below.
            const QTextLine line =
                block.layout()->lineForTextPosition(fragment.position() - block.position());
            if (!line.isValid()) continue;
            const qreal x = line.cursorToX(fragment.position() - block.position());
            // Adds up the text's corner, the block's top and the line's place in the block, then
            // goes one pixel inside. A text that begins at 54 with a link at 30.6 gives 54 + 30 +
            // 1 = 85.
            return QRect(text.left() + int(x) + 1, text.top() + int(at.top() + line.y()) + 1, 4,
                         int(line.height()) - 2);
        }
    return {};
}

CVButton* CvChat::copyButton() {
    if (copy_) return copy_;
    // Made at the first hover. As a child of the viewport it uses the same coordinates as the
    // rows, and the event filter lets the mouse rest on it without the hover ending.
    copy_ = new CVButton(CVButtonVariant::solid, view_->viewport(), &clock_);
    copy_->setObjectName(QStringLiteral("copyMessage"));
    copy_->setAccessibleName(corvanta::tr("smart_chat.copy"));
    copy_->setToolTip(corvanta::tr("smart_chat.copy"));
    copy_->setChildGlyph(chat_glyphs::copy);
    copy_->setGlyphSize(14);
    copy_->hide();
    copy_->installEventFilter(this);
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyNow(); });
    return copy_;
}

QTextBrowser* CvChat::selectableText() {
    if (selectable_) return selectable_;
    // Answers are painted by the delegate; the one under the mouse also lies there as read-only
    // text, so that its words can be selected with the mouse and its links pressed.
    selectable_ = new QTextBrowser(view_->viewport());
    selectable_->setObjectName(QStringLiteral("selectableAnswer"));
    selectable_->setAccessibleName(corvanta::tr("smart_chat.answer_text"));
    selectable_->setFrameShape(QFrame::NoFrame);
    selectable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    selectable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The browser must not follow a link itself, as it would replace the answer it shows. A press
    // is reported by anchorClicked and goes to onLink.
    selectable_->setOpenLinks(false);
    selectable_->setOpenExternalLinks(false);
    selectable_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    selectable_->setContextMenuPolicy(Qt::NoContextMenu);
    selectable_->viewport()->setAutoFillBackground(false);
    selectable_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    selectable_->hide();
    selectable_->installEventFilter(this);
    // Polished at once, as when it was made with the chat: its style sheet's polish at its first
    // show would undo the palette placeSelectable gives it.
    selectable_->ensurePolished();
    connect(selectable_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (selectableRow_ < 0 || selectableRow_ >= model_->rowCount() || !options_.onLink) return;
        // The handler runs later from the event queue, when rows may have changed, so it gets its
        // own copy of the message and not a reference into the model.
        const CvChatMessage copy = model_->at(selectableRow_);
        const QString href = url.toString();
        QMetaObject::invokeMethod(
            this, [this, copy, href] { options_.onLink(copy, href); }, Qt::QueuedConnection);
    });
    return selectable_;
}

// Turns mouse events into hovering, link presses and taps. It returns true only for a release that
// was passed on to a handler, and leaves every other event to the widget it was meant for.
bool CvChat::eventFilter(QObject* watched, QEvent* event) {
    if (watched && (watched == copy_ || watched == selectable_)) {
        // Going from a bubble onto the button or the selectable text leaves the viewport and
        // starts the timer. Entering one of them stops it, or the button would vanish under the
        // mouse.
        if (event->type() == QEvent::Enter) leaveTimer_->stop();
        if (event->type() == QEvent::Leave) {
            leaveTimer_->start(std::chrono::seconds(1), false, [this] { hoverRow(-1); });
        }
        return false;
    }
    if (watched != view_->viewport()) return false;
    if (event->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = view_->indexAt(pos);
        if (index.isValid() &&
            delegate_->bubbleRect(view_->visualRect(index), index).contains(pos)) {
            leaveTimer_->stop();
            hoverRow(index.row());
        } else if (hoveredRow_ >= 0 && !leaveTimer_->isActive()) {
            // Back within a second keeps the button.
            leaveTimer_->start(std::chrono::seconds(1), false, [this] { hoverRow(-1); });
        }
    } else if (event->type() == QEvent::Leave) {
        if (hoveredRow_ >= 0 && !leaveTimer_->isActive())
            leaveTimer_->start(std::chrono::seconds(1), false, [this] { hoverRow(-1); });
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = view_->indexAt(pos);
        if (!index.isValid() || mouse->button() != Qt::LeftButton) return false;
        const CvChatMessage& m = model_->at(index.row());
        const bool onBubble = delegate_->bubbleRect(view_->visualRect(index), index).contains(pos);
        const int row = index.row();
        // Tells whether the release was used up. It serves as the last resort for each release
        // that hits no link: beside the text but on the bubble, on words without a link, or on a
        // plain message.
        const auto tap = [this, row, onBubble] {
            if (!onBubble || !options_.onTap) return false;
            // The handler may change the list: not inside the view's own event.
            QMetaObject::invokeMethod(
                this, [this, row] { options_.onTap(row); }, Qt::QueuedConnection);
            return true;
        };
        if (m.kind != CvChatMessage::Kind::markdown) return tap();
        const QRect text = delegate_->textRect(view_->visualRect(index), index);
        if (!text.contains(pos)) return tap();
        QTextDocument* doc = model_->document(index.row(), text.width(), view_->font());
        // The layout wants a point in the document, so the text's corner is taken off the mouse
        // position.
        const QString href = doc->documentLayout()->anchorAt(pos - text.topLeft());
        if (!href.isEmpty() && options_.onLink) {
            // m refers into the model, which may change before the queued call runs.
            const CvChatMessage copy = m;
            // The handler may open a dialog: not inside the view's own event.
            QMetaObject::invokeMethod(
                this, [this, copy, href] { options_.onLink(copy, href); }, Qt::QueuedConnection);
            return true;
        }
        return tap();
    }
    return false;
}

void CvChat::hoverRow(int row) {
    // While the check mark shows, the hover is kept so that the button stays to show it. The timer
    // in copyNow ends the hover afterwards if the mouse is gone.
    if (copying_ && row < 0) return;
    hoveredRow_ = row;
    placeCopy();
    // The selectable text stays on the last answer, so a selection outlives a slip of the mouse.
    if (row >= 0 && model_->at(row).kind == CvChatMessage::Kind::markdown) placeSelectable(row);
}

// Also called with the current row after each scroll, resize or change of messages. A row that is
// gone or not Markdown hides the text and forgets it.
void CvChat::placeSelectable(int row) {
    if (row < 0 || row >= model_->rowCount() ||
        model_->at(row).kind != CvChatMessage::Kind::markdown) {
        selectableRow_ = -1;
        selectableText_.clear();
        if (selectable_) selectable_->hide();
        return;
    }
    selectableText();
    const QModelIndex index = model_->index(row);
    const QRect text = delegate_->textRect(view_->visualRect(index), index);
    const CvChatMessage& m = model_->at(row);
    // A new document drops the user's selection, so one is made only for another row or a changed
    // text. Otherwise only the place is refreshed.
    if (row != selectableRow_ || m.text != selectableText_) {
        // A document of its own that loads nothing, as the painted one.
        auto* doc = new ChatMarkdownDocument(m.text, view_->font(), selectable_);
        // Whose the old document is must be read first: the text view deletes its own first
        // document when another is set.
        QTextDocument* old = selectable_->document();
        const bool ours = old && old->parent() == selectable_;
        selectable_->setDocument(doc);
        if (ours && old != doc) old->deleteLater();
        selectableRow_ = row;
        selectableText_ = m.text;
        const CVThemeData& theme = cvThemeOf(this);
        const bool mine = index.data(CvChatModel::MineRole).toBool();
        const QColor ink = mine ? theme.colorScheme.onPrimary : theme.onSurface();
        QPalette p = selectable_->palette();
        p.setColor(QPalette::Text, ink);
        p.setColor(QPalette::Link, mine ? ink : theme.primaryColor());
        QColor highlight = theme.onSurface();
        // Half transparent, so the selected words, which are also painted underneath, stay
        // readable.
        highlight.setAlphaF(0.5);
        p.setColor(QPalette::Highlight, highlight);
        p.setColor(QPalette::HighlightedText, ink);
        selectable_->setPalette(p);
    }
    // Same width as the text rectangle, so that the lines lie over the painted ones.
    selectable_->document()->setTextWidth(text.width());
    selectable_->setGeometry(text);
    selectable_->show();
    // The selectable text may just have been shown above the button, which overlaps the bubble's
    // corner.
    if (copy_) copy_->raise();
}

// Hides the button when no existing row is hovered. It works from the bubble's current place, so
// it must run after anything that moves rows.
void CvChat::placeCopy() {
    if (hoveredRow_ < 0 || hoveredRow_ >= model_->rowCount()) {
        if (copy_) copy_->hide();
        return;
    }
    copyButton();
    const QModelIndex index = model_->index(hoveredRow_);
    const QRect bubble = delegate_->bubbleRect(view_->visualRect(index), index);
    const bool mine = index.data(CvChatModel::MineRole).toBool();
    const QSize size(26, 26);
    // Half of the button hangs over the bubble's inner side: for an own bubble that begins at 372
    // it starts at 359. A third of its height, 8 pixels, stands above the bubble.
    const int x = mine ? bubble.left() - size.width() / 2 : bubble.right() - size.width() / 2;
    copy_->setGeometry(QRect(QPoint(x, bubble.top() - size.height() / 3), size));
    const CVThemeData& theme = cvThemeOf(this);
    copy_->setColor(mine ? theme.primaryColor()
                         : (options_.surface ? *options_.surface : theme.colorScheme.surface));
    copy_->show();
    copy_->raise();
}

void CvChat::copyNow() {
    if (hoveredRow_ < 0 || hoveredRow_ >= model_->rowCount()) return;
    copying_ = true;
    // Copies the message as it was received, so an answer keeps its Markdown marks.
    QApplication::clipboard()->setText(model_->at(hoveredRow_).text);
    copy_->setChildGlyph(chat_glyphs::check);
    copiedTimer_->start(std::chrono::milliseconds(500), false, [this] {
        // Lowered before the check below, because hoverRow refuses to end the hover while copying_
        // is true. That check makes up for a leave that came during the half second.
        copying_ = false;
        copy_->setChildGlyph(chat_glyphs::copy);
        if (!view_->viewport()->underMouse() && !copy_->underMouse()) hoverRow(-1);
    });
}

}  // namespace corvanta
