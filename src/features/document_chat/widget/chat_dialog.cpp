/*
 * Shows the chat of one document and keeps its messages in one list of entries, oldest first,
 * which pushes, the loaded history and one's own sends all change. Every such change is followed
 * by showEntries(), which hands the whole list to the chat view anew. The coroutines check after a
 * wait that the page still exists, and a send finds its entry again by key, because the history
 * can move rows meanwhile. Constructing the page starts the loading and the messaging session;
 * destroying it stops the session.
 */
#include "features/document_chat/widget/chat_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/file_manager/cubit/listing_error.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/smart_chat/widget/cv_chat.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// The same stored message: sender, backend time stamp and text.
bool sameStored(const BackEndMessage& a, const BackEndMessage& b) {
    // Two invalid time stamps compare equal in Qt, so without the validity check unstamped
    // messages of the same text would pass as one. Logins match in any case, the text only
    // exactly.
    return a.sent.isValid() && a.sent == b.sent && a.content == b.content &&
           a.upnSender.compare(b.upnSender, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString chatEntryNote(const ChatEntry& entry) {
    switch (entry.status) {
        case ChatEntry::Status::sending:
            return QStringLiteral("…");
        case ChatEntry::Status::failed:
            return corvanta::tr("common.failed") + QStringLiteral(" – ") +
                   corvanta::tr("common.retry");
        case ChatEntry::Status::sent:
            break;
    }
    return {};
}

std::vector<ChatEntry> withHistory(std::vector<ChatEntry> history,
                                   const std::vector<ChatEntry>& shown) {
    // Fixed before the loop appends anything, so the search runs over the history alone and not
    // over the shown entries put behind it, for which `taken` has no slot.
    const std::size_t count = history.size();
    std::vector<bool> taken(count, false);
    for (const ChatEntry& entry : shown) {
        bool held = false;
        // Only a stored message can be in the history; a pushed one and one's own answered by
        // the backend carry the backend's stamp. One's own still on its way or refused stays.
        if (entry.status == ChatEntry::Status::sent) {
            for (std::size_t i = 0; i < count && !held; ++i) {
                held = !taken[i] && sameStored(history[i].message, entry.message);
                taken[i] = held;
            }
        }
        // Appended in shown order and not sorted again by time, so a message still sending stays
        // below the history.
        if (!held) history.push_back(entry);
    }
    return history;
}

QWidget* mentionSuggestionRow(const FileUser& user, const QString& libraryId,
                              AvatarPhotoCache* photos, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("mentionSuggestion"));
    // A press on the row is a press on its entry.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(20);
    QWidget* avatar = makeUserAvatar(user, false, 12.5, libraryId, photos, row);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = new QLabel(user.displayName, row);
    // Names come from outside; with the label's automatic format, markup in them would be
    // rendered.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setWeight(QFont::Bold);
    name->setFont(bold);
    // An e-mail that is present but empty counts as missing too, so the id shows instead of a
    // blank line.
    auto* address = new QLabel(user.email && !user.email->isEmpty() ? *user.email : user.id, row);
    address->setTextFormat(Qt::PlainText);
    const bool dark = cvThemeOf(parent).isDark();
    QPalette second = address->palette();
    // Dimmer than the name: on a dark theme an opaque grey of about 178 (255 * 100 / 143), on a
    // light one black with alpha int(178.5) = 178.
    second.setColor(QPalette::WindowText,
                    dark ? QColor(255, 255, 255).darker(143) : QColor(0, 0, 0, int(0.7 * 255)));
    address->setPalette(second);
    column->addWidget(name);
    column->addWidget(address);
    layout->addLayout(column, 1);
    return row;
}

ChatPage::ChatPage(BackendClient& backend, ChatTarget target, QWidget* parent)
    : QWidget(parent),
      backend_(backend),
      target_(std::move(target)),
      clock_(std::make_unique<SystemClock>()) {
    setObjectName(QStringLiteral("chatPage"));
    auto* column = new QVBoxLayout(this);
    CvChatOptions options;
    // Lower case here and for authorId in showEntries(), so that both spell one's own login alike.
    options.currentUserId = target_.ownLogin.toLower();
    options.showUserNames = true;
    options.surface = cvThemeOf(this).colorScheme.surface;
    options.botAvatar = false;
    // A press on a failed message sends it again.
    options.onTap = [this](int row) { resend(row); };
    chat_ = new CvChat(std::move(options), *clock_, this);
    chat_->view()->setAccessibleName(corvanta::tr("common.chat"));
    // The width of 460 is also the least page width in makeChatDialog().
    chat_->setMinimumSize(460, 320);
    auto* empty = new QLabel(corvanta::tr("common.no_messages"));
    empty->setTextFormat(Qt::PlainText);
    empty->setAlignment(Qt::AlignCenter);
    empty->setFont(cvFont(CVTextStyle::smallBody));
    QPalette hint = empty->palette();
    hint.setColor(QPalette::WindowText, cvThemeOf(this).hint);
    empty->setPalette(hint);
    chat_->setEmptyState(empty);
    // Outside text: messages are plain text, and links in them open nothing.
    column->addWidget(chat_, 1);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("chatProblem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    QPalette error = problem_->palette();
    error.setColor(QPalette::WindowText, cvThemeOf(this).colorScheme.error);
    problem_->setPalette(error);
    // Shown only when load() throws; a refused send is marked on its own message instead.
    problem_->hide();
    column->addWidget(problem_);
    input_ = new InputCustom(target_.searchUsers, this);
    input_->setSuggestionView([this](const FileUser& user, QWidget* parent) {
        return mentionSuggestionRow(user, target_.driveId, target_.photos, parent);
    });
    column->addWidget(input_);
    // The returned task is dropped and the coroutine runs on without it, which is why send() takes
    // its text and mentions by value.
    connect(input_, &InputCustom::sendRequested, this,
            [this](const QString& text, const QStringList& mentions) { send(text, mentions); });
    // The client publishes for whatever document has a message, hence the check of the id. With
    // the page as context, the connection ends when the page does.
    connect(&backend_, &BackendClient::messagePublished, this,
            [this](const QString& documentId, const BackEndMessage& message) {
                if (documentId != target_.documentId) return;
                // One's own messages are shown when sent.
                if (message.upnSender.compare(target_.ownLogin, Qt::CaseInsensitive) == 0) return;
                entries_.push_back({message, ChatEntry::Status::sent, ++lastKey_});
                showEntries();
            });
    // Last, because the coroutine runs at once up to its first wait and writes to chat_ and
    // problem_.
    load();
}

ChatPage::~ChatPage() {
    backend_.stopMessagingSession(target_.documentId, target_.driveId, target_.tenantId);
}

QCoro::Task<void> ChatPage::load() {
    // Page, client and target are taken before the first wait: the page may be deleted while this
    // is suspended, and then no member may be touched.
    QPointer<ChatPage> self(this);
    BackendClient& backend = backend_;
    const ChatTarget target = target_;
    try {
        // Started together; what is shown before the history came (pushes, one's own sends)
        // stays after it unless the history holds it as well.
        auto session =
            backend.startMessagingSession(target.driveId, target.documentId, target.tenantId);
        std::vector<BackEndMessage> history =
            co_await backend.getMessages(target.documentId, target.driveId, target.tenantId);
        if (!self) co_return;
        // The server's order is not relied on: oldest first, by the time each was sent.
        std::stable_sort(
            history.begin(), history.end(),
            [](const BackEndMessage& a, const BackEndMessage& b) { return a.sent < b.sent; });
        std::vector<ChatEntry> loaded;
        // New keys come from the counter that pushes and sends use as well, so they stay unique
        // but need not ascend: a push with key 1 followed by two history messages gives 2, 3, 1.
        for (auto& m : history)
            loaded.push_back({std::move(m), ChatEntry::Status::sent, ++lastKey_});
        entries_ = withHistory(std::move(loaded), entries_);
        showEntries();
        // Awaited last, so a session that could not start reports its error below a history that
        // is already shown.
        co_await std::move(session);
    } catch (...) {
        if (!self) co_return;
        problem_->setText(describeListingError(std::current_exception()).message);
        problem_->show();
    }
}

void ChatPage::showEntries() {
    std::vector<CvChatMessage> newestFirst;
    newestFirst.reserve(entries_.size());
    // A signed index, so that an empty list starts at -1 and skips the loop.
    for (int row = int(entries_.size()) - 1; row >= 0; --row) {
        const ChatEntry& entry = entries_[std::size_t(row)];
        const BackEndMessage& m = entry.message;
        CvChatMessage c;
        // The key, not the row, since rows move when the history comes in front.
        c.id = QString::number(entry.key);
        c.authorId = m.upnSender.toLower();
        c.authorName = m.usernameSender.value_or(m.upnSender);
        c.createdAt = m.sent.isValid() ? m.sent.toMSecsSinceEpoch() : 0;
        c.text = m.content;
        c.note = chatEntryNote(entry);
        c.noteIsError = entry.status == ChatEntry::Status::failed;
        newestFirst.push_back(std::move(c));
    }
    chat_->setMessages(newestFirst);
}

QCoro::Task<void> ChatPage::send(QString text, QStringList mentions) {
    // Blanks alone send nothing; line breaks inside the text stay.
    text = text.trimmed();
    if (text.isEmpty()) co_return;
    BackEndMessage own;
    own.content = text;
    // A provisional stamp from the local clock; deliver() replaces it with the backend's when the
    // answer carries a record.
    own.sent = QDateTime::currentDateTimeUtc();
    own.upnSender = target_.ownLogin;
    own.messageType = QStringLiteral("0");
    own.documentId = target_.documentId;
    own.mentionedUserUpns = mentions;
    const quint64 key = ++lastKey_;
    entries_.push_back({own, ChatEntry::Status::sending, key});
    showEntries();
    co_await deliver(key);
}

QCoro::Task<void> ChatPage::resend(int row) {
    // Rows come from presses on any message. As the status turns to sending before the first wait,
    // a second press on the same message is ignored.
    if (row < 0 || row >= int(entries_.size()) ||
        entries_[std::size_t(row)].status != ChatEntry::Status::failed)
        co_return;
    ChatEntry& entry = entries_[std::size_t(row)];
    entry.status = ChatEntry::Status::sending;
    const quint64 key = entry.key;
    showEntries();
    co_await deliver(key);
}

// The pointer holds only until entries_ next changes, so look it up again after every wait.
ChatEntry* ChatPage::entryOf(quint64 key) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [key](const ChatEntry& e) { return e.key == key; });
    return it == entries_.end() ? nullptr : &*it;
}

QCoro::Task<void> ChatPage::deliver(quint64 key) {
    QPointer<ChatPage> self(this);
    const ChatEntry* entry = entryOf(key);
    if (!entry) co_return;
    // A copy, because the entry may move or be replaced while the post is under way.
    const BackEndMessage message = entry->message;
    PostedMessage posted;
    try {
        posted = co_await backend_.postMessage(target_.documentId, target_.driveId, message.content,
                                               message.mentionedUserUpns, target_.tenantId);
    } catch (...) {
        // The exception ends here, since the page's own callers drop the task and nobody would
        // receive it; the status is then set from the default answer.
        posted = PostedMessage();
    }
    if (!self) co_return;
    // Found again by its key: the history may have come meanwhile, before it or in its place.
    ChatEntry* answered = entryOf(key);
    if (!answered) co_return;
    // A refused message shows as failed, never as sent.
    answered->status = posted.stored ? ChatEntry::Status::sent : ChatEntry::Status::failed;
    if (posted.record) {
        // Stamped as the backend stored it; a copy the history brought meanwhile goes.
        answered->message.sent = posted.record->sent;
        answered->message.upnSender = posted.record->upnSender;
        if (posted.record->usernameSender)
            answered->message.usernameSender = posted.record->usernameSender;
        // A copy again: erasing shifts the elements, so `answered` may point at another message
        // afterwards and is not used again.
        const BackEndMessage stored = answered->message;
        std::erase_if(entries_, [&](const ChatEntry& e) {
            return e.key != key && e.status == ChatEntry::Status::sent &&
                   sameStored(e.message, stored);
        });
    }
    showEntries();
}

CorvantaDialog* makeChatDialog(QWidget* context, BackendClient& backend, ChatTarget target) {
    // Read before the target is moved into the page on the next line.
    const QString title = target.title.isEmpty() ? corvanta::tr("common.chat") : target.title;
    auto* page = new ChatPage(backend, std::move(target));
    // As wide as the window allows.
    if (QWidget* window = context ? context->window() : nullptr)
        page->setMinimumWidth(
            std::max(460, window->width() - 2 * dialogWindowMargin(window->width()) - 48));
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

QCoro::Task<void> showChatDialog(QWidget* context, BackendClient& backend, ChatTarget target) {
    CorvantaDialog* dialog = makeChatDialog(context, backend, std::move(target));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality blocks the parent's window only and so needs a parent; without one the whole
    // application is blocked.
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    // The dialog deletes itself on closing, so it must not be touched after this wait. Its page
    // goes with it, which ends the session.
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
