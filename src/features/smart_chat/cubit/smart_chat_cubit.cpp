/*
 * Keeps the chat state in step with user actions, the stored threads and the answer stream. A
 * prompt is shown first, then a session for the selected drive is made sure of, the prompt is
 * stored in a thread, and only then is it streamed. The answer comes back as client events through
 * `subscription_`; handleChatStream puts them into the state and keepAnswer stores the result. The
 * cubit can be destroyed while a coroutine waits, so code that touches it after a `co_await` first
 * checks a QPointer. State edits go through change(), which does nothing once the cubit is closed.
 */
#include "features/smart_chat/cubit/smart_chat_cubit.h"

#include <QPointer>

#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

SmartChatCubit::SmartChatCubit(SmartChatClientBase& client, SmartChatHolderServices services,
                               bool mobile, QObject* parent)
    : Cubit<SmartChatState>(SmartChatState::initial(mobile), parent),
      client_(client),
      services_(std::move(services)) {
    // The task is not awaited: QCoro tasks start at once, so init runs up to its first suspension
    // here and goes on after the constructor has returned.
    init();
}

SmartChatCubit::~SmartChatCubit() {
    close();
}

// Can run twice, by the owner and again from the destructor; repeating either step has no effect.
void SmartChatCubit::close() {
    closed_ = true;
    QObject::disconnect(subscription_);
}

// Edits a copy of the state and emits it whole. The edit runs before this returns, which is why
// callers may capture their locals by reference.
void SmartChatCubit::change(const std::function<void(SmartChatState&)>& edit) {
    if (closed_) return;
    SmartChatState next = state();
    edit(next);
    emit(std::move(next));
}

// The log entry is written even after close(); only the toast is held back.
void SmartChatCubit::report(const QString& text) {
    logger().e(QStringLiteral("SmartChat: ") + text);
    if (!closed_ && services_.showError) services_.showError(text);
}

std::optional<QString> SmartChatCubit::selectedTenantId() const {
    if (!state().selectedDriveId || !services_.tenantOfDrive) return std::nullopt;
    return services_.tenantOfDrive(*state().selectedDriveId);
}

// The order decides which reason is shown: having no drives at all comes before having none
// selected, and the connection is asked for only once there is a drive.
QString SmartChatCubit::sendBlockedReason() const {
    if (state().noDrives()) return corvanta::tr("alerts.smart_chat_no_drives");
    if (!state().selectedDriveId) return corvanta::tr("smart_chat.no_drive");
    if (!selectedTenantId()) return corvanta::tr("smart_chat.no_connection");
    return {};
}

QCoro::Task<void> SmartChatCubit::init() {
    // Each call takes a new number, and an older call finds its own out of date after its next
    // wait. With calls 1 and 2 running, the drives fetched by call 1 are dropped because 1 is no
    // longer the current generation.
    const quint64 generation = ++initGeneration_;
    QPointer<SmartChatCubit> self(this);
    co_await loadAiDrives(generation);
    if (!self || generation != initGeneration_) co_return;
    co_await loadChatThreads(generation);
    if (!self || generation != initGeneration_) co_return;
    initialised_ = true;
}

QCoro::Task<void> SmartChatCubit::loadAiDrives(quint64 generation) {
    QPointer<SmartChatCubit> self(this);
    // Only the first load shows as loading; a later init keeps the current list on screen until
    // the new one is there.
    if (!initialised_) change([](SmartChatState& s) { s.aiDrivesLoading = true; });
    QStringList drives;
    try {
        // On an exception `drives` stays empty, so the state gets an empty list and the loading
        // flag is still cleared.
        if (services_.aiCompatibleLibraries) drives = co_await services_.aiCompatibleLibraries();
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error driveAiStatusByDriveIds"), QString::fromUtf8(e.what()));
    }
    if (!self || generation != initGeneration_) co_return;
    change([&drives](SmartChatState& s) {
        s.aiDriveIds = drives;
        s.aiDrivesLoading = false;
    });
}

QCoro::Task<void> SmartChatCubit::loadChatThreads(quint64 generation) {
    QPointer<SmartChatCubit> self(this);
    if (state().chats.empty()) change([](SmartChatState& s) { s.chatsLoading = true; });
    std::vector<ChatModel> chats;
    QString failure;
    try {
        chats = co_await client_.loadChatThreads();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || generation != initGeneration_) co_return;
    // A failed load leaves the threads already on screen as they are.
    if (!failure.isEmpty()) {
        change([](SmartChatState& s) { s.chatsLoading = false; });
        report(corvanta::tr("smart_chat.store_failed", {failure}));
        co_return;
    }
    change([&chats](SmartChatState& s) {
        s.chats = std::move(chats);
        s.chatsLoading = false;
    });
    // init can run many times, but the store's problem is shown once per cubit.
    if (!problemShown_ && !client_.storeProblem().isEmpty()) {
        problemShown_ = true;
        report(client_.storeProblem());
    }
}

void SmartChatCubit::openNewChat(std::optional<QString> driveId) {
    // No thread is stored here. With `selectedChatId` empty, the next sendMessage creates one from
    // its prompt.
    change([&driveId](SmartChatState& s) {
        s.messages.clear();
        s.selectedChatId.reset();
        if (driveId) s.selectedDriveId = driveId;
    });
    // A chat for another library must not ask the old library's session.
    if (driveId && sessionDriveId_ != driveId) startSession();
}

QCoro::Task<bool> SmartChatCubit::startSession() {
    // Also spares the wait for the lock when there is nothing to connect to.
    if (!state().selectedDriveId || !selectedTenantId()) co_return false;
    QPointer<SmartChatCubit> self(this);
    // Overlapping calls open their sessions one after another. The drive is read again below
    // because the selection may have changed during the wait.
    auto guard = co_await lock_.lock();
    if (!self || closed_) co_return false;
    // Cuts off the previous session's events before the new one is requested, and keeps the
    // connections from adding up, which would handle each event twice.
    QObject::disconnect(subscription_);
    const auto tenant = selectedTenantId();
    const auto drive = state().selectedDriveId;
    if (!tenant || !drive) co_return false;
    try {
        co_await client_.createSession(*tenant, *drive);
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("SmartChat: the session could not be opened"),
                   QString::fromUtf8(e.what()));
        // With no session drive remembered, the next sendMessage tries to open a session again.
        if (self) sessionDriveId_.reset();
        co_return false;
    }
    if (!self || closed_) co_return false;
    // This is the drive the session was opened for, not the one selected by now. If d2 was picked
    // while d1 was opening, the two differ and sendMessage opens another session.
    sessionDriveId_ = drive;
    subscription_ = QObject::connect(&client_, &SmartChatClientBase::chatEvent, this,
                                     [this](const SmartChatEvent& e) { handleChatStream(e); });
    co_return true;
}

QCoro::Task<void> SmartChatCubit::sendMessage(QString prompt) {
    QPointer<SmartChatCubit> self(this);
    // A blank prompt, or one sent while an answer is running, is dropped without a word; a missing
    // drive or connection is reported.
    if (state().aiProcessing || prompt.trimmed().isEmpty()) co_return;
    if (const QString reason = sendBlockedReason(); !reason.isEmpty()) {
        report(reason);
        co_return;
    }
    // Taken before the prompt is added, because the client gets prompt and history separately.
    // After one question and its answer, the second prompt goes out with a history of two.
    const std::vector<MessageModel> history = state().messages;
    const MessageModel userMessage = MessageModel::user(prompt).withTime(messageTime());
    change([&userMessage, &history](SmartChatState& s) {
        s.messages = history;
        s.messages.push_back(userMessage);
        // Set before the first wait: it turns away a second prompt meanwhile and lets
        // handleChatStream accept the events to come.
        s.aiProcessing = true;
    });
    answerKept_ = false;
    // The session must belong to the selected drive (another drive's one gives wrong sources).
    if (sessionDriveId_ != state().selectedDriveId || !subscription_) {
        // Also reached when the drive is right but the subscription is gone, as after a stop whose
        // new session failed to open.
        const bool started = co_await startSession();
        if (!self) co_return;
        if (!started) {
            change([](SmartChatState& s) { s.aiProcessing = false; });
            report(corvanta::tr("smart_chat.session_failed"));
            co_return;
        }
    }
    // Stored before streaming so that a first prompt has its thread, and keepAnswer an id to save
    // under, when the answer ends. A store failure is reported, but the prompt is still sent.
    try {
        if (const auto open = state().selectedChatId) {
            const auto updated = co_await client_.saveMessageToChat(*open, userMessage);
            if (!self) co_return;
            if (updated)
                change([&updated](SmartChatState& s) {
                    for (ChatModel& c : s.chats)
                        if (c.id == updated->id) c = *updated;
                });
        } else {
            const QString drive = state().selectedDriveId.value_or(QString());
            const ChatModel chat = co_await client_.createNewChatThread(prompt, drive);
            if (!self) co_return;
            change([&chat](SmartChatState& s) {
                // The newest thread goes to the front and becomes the open one, so later prompts
                // take the branch above.
                s.chats.insert(s.chats.begin(), chat);
                s.selectedChatId = chat.id;
            });
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        report(corvanta::tr("smart_chat.store_failed", {QString::fromUtf8(e.what())}));
    }
    const auto tenant = selectedTenantId().value_or(QString());
    try {
        co_await client_.streamMessage(prompt, history, tenant);
    } catch (const std::exception& e) {
        if (!self || closed_) co_return;
        // The prompt never reached the service: no answer will come.
        if (state().aiProcessing) {
            // If the stream broke off midway, the part already received is stored; an empty answer
            // is removed.
            keepAnswer();
            change([](SmartChatState& s) { s.aiProcessing = false; });
        }
        report(corvanta::tr("smart_chat.prompt_failed", {QString::fromUtf8(e.what())}));
    }
}

void SmartChatCubit::keepAnswer() {
    // With the user's prompt last, no answer has begun and there is nothing to keep or drop.
    if (state().messages.empty() || !state().messages.back().isBot()) return;
    const MessageModel last = state().messages.back();
    if (last.message().isEmpty()) {
        // An answer that never began is not kept.
        change([](SmartChatState& s) { s.messages.pop_back(); });
        return;
    }
    if (answerKept_) return;
    // Set before the save starts, so a second call for the same answer stores nothing more;
    // sendMessage clears it for the next one.
    answerKept_ = true;
    if (const auto open = state().selectedChatId) {
        QPointer<SmartChatCubit> self(this);
        // The lambda captures nothing and takes all it needs as parameters. Captures would die
        // with the temporary lambda at the end of this statement, while parameters live in the
        // coroutine's frame until the save is done. The save itself goes on without the cubit;
        // `holder` is needed only to report a failure.
        [](QPointer<SmartChatCubit> holder, SmartChatClientBase* client, qint64 id,
           MessageModel message) -> QCoro::Task<void> {
            try {
                co_await client->saveMessageToChat(id, message);
            } catch (const std::exception& e) {
                if (holder)
                    holder->report(
                        corvanta::tr("smart_chat.store_failed", {QString::fromUtf8(e.what())}));
            }
        }(self, &client_, *open, last);
    }
}

std::optional<QDateTime> SmartChatCubit::messageTime() const {
    if (!services_.now) return std::nullopt;
    return services_.now();
}

void SmartChatCubit::handleChatStream(const SmartChatEvent& event) {
    // Events of an answer nobody waits for (after a stop, for a closed holder) are dropped.
    if (closed_ || !state().aiProcessing) return;
    switch (event.type) {
        case SmartChatEventType::start:
            change([this, &event](SmartChatState& s) {
                s.messages.push_back(
                    MessageModel::bot(event.response.answer, event.response.sources)
                        .withTime(messageTime()));
                s.aiProcessing = true;
            });
            break;
        case SmartChatEventType::token:
            change([&event](SmartChatState& s) {
                // Without a begun answer the last message is the user's prompt, which the token
                // would overwrite.
                if (s.messages.empty() || !s.messages.back().isBot()) return;
                // The message is replaced, not added to, so an event must carry the whole text so
                // far: "Tw" and then "Twelve" leaves "Twelve". The time set at the start is
                // carried over.
                s.messages.back() = MessageModel::bot(event.response.answer, event.response.sources)
                                        .withTime(s.messages.back().sentAt());
            });
            break;
        case SmartChatEventType::end:
            // The text of the end event is not read; what gets stored is what the start and token
            // events left on screen.
            keepAnswer();
            change([](SmartChatState& s) { s.aiProcessing = false; });
            break;
        case SmartChatEventType::error:
            logger().e(QStringLiteral("SmartChat error: ") + event.response.answer);
            keepAnswer();
            change([](SmartChatState& s) { s.aiProcessing = false; });
            report(corvanta::tr("smart_chat.answer_failed"));
            break;
    }
}

QCoro::Task<void> SmartChatCubit::cancelMessageProcessing() {
    QPointer<SmartChatCubit> self(this);
    // Must come before processing ends and a new prompt can be added, while the stopped answer is
    // still the last message.
    keepAnswer();
    // The new session ends the old stream: the rest of the answer never arrives.
    QObject::disconnect(subscription_);
    // Processing stays on until this is over, so no prompt can slip in between the two sessions.
    // The result is not needed: after a failure sendMessage opens a session itself.
    co_await startSession();
    if (!self) co_return;
    change([](SmartChatState& s) { s.aiProcessing = false; });
}

QCoro::Task<void> SmartChatCubit::selectChat(ChatModel chat) {
    QPointer<SmartChatCubit> self(this);
    // The selection is set before loading because it is what the check after the wait compares
    // with: if thread 8 was opened while 7 was loading, the messages of 7 are dropped.
    change([&chat](SmartChatState& s) {
        s.messages.clear();
        s.messagesLoading = true;
        s.selectedChatId = chat.id;
        s.selectedDriveId = chat.selectedDriveId;
    });
    std::vector<MessageModel> messages;
    QString failure;
    try {
        messages = co_await client_.loadMessages(chat.id);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || closed_) co_return;
    // Another thread was opened meanwhile.
    if (state().selectedChatId != chat.id) co_return;
    // Threads stored earlier kept no time with their first question: it was asked when the
    // thread was made.
    if (!messages.empty() && !messages.front().sentAt())
        messages.front() = messages.front().withTime(chat.createdAt);
    change([&messages](SmartChatState& s) {
        s.messages = std::move(messages);
        s.messagesLoading = false;
    });
    if (!failure.isEmpty()) report(corvanta::tr("smart_chat.store_failed", {failure}));
    if (!selectedTenantId()) {
        // The thread's drive is not connected here, so the first AI drive takes over, or none if
        // there is none. Only the state changes; the stored thread keeps its drive.
        change([](SmartChatState& s) {
            s.selectedDriveId = s.aiDriveIds && !s.aiDriveIds->isEmpty()
                                    ? std::optional<QString>(s.aiDriveIds->first())
                                    : std::nullopt;
        });
    }
    startSession();
}

QCoro::Task<bool> SmartChatCubit::deleteChat(ChatModel chat) {
    QPointer<SmartChatCubit> self(this);
    // The thread leaves the list before the store has answered; this copy holds its place in case
    // the delete fails.
    const std::vector<ChatModel> before = state().chats;
    change([&chat](SmartChatState& s) {
        std::erase_if(s.chats, [&chat](const ChatModel& c) { return c.id == chat.id; });
        s.messages.clear();
    });
    openNewChat();
    try {
        co_await client_.deleteChatThread(chat.id);
    } catch (const std::exception& e) {
        if (!self) co_return false;
        // Back in its place: it is still stored.
        change([&before, &chat](SmartChatState& s) {
            // Merges the old list with what changed during the wait. Say it was A, B, C and B
            // fails to delete, while C was removed and D added: the first loop gives A, B, leaving
            // C out, and the second puts D in front, for D, A, B.
            std::vector<ChatModel> restored;
            for (const ChatModel& c : before) {
                const bool shown = std::any_of(s.chats.begin(), s.chats.end(),
                                               [&c](const ChatModel& x) { return x.id == c.id; });
                if (c.id == chat.id || shown) restored.push_back(c);
            }
            for (const ChatModel& c : s.chats)
                if (std::none_of(restored.begin(), restored.end(),
                                 [&c](const ChatModel& x) { return x.id == c.id; }))
                    restored.insert(restored.begin(), c);
            s.chats = std::move(restored);
        });
        report(corvanta::tr("smart_chat.delete_failed", {QString::fromUtf8(e.what())}));
        co_return false;
    }
    co_return true;
}

void SmartChatCubit::toggleChatsPanel() {
    change([](SmartChatState& s) { s.chatsPanelOpen = !s.chatsPanelOpen; });
}

void SmartChatCubit::setSelectedDriveId(const QString& driveId) {
    // Picking the same drive again must not open its session anew.
    if (state().selectedDriveId == driveId) return;
    if (const auto open = state().selectedChatId) {
        for (const ChatModel& c : state().chats) {
            if (c.id != *open) continue;
            ChatModel moved = c;
            moved.selectedDriveId = driveId;
            // Parameters instead of captures, as in keepAnswer, keep the thread alive for the
            // whole save. A failure is only logged, and the new drive stays selected.
            [](SmartChatClientBase* client, ChatModel chat) -> QCoro::Task<void> {
                try {
                    co_await client->updateChatThread(chat);
                } catch (const std::exception& e) {
                    logger().e(QStringLiteral("SmartChat: the thread's library was not saved"),
                               QString::fromUtf8(e.what()));
                }
            }(&client_, moved);
            change([&moved](SmartChatState& s) {
                for (ChatModel& x : s.chats)
                    if (x.id == moved.id) x = moved;
            });
            break;
        }
    }
    // Must come before startSession, which takes the drive from the state.
    change([&driveId](SmartChatState& s) { s.selectedDriveId = driveId; });
    startSession();
}

}  // namespace corvanta
