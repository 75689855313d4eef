/*
 * Checks the texts derived from a user and the way photos reach avatar widgets through a shared
 * cache. The first test is a table of users with their expected initials, tooltip and name. The
 * second puts avatars and tiles on one page, backed by a photo source that notes each request, and
 * looks at photos, names and the description's height before saving a picture.
 */
#include "features/file_manager/widget/avatars/avatars.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "corvanta_ui/controls.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/utils/avatar_photo_test_support.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

FileUser user(QString displayName, std::optional<QString> email, QString id = "u1") {
    FileUser u;
    u.id = std::move(id);
    u.displayName = std::move(displayName);
    u.email = std::move(email);
    return u;
}

// Stands in for the photo backend: it has a picture for one key and nothing for others. It never
// suspends, so an answer is there as soon as it is asked, and the test needs no event loop to see
// photos. The list keeps repeated requests, which shows whether the cache merges them.
class OnePhoto : public UserPhotoSource {
public:
    QCoro::Task<std::optional<QByteArray>> loadUserPhoto(QString key, QString,
                                                         std::optional<QString>) override {
        asked << key;
        const QByteArray bytes = pngOf(Qt::darkGreen, 16);
        co_return key == "with-photo" ? std::optional(bytes) : std::nullopt;
    }
    QStringList asked;
};

}  // namespace

TEST(Avatars, InitialsTooltipAndName) {
    struct Case {
        const char* name;
        std::optional<FileUser> user;
        AvatarText expected;
    };
    // Initials keep the case of the name, and two blanks in a row leave an empty second word,
    // hence "A" alone. Characters outside the basic plane take two UTF-16 units each and must not
    // be split. Markup is plain text, so its first initial is "<".
    const std::vector<Case> cases{
        {"two words", user("Ada Lovelace", "ada@x.de"), {"AL", "Ada Lovelace", "ada@x.de"}},
        {"one word", user("ada", std::nullopt), {"a", "ada", "ada"}},
        {"two blanks",
         user("Ada  Lovelace", std::nullopt),
         {"A", "Ada  Lovelace", "Ada  Lovelace"}},
        {"blank name, mail", user("   ", "mara@x.de"), {"m", "   ", "mara@x.de"}},
        {"no name, no mail", user("", std::nullopt), {"NA", "Deleted user", ""}},
        {"no user", std::nullopt, {"NA", "Deleted user", ""}},
        {"outside the basic plane",
         user(QStringLiteral("\U0001D49Cda \U0001F600mile"), {}),
         {QStringLiteral("\U0001D49C\U0001F600"), QStringLiteral("\U0001D49Cda \U0001F600mile"),
          QStringLiteral("\U0001D49Cda \U0001F600mile")}},
        {"markup", user("<b>Bob</b> Ray", {}), {"<R", "<b>Bob</b> Ray", "<b>Bob</b> Ray"}},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message, which would otherwise not tell which entry of
        // the table failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(avatarTextOf(c.user), c.expected);
    }
}

TEST(Avatars, PhotosArriveThroughTheCacheAndTilesDraw) {
    // Source, cache and page are destroyed in reverse order, so the widgets go before the cache
    // they listen to, and the cache before its source.
    OnePhoto source;
    AvatarPhotoCache cache(&source);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    // The user id here equals the principal name used below, so both avatars ask the cache for the
    // same key and library and share one request.
    auto* named = makeUserAvatar(user("Ada Lovelace", "ada@x.de", "with-photo"), true, 15, "lib1",
                                 &cache, &page);
    column->addWidget(named);
    auto* upn = new SharePointAvatarUpn({.showName = true,
                                         .radius = 15,
                                         .libraryId = "lib1",
                                         .principalName = "with-photo",
                                         .name = "Ada Lovelace"},
                                        &cache, &page);
    column->addWidget(upn);
    auto* none = new SharePointAvatarUpn({.radius = 15, .principalName = "nobody", .name = "Bo Ek"},
                                         &cache, &page);
    column->addWidget(none);
    EXPECT_EQ(source.asked, (QStringList{"with-photo", "nobody"})) << "one request per key";
    EXPECT_TRUE(upn->hasPhoto());
    EXPECT_FALSE(none->hasPhoto());
    EXPECT_EQ(none->initials(), "BE");
    // The returned widget is the row around the avatar, named after the e-mail address because
    // that goes before the display name.
    EXPECT_EQ(named->accessibleName(), "ada@x.de");

    // 700 characters, far more than two lines in a page 360 wide, so the height limit really
    // applies.
    const QString longText = QString("A description that goes on and on. ").repeated(20);
    auto* tile =
        new CorvantaListTile({.title = "Invoice <template>", .description = longText}, &page);
    column->addWidget(tile);
    auto* bare = new CorvantaListTile({.title = "No description"}, &page);
    column->addWidget(bare);
    // No label is created without a description, so callers must expect null here.
    EXPECT_EQ(bare->descriptionLabel(), nullptr);
    QSignalSpy pressed(tile, &CorvantaListTile::pressed);
    page.resize(360, 320);
    page.show();
    // Lets the layout run first; until then the label has no final height to compare.
    QCoreApplication::processEvents();
    ASSERT_TRUE(tile->descriptionLabel());
    EXPECT_LE(tile->descriptionLabel()->height(),
              2 * tile->descriptionLabel()->fontMetrics().lineSpacing());
    for (QWidget* w : {static_cast<QWidget*>(tile), static_cast<QWidget*>(upn)})
        EXPECT_FALSE(w->accessibleName().isEmpty());
    EXPECT_TRUE(page.grab().save(screensDir("avatars") + "/avatars-and-tiles.png"));
}
