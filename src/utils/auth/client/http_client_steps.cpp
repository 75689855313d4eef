/*
 * Repeats requests that a busy service turned away, keeps credentials off calls to pre-authorised
 * addresses, and checks the links that lead from page to page of a listing. A send enters the
 * throttle step first, which passes it on, reads the answer's status and waits on the injected
 * clock before going again. The paging helpers stand apart from the sends: one decides whether a
 * link may be followed, the other remembers per folder how far a listing has come.
 */
#include "utils/auth/client/http_client_steps.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

#include "models/action_exception.h"
#include "utils/cancel_token.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Resumes the coroutine when the timer fires, from the event loop, after the timer's callback
// has returned. Holds nothing that needs destroying: GCC 12 may destroy an awaiter twice.
struct ClockTimerAwaiter {
    Timer* timer;
    std::chrono::milliseconds interval;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // The resumption is queued because delayOn destroys the timer as soon as it goes on, which
        // must not happen while the timer's own callback is still running.
        timer->start(interval, false, [handle] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

}  // namespace

std::optional<std::chrono::seconds> retryAfter(const HttpResponse& answer, const Clock& clock) {
    for (const auto& [name, value] : answer.headers) {
        if (name.compare("Retry-After", Qt::CaseInsensitive) != 0) continue;
        bool isNumber = false;
        const qint64 seconds = value.trimmed().toLongLong(&isNumber);
        // A negative number counts as no wait. A value that is neither a number nor a date is
        // passed over, and the search goes on to later headers.
        if (isNumber) return std::chrono::seconds(std::max<qint64>(0, seconds));
        const QDateTime at =
            QLocale::c().toDateTime(QString::fromLatin1(value.trimmed()),
                                    QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        if (at.isValid()) {
            QDateTime utc = at;
            // The quoted GMT in the format is only literal text, so the parsed digits are marked
            // as UTC here; without this they would count as local time.
            utc.setTimeSpec(Qt::UTC);
            return std::chrono::seconds(std::max<qint64>(0, clock.now().secsTo(utc)));
        }
    }
    return std::nullopt;
}

namespace {

// A 503 is repeated for GET alone, since sending another method twice could apply its effect
// twice.
bool isThrottled(const HttpRequest& request, const HttpResponse& answer) {
    return answer.status == 429 || (answer.status == 503 && request.method == "GET");
}

// Keeps credentials off pre-authorised addresses and refuses unencrypted ones.
class PreAuthorisedOnly : public HttpInterceptor {
public:
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override {
        if (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            logger().d(errorLogLine(request, QStringLiteral("InsecureAddress"),
                                    QStringLiteral("not sent")));
            throw InsecureAddressError("Only https addresses are called: " +
                                       request.url.toString(QUrl::RemoveQuery).toStdString());
        }
        for (const char* name : {"Authorization", "Cookie", "Proxy-Authorization"})
            request.headers.removeIf(
                [name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        co_return co_await next(std::move(request));
    }
};

}  // namespace

QCoro::Task<void> delayOn(Clock& clock, std::chrono::milliseconds interval) {
    const std::unique_ptr<Timer> timer = clock.createTimer();
    co_await ClockTimerAwaiter{timer.get(), interval};
}

ThrottleInterceptor::ThrottleInterceptor(Clock& clock, int maxRetries, std::chrono::seconds maxWait)
    : clock_(clock), maxRetries_(maxRetries), maxWait_(maxWait) {}

std::chrono::milliseconds ThrottleInterceptor::waitFor(const HttpResponse& answer,
                                                       int attempt) const {
    // Without a usable header the wait doubles with each attempt: 1 s, 2 s, 4 s, up to 64 s from
    // attempt 6 on. Either way maxWait_ caps it.
    const std::chrono::seconds asked =
        retryAfter(answer, clock_).value_or(std::chrono::seconds(1LL << std::min(attempt, 6)));
    return std::min<std::chrono::milliseconds>(asked, maxWait_);
}

QCoro::Task<HttpResponse> ThrottleInterceptor::intercept(HttpRequest request, Next next) {
    for (int attempt = 0;; ++attempt) {
        // Passes a copy, so the request stays intact for the next round. With maxRetries_ at 3
        // there are at most four sends, and the last answer is returned even if still throttled.
        HttpResponse answer = co_await next(request);
        if (!isThrottled(request, answer) || attempt >= maxRetries_) co_return answer;
        const auto wait = waitFor(answer, attempt);
        logger().d(QStringLiteral("Busy service (%1), trying again in %2 ms")
                       .arg(answer.status)
                       .arg(wait.count()));
        co_await delayOn(clock_, wait);
        if (request.cancelToken && request.cancelToken->isCancelled())
            throw ActionException::canceled();
    }
}

// The order matters: the throttle is outermost, so each retry passes through the https check and
// header removal again.
std::unique_ptr<HttpClient> makePlainClient(Clock& clock, std::chrono::milliseconds timeout) {
    auto client = std::make_unique<HttpClient>(timeout);
    client->addInterceptor(std::make_shared<ThrottleInterceptor>(clock));
    client->addInterceptor(std::make_shared<PreAuthorisedOnly>());
    return client;
}

bool PageLinkGuard::owns(const QUrl& url) const {
    return sameOrigin(root_, url);
}

// A malformed link parses to an invalid address, which owns() rejects, so it throws just like a
// foreign one.
QUrl PageLinkGuard::follow(const QString& link) const {
    const QUrl url(link, QUrl::StrictMode);
    if (!owns(url))
        throw ForeignPageLinkError(
            "The next-page link leads to another address: " +
            url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toStdString());
    return url;
}

// An empty result ends the paging. A link equal to the one just followed would loop on itself; a
// longer cycle stops once a page adds nothing new.
std::optional<QString> PageLinkGuard::next(const QString& followed,
                                           const std::optional<QString>& given, bool pageAddedNew) {
    if (!given || given->isEmpty() || *given == followed || !pageAddedNew) return std::nullopt;
    return given;
}

// A missing link means the listing is complete, so its entry is dropped. A folder without an entry
// is left alone.
void KnownIds::advance(const QString& folderId, const std::optional<QString>& link, qint64 count) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->folderId != folderId) continue;
        if (!link) {
            entries_.erase(it);
            return;
        }
        it->link = *link;
        it->count = count;
        touch(*it);
        return;
    }
}

// The folder's old entry goes first, so restarting one of eight remembered folders evicts no
// other; a ninth folder pushes out the entry with the lowest `used`. A later call may erase the
// returned entry.
KnownIds::Entry& KnownIds::fresh(const QString& folderId) {
    std::erase_if(entries_, [&](const Entry& e) { return e.folderId == folderId; });
    constexpr std::size_t kRemembered = 8;
    if (entries_.size() >= kRemembered)
        entries_.erase(
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.used < b.used; }));
    Entry& entry = entries_.emplace_back();
    entry.folderId = folderId;
    return touch(entry);
}

}  // namespace corvanta
