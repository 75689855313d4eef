/*
 * Keeps the smart chat's threads in one JSON file and talks to the AI chat service. The store
 * holds the parsed file in seen_, lends it out through current(), and saves the whole file after a
 * change. The client needs createSession() first: it stores the session id and opens a long-lived
 * event stream. streamMessage() posts the prompt, but the answer comes back over that stream,
 * through runStream(), parser_ and handleEventData() into current_, and publish() passes it on as
 * chatEvent. Two counters, streamGeneration_ and sessionRequests_, let late work from an older
 * stream or session be recognised and dropped.
 */
#include "features/smart_chat/api/smart_chat_client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>

#include "utils/auth/client/http_client.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/preferences_store.h"

namespace corvanta {

using nlohmann::json;

namespace {

// Also the watchdog's limit for silence within an answer. The watchdog's error text spells out 120
// seconds, so the two change together.
constexpr auto kSmartChatTimeout = std::chrono::seconds(120);
const char* const kSmartChatFallbackError = "An error occurred. Please try again.";

// Gives a string without its quotes, nothing for null and the JSON text for other values, so a
// session id sent as the number 42 becomes "42" instead of raising a type error.
QString chatJsonText(const json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

HttpRequest smartChatPost(const QUrl& url, const json& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = QByteArray::fromStdString(body.dump());
    request.setHeader("Content-Type", "application/json");
    request.stallTimeout = kSmartChatTimeout;
    return request;
}

// Milliseconds scaled up, so the last three digits are zero: 1,500 ms gives 1,500,000. Two threads
// made in the same millisecond get the same value here; createThread() separates them.
qint64 smartChatMicros(const QDateTime& time) {
    return time.toMSecsSinceEpoch() * 1000;
}

}  // namespace

// ---- SmartChatStore

SmartChatStore::SmartChatStore(PreferencesStore& preferences, Clock& clock)
    : preferences_(preferences),
      clock_(clock),
      path_(QFileInfo(preferences.fileName()).dir().filePath(QStringLiteral("smart_chats.json"))) {}

// The file wins over the old preferences key. With neither, the answer is an empty object and not
// empty text: json::parse throws on empty text, and current() would take a first start for an
// unreadable store.
QByteArray SmartChatStore::readText() {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
    // Left under the preferences key by an older version: it moves to the file.
    if (const auto old = preferences_.getString(QLatin1String(kKey))) return old->toUtf8();
    return QByteArrayLiteral("{}");
}

void SmartChatStore::setAside(const QByteArray& text, const QString& why) {
    // Kept under a key of its own, once; the threads start empty.
    const QString value = QString::fromUtf8(text);
    QString aside = QLatin1String(kAsideKey);
    // The keys tried are the plain one, then the same with ".2", ".3" and so on. A key that
    // already holds this very text ends the search, so it is not stored twice.
    for (int n = 2; preferences_.containsKey(aside); ++n) {
        if (preferences_.getString(aside) == value) break;
        aside = QStringLiteral("%1.%2").arg(QLatin1String(kAsideKey)).arg(n);
    }
    if (!preferences_.containsKey(aside)) preferences_.writeAndSync(aside, value);
    // Both sources go only after the copy was written. If one stayed, the next read would find the
    // same text and set it aside again.
    preferences_.remove(QLatin1String(kKey));
    QFile::remove(path_);
    problem_ = QStringLiteral(
                   "The stored chats could not be read (%1); they were kept under "
                   "\"%2\" and the chats start empty.")
                   .arg(why, aside);
    logger().e(QStringLiteral("Unreadable chat store"), problem_);
}

// Judged by size and modification time, not by content. This is how a file written by something
// other than this object gets noticed; a missing file counts as changed.
bool SmartChatStore::unchangedOnDisk() const {
    if (!seen_) return false;
    const QFileInfo info(path_);
    return info.exists() && info.size() == seen_->size &&
           info.lastModified().toUTC() == seen_->modified;
}

void SmartChatStore::remember(ChatStorageModel model) {
    const QFileInfo info(path_);
    if (!seen_) seen_.emplace();
    // No real file has the size -2, so a state remembered without a file cannot match one that
    // appears later.
    seen_->size = info.exists() ? info.size() : -2;
    seen_->modified = info.lastModified().toUTC();
    if (&seen_->model != &model) seen_->model = std::move(model);
}

// Needs seen_ to be set. Called after a commit, so that the store's own write is not taken for a
// foreign change at the next look.
void SmartChatStore::stamp() {
    const QFileInfo info(path_);
    seen_->size = info.size();
    seen_->modified = info.lastModified().toUTC();
}

ChatStorageModel SmartChatStore::read() {
    return current();
}

// The reference points into seen_, so changes made through it alter the cached model and have to
// be followed by write(). It dies when seen_ is reset, by a later read of a changed file or by a
// failed write.
ChatStorageModel& SmartChatStore::current() {
    if (unchangedOnDisk()) return seen_->model;
    // This drops the kept message texts too. They belong to the former model, and write() would
    // otherwise put them back over what was just read.
    seen_.reset();
    const QByteArray text = readText();
    try {
        ChatStorageModel model = ChatStorageModel::fromJson(json::parse(text.toStdString()));
        remember(std::move(model));
    } catch (const std::exception& e) {
        setAside(text, QString::fromUtf8(e.what()));
        remember({});
    }
    // Not the file's state until written: the next look at the disk reads it again.
    if (!QFileInfo::exists(path_)) seen_->size = -2;
    return seen_->model;
}

// The id in changed names the one thread whose messages may differ from the last write. After
// changes to several threads pass nullopt, which writes them all out anew; otherwise the old text
// of the others would be reused.
void SmartChatStore::write(const ChatStorageModel& store, std::optional<qint64> changed) {
    // The text of each thread's messages is kept from the last write; only the changed one (or
    // any not kept) is written out again.
    std::map<qint64, std::string> texts;
    std::string out;
    out.reserve(seen_ && seen_->size > 0 ? size_t(seen_->size) + 4096 : 4096);
    out += '{';
    // Unknown top-level entries survive a rewrite. Each can end in a comma because "chats" always
    // follows: one extra entry v of 1 gives {"v":1,"chats":[],"messages":{}}.
    for (const auto& [key, value] : store.extra.items())
        if (key != "chats" && key != "messages") out += json(key).dump() + ':' + value.dump() + ',';
    json chats = json::array();
    for (const auto& c : store.chats) chats.push_back(c.toJson());
    out += "\"chats\":" + chats.dump() + ",\"messages\":{";
    bool first = true;
    for (const auto& [id, list] : store.messages) {
        std::string text;
        const bool reusable = seen_ && changed && id != *changed;
        if (reusable) {
            const auto kept = seen_->messageText.find(id);
            // The move empties the kept text, which is fine because the cache is either replaced
            // by texts at the end or thrown away with seen_ on failure.
            if (kept != seen_->messageText.end()) text = std::move(kept->second);
        }
        // Even a thread without messages is written as "[]", so an empty text can only mean that
        // none was kept.
        if (text.empty()) {
            json items = json::array();
            for (const auto& m : list) items.push_back(m.toJson());
            text = items.dump();
        }
        if (!first) out += ',';
        first = false;
        out += '"' + std::to_string(id) + "\":" + text;
        texts.emplace(id, std::move(text));
    }
    out += "}}";
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so a write that
    // fails halfway leaves the previous chats in place.
    QSaveFile file(path_);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.commit()) {
        // What is kept here may be ahead of the disk now: read it again next time.
        seen_.reset();
        // From here store may refer to the model just destroyed, as may the callers' references
        // and iterators, so nothing may use them after this exception.
        throw std::runtime_error("The chats could not be saved: " +
                                 file.errorString().toStdString());
    }
    // Removed only once the file is committed; until then the old key may hold the only stored
    // copy.
    if (preferences_.containsKey(QLatin1String(kKey))) preferences_.remove(QLatin1String(kKey));
    if (!seen_ || &seen_->model != &store) remember(store);
    stamp();
    seen_->messageText = std::move(texts);
}

ChatModel SmartChatStore::createThread(const QString& title, const QString& driveId) {
    ChatStorageModel& store = current();
    const QDateTime now = clock_.now();
    // A clock set back must not repeat an id: one above the highest stored.
    qint64 id = smartChatMicros(now);
    // With a highest stored id of 1,500,000 and a clock that gives 1,499,000, the new thread gets
    // 1,500,001.
    for (const ChatModel& c : store.chats) id = std::max(id, c.id + 1);
    ChatModel chat{id, title, now, now, driveId};
    store.chats.push_back(chat);
    // The thread's first question carries its time like every later message, so that a
    // restored thread opens its day above the question rather than above the answer.
    store.messages[id].push_back(MessageModel::user(title).withTime(now));
    write(store, id);
    return chat;
}

// For an unknown chat nothing is written and nullopt comes back, so a message that arrives after
// its thread was deleted does not bring the thread back.
std::optional<ChatModel> SmartChatStore::saveMessage(qint64 chatId, const MessageModel& message) {
    ChatStorageModel& store = current();
    const auto it = std::find_if(store.chats.begin(), store.chats.end(),
                                 [chatId](const ChatModel& c) { return c.id == chatId; });
    if (it == store.chats.end()) return std::nullopt;
    it->lastUpdated = clock_.now();
    store.messages[chatId].push_back(message);
    const ChatModel updated = *it;
    write(store, chatId);
    return updated;
}

// Only the drive is taken from the argument; the title and times stay as stored, even if the
// caller holds an older copy. If the thread is no longer stored, the argument is returned and
// nothing is written.
ChatModel SmartChatStore::updateDrive(const ChatModel& chat) {
    ChatStorageModel& store = current();
    const auto it = std::find_if(store.chats.begin(), store.chats.end(),
                                 [&chat](const ChatModel& c) { return c.id == chat.id; });
    if (it == store.chats.end()) return chat;
    it->selectedDriveId = chat.selectedDriveId;
    const ChatModel updated = *it;
    write(store, chat.id);
    return updated;
}

void SmartChatStore::deleteThread(qint64 chatId) {
    ChatStorageModel& store = current();
    const auto before = store.chats.size();
    std::erase_if(store.chats, [chatId](const ChatModel& c) { return c.id == chatId; });
    // Messages are erased even when no chat entry matched, and the file is rewritten only if
    // something was removed.
    const bool hadMessages = store.messages.erase(chatId) > 0;
    if (before != store.chats.size() || hadMessages) write(store, chatId);
}

// ---- SmartChatClient

SmartChatClient::SmartChatClient(QString baseUrl, Clock& clock, PreferencesStore& preferences,
                                 SmartChatClientServices services, QObject* parent)
    : SmartChatClientBase(parent),
      baseUrl_(std::move(baseUrl)),
      clock_(clock),
      services_(std::move(services)),
      store_(preferences, clock),
      plain_(makePlainClient(clock, kSmartChatTimeout)),
      parser_([this](const QString& data) { handleEventData(data); }),
      watchdog_(clock.createTimer()) {
    while (baseUrl_.endsWith(QLatin1Char('/'))) baseUrl_.chop(1);
}

// The counters go up before the cancel. QPointer is cleared only in QObject's own destructor,
// after this body, so code woken by the cancel could still see a live self; the changed generation
// makes it return.
SmartChatClient::~SmartChatClient() {
    ++streamGeneration_;
    ++sessionRequests_;
    if (streamCancel_) streamCancel_->cancel();
    watchdog_->stop();
}

// The path has to begin with a slash, because the constructor strips trailing slashes from
// baseUrl_. An unusable address throws here, before any request is built.
QUrl SmartChatClient::address(const char* path) const {
    if (baseUrl_.isEmpty()) throw std::runtime_error("No address of the AI chat service is set");
    const QUrl url(baseUrl_ + QLatin1String(path));
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw std::runtime_error("The AI chat service's address must be an https address");
    return url;
}

// Each call takes a new number from sessionRequests_. Of overlapping calls only the latest stores
// its id and opens its stream; an earlier one still hands its own id to its caller.
QCoro::Task<QString> SmartChatClient::createSession(QString tenantId, QString driveId) {
    lastDriveId_ = driveId;
    ++sessionRequests_;
    const quint64 request = sessionRequests_;
    QPointer<SmartChatClient> self(this);
    const auto connection = services_.connection ? services_.connection(tenantId) : std::nullopt;
    if (!connection) throw std::runtime_error("The library's connection is not known");
    HttpClient* http = services_.connectionClient(tenantId);
    HttpRequest post =
        smartChatPost(address("/create_session"), {{"driveId", driveId.toStdString()}});
    post.setHeader("CORVANTACONNECTION", connection->key.toUtf8());
    if (connection->host && !connection->host->isEmpty())
        post.setHeader("CORVANTAHOST", connection->host->toUtf8());
    const HttpResponse answer = co_await http->send(std::move(post));
    // The client may have been destroyed during the wait, so self is tested before any member is
    // touched. The same holds after the other waits in this class.
    if (!self) throw std::runtime_error("The chat client is gone");
    if (answer.status < 200 || answer.status >= 300)
        throw std::runtime_error(
            QStringLiteral("The AI chat service refused the session (status %1)")
                .arg(answer.status)
                .toStdString());
    // Parsing without exceptions turns bad JSON into a discarded value, which is not an object, so
    // the next test catches it too.
    const json body = json::parse(answer.body.toStdString(), nullptr, false);
    if (!body.is_object() || !body.contains("sessionId") || body.at("sessionId").is_null())
        throw std::runtime_error("The AI chat service answered no session id");
    const QString id = chatJsonText(body.at("sessionId"));
    // A newer session was asked for meanwhile: it wins.
    if (request != sessionRequests_) co_return id;
    sessionId_ = id;
    openStream(tenantId, driveId);
    co_return id;
}

// Raising the generation silences pieces still arriving and events already queued. The new parser
// drops a half-received event, which would otherwise run into the first one of the next stream.
void SmartChatClient::endStream() {
    ++streamGeneration_;
    if (streamCancel_) streamCancel_->cancel();
    streamCancel_.reset();
    parser_ = SseParser([this](const QString& data) { handleEventData(data); });
}

void SmartChatClient::openStream(QString tenantId, QString driveId) {
    endStream();
    current_.reset();
    disarmWatchdog();
    if (*sessionId_ == QLatin1String(kTestSession)) return;
    // Has to exist before runStream() is called, since that runs at once up to its first wait and
    // picks the token up on the way.
    streamCancel_ = std::make_shared<CorvantaCancelToken>();
    runStream(streamGeneration_, *sessionId_, std::move(tenantId), std::move(driveId));
}

// The returned task is not awaited, so an exception that left it would reach no one. Failures go
// through streamFailed() instead.
QCoro::Task<void> SmartChatClient::runStream(quint64 generation, QString sessionId,
                                             QString tenantId, QString driveId) {
    QPointer<SmartChatClient> self(this);
    HttpRequest request;
    try {
        request = smartChatPost(address("/stream"), {{"sessionId", sessionId.toStdString()}});
    } catch (const std::exception& e) {
        streamFailed(QString::fromUtf8(e.what()), tenantId, driveId);
        co_return;
    }
    // This replaces the headers set by smartChatPost(), which is why Content-Type is listed again.
    request.headers = {{"Accept", "text/event-stream"},
                       {"Cache-Control", "no-cache"},
                       {"Content-Type", "application/json"},
                       {"Keep-Alive", "timeout=5, max=1000"}};
    // An open stream is quiet between answers; silence within an answer has its own watchdog.
    request.stallTimeout = std::chrono::hours(24 * 365);
    request.cancelToken = streamCancel_;
    request.onPiece = [self, generation](const QByteArray& piece, qint64) {
        if (!self || generation != self->streamGeneration_) return;
        try {
            self->parser_.feed(piece);
        } catch (const SseOverflowError& e) {
            const QString error = QString::fromUtf8(e.what());
            if (self->streamCancel_) self->streamCancel_->cancel();
            // The cancelled request still comes back to the code after the co_await below. The
            // raised generation makes it return quietly, so the overflow is reported once, by the
            // timer.
            self->streamGeneration_++;
            // Reported once the request has unwound.
            QTimer::singleShot(0, self, [self, error] {
                if (self && self->sessionId_) self->streamFailed(error, {}, {});
            });
        }
    };
    QString error;
    try {
        const HttpResponse answer = co_await plain_->send(std::move(request));
        if (!self || generation != self->streamGeneration_) co_return;
        // The watchdog runs from the posting of a prompt until the end or error event, so it shows
        // whether an answer was due. If none was, the closing is not treated as a failure.
        if (answer.status >= 200 && answer.status < 300) {
            // The service ended the stream; an answer that was under way cannot finish.
            if (self->watchdog_->isActive())
                error = QStringLiteral("The AI chat service closed the stream mid-answer");
            else
                co_return;
        } else {
            error = QStringLiteral("The AI chat stream was refused (status %1)").arg(answer.status);
        }
    } catch (const std::exception& e) {
        if (!self || generation != self->streamGeneration_) co_return;
        error = QString::fromUtf8(e.what());
    }
    self->streamFailed(error, tenantId, driveId);
}

// An answer already begun is published with the text it has so far; the fallback text is used only
// when there is none. An empty tenant or drive means that the error is reported without a
// reconnect from here.
void SmartChatClient::streamFailed(const QString& error, QString tenantId, QString driveId) {
    disarmWatchdog();
    const SmartChatEventType type = SmartChatEventType::error;
    if (!current_) current_ = SmartChatResponse{QString::fromLatin1(kSmartChatFallbackError), {}};
    publish(type);
    logger().e(QStringLiteral("------- Error: ") + error);
    if (tenantId.isEmpty() || driveId.isEmpty()) return;
    reconnect(sessionRequests_, std::move(tenantId), std::move(driveId));
}

QCoro::Task<void> SmartChatClient::reconnect(quint64 sessionRequest, QString tenantId,
                                             QString driveId) {
    QPointer<SmartChatClient> self(this);
    // The count outlives this loop: if the first new session opens but its stream fails at once,
    // the next round waits 4 seconds, not 2. Only a readable event from the service sets it back
    // to zero.
    while (self && reconnects_ < kMaxReconnects) {
        // 2, 4, 8 seconds.
        const auto wait = std::chrono::seconds(2 << reconnects_);
        ++reconnects_;
        co_await delayOn(clock_, wait);
        // A newer session (another drive, a stop) replaces the broken one.
        if (!self || sessionRequest != self->sessionRequests_) co_return;
        try {
            co_await self->createSession(tenantId, driveId);
            co_return;
        } catch (const std::exception& e) {
            if (!self) co_return;
            logger().e(QStringLiteral("------- Error: ") + QString::fromUtf8(e.what()));
            // The failed createSession() has raised the counter itself. With the old number, the
            // check after the next wait would take that for a newer session and end the loop.
            sessionRequest = self->sessionRequests_;
        }
    }
}

void SmartChatClient::handleEventData(const QString& data) {
    const json event = json::parse(data.toStdString(), nullptr, false);
    if (!event.is_object()) {
        logger().w(QStringLiteral("AI chat: an event that is not a JSON object was skipped"));
        return;
    }
    reconnects_ = 0;
    const QString type = event.contains("type") ? chatJsonText(event.at("type")) : QString();
    if (type == QLatin1String("documents")) {
        SmartChatResponse response;
        if (const auto docs = event.find("docs"); docs != event.end() && docs->is_array())
            for (const json& doc : *docs) {
                try {
                    response.sources.push_back(SmartChatSourceDocument::fromJson(doc));
                } catch (const std::exception& e) {
                    logger().w(QStringLiteral("AI chat: a source was skipped"),
                               QString::fromUtf8(e.what()));
                }
            }
        // Replaces whatever answer was there, so the sources are expected ahead of the first
        // token.
        current_ = std::move(response);
        armWatchdog();
        publish(SmartChatEventType::start);
    } else if (type == QLatin1String("token")) {
        // An answer without a documents event still gets its start event, sent before the first
        // text is added.
        if (!current_) {
            current_ = SmartChatResponse{};
            publish(SmartChatEventType::start);
        }
        QString piece = event.contains("content") ? chatJsonText(event.at("content")) : QString();
        piece.replace(QLatin1String("<br>"), QLatin1String("\n"));
        // Listeners get the whole answer so far, not the piece: "Hel" and "lo" arrive as "Hel" and
        // "Hello".
        current_->answer += piece;
        armWatchdog();
        publish(SmartChatEventType::token);
    } else if (type == QLatin1String("end") || type == QLatin1String("error")) {
        disarmWatchdog();
        if (!current_) current_ = SmartChatResponse{};
        publish(type == QLatin1String("end") ? SmartChatEventType::end : SmartChatEventType::error);
    }
}

// The event holds a copy of current_, so tokens added before delivery do not alter it. Emitting
// from the event loop also means that a listener which opens a new session cannot replace parser_
// while it is still feeding.
void SmartChatClient::publish(SmartChatEventType type) {
    const SmartChatEvent event{current_.value_or(SmartChatResponse{}), type};
    const quint64 generation = streamGeneration_;
    QPointer<SmartChatClient> self(this);
    QTimer::singleShot(0, this, [self, event, generation] {
        if (self && generation == self->streamGeneration_) Q_EMIT self->chatEvent(event);
    });
}

void SmartChatClient::armWatchdog() {
    QPointer<SmartChatClient> self(this);
    watchdog_->start(kSmartChatTimeout, false, [self] {
        if (!self || !self->sessionId_) return;
        // Silence within an answer: the stream is given up and opened again.
        const quint64 request = self->sessionRequests_;
        // Comes before the error is published: publish() notes the generation of the moment, and
        // an event queued earlier would be dropped by this change.
        self->endStream();
        self->sessionRequests_ = request;
        self->streamFailed(QStringLiteral("The AI chat service sent nothing for 120 seconds"), {},
                           {});
        // The tenant and drive were left out of the call above, so the reconnect is started here,
        // from the values kept by the last prompt and session.
        if (self->lastDriveId_ && !self->streamTenant_.isEmpty())
            self->reconnect(request, self->streamTenant_, *self->lastDriveId_);
    });
}

void SmartChatClient::disarmWatchdog() {
    watchdog_->stop();
}

// Returns once the service has accepted the prompt, not when the answer is complete. Throws if no
// session is open or the prompt is refused.
QCoro::Task<void> SmartChatClient::streamMessage(QString prompt, std::vector<MessageModel> history,
                                                 QString tenantId) {
    QPointer<SmartChatClient> self(this);
    // Every prompt starts an answer of its own.
    current_.reset();
    if (sessionId_ == QLatin1String(kTestSession)) {
        std::optional<QString> text;
        if (services_.predictAiData) text = co_await services_.predictAiData(prompt);
        if (!self) co_return;
        current_ = SmartChatResponse{text.value_or(QStringLiteral("No answer")), {}};
        // The test session has no stream, so the three events of a normal answer are produced
        // here, each carrying the full text.
        publish(SmartChatEventType::start);
        publish(SmartChatEventType::token);
        publish(SmartChatEventType::end);
        co_return;
    }
    if (!sessionId_) throw std::runtime_error("No AI chat session is open");
    json past = json::array();
    for (const MessageModel& m : history) past.push_back(m.toJson());
    const auto connection = services_.connection ? services_.connection(tenantId) : std::nullopt;
    if (!connection) throw std::runtime_error("The library's connection is not known");
    // At most two passes: a 400 on the first opens a new session and tries again, a 400 on the
    // second throws. The request is rebuilt each time so that it carries the new session id.
    for (int resend = 0;; ++resend) {
        HttpRequest post =
            smartChatPost(address("/prompt"), {{"sessionId", sessionId_->toStdString()},
                                               {"prompt", prompt.toStdString()},
                                               {"history", past}});
        post.setHeader("CORVANTACONNECTION", connection->key.toUtf8());
        if (connection->host && !connection->host->isEmpty())
            post.setHeader("CORVANTAHOST", connection->host->toUtf8());
        streamTenant_ = tenantId;
        // Armed before sending, because tokens may come over the stream before this request is
        // answered.
        armWatchdog();
        HttpResponse answer;
        try {
            answer = co_await services_.connectionClient(tenantId)->send(std::move(post));
        } catch (...) {
            if (self) self->disarmWatchdog();
            throw;
        }
        if (!self) co_return;
        // The watchdog stays armed on purpose: the answer is still to come over the stream, whose
        // events rearm or stop it.
        if (answer.status == 200) co_return;
        disarmWatchdog();
        if (answer.status == 400 && resend == 0 && lastDriveId_) {
            // The service lost the session: one new session and one resend.
            co_await createSession(tenantId, *lastDriveId_);
            if (!self) co_return;
            co_await delayOn(clock_, std::chrono::seconds(1));
            if (!self) co_return;
            continue;
        }
        throw std::runtime_error(
            QStringLiteral("The AI chat service did not take the prompt (status %1)")
                .arg(answer.status)
                .toStdString());
    }
}

QCoro::Task<std::vector<ChatModel>> SmartChatClient::loadChatThreads() {
    QPointer<SmartChatClient> self(this);
    co_await delayOn(clock_, std::chrono::seconds(1));
    if (!self) co_return {};
    co_return store_.read().chats;
}

// An unknown chat gives an empty list, as does a client destroyed during the wait.
QCoro::Task<std::vector<MessageModel>> SmartChatClient::loadMessages(qint64 chatId) {
    QPointer<SmartChatClient> self(this);
    co_await delayOn(clock_, std::chrono::milliseconds(500));
    if (!self) co_return {};
    ChatStorageModel store = store_.read();
    const auto it = store.messages.find(chatId);
    co_return it == store.messages.end() ? std::vector<MessageModel>{} : it->second;
}

// Nothing is awaited here, so the client cannot vanish midway and no guard pointer is needed.
QCoro::Task<ChatModel> SmartChatClient::createNewChatThread(QString title, QString driveId) {
    co_return store_.createThread(title, driveId);
}

QCoro::Task<std::optional<ChatModel>> SmartChatClient::saveMessageToChat(qint64 chatId,
                                                                         MessageModel message) {
    co_return store_.saveMessage(chatId, message);
}

// If the client goes away during the wait, the argument comes back unchanged and nothing is
// stored.
QCoro::Task<ChatModel> SmartChatClient::updateChatThread(ChatModel chat) {
    QPointer<SmartChatClient> self(this);
    co_await delayOn(clock_, std::chrono::seconds(1));
    if (!self) co_return chat;
    co_return store_.updateDrive(chat);
}

// The thread stays stored until the wait is over; a client destroyed before then deletes nothing.
QCoro::Task<void> SmartChatClient::deleteChatThread(qint64 chatId) {
    QPointer<SmartChatClient> self(this);
    co_await delayOn(clock_, std::chrono::seconds(1));
    if (!self) co_return;
    store_.deleteThread(chatId);
}

}  // namespace corvanta
