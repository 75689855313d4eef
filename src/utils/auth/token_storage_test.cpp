/*
 * Tests how values are split, replaced and cleared in the store and how tokens are cached above
 * it. A second SecureStorage or TokenStorage on the same service shows what really reached the
 * store, since the caches and the loaded list of names belong to one object. runTask drives a
 * coroutine and hands back its value or its exception, so the steps normally run one after
 * another. The last test instead starts a read, makes a change and then finishes the read.
 */
#include "utils/auth/token_storage.h"

#include <gtest/gtest.h>

#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "support/test_support.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// Each test works in its own part of the real Secret Service of the test session.
QString freshService() {
    return QStringLiteral("corvanta-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class SecureStorageTest : public testing::Test {
protected:
    // Declared before storage, which is built from it: members are initialised in the order of
    // their declaration.
    QString service = freshService();
    SecureStorage storage{service};
    // A second store on the same entries sees only what reached the platform store.
    std::optional<QString> raw(const QString& name) {
        // This read follows a count entry, so a split value comes back joined, while the name of a
        // piece gives that piece alone.
        SecureStorage other(service);
        return runTask(other.read(name));
    }
};

// Repeats a to z. As 512 is 19 * 26 + 18, the second piece starts with "s" and not "a", so pieces
// joined in the wrong order show in a comparison.
QString longValue(int length) {
    QString value;
    for (int i = 0; i < length; ++i) value += QChar(u'a' + i % 26);
    return value;
}

}  // namespace

TEST_F(SecureStorageTest, ChunksOnlyAboveTheLimit) {
    struct Case {
        int length;
        int pieces;
    };
    // The limit itself stays plain. 2561 is 5 * 512 + 1 and needs six pieces; 5000 is 9 * 512 +
    // 392 and needs ten.
    for (const Case& c : {Case{0, 0}, Case{2560, 0}, Case{2561, 6}, Case{5000, 10}}) {
        SCOPED_TRACE(c.length);
        const QString name = QStringLiteral("auth_len%1").arg(c.length);
        const QString value = longValue(c.length);
        runTask(storage.write(name, value));
        EXPECT_EQ(runTask(storage.read(name)), value);

        const auto count = raw(SecureStorage::countEntryName(name));
        if (c.pieces == 0) {
            EXPECT_FALSE(count);
            EXPECT_EQ(raw(SecureStorage::pieceEntryName(name, 1)), std::nullopt);
        } else {
            EXPECT_EQ(count, QString::number(c.pieces));
            EXPECT_EQ(raw(SecureStorage::pieceEntryName(name, 1)), value.left(512));
            // For 2561 the last piece starts at 5 * 512 = 2560 and holds a single character.
            EXPECT_EQ(raw(SecureStorage::pieceEntryName(name, c.pieces)),
                      value.mid((c.pieces - 1) * 512));
            // Pieces are numbered from 1, so the neighbours at both ends must be absent.
            EXPECT_FALSE(raw(SecureStorage::pieceEntryName(name, 0)));
            EXPECT_FALSE(raw(SecureStorage::pieceEntryName(name, c.pieces + 1)));
        }
    }
}

TEST_F(SecureStorageTest, ShortValueOverChunkedOneReplacesItAndItsPieces) {
    const QString name = QStringLiteral("auth_overwrite");
    // 3000 characters make five full pieces and one of 440; all six and the count have to go with
    // the next write.
    runTask(storage.write(name, longValue(3000)));
    runTask(storage.write(name, QStringLiteral("fresh")));
    EXPECT_EQ(runTask(storage.read(name)), QStringLiteral("fresh"));
    EXPECT_FALSE(raw(SecureStorage::countEntryName(name)));
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(raw(SecureStorage::pieceEntryName(name, i))) << i;

    // And back to a longer one: the old plain entry goes.
    runTask(storage.write(name, longValue(2600)));
    EXPECT_EQ(runTask(storage.read(name)), longValue(2600));
    runTask(storage.remove(name));
    // For a split value remove deletes just the count and the pieces, so this also shows that the
    // long write had deleted the plain "fresh".
    EXPECT_FALSE(raw(name));
    EXPECT_FALSE(runTask(storage.read(name)));
}

TEST_F(SecureStorageTest, DamagedCountFailsReadAndDeleteButNotWrite) {
    const QString name = QStringLiteral("auth_damaged");
    // Stored as an ordinary short value under the count entry's name, "x1" is what the next read
    // of auth_damaged tries to parse.
    runTask(storage.write(SecureStorage::countEntryName(name), QStringLiteral("x1")));
    EXPECT_THROW(runTask(storage.read(name)), SecureStorageError);
    EXPECT_THROW(runTask(storage.remove(name)), SecureStorageError);
    // write swallows the parse error and deletes the bad count, so the name can be used again.
    runTask(storage.write(name, QStringLiteral("v")));
    EXPECT_EQ(runTask(storage.read(name)), QStringLiteral("v"));
}

TEST_F(SecureStorageTest, MissingPieceGivesNothing) {
    const QString name = QStringLiteral("auth_gap");
    runTask(storage.write(name, longValue(3000)));
    // The piece has no count entry of its own, so remove treats it as a plain value. The five left
    // must not be joined into a shorter token.
    runTask(storage.remove(SecureStorage::pieceEntryName(name, 3)));
    EXPECT_FALSE(runTask(storage.read(name)));
}

TEST(TokenStorageTest, EntryNamesModesCachesAndClearing) {
    const QString service = freshService();
    bool sharing = false;
    // The lambda holds `sharing` by reference, so setting the variable below switches the mode of
    // the same object.
    TokenStorage tokens([&] { return sharing; }, std::make_unique<SecureStorage>(service));
    SecureStorage raw(service);
    const QString key = QStringLiteral("auth_t1");

    runTask(tokens.saveToken(key, QStringLiteral("access-normal")));
    runTask(tokens.saveRefreshToken(key, QStringLiteral("refresh-normal")));
    runTask(tokens.savePassword(key, QStringLiteral("pw")));
    runTask(tokens.saveUsername(key, QStringLiteral("user")));
    runTask(
        tokens.saveExpiryDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC), key));
    EXPECT_EQ(runTask(raw.read(key + "_acess_token")), QStringLiteral("access-normal"));
    // The refresh token lies under the connection key itself, with no suffix in normal mode.
    EXPECT_EQ(runTask(raw.read(key)), QStringLiteral("refresh-normal"));
    EXPECT_EQ(runTask(raw.read(key + "_password")), QStringLiteral("pw"));
    EXPECT_EQ(runTask(raw.read(key + "_username")), QStringLiteral("user"));
    EXPECT_EQ(runTask(raw.read(key + "_expiry")), QStringLiteral("2026-03-04 05:06:07.089Z"));
    EXPECT_THROW(runTask(tokens.saveRefreshToken(key, std::nullopt)), std::invalid_argument);

    // Sharing mode sees none of the normal mode's tokens, not even from the cache.
    sharing = true;
    // The token saved above is cached under "auth_t1"; the lookup now uses "auth_t1_sharing" and
    // misses.
    EXPECT_FALSE(runTask(tokens.getToken(key)));
    EXPECT_FALSE(runTask(tokens.getRefreshToken(key)));
    runTask(tokens.saveToken(key, QStringLiteral("access-sharing")));
    EXPECT_EQ(runTask(raw.read(key + "_acess_token_sharing")), QStringLiteral("access-sharing"));
    sharing = false;
    EXPECT_EQ(runTask(tokens.getToken(key)), QStringLiteral("access-normal"));

    // Answers come from memory once known: a change behind the store's back is not seen.
    runTask(raw.write(key + "_acess_token", QStringLiteral("changed")));
    EXPECT_EQ(runTask(tokens.getToken(key)), QStringLiteral("access-normal"));
    // The password has no cache, so the new value shows at once.
    runTask(raw.write(key + "_password", QStringLiteral("pw2")));
    EXPECT_EQ(runTask(tokens.getPassword(key)), QStringLiteral("pw2"));

    // A second store reads what the first wrote.
    TokenStorage restarted({}, std::make_unique<SecureStorage>(service));
    EXPECT_EQ(runTask(restarted.getRefreshToken(key)), QStringLiteral("refresh-normal"));

    // deleteId with the connection key removes the refresh entry only.
    runTask(tokens.deleteId(key));
    EXPECT_FALSE(runTask(raw.read(key)));
    // The cached copy has to go too, or it would be returned here.
    EXPECT_FALSE(runTask(tokens.getRefreshToken(key)));
    EXPECT_TRUE(runTask(raw.read(key + "_password")));

    // This also covers the entry saved in sharing mode, although the mode is normal now, since its
    // name is in the list.
    runTask(tokens.clearAll());
    for (const QString& name : {key + "_acess_token", key + "_acess_token_sharing",
                                key + "_password", key + "_username", key + "_expiry"})
        EXPECT_FALSE(runTask(raw.read(name))) << name.toStdString();
    EXPECT_FALSE(runTask(tokens.getToken(key)));
}

TEST(TokenStorageTest, SavesPreparedAheadStillKeepTheNamesOfEarlierRunsForClearing) {
    const QString service = freshService();
    const QString key = QStringLiteral("auth_t1");
    // The temporary object lives to the end of the full statement, so it outlasts the task that
    // runTask drives.
    runTask(TokenStorage({}, std::make_unique<SecureStorage>(service))
                .saveToken(key, QStringLiteral("old")));
    // A later start prepares its saves while it waits, then stores the renewed tokens.
    TokenStorage tokens({}, std::make_unique<SecureStorage>(service));
    // Loads the list that holds "auth_t1_acess_token". The saves below add to it; a list begun
    // anew would lose that name and leave the entry behind.
    runTask(tokens.prepareSaves());
    runTask(tokens.saveRefreshToken(key, QStringLiteral("refresh")));
    runTask(tokens.saveExpiryDateTime(QDateTime::currentDateTimeUtc(), key));
    // Clearing goes by the list of names: the earlier run's entry goes with the new ones.
    runTask(tokens.clearAll());
    SecureStorage raw(service);
    for (const QString& name : {key, key + "_acess_token", key + "_expiry"})
        EXPECT_FALSE(runTask(raw.read(name))) << name.toStdString();
}

TEST(TokenStorageTest, LongTokenRoundTripsAndIsReplacedByShortOne) {
    const QString service = freshService();
    TokenStorage tokens({}, std::make_unique<SecureStorage>(service));
    const QString key = QStringLiteral("auth_long");
    // 4000 characters give eight pieces, the last one of 416.
    runTask(tokens.saveRefreshToken(key, longValue(4000)));
    // A new object has empty caches, so its answer has to come from the store.
    TokenStorage second({}, std::make_unique<SecureStorage>(service));
    EXPECT_EQ(runTask(second.getRefreshToken(key)), longValue(4000));
    runTask(tokens.saveRefreshToken(key, QStringLiteral("short")));
    TokenStorage third({}, std::make_unique<SecureStorage>(service));
    EXPECT_EQ(runTask(third.getRefreshToken(key)), QStringLiteral("short"));
}

TEST(TokenStorageTest, DeletingAConnectionRemovesAllItsEntriesOnly) {
    const QString service = freshService();
    TokenStorage tokens({}, std::make_unique<SecureStorage>(service));
    SecureStorage raw(service);
    for (const QString& key : {QStringLiteral("auth_a"), QStringLiteral("auth_b")}) {
        runTask(tokens.saveToken(key, QStringLiteral("t")));
        runTask(tokens.saveRefreshToken(key, longValue(3000)));
        runTask(tokens.savePassword(key, QStringLiteral("p")));
    }
    // This also asks for the deletion of entries that were not saved, such as the user name; a
    // missing entry counts as deleted.
    runTask(tokens.deleteConnection(QStringLiteral("auth_a")));
    EXPECT_FALSE(runTask(tokens.getToken(QStringLiteral("auth_a"))));
    EXPECT_FALSE(runTask(tokens.getRefreshToken(QStringLiteral("auth_a"))));
    EXPECT_FALSE(runTask(raw.read(QStringLiteral("auth_a_password"))));
    // The refresh token was split, so its pieces must go with it.
    EXPECT_FALSE(runTask(raw.read(SecureStorage::pieceEntryName(QStringLiteral("auth_a"), 1))));
    EXPECT_EQ(runTask(tokens.getRefreshToken(QStringLiteral("auth_b"))), longValue(3000));
}

// A read of the keyring that was under way while the token was replaced or deleted (a read
// ahead at start-up, say) must not put the old value into memory: later reads would get it
// instead of the new token, or get back a token deleted by a sign-out.
TEST(TokenStorageTest, AReadUnderWayDuringAChangeLeavesTheChangeInMemory) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(TokenStorage&, const QString&)> change;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"replaced",
         [](TokenStorage& tokens, const QString& key) {
             return tokens.saveRefreshToken(key, QStringLiteral("refresh-new"));
         },
         QStringLiteral("refresh-new")},
        {"connection deleted",
         [](TokenStorage& tokens, const QString& key) { return tokens.deleteConnection(key); },
         std::nullopt},
        {"all cleared", [](TokenStorage& tokens, const QString&) { return tokens.clearAll(); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString service = freshService();
        const QString key = QStringLiteral("auth_ahead");
        runTask(TokenStorage({}, std::make_unique<SecureStorage>(service))
                    .saveRefreshToken(key, QStringLiteral("refresh-old")));
        TokenStorage tokens({}, std::make_unique<SecureStorage>(service));
        // Creating the task starts it: it notes changes_ and waits on the store. The change below
        // raises the counter, so on finishing the task must not cache "refresh-old".
        QCoro::Task<std::optional<QString>> ahead = tokens.getRefreshToken(key);
        runTask(c.change(tokens, key));
        runTask(std::move(ahead));
        // After a replacement this answer comes from memory; after a deletion the caches are empty
        // and the store has nothing.
        EXPECT_EQ(runTask(tokens.getRefreshToken(key)), c.expected);
    }
}
