// Previews by library and file: one request per key at a time, missing ones stay missing,
// pictures bounded in bytes, and previews by address fetched from a local server through a disk
// cache.
#include "features/file_manager/cubit/thumbnails_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QHttpServer>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QTemporaryDir>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

QByteArray pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The start of the file id picks the answer: no preview, bytes that are no picture, an address, or
// else a 100 x 100 picture.
class PreviewRepository : public FakeRepository {
public:
    using FakeRepository::FakeRepository;
    QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override {
        // Logged before the gate, so a load that is held there already counts as asked.
        asked << fileId;
        co_await gates.pass(fileId);
        if (fileId.startsWith("none")) co_return std::nullopt;
        if (fileId.startsWith("bad")) co_return PreviewImage{{}, {}, QByteArray("no picture")};
        // Cuts off the four characters of "url:" and leaves the address.
        if (fileId.startsWith("url:")) co_return PreviewImage{fileId.mid(4), {}, {}};
        co_return PreviewImage{{}, {}, pngBytes(100, 100)};
    }
    QStringList asked;
};

}  // namespace

// Covers joining a load under way, keeping libraries apart, and remembering a preview that is
// absent or cannot be decoded.
TEST(ThumbnailsCache, OverlappingLoadsAskOnceAndAMissingPreviewStaysMissing) {
    auto repo = std::make_shared<PreviewRepository>("lib1");
    auto other = std::make_shared<PreviewRepository>("lib2");
    ThumbnailsCache cache;
    // Holding the gate keeps the first load unfinished, so the second call surely overlaps it.
    repo->gates.hold("a");
    auto first = cache.getAndLoad("a", repo);
    auto second = cache.getAndLoad("a", repo);
    EXPECT_EQ(repo->asked, QStringList{"a"});
    repo->gates.release("a");
    const auto one = runTask(std::move(first));
    const auto two = runTask(std::move(second));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->picture.size(), QSize(100, 100));
    // Still one request after both have their answer: the second was served from the entry stored
    // by the first.
    EXPECT_EQ(repo->asked, QStringList{"a"});

    // The same file id in another library is another entry.
    EXPECT_FALSE(cache.get("a", *other));
    EXPECT_TRUE(runTask(cache.getAndLoad("a", other)));

    // Each id is loaded twice and asked once, so the second answer comes from the missing set. An
    // undecodable preview ends there just like an absent one.
    for (const char* id : {"none1", "bad1"}) {
        EXPECT_FALSE(runTask(cache.getAndLoad(id, repo))) << id;
        EXPECT_FALSE(runTask(cache.getAndLoad(id, repo))) << id;
        EXPECT_EQ(repo->asked.count(id), 1) << id;
        EXPECT_TRUE(cache.isMissing(ThumbnailsCache::key(id, *repo)));
    }
}

TEST(ThumbnailsCache, PicturesStayWithinTheirBudgetAndComeBackOnNeed) {
    auto repo = std::make_shared<PreviewRepository>("lib1");
    // 100 x 100 pixels at 4 bytes make 40000 bytes, so the budget of three is 120000.
    const qint64 one = QImage(100, 100, QImage::Format_ARGB32).sizeInBytes();
    ThumbnailsCache cache(nullptr, 3 * one);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(runTask(cache.getAndLoad(QString::number(i), repo)));
    EXPECT_LE(cache.heldBytes(), 3 * one);
    // The fourth picture brings the total to 160000 and pushes out "0", the least recently used.
    // After all ten, "7", "8" and "9" are left.
    EXPECT_FALSE(cache.get("0", *repo));
    EXPECT_TRUE(cache.get("9", *repo));
    // Dropped is not missing: asked again when needed.
    EXPECT_TRUE(runTask(cache.getAndLoad("0", repo)));
    EXPECT_EQ(repo->asked.count("0"), 2);
    EXPECT_LE(cache.heldBytes(), 3 * one);
}

// Runs the address path against a real server and then again with a new cache object, to show that
// the disk cache spares the second fetch.
TEST(ThumbnailsCache, PreviewsByAddressComeFromTheServerOnceThenFromTheDiskCache) {
    QHttpServer server;
    int served = 0;
    server.route("/thumb/<arg>", [&](const QString& name) {
        ++served;
        if (name == "big")
            return QHttpServerResponse("image/png", QByteArray(12 * 1024 * 1024, 'x'));
        if (name == "missing")
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        QHttpServerResponse response("image/png", pngBytes(800, 400));
        // Lets the disk cache keep the reply and serve it again without asking the server.
        response.setHeader("Cache-Control", "max-age=3600");
        return response;
    });
    // Port 0 lets the system choose a free port; a result of 0 means that listening failed.
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    const QString base = QString("http://127.0.0.1:%1/thumb/").arg(port);

    QTemporaryDir dir;
    QNetworkAccessManager network;
    // The manager is the parent and deletes the disk cache.
    auto* disk = new QNetworkDiskCache(&network);
    disk->setCacheDirectory(dir.path());
    network.setCache(disk);
    auto repo = std::make_shared<PreviewRepository>("lib1");
    {
        ThumbnailsCache cache(&network);
        const auto picture = runTask(cache.getAndLoad("url:" + base + "photo", repo));
        ASSERT_TRUE(picture);
        // Scaled down on decoding.
        EXPECT_EQ(picture->picture.width(), ThumbnailsCache::kMaxSide);
        EXPECT_FALSE(runTask(cache.getAndLoad("url:" + base + "missing", repo)));
        EXPECT_FALSE(runTask(cache.getAndLoad("url:" + base + "big", repo)));
    }
    // Counted after the first cache is gone, so a later rise could only come from the new one.
    const int before = served;
    // Starts with no pictures in memory but uses the same network manager, and so the same disk
    // cache.
    ThumbnailsCache restarted(&network);
    EXPECT_TRUE(runTask(restarted.getAndLoad("url:" + base + "photo", repo)));
    EXPECT_EQ(served, before);
}

TEST(ResizeColumnCubit, OnlyTheThreeResizableColumnsTakeAWidth) {
    // The expected widths stand in the order name, size, lastModified. A column that is not
    // resized keeps its default: no width, 100 and 150. Unknown keys leave the default state
    // unchanged.
    const struct {
        const char* key;
        ResizeColumnState expected;
    } cases[] = {
        {"name", {240.0, 100, 150}},
        {"size", {std::nullopt, 240, 150}},
        {"lastModified", {std::nullopt, 100, 240}},
        {"createdBy", {}},
        {"select", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // A new object per case, so a width set by one case cannot show up in the next.
        ResizeColumnCubit widths;
        widths.resizeColumnOnUpdate(c.key, 240);
        EXPECT_EQ(widths.state(), c.expected) << c.key;
    }
}
