// The upload engine against a scriptable service: each case scripts the service's answers
// request by request (what it keeps of a chunk, dropped connections, busy answers, refusals,
// cancels) and checks what the service ends up holding, the error, the waits and how many
// requests went out.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <deque>

#include "features/storage/transfer_engine/upload_session.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/cancel_token.h"

using namespace corvanta;
using corvanta::test::FakeClock;
using corvanta::test::runTaskDriving;

namespace {

// What the scripted service does with one request.
struct EngineStep {
    // `cancel` keeps the chunk and answers normally, so the engine has to notice the token by
    // itself; `cancelBusy` keeps nothing and answers with a refusal.
    enum class Kind { keep, keepPart, drop, status, cancel, cancelBusy };
    Kind kind = Kind::keep;
    // keepPart and drop: bytes of the chunk the service keeps; status: the status.
    qint64 value = 0;
    // status: the Retry-After header's seconds, none when negative.
    int retryAfter = -1;
};

// The default step keeps the whole chunk; it is also what the service does once its script has run
// out.
EngineStep engineKeep() {
    return {};
}
// With 0 the service answers normally but stands still, which the engine counts as an idle
// attempt.
EngineStep engineKeepPart(qint64 n) {
    return {EngineStep::Kind::keepPart, n, -1};
}
// The bytes are kept before the connection breaks, so the service can be further along than the
// engine knows.
EngineStep engineDropAfter(qint64 n) {
    return {EngineStep::Kind::drop, n, -1};
}
EngineStep engineAnswer(int status, int retryAfter = -1) {
    return {EngineStep::Kind::status, status, retryAfter};
}
EngineStep engineCancel() {
    return {EngineStep::Kind::cancel, 0, -1};
}
// Cancelled while the service answers that it is busy for a while.
EngineStep engineCancelWhileBusy() {
    // A wait of 30 seconds would show on the fake clock, so the test can tell that the cancel came
    // first.
    return {EngineStep::Kind::cancelBusy, 503, 30};
}

HttpResponse engineRefusalOf(const EngineStep& step) {
    HttpResponse refused;
    refused.status = int(step.value);
    refused.body = "refused";
    // A value of 0 still sends the header; only a negative one leaves it out.
    if (step.retryAfter >= 0)
        refused.headers.append({"Retry-After", QByteArray::number(step.retryAfter)});
    return refused;
}

// A service that keeps what the script says and answers 202 with the next byte it expects (or
// 201 once it holds the file); with `canTell` it answers a status question the same way.
class ScriptedService : public UploadService {
public:
    // `token` has to be the one the job carries, or the cancel steps would not reach the engine.
    ScriptedService(qint64 chunk, bool canTell, int idleLimit, std::deque<EngineStep> script,
                    std::shared_ptr<CorvantaCancelToken> token, bool resumes = true)
        : chunk_(chunk),
          canTell_(canTell),
          resumes_(resumes),
          idleLimit_(idleLimit),
          script_(std::move(script)),
          token_(std::move(token)) {}

    QCoro::Task<bool> prepare(UploadJob&) override {
        ++prepared;
        co_return true;
    }
    qint64 chunkSize(qint64) const override { return chunk_; }
    // Never below the chunk size, so with `largest` at 0 the chunks do not grow.
    qint64 largestChunkSize(qint64) const override { return std::max(largest, chunk_); }
    QCoro::Task<void> open(const UploadJob&, qint64 length) override {
        // `where` compares against this total, so the session has to be opened before a request is
        // answered.
        total_ = length;
        ++opened;
        co_return;
    }
    HttpRequest chunkRequest(const UploadJob& job, const UploadChunk& chunk) override {
        HttpRequest put;
        put.method = "PUT";
        // Carries the chunk's start to `send`, which compares it with the bytes held so far.
        put.setHeader("X-Offset", QByteArray::number(chunk.offset));
        // The request for an empty file has no body stream, and `send` then records 0 bytes.
        if (chunk.length > 0)
            put.bodyStream = StreamedBody::fileRange(job.localPath, chunk.offset, chunk.length);
        return put;
    }
    std::optional<HttpRequest> statusRequest(qint64) override {
        if (!canTell_) return std::nullopt;
        HttpRequest query;
        query.method = "STATUS";
        return query;
    }
    int attemptsWithoutProgress() const override { return idleLimit_; }
    bool resumesAfterDrop() const override { return resumes_; }
    std::chrono::milliseconds backoff(int failures) const override {
        // One second after the first failure, two after the second, so each backoff shows on the
        // fake clock.
        return std::chrono::seconds(failures);
    }

    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        ++requests;
        // A status question counts as a request but uses up no step of the script and adds nothing
        // to `sent`.
        if (request.method == "STATUS") co_return where();
        const EngineStep step = script_.empty() ? EngineStep{} : script_.front();
        if (!script_.empty()) script_.pop_front();
        QByteArray body;
        if (request.bodyStream) body = request.bodyStream->openForSend()->readAll();
        // Recorded before the step is played, so a chunk that is dropped or refused is listed too.
        sent.push_back(body.size());
        const qint64 offset = request.header("X-Offset").toLongLong();
        // A chunk that does not start where the service stands is told where that is.
        if (offset != qint64(held.size())) co_return where();
        switch (step.kind) {
            case EngineStep::Kind::keep:
                held += body;
                break;
            case EngineStep::Kind::keepPart:
                held += body.left(step.value);
                break;
            case EngineStep::Kind::drop:
                held += body.left(step.value);
                // Thrown after the bytes are added: the engine sees only a failure and learns of
                // them from its next answer.
                throw HttpTransportError("RemoteHostClosedError: the connection broke", 2, 0);
            case EngineStep::Kind::cancelBusy:
                // Cancelled before the answer goes out, so the engine finds the token set before
                // it would start to wait.
                token_->cancel();
                co_return engineRefusalOf(step);
            case EngineStep::Kind::status:
                co_return engineRefusalOf(step);
            case EngineStep::Kind::cancel:
                held += body;
                token_->cancel();
                break;
        }
        co_return where();
    }
    // The counterpart of `where`: 201 means stored, 202 carries the next offset as text in its
    // body, and another status is a refusal. Busy answers to a chunk do not get here, as the
    // engine retries them first.
    UploadAnswer read(const HttpResponse& answer, const UploadChunk&) override {
        if (answer.status == 201) return UploadAnswer::stored();
        if (answer.status == 202) return UploadAnswer::progress(answer.body.toLongLong());
        return UploadAnswer::failed(ActionException::fromStatusCode(answer.status, "refused"));
    }
    QCoro::Task<FileManagerFile> confirm(const UploadJob&, const HttpResponse&) override {
        ++confirmed;
        FileManagerFile file;
        file.id = QStringLiteral("stored");
        // Taken from the bytes really held, so a comparison with the local size means something.
        file.size = held.size();
        co_return file;
    }

    // Chunks may grow up to this many bytes (0: they keep the service's size).
    qint64 largest = 0;
    // The bytes each chunk request carried, in order.
    std::vector<qint64> sent;
    QByteArray held;
    int requests = 0;
    int prepared = 0;
    int opened = 0;
    int confirmed = 0;

private:
    HttpResponse where() const {
        // With a total of 0 this holds at once, which is why an empty file is done after one
        // request.
        if (qint64(held.size()) >= total_) return {201, {}, {}};
        return {202, QByteArray::number(held.size()), {}};
    }

    qint64 chunk_;
    bool canTell_;
    bool resumes_;
    int idleLimit_;
    std::deque<EngineStep> script_;
    std::shared_ptr<CorvantaCancelToken> token_;
    qint64 total_ = 0;
};

// The letters repeat every 26 bytes but shift by one every 251, so a chunk that is lost, doubled
// or misplaced shows in a comparison. Byte 0 is 'a', byte 1 is 'h', and byte 251 is 'q' where the
// plain cycle would give 'p'.
QByteArray enginePattern(qint64 size) {
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) out[i] = char('a' + (i * 7 + i / 251) % 26);
    return out;
}

class UploadEngineTest : public ::testing::Test {
protected:
    // Each call overwrites the same file, so only the latest content is on disk. The `QFile`
    // closes on return, which flushes it before the upload reads it.
    QString writeLocal(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("local.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    // Shared by the cases of one test and never set back, so waits are measured from a start time
    // taken per case.
    FakeClock clock;
};

}  // namespace

TEST_F(UploadEngineTest, FollowsTheServiceThroughKeepsDropsBusyAnswersAndCancels) {
    // Small enough that a 1000-byte file takes several requests: 256, 256, 256 and 232.
    constexpr qint64 kChunk = 256;
    struct Case {
        const char* name;
        qint64 size;
        std::deque<EngineStep> script;
        bool canTell = true;
        // "" for a stored file, "canceled", or words of the error.
        const char* outcome = "";
        // Requests sent at most (0: not checked).
        int maxRequests = 0;
        // Seconds the clock moved at least.
        int waited = 0;
        // At most (negative: not checked).
        int waitedAtMost = -1;
        bool resumes = true;
    };
    // The request limits are upper bounds and count status questions. A 429 on a 600-byte file
    // takes five: the refused chunk, the question, then 256, 256 and 88 bytes. Three stalls or
    // failures in a row end an upload, because each service here is built with an idle limit of 3.
    std::vector<Case> cases = {
        {"whole chunks", 1000, {}, true, "", 4},
        {"an empty file is one request", 0, {}, true, "", 1},
        {"one byte", 1, {}, true, "", 1},
        {"a file of exactly one chunk", kChunk, {}, true, "", 1},
        {"the service keeps part of a chunk", 1000, {engineKeepPart(100)}, true, "", 6},
        {"the service keeps nothing for ever",
         1000,
         {engineKeepPart(0), engineKeepPart(0), engineKeepPart(0), engineKeepPart(0),
          engineKeepPart(0), engineKeepPart(0)},
         true,
         "takes no more",
         4},
        {"two stalls, then progress", 1000, {engineKeepPart(0), engineKeepPart(0)}, true, "", 8},
        {"429 with Retry-After", 600, {engineAnswer(429, 7)}, true, "", 6, 7},
        {"503 with Retry-After", 600, {engineKeep(), engineAnswer(503, 5)}, true, "", 6, 5},
        {"a busy answer without Retry-After waits the backoff",
         600,
         {engineAnswer(503)},
         true,
         "",
         6,
         1},
        {"503 every time",
         600,
         {engineAnswer(503), engineAnswer(503), engineAnswer(503), engineAnswer(503),
          engineAnswer(503)},
         true,
         "keeps failing",
         8},
        {"a refusal ends the upload", 600, {engineKeep(), engineAnswer(403)}, true, "refused", 2},
        {"a drop, and a service that cannot tell where it stands",
         600,
         {engineDropAfter(0)},
         false,
         "",
         4},
        {"drops for ever without a status question",
         600,
         {engineDropAfter(0), engineDropAfter(0), engineDropAfter(0), engineDropAfter(0)},
         false,
         "keeps failing",
         4},
        {"cancelled on the first chunk", 1000, {engineCancel()}, true, "canceled", 1},
        {"cancelled while the service is busy: no wait",
         1000,
         {engineCancelWhileBusy()},
         true,
         "canceled",
         1,
         0,
         0},
        {"a drop ends the upload of a service that does not resume",
         600,
         {engineDropAfter(0)},
         true,
         "connection broke",
         1,
         0,
         0,
         false},
        {"cancelled on the third chunk",
         1000,
         {engineKeep(), engineKeep(), engineCancel()},
         true,
         "canceled",
         3},
    };
    // A connection dropped after each byte boundary that matters, in the first and the second
    // chunk: the service tells where it stands and the rest goes from there.
    for (const qint64 at : {qint64(0), qint64(1), kChunk / 2, kChunk - 1, kChunk}) {
        // With a drop after 128 bytes the question answers 128, and chunks of 256, 256 and 60
        // finish the 700 bytes. A drop after all 256 checks that a chunk kept whole is not sent
        // twice.
        cases.push_back({"drop in the first chunk", 700, {engineDropAfter(at)}, true, "", 8});
        cases.push_back(
            {"drop in the second chunk", 700, {engineKeep(), engineDropAfter(at)}, true, "", 8});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray content = enginePattern(c.size);
        auto token = std::make_shared<CorvantaCancelToken>();
        // The script is copied, so the case itself stays unchanged while the service uses up its
        // steps.
        ScriptedService service(kChunk, c.canTell, 3, c.script, token, c.resumes);
        UploadJob job;
        job.name = QStringLiteral("local.bin");
        job.localPath = writeLocal(content);
        job.cancelToken = token;
        std::vector<std::tuple<double, bool, std::optional<ActionException>>> reports;
        job.onProgress = [&](double p, bool done, const std::optional<ActionException>& e) {
            reports.emplace_back(p, done, e);
        };
        const QDateTime start = clock.now();
        // The empty record has no backend, so `recordDocument` returns at once and adds no done
        // report of its own.
        const auto file = runTaskDriving(clock, runUpload(service, job, UploadRecord{}, clock));

        // Has to stop the test, since `reports.back()` is read below.
        ASSERT_FALSE(reports.empty());
        int doneReports = 0;
        double last = 0;
        for (const auto& [p, done, e] : reports) {
            // Done reports are only counted; the rule that shares do not fall is checked on the
            // running ones.
            if (done) {
                ++doneReports;
                continue;
            }
            EXPECT_GE(p, last) << "progress never goes back";
            last = p;
        }
        EXPECT_EQ(doneReports, 1);
        // Together with the count this proves that nothing is reported after the end.
        EXPECT_TRUE(std::get<1>(reports.back()));
        const auto& error = std::get<2>(reports.back());
        const std::string outcome = c.outcome;
        if (outcome.empty()) {
            ASSERT_TRUE(file) << error->toString().toStdString();
            EXPECT_FALSE(error);
            EXPECT_EQ(std::get<0>(reports.back()), 100);
            // Equality covers order as well as size: a gap or a chunk kept twice would fail here.
            EXPECT_EQ(service.held, content) << "the service holds the file's bytes in order";
            EXPECT_EQ(file->size, c.size);
            EXPECT_EQ(service.confirmed, 1);
        } else {
            EXPECT_FALSE(file);
            ASSERT_TRUE(error);
            if (outcome == "canceled")
                EXPECT_TRUE(error->isCanceled()) << error->toString().toStdString();
            else
                EXPECT_TRUE((error->message() + error->toString())
                                .contains(QString::fromStdString(outcome)))
                    << error->toString().toStdString();
            // A failed or cancelled upload must not reach the confirmation.
            EXPECT_EQ(service.confirmed, 0);
        }
        if (c.maxRequests > 0) {
            EXPECT_LE(service.requests, c.maxRequests);
        }
        // A lower bound, since the clock may move further than the one wait a case names; for
        // cases without a wait it holds trivially.
        EXPECT_GE(start.secsTo(clock.now()), c.waited);
        if (c.waitedAtMost >= 0) {
            EXPECT_LE(start.secsTo(clock.now()), c.waitedAtMost);
        }
    }
}

// Chunks double while the service keeps each whole, up to the largest size, and start from
// the service's size again after a partial keep or a dropped connection.
TEST_F(UploadEngineTest, ChunksGrowWhileKeptWholeAndStartSmallAgainAfterAShortfall) {
    const QByteArray content = enginePattern(2000);
    // The limit of 3 is not reached: the partial keep still moves the position, and the drop is a
    // single idle attempt.
    ScriptedService service(
        100, true, 3,
        {engineKeep(), engineKeep(), engineKeepPart(10), engineKeep(), engineDropAfter(0)},
        std::make_shared<CorvantaCancelToken>());
    service.largest = 400;
    // This job has no callback and no token, so it also runs the engine without either.
    UploadJob job;
    job.localPath = writeLocal(content);
    const auto file = runTaskDriving(clock, runUpload(service, job, UploadRecord{}, clock));
    ASSERT_TRUE(file);
    EXPECT_EQ(service.held, content);
    // After 100 and 200 the chunk of 400 is cut to 10 kept bytes, so the next is 100 again. The
    // following 200 is dropped with nothing kept, and the size starts over: 100, 200, then 400
    // three times. By then 1910 bytes are held, and the last request carries the remaining 90.
    EXPECT_EQ(service.sent,
              (std::vector<qint64>{100, 200, 400, 100, 200, 100, 200, 400, 400, 400, 90}));
}

TEST_F(UploadEngineTest, ACancelBeforeTheBytesOrADeclinedConflictSendsNothing) {
    const QString local = writeLocal(enginePattern(500));
    // Cancelled before it starts: the session is not even opened.
    auto token = std::make_shared<CorvantaCancelToken>();
    token->cancel();
    ScriptedService service(256, true, 3, {}, token);
    UploadJob job;
    job.localPath = local;
    job.cancelToken = token;
    std::optional<ActionException> reported;
    job.onProgress = [&](double, bool done, const std::optional<ActionException>& e) {
        // Running shares are ignored; only the error of the done report is kept.
        if (done) reported = e;
    };
    EXPECT_FALSE(runTaskDriving(clock, runUpload(service, job, UploadRecord{}, clock)));
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->isCanceled());
    // The job is still prepared and its file checked; the session then sees the token before it
    // opens anything.
    EXPECT_EQ(service.opened, 0);
    EXPECT_EQ(service.requests, 0);

    // A file that cannot be read fails before the service hears of it.
    ScriptedService unread(256, true, 3, {}, std::make_shared<CorvantaCancelToken>());
    UploadJob missing;
    missing.localPath = dir.filePath(QStringLiteral("missing.bin"));
    // Cleared so that the cancel reported above cannot pass for this job's error.
    reported.reset();
    // The same callback is shared, so this job's error lands in `reported` too.
    missing.onProgress = job.onProgress;
    EXPECT_FALSE(runTaskDriving(clock, runUpload(unread, missing, UploadRecord{}, clock)));
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->toString().contains(QStringLiteral("Cannot read")));
    // `runUpload` checks the file after the preparation but before the session, so the service is
    // prepared and never opened.
    EXPECT_EQ(unread.opened, 0);
}
