/*
 * Tests the photo cache against a source whose answers are held back by gates, so that the pending
 * state can be observed before each answer arrives. The first test takes one key through each kind
 * of answer and counts requests and signals; the second destroys the cache while a request is
 * still waiting.
 */
#include "features/file_manager/utils/avatar_photo_cache.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/utils/avatar_photo_test_support.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Records every request; answers are held per key until the test lets them pass.
class RecordingPhotos : public UserPhotoSource {
public:
    struct Request {
        QString key, libraryId;
        std::optional<QString> tenantId;
    };
    QCoro::Task<std::optional<QByteArray>> loadUserPhoto(QString key, QString libraryId,
                                                         std::optional<QString> tenantId) override {
        // Recorded before the gate, so a request counts even while its answer is held.
        requests.push_back({key, libraryId, tenantId});
        co_await gates.pass(key);
        if (key.startsWith("throw")) throw std::runtime_error("photo request failed");
        if (!answers.contains(key)) co_return std::nullopt;
        co_return answers.value(key);
    }
    std::vector<Request> requests;
    QHash<QString, QByteArray> answers;
    Gates gates;
};

}  // namespace

TEST(AvatarPhotoCache, AsksOncePerKeyAndKeepsInitialsOnEveryFailure) {
    struct Case {
        const char* key;
        std::optional<QByteArray> answer;
        bool photo;
    };
    const std::vector<Case> cases{
        {"u-photo", pngOf(Qt::red), true},
        {"u-none", std::nullopt, false},
        {"u-empty", QByteArray(), false},
        {"u-garbage", QByteArray("<html>not an image</html>"), false},
        {"throw-1", std::nullopt, false},
    };
    RecordingPhotos source;
    AvatarPhotoCache cache(&source);
    QSignalSpy ready(&cache, &AvatarPhotoCache::photoReady);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.answer) source.answers.insert(c.key, *c.answer);
        // The gate must be closed before the first photo() call, or the answer could arrive before
        // the pending checks.
        source.gates.hold(c.key);
        EXPECT_EQ(cache.photo(c.key, "lib1", QString("t1")), nullptr);
        EXPECT_TRUE(cache.isPending(c.key));
        EXPECT_EQ(cache.photo(c.key, "lib1"), nullptr) << "no second request while pending";
        source.gates.release(c.key);
        ASSERT_TRUE(waitUntil([&] { return !cache.isPending(c.key); }));
        // This further call also shows, through the request count below, that a key which failed
        // is not asked for again.
        EXPECT_EQ(cache.photo(c.key, "lib1") != nullptr, c.photo);
    }
    EXPECT_EQ(source.requests.size(), cases.size());
    EXPECT_EQ(source.requests[0].tenantId, std::optional<QString>("t1"));
    // Five keys were loaded but one signal is expected, as failures change the state silently.
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0][0].toString(), "u-photo");
    EXPECT_EQ(cache.photo("", "lib1"), nullptr);
    EXPECT_EQ(source.requests.size(), cases.size()) << "an empty key is never asked for";
}

TEST(AvatarPhotoCache, AnAnswerAfterTheCacheIsGoneIsDropped) {
    RecordingPhotos source;
    source.answers.insert("late", pngOf(Qt::blue));
    source.gates.hold("late");
    {
        AvatarPhotoCache cache(&source);
        cache.photo("late", "lib1");
    }
    // Resumes the waiting load, which must now return without touching the destroyed cache.
    source.gates.release("late");
    QCoreApplication::processEvents();
    EXPECT_EQ(source.requests.size(), 1u);
}
