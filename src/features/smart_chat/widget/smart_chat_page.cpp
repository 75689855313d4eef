/*
 * Builds the AI chat page: a toolbar on top, the conversation with its input below, and the
 * threads panel at the side. State flows one way: the cubit changes, bound callbacks run, and
 * SmartChat::redraw() derives messages, typing line, banner and input state from the new state.
 * User actions go back as cubit calls: send, stop, drive choice and panel toggle. The page owns
 * the services struct, and the conversation keeps a reference to it, so the struct has to be
 * complete before the child widgets are built.
 */
#include "features/smart_chat/widget/smart_chat_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/scaffold.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/utils/smart_chat_view_logic.h"
#include "features/smart_chat/widget/chunk_dialog.h"
#include "features/smart_chat/widget/cv_chat.h"
#include "features/smart_chat/widget/empty_chat.h"
#include "features/smart_chat/widget/smart_chat_glyphs.h"
#include "features/smart_chat/widget/smart_chats_panel.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

namespace {
// Author ids handed to CvChat. The user's messages and options.currentUserId must share the first
// one, and the answers need a different one.
const char* const kSmartChatLocalUser = "0";
const char* const kSmartChatBot = "boot";
}  // namespace

// ---- SmartChatInput

SmartChatInput::SmartChatInput(Clock& clock, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("smartChatInput"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 8);
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("sendBlockedReason"));
    reason_->setTextFormat(Qt::PlainText);
    reason_->setWordWrap(true);
    reason_->hide();
    column->addWidget(reason_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 6, 6);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("chatInput"));
    edit_->setAccessibleName(corvanta::tr("smart_chat.input"));
    edit_->setPlaceholderText(QStringLiteral("Message"));
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setFixedHeight(56);
    // The filter sees key presses before the editor does, which is what lets eventFilter() turn
    // Enter into a send.
    edit_->installEventFilter(this);
    const CVThemeData& theme = cvThemeOf(this);
    QPalette p = edit_->palette();
    // The editor paints no background of its own, so the rounded box drawn by paintEvent() shows
    // through it; text therefore uses the colour meant for the primary fill.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, theme.colorScheme.onPrimary);
    // A factor below 100 makes QColor::lighter() darken the colour, which sets the placeholder
    // apart from typed text.
    p.setColor(QPalette::PlaceholderText, theme.colorScheme.onPrimary.lighter(80));
    p.setColor(QPalette::Highlight, [&theme] {
        QColor c = theme.onSurface();
        c.setAlphaF(0.5);
        return c;
    }());
    edit_->setPalette(p);
    row->addWidget(edit_, 1);
    send_ = new CVButton(CVButtonVariant::text, this, &clock);
    send_->setObjectName(QStringLiteral("chatSend"));
    send_->setAccessibleName(corvanta::tr("smart_chat.send"));
    send_->setToolTip(QStringLiteral("Send"));
    send_->setChildGlyph(chat_glyphs::send);
    send_->setColor(theme.colorScheme.onPrimary);
    send_->hide();
    row->addWidget(send_);
    stop_ = new CVButton(CVButtonVariant::solid, this, &clock);
    stop_->setObjectName(QStringLiteral("chatStop"));
    stop_->setAccessibleName(corvanta::tr("smart_chat.stop"));
    stop_->setToolTip(corvanta::tr("smart_chat.stop"));
    stop_->setChildGlyph(chat_glyphs::stop);
    stop_->hide();
    row->addWidget(stop_);
    column->addLayout(row);
    // Text of spaces or line breaks alone counts as empty, as it does in sendNow(), so the button
    // does not show for something that would not be sent.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        send_->setVisible(enabled_ && !edit_->toPlainText().trimmed().isEmpty() &&
                          !stop_->isVisible());
    });
    connect(send_, &QAbstractButton::clicked, this, [this] { sendNow(); });
    connect(stop_, &QAbstractButton::clicked, this, [this] { Q_EMIT stopRequested(); });
}

void SmartChatInput::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = cvThemeOf(this).primaryColor();
    if (!enabled_) fill.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The box starts below the reason line when there is one, otherwise at the column's top margin
    // of 4. For a widget of 300 by 80 without a reason this gives a box of 284 by 68 at (8, 4),
    // which leaves 8 pixels at the sides and the bottom.
    const int top = reason_->isVisible() ? reason_->geometry().bottom() + 4 : 4;
    painter.drawRoundedRect(QRect(8, top, width() - 16, height() - top - 8), 14, 14);
}

void SmartChatInput::setInputEnabled(bool enabled) {
    enabled_ = enabled;
    edit_->setReadOnly(!enabled);
    edit_->setEnabled(enabled);
    send_->setVisible(enabled && !edit_->toPlainText().trimmed().isEmpty() && !stop_->isVisible());
    update();
}

void SmartChatInput::setProcessing(bool processing) {
    stop_->setVisible(processing);
    if (processing) send_->hide();
}

void SmartChatInput::setReason(const QString& reason) {
    reason_->setText(reason);
    reason_->setVisible(!reason.isEmpty());
    // Showing or hiding the reason moves the top of the painted box, so the background has to be
    // drawn again.
    update();
}

void SmartChatInput::sendNow() {
    if (!enabled_) return;
    const QString text = edit_->toPlainText().trimmed();
    if (text.isEmpty()) return;
    // The text was copied out above. Clearing before the signal means that slots running inside
    // the emit already find an empty input, and textChanged hides the send button.
    edit_->clear();
    Q_EMIT sendRequested(text);
}

bool SmartChatInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter; both
        // send. With Shift held the event goes on to the editor, which breaks the line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            sendNow();
            // The event is consumed even when sendNow() sends nothing, so Enter in an empty input
            // leaves no blank line.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- SmartChat

SmartChat::SmartChat(const SmartChatScreenServices& services, bool mobile, QWidget* parent)
    : QWidget(parent), services_(services), mobile_(mobile) {
    setObjectName(QStringLiteral("smartChat"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    CvChatOptions options;
    options.currentUserId = QString::fromLatin1(kSmartChatLocalUser);
    options.showUserNames = false;
    options.typingName = QStringLiteral("dorvik");
    options.onLink = [this](const CvChatMessage& message, const QString& link) {
        onLink(message.files, link);
    };
    chat_ = new CvChat(std::move(options), services.clock, this);
    input_ = new SmartChatInput(services.clock, chat_);
    chat_->setBottomArea(input_);
    column->addWidget(chat_);
    connect(input_, &SmartChatInput::sendRequested, this,
            [this](const QString& text) { services_.cubit.sendMessage(text); });
    connect(input_, &SmartChatInput::stopRequested, this,
            [this] { services_.cubit.cancelMessageProcessing(); });
    cv::bind(services.cubit, this, [this](const SmartChatState&) { redraw(); });
}

qint64 SmartChat::sentMs(size_t index, const QDateTime& at) {
    // redraw() asks for the highest index first, so the list grows at most once per redraw. A slot
    // is reused while its time is equal; when another thread puts a different time at the same
    // index, the value is converted anew.
    if (sentTimes_.size() <= index) sentTimes_.resize(index + 1);
    std::optional<SentTime>& kept = sentTimes_[index];
    if (!kept || kept->at != at) kept = SentTime{at, at.toMSecsSinceEpoch()};
    return kept->ms;
}

void SmartChat::redraw() {
    const SmartChatState& s = services_.cubit.state();
    const bool loading = s.loading();
    // loadingShown_ starts as false, so for a chat that is not loading the comparison alone would
    // build nothing the first time. The lookup by object name covers that case.
    if (loading != loadingShown_ || !chat_->findChild<QWidget*>(QStringLiteral("emptyChat"))) {
        if (loading)
            chat_->setEmptyState(new ChatLoading(services_.clock));
        else
            chat_->setEmptyState(new EmptyChat(services_, mobile_));
        loadingShown_ = loading;
    }
    const std::vector<MessageModel> shown = shownMessages(s);
    std::vector<CvChatMessage> newestFirst;
    newestFirst.reserve(shown.size());
    // CvChat takes the newest message first while the state holds the oldest first. The id is the
    // position in the state, so three messages go out as 2, 1, 0 and keep their ids when a fourth
    // arrives. The signed index lets an empty list start at -1 and skip the loop.
    for (int i = int(shown.size()) - 1; i >= 0; --i) {
        const MessageModel& m = shown[i];
        CvChatMessage c;
        c.id = QString::number(i);
        c.authorId = QString::fromLatin1(m.isUser() ? kSmartChatLocalUser : kSmartChatBot);
        c.authorName = m.isUser() ? QString() : QStringLiteral("dorvik");
        c.kind = m.isUser() ? CvChatMessage::Kind::text : CvChatMessage::Kind::markdown;
        c.text = m.message();
        c.files = m.files();
        if (m.sentAt()) c.createdAt = sentMs(size_t(i), *m.sentAt());
        newestFirst.push_back(std::move(c));
    }
    chat_->setMessages(newestFirst);
    // The typing line stands for an answer without text: it shows while the last message is still
    // the question or an empty answer, and goes with the first words that arrive. The empty() test
    // must come first because back() needs an element.
    const bool typing = s.aiProcessing && (s.messages.empty() || !s.messages.back().isBot() ||
                                           s.messages.back().message().isEmpty());
    chat_->setTyping(typing);
    // The banner under the newest message, for the selected drive.
    const bool banner = !loading && !shown.empty() && s.selectedDriveId;
    // redraw() runs for each streamed token, so the indicator is replaced only when it appears,
    // disappears or belongs to another drive; otherwise it would be rebuilt over and over during
    // an answer.
    if (banner != bannerShown_ || (banner && bannerDrive_ != s.selectedDriveId)) {
        chat_->setFooter(
            banner ? new ChatIndexingIndicator(services_, *s.selectedDriveId, {0, 4, 0, 4})
                   : nullptr);
        bannerShown_ = banner;
        bannerDrive_ = s.selectedDriveId;
    }
    const bool disabled = s.aiProcessing || loading || s.noDrives() || !services_.serviceConfigured;
    input_->setInputEnabled(!disabled);
    input_->setProcessing(s.aiProcessing);
    QString reason;
    if (!services_.serviceConfigured)
        reason = corvanta::tr("smart_chat.no_service");
    else if (!loading && !s.aiProcessing)
        reason = services_.cubit.sendBlockedReason();
    input_->setReason(reason);
    // When the cubit gives a reason and drives exist but none is chosen, `disabled` above is still
    // false, so the input is switched off here. With a drive chosen, a reason is shown but the
    // text stays editable.
    if (!reason.isEmpty() && !s.noDrives() && services_.serviceConfigured && !s.selectedDriveId)
        input_->setInputEnabled(false);
}

void SmartChat::onLink(const std::vector<SmartChatSourceDocument>& files, const QString& link) {
    logger().i(QStringLiteral("SmartChat link: ") + link);
    const auto chunk = chunkIdOfLink(link);
    // A link without a chunk id, or with one that is not among this message's own sources, does
    // nothing beyond the log line.
    if (!chunk) return;
    const auto source = sourceOfChunk(files, *chunk);
    if (!source) return;
    showChunkDialog(this, services_, *source);
}

// ---- SmartChatToolbar

SmartChatToolbar::SmartChatToolbar(const SmartChatScreenServices& services, bool, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("smartChatToolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch(1);
    QWidget* picker = nullptr;
    if (services.libraryPicker) {
        SmartChatCubit* cubit = &services.cubit;
        picker = services.libraryPicker(
            this, [cubit](QString driveId) { cubit->setSelectedDriveId(driveId); });
        picker->setMaximumWidth(400);
        picker->setMinimumWidth(220);
        row->addWidget(picker, 2);
    }
    row->addStretch(1);
    SmartChatCubit* cubit = &services.cubit;
    std::function<void()> openDrawer = services.openEndDrawer;
    panel_ = new ToolbarActionsContainerButton(
        chat_glyphs::questionAnswer,
        [this, cubit, openDrawer] {
            // The width is read at the time of the click because the window may have been resized
            // since: a narrow one opens the drawer, a wide one toggles the side panel.
            const QWidget* top = window();
            if (top && checkIsMobileWidth(top->width())) {
                if (openDrawer) openDrawer();
            } else {
                cubit->toggleChatsPanel();
            }
        },
        corvanta::tr("smart_chat.chats_panel"));
    panel_->setObjectName(QStringLiteral("chatsPanelButton"));
    panel_->setAccessibleName(corvanta::tr("smart_chat.chats_panel"));
    row->addWidget(new ToolbarActionsContainer({panel_}, this));
    if (services.toolbar) row->addWidget(services.toolbar(this));
    auto update = services.updatePicker;
    cv::bind(services.cubit, this, [this, picker, update](const SmartChatState& s) {
        panel_->setVariant(s.chatsPanelOpen ? CVButtonVariant::soft : CVButtonVariant::text);
        // The picker is locked while an answer runs or threads, messages or drives load. Drives
        // that are not loaded yet are passed as an empty list.
        if (picker && update)
            update(picker, s.aiDriveIds.value_or(QStringList()), s.selectedDriveId,
                   !(s.aiProcessing || s.messagesLoading || s.chatsLoading || s.aiDrivesLoading));
    });
}

// ---- SmartChatPage

SmartChatPage::SmartChatPage(SmartChatScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("smartChatPage"));
    setAccessibleName(corvanta::tr("smart_chat.title"));
    // This must happen before the toolbar is built, since the toolbar copies openEndDrawer in its
    // constructor. The scaffold is looked up at the click, when the page sits in its final parent.
    if (!services_.openEndDrawer)
        services_.openEndDrawer = [this] {
            if (CVScaffold* scaffold = chatScaffoldOf(this)) scaffold->openEndDrawer();
        };
    mobile_ = checkIsMobile();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    toolbar_ = new SmartChatToolbar(services_, mobile_, this);
    column->addWidget(toolbar_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 8);
    chat_ = new SmartChat(services_, mobile_, this);
    row->addWidget(chat_, 1);
    panel_ = new SmartChatsPanel(services_, false, this);
    row->addWidget(panel_);
    column->addLayout(row, 1);
    cv::bindField(services_.cubit, this, &SmartChatState::chatsPanelOpen,
                  [this](bool) { place(); });
}

SmartChatPage::~SmartChatPage() = default;

void SmartChatPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SmartChatPage::place() {
    const QWidget* top = window();
    // A top-level window without a width yet cannot decide the layout, so the value found at
    // construction is used until it has one.
    const bool mobile = top && top->width() > 0 ? checkIsMobileWidth(top->width()) : mobile_;
    // chatsPanelOpen itself is left alone on a narrow window, so a panel that was open comes back
    // when the window is widened.
    panel_->setVisible(services_.cubit.state().chatsPanelOpen && !mobile);
}

}  // namespace corvanta
