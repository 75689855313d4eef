/*
 * Shows the message list of one document as a page, and puts that page in a dialog. The page keeps
 * its messages in a vector of entries, each with a delivery status, and redraws the list from that
 * vector after a change. Building the page starts the messaging session and the history request;
 * from then on pushes append to the vector, new text goes through send to deliver, and a press on
 * a failed row goes through resend to deliver.
 */
#include "features/file_manager/widget/chat/chat_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/file_manager/cubit/listing_error.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"

namespace corvanta {
// The row has two lines, such as "Ben  ·  05.03.2024 14:10" above the text; a message under way
// adds "…" to the first line, a failed one the words for failed and retry. Only a missing user
// name falls back to the login.
QString chatRowText(const ChatEntry& entry) {
    const BackEndMessage& m = entry.message;
    const QString who = m.usernameSender.value_or(m.upnSender);
    QString head = who + QStringLiteral("  ·  ") +
                   m.sent.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (entry.status == ChatEntry::Status::sending) head += QStringLiteral("  …");
    if (entry.status == ChatEntry::Status::failed)
        head += QStringLiteral("  ·  ") + corvanta::tr("common.failed") + QStringLiteral(" – ") +
                corvanta::tr("common.retry");
    return head + QLatin1Char('\n') + m.content;
}

// The list and input exist and the push signal is connected before load() starts, since the
// coroutine runs at once up to its first wait. From the initializer on only target_ may be read,
// as target was moved.
ChatPage::ChatPage(BackendClient& backend, ChatTarget target, QWidget* parent)
    : QWidget(parent), backend_(backend), target_(std::move(target)) {
    setObjectName(QStringLiteral("chatPage"));
    auto* column = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("chatMessages"));
    list_->setAccessibleName(corvanta::tr("common.chat"));
    list_->setWordWrap(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMinimumSize(460, 320);
    // Outside text: list items show plain text, and links in it open nothing.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        // Resending redraws the list, which deletes the pressed item while its own click is still
        // being delivered; the zero timer moves that to the next turn.
        QTimer::singleShot(0, this, [this, row] { resend(row); });
    });
    column->addWidget(list_, 1);
    input_ = new InputCustom(target_.searchUsers, this);
    column->addWidget(input_);
    connect(input_, &InputCustom::sendRequested, this,
            [this](const QString& text, const QStringList& mentions) { send(text, mentions); });
    connect(&backend_, &BackendClient::messagePublished, this,
            [this](const QString& documentId, const BackEndMessage& message) {
                // The client is shared, so its signal also brings messages of other documents.
                if (documentId != target_.documentId) return;
                // One's own messages are shown when sent.
                if (message.upnSender.compare(target_.ownLogin, Qt::CaseInsensitive) == 0) return;
                entries_.push_back({message, ChatEntry::Status::sent});
                showEntries();
            });
    load();
}

// Ends the session under the same three ids that load() used; note that the stop call takes the
// document first, the start call the drive.
ChatPage::~ChatPage() {
    backend_.stopMessagingSession(target_.documentId, target_.driveId, target_.tenantId);
}

QCoro::Task<void> ChatPage::load() {
    QPointer<ChatPage> self(this);
    BackendClient& backend = backend_;
    // Backend and target are held as locals so that the coroutine need not read the page after a
    // wait that the page may not outlive.
    const ChatTarget target = target_;
    try {
        // Started together; pushes that come before the history are kept after it.
        auto session =
            backend.startMessagingSession(target.driveId, target.documentId, target.tenantId);
        std::vector<BackEndMessage> history =
            co_await backend.getMessages(target.documentId, target.driveId, target.tenantId);
        if (!self) co_return;
        std::vector<ChatEntry> loaded;
        for (auto& m : history) loaded.push_back({std::move(m), ChatEntry::Status::sent});
        for (auto& e : entries_) loaded.push_back(std::move(e));
        entries_ = std::move(loaded);
        showEntries();
        // Awaited last: the history is already on screen when a failed session start adds its
        // error row.
        co_await std::move(session);
    } catch (...) {
        if (!self) co_return;
        // This row is not in entries_, so the next showEntries() drops it, and resend() refuses
        // its index.
        auto* item = new QListWidgetItem(describeListingError(std::current_exception()).message);
        item->setForeground(cvThemeOf(this).colorScheme.error);
        item->setFlags(Qt::ItemIsEnabled);
        list_->addItem(item);
    }
}

void ChatPage::showEntries() {
    list_->clear();
    if (entries_.empty()) {
        auto* empty = new QListWidgetItem(corvanta::tr("common.no_messages"));
        empty->setFlags(Qt::ItemIsEnabled);
        list_->addItem(empty);
        return;
    }
    for (const ChatEntry& entry : entries_) {
        auto* item = new QListWidgetItem(chatRowText(entry));
        if (entry.status == ChatEntry::Status::failed)
            item->setForeground(cvThemeOf(this).colorScheme.error);
        list_->addItem(item);
    }
    list_->scrollToBottom();
}

// The arguments are taken by value because the coroutine runs on after the signal's references are
// gone. Text of blanks alone sends nothing.
QCoro::Task<void> ChatPage::send(QString text, QStringList mentions) {
    text = text.trimmed();
    if (text.isEmpty()) co_return;
    BackEndMessage own;
    own.content = text;
    own.sent = QDateTime::currentDateTimeUtc();
    own.upnSender = target_.ownLogin;
    own.messageType = QStringLiteral("0");
    own.documentId = target_.documentId;
    own.mentionedUserUpns = mentions;
    entries_.push_back({own, ChatEntry::Status::sending});
    showEntries();
    co_await deliver(int(entries_.size()) - 1);
}

QCoro::Task<void> ChatPage::resend(int row) {
    // The range is tested before the entry is read. A second press finds the status already at
    // sending and stops here.
    if (row < 0 || row >= int(entries_.size()) ||
        entries_[std::size_t(row)].status != ChatEntry::Status::failed)
        co_return;
    entries_[std::size_t(row)].status = ChatEntry::Status::sending;
    showEntries();
    co_await deliver(row);
}

QCoro::Task<void> ChatPage::deliver(int row) {
    QPointer<ChatPage> self(this);
    // A copy, as the vector may grow and move its entries during the wait. A false answer and an
    // exception both end as failed.
    const BackEndMessage message = entries_[std::size_t(row)].message;
    bool ok = false;
    try {
        ok = co_await backend_.sendMessage(target_.documentId, target_.driveId, message.content,
                                           message.mentionedUserUpns, target_.tenantId);
    } catch (...) {
        ok = false;
    }
    if (!self || row >= int(entries_.size())) co_return;
    // A refused message shows as failed, never as sent.
    entries_[std::size_t(row)].status = ok ? ChatEntry::Status::sent : ChatEntry::Status::failed;
    showEntries();
}

CorvantaDialog* makeChatDialog(QWidget* context, BackendClient& backend, ChatTarget target) {
    // Read before the target is moved into the page.
    const QString title = target.title.isEmpty() ? corvanta::tr("common.chat") : target.title;
    auto* page = new ChatPage(backend, std::move(target));
    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(cvFont(CVTextStyle::largeTitle));
    CorvantaDialogOptions options;
    options.showClose = true;
    auto* dialog =
        new CorvantaDialog(heading, page, {}, options, context ? context->window() : nullptr);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(corvanta::tr("common.chat"));
    return dialog;
}

// open() returns at once, so the coroutine waits for the end itself. With a parent only that
// window is blocked, without one the whole application.
QCoro::Task<void> showChatDialog(QWidget* context, BackendClient& backend, ChatTarget target) {
    CorvantaDialog* dialog = makeChatDialog(context, backend, std::move(target));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
