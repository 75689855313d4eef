/*
 * Checks the file manager's records, mainly that what they write reads back equal. The date tests
 * compare the hand-made ISO form with Qt's calendar and the fast reader with the full grammar. The
 * record tests cover key order, defaults and refused input, and compare the streamed text with the
 * JSON tree. Most tests walk a table of cases and name the current one with SCOPED_TRACE, so a
 * failure tells which row broke.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <ctime>
#include <functional>
#include <limits>

#include "features/file_manager/models/file_manager_grid_fields.h"
#include "features/storage/models/file_history.h"
#include "features/storage/models/file_manager_directory.h"
#include "features/storage/models/permission.h"
#include "models/action_exception.h"
#include "utils/json_text_writer.h"

using namespace corvanta;

namespace {

// A null email leaves the optional unset, which is not the same as an empty one; the display name
// is fixed.
FileUser user(const char* email, const char* id = "u1") {
    FileUser u;
    if (email) u.email = QString::fromUtf8(email);
    u.id = QString::fromUtf8(id);
    u.displayName = QStringLiteral("Ada");
    return u;
}

// The two dates differ on purpose: lastModified is UTC with 456 extra microseconds and creatad is
// local with whole seconds, so one record covers both written forms.
FileManagerFile file(const QString& name, bool isNew = false) {
    FileManagerFile f;
    f.name = name;
    f.id = QStringLiteral("id-") + name;
    f.lastModified = DateTime::fromMicroseconds(1709647629120456, true);
    f.creatad = DateTime::fromMicroseconds(1709647629000000, false);
    f.size = 42;
    f.parentId = QStringLiteral("p");
    f.isNew = isNew;
    return f;
}

// Holds only the required keys, so the tests can see the defaults and break one key at a time.
json fileJson() {
    return json::parse(R"({"name":"a.txt","id":"1","lastModified":"2024-03-05T13:07:09.120Z",
        "creatad":"2024-03-05T14:07:09.120","size":3,"parentId":"","isNew":false})");
}

}  // namespace

TEST(DateTimeTest, WritesMillisecondsMicrosecondsAndZoneAndReadsThemBack) {
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9, 120), Qt::LocalTime);
    const DateTime localValue(local);
    EXPECT_EQ(localValue.toIso(), "2024-03-05T14:07:09.120");
    EXPECT_FALSE(localValue.isUtc());
    const DateTime utc(QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9, 120), QTimeZone::utc()));
    EXPECT_EQ(utc.toIso(), "2024-03-05T13:07:09.120Z");
    // Adds 456 to an instant of whole milliseconds, so the fraction must grow from three digits to
    // six.
    const auto micro = DateTime::fromMicroseconds(utc.microsecondsSinceEpoch() + 456, true);
    EXPECT_EQ(micro.toIso(), "2024-03-05T13:07:09.120456Z");
    // Equality covers the zone flag as well as the instant, as shown by the local text having to
    // come back as local.
    for (const DateTime& d : {localValue, utc, micro}) EXPECT_EQ(DateTime::parse(d.toIso()), d);

    struct Case {
        const char* text;
        std::optional<qint64> utcMicros;  // nullopt: must fail
    };
    // The instant 2024-03-05T13:07:09.120Z, which the accepted texts below name in various zones
    // and spellings.
    const qint64 base = utc.microsecondsSinceEpoch();
    // The offsets are chosen to cancel out: 18:37 at +05:30 and 12:07 at -0100 are both 13:07 UTC.
    // The seventh digit of .1204567 is cut, leaving 456 microseconds over base. The refused rows
    // break the calendar (month 13, 29 February 2023), the clock (second 60) or the grammar (a
    // point without digits, a one-digit offset hour).
    const Case cases[] = {
        {"2024-03-05T13:07:09.120Z", base},
        {"2024-03-05T15:07:09.120+02:00", base},
        {"2024-03-05T12:07:09.120-0100", base},
        {"2024-03-05T13:07:09.1204567Z", base + 456},
        {"2024-03-05 13:07:09.12Z", base},
        {"2024-03-05T13:07:09,12z", base},
        {"2024-03-05T18:37:09.120+05:30", base},
        {"2024-03-05T15:07:09.120+02", base},
        {"20240305T130709.120Z", base},
        {"2024-03-05T13:07:09.120 Z", base},
        {"2024-13-05T13:07:09Z", std::nullopt},
        {"2023-02-29T13:07:09Z", std::nullopt},
        {"2024-03-05T13:07:60Z", std::nullopt},
        {"2024-03-05T13:07:09.Z", std::nullopt},
        {"2024-03-05T13:07:09.120Zx", std::nullopt},
        {"2024-03-05T13:07:09.120+2:00", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = DateTime::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(DateTime::parseUtf8(c.text), parsed) << "the stored text's reader agrees";
        // ASSERT and not EXPECT, because the lines below dereference both optionals.
        ASSERT_EQ(parsed.has_value(), c.utcMicros.has_value());
        if (!parsed) continue;
        EXPECT_TRUE(parsed->isUtc());
        EXPECT_EQ(parsed->microsecondsSinceEpoch(), *c.utcMicros);
    }
    // Without a zone the text means local time, so no fixed instant can be expected, only the
    // flag.
    EXPECT_FALSE(DateTime::parse("2024-03-05T14:07:09")->isUtc());
}

// The written form is computed without Qt's calendar for four-digit years: it must give
// Qt's fields, in a zone with daylight saving too.
TEST(DateTimeTest, WrittenFormMatchesTheCalendarAcrossYearsAndZoneChanges) {
    // A null array means the variable was not set, which the end of the test must tell from a
    // variable set to nothing.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps its zone data until told to read TZ again.
    tzset();
    const qint64 kMs = 1000;
    const qint64 summer2024 = 1719792000000 * kMs;  // 2024-07-01T00:00:00Z
    // Berlin is two hours ahead in July, so midnight UTC must read 02:00. If the zone were not in
    // force, the local rows would not meet the clock changes they are meant for.
    EXPECT_EQ(DateTime::fromMicroseconds(summer2024, false).toIso(), "2024-07-01T02:00:00.000")
        << "the zone took effect";
    // The values sit on edges: both sides of 1970, where rounding must go down; the end of
    // February in the leap year 2000 and the start of March in 1900, which had no leap day; both
    // clock changes of 2024; and the limits of four-digit years. The last microsecond of 9999 is
    // already the year 10000 in Berlin, so its local form takes the branch that uses Qt's calendar
    // while its UTC form does not.
    const qint64 instants[] = {
        0,
        -1,
        1,
        999,
        summer2024 + 123456,
        1709164800000 * kMs,          // 2024-02-29
        951782400000 * kMs - 1,       // the last microsecond of 2000-02-28
        -2203891200000 * kMs,         // 1900-03-01
        1711846800000 * kMs - kMs,    // a millisecond before summer time begins
        1711846800000 * kMs,          // summer time begins
        1729990800000 * kMs - 1,      // just before summer time ends
        1729990800000 * kMs,          // summer time ends
        253402300799999 * kMs + 999,  // the last microsecond of 9999
        -62135596800000 * kMs,        // 0001-01-01
        253402300800000 * kMs,        // 10000-01-01, written by Qt's calendar
    };
    for (const qint64 micros : instants) {
        for (const bool utc : {true, false}) {
            SCOPED_TRACE(std::to_string(micros) + (utc ? " UTC" : " local"));
            const DateTime value = DateTime::fromMicroseconds(micros, utc);
            // Qt's own date and time fields serve as the independent reference for the integer
            // arithmetic in isoText.
            const QDateTime fields = value.toQDateTime();
            // The remainder of a negative number is negative in C++, so 1000 is added before
            // reducing again: -1 gives -1, then 999.
            const qint64 micro = ((micros % 1000) + 1000) % 1000;
            QString expected = QString::asprintf(
                "%04d-%02d-%02dT%02d:%02d:%02d.%03d", fields.date().year(), fields.date().month(),
                fields.date().day(), fields.time().hour(), fields.time().minute(),
                fields.time().second(), fields.time().msec());
            // Mirrors the writer's rule that the last three digits appear only when they are not
            // zero.
            if (micro) expected += QString::asprintf("%03d", int(micro));
            if (utc) expected += 'Z';
            EXPECT_EQ(value.toIso(), expected);
            EXPECT_EQ(value.isoText().view(), expected.toStdString());
            EXPECT_EQ(DateTime::parse(expected), value);
        }
    }
    // The zone belongs to the whole process, so it is put back for the tests that follow. The loop
    // above uses EXPECT only, so a failed row still gets here.
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

// Every instant the record can hold is written in a form that reads back equal, years before 0
// and past 9999 included; the fast path of the common form and the full grammar read every text
// alike; texts naming an instant outside the range held are refused, never wrapped.
TEST(DateTimeTest, EveryWrittenFormReadsBackAndBothGrammarsAgree) {
    const qint64 kMax = std::numeric_limits<qint64>::max();
    const qint64 kMin = std::numeric_limits<qint64>::min();
    struct Written {
        qint64 micros;
        const char* utcText;
    };
    // The fraction of the largest value shows how it is put together: 9223372036854775807
    // microseconds end in 775 milliseconds and 807 microseconds, written as .775807.
    const Written written[] = {
        {kMax, "294247-01-10T04:00:54.775807Z"},
        {kMin, "-290308-12-21T19:59:05.224192Z"},
        {253402300800000000, "10000-01-01T00:00:00.000Z"},
        {-62162035200000000, "0000-03-01T00:00:00.000Z"},
        {-62167305600000000, "-0001-12-31T00:00:00.000Z"},
        {-62167305600000000 + 1, "-0001-12-31T00:00:00.000001Z"},
        {-377705116800000000, "-9999-01-01T00:00:00.000Z"},
        {1709647629120456, "2024-03-05T14:07:09.120456Z"},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(w.utcText);
        const DateTime utc = DateTime::fromMicroseconds(w.micros, true);
        EXPECT_EQ(utc.toIso(), w.utcText);
        EXPECT_EQ(DateTime::parse(utc.toIso()), utc);
        // Called directly because parse would answer a common text, such as the one of 2024, from
        // the fast reader and leave the full grammar untested.
        EXPECT_EQ(DateTime::parseFull(utc.toIso()), utc);
        EXPECT_EQ(DateTime::parseUtf8(utc.isoText().view()), utc);
        // Local times away from the very ends of the range, whose local fields would overflow.
        if (w.micros == kMax || w.micros == kMin) continue;
        const DateTime local = DateTime::fromMicroseconds(w.micros, false);
        EXPECT_EQ(DateTime::parse(local.toIso()), local) << local.toIso().toStdString();
        EXPECT_EQ(DateTime::parseFull(local.toIso()), local);
    }

    struct Read {
        const char* text;
        std::optional<qint64> utcMicros;  // nullopt: refused
    };
    // The full grammar takes a signed year of up to six digits, as in +10000. The three rows at
    // 16:07:09.120 with +0200, +02 or a plain 14:07:09.120+00:00 spell one instant, since two
    // hours are taken off.
    const Read reads[] = {
        {"+10000-01-01T00:00:00Z", 253402300800000000},
        {"-000001-12-31T00:00:00Z", -62167305600000000},
        {"0000-03-01T00:00:00.000Z", -62162035200000000},
        {"0000-02-29T00:00:00Z", -62162035200000000 - 86400000000},
        {"294247-01-10T04:00:54.775808Z", std::nullopt},
        {"-290308-12-21T19:59:05.224191Z", std::nullopt},
        {"999999-12-31T23:59:59Z", std::nullopt},
        {"-999999-01-01T00:00:00Z", std::nullopt},
        {"2024-03-05T14:07:09.120+00:00", 1709647629120000},
        {"2024-03-05T16:07:09.120+0200", 1709647629120000},
        {"2024-03-05T16:07:09.120+02", 1709647629120000},
        {"2024-03-05T16:07:09.120+02:", std::nullopt},
        {"2024-03-05T16:07:09.120+2", std::nullopt},
        {"2024-03-05T16:07:09.120+24:00", std::nullopt},
        {"2024-03-05T16:07:09.120+02:60", std::nullopt},
        {"2024-03-05T16:07:09.120+02:00:00", std::nullopt},
        {"2024-03-05T24:00:00Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        const auto parsed = DateTime::parse(QString::fromLatin1(r.text));
        EXPECT_EQ(DateTime::parseFull(QString::fromLatin1(r.text)), parsed)
            << "the fast path and the full grammar agree";
        EXPECT_EQ(DateTime::parseUtf8(r.text), parsed);
        ASSERT_EQ(parsed.has_value(), r.utcMicros.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->microsecondsSinceEpoch(), *r.utcMicros);
        }
    }
}

// Covers a record with some optionals set and others absent, through both an ordered and a sorted
// JSON tree.
TEST(FileManagerFileTest, WritesEveryKeyInOrderAndReadsBackEqual) {
    FileManagerFile f = file("Report.PDF");
    f.createdBy = user("a@x");
    FileTag chip = FileTag::object();
    // Inserts the keys against the order of the tag record, so that the reordering on reading
    // becomes visible.
    for (const char* key : {"id", "value", "text"}) chip[key] = key;
    f.tags = std::vector<FileTag>{chip};
    f.recyclingDate = DateTime::fromMicroseconds(5, false);
    // The ordered tree keeps keys as they were inserted, so iterating it shows the order in which
    // the writer emitted them.
    const ordered_json j = f;
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "name", "id", "lastModified", "creatad", "size", "parentId", "isNew",
                        "revisionId", "canWrite", "hidden", "tags", "createdBy", "lastModifiedBy",
                        "webViewLink", "path", "recycledBy", "recyclingDate"}));
    EXPECT_EQ(j["lastModified"], "2024-03-05T14:07:09.120456Z");
    // Writing leaves a tag's keys as they are; only reading sorts them.
    EXPECT_EQ(j["tags"][0].dump(), R"({"id":"id","value":"value","text":"text"})");
    EXPECT_EQ(j["createdBy"].dump(),
              R"({"email":"a@x","id":"u1","displayName":"Ada","photoLink":null,"driveId":null})");
    // read back, the tag's keys come in the tag record's order
    const FileManagerFile back = j.get<FileManagerFile>();
    EXPECT_EQ(back.tags->front().dump(), R"({"text":"text","value":"value","id":"id"})");
    // Comparing ordered JSON objects takes key order into account, so f needs the reordered tag
    // before the records can be equal.
    f.tags = back.tags;
    EXPECT_EQ(back, f);
    // Plain json sorts its keys, so this also shows that reading does not depend on the order of
    // the input.
    EXPECT_EQ(json(f).get<FileManagerFile>(), f);
    // Records that compare equal must hash equal, or they would be lost in hashed containers.
    EXPECT_EQ(std::hash<FileManagerFile>()(j.get<FileManagerFile>()),
              std::hash<FileManagerFile>()(f));
}

// Shows first what absent keys turn into, then that one wrong value is enough to refuse the
// record.
TEST(FileManagerFileTest, ReadsDefaultsAndRejectsWrongKinds) {
    const FileManagerFile plain = fileJson().get<FileManagerFile>();
    EXPECT_TRUE(plain.canWrite);
    EXPECT_FALSE(plain.hidden);
    EXPECT_FALSE(plain.tags.has_value());
    EXPECT_TRUE(plain.lastModified.isUtc());
    EXPECT_FALSE(plain.creatad.isUtc());

    struct Case {
        const char* name;
        const char* key;
        json value;  // null with erase=true removes the key
        bool erase;
    };
    // Each row changes one key of a record that is otherwise readable, so the failure can only
    // come from that key. A size of 3.5 or "3" is refused, not converted.
    const Case failing[] = {
        {"no isNew", "isNew", nullptr, true},
        {"size as double", "size", 3.5, false},
        {"size as text", "size", "3", false},
        {"name null", "name", nullptr, false},
        {"bad date", "creatad", "soon", false},
        {"canWrite as text", "canWrite", "yes", false},
        {"tags not a list", "tags", json::object(), false},
        {"tag without value", "tags", json::parse(R"([{"text":"a"}])"), false},
        {"tag of unknown type", "tags", json::parse(R"([{"text":"a","value":"b","tagType":"x"}])"),
         false},
        {"user without id", "createdBy", json::parse(R"({"displayName":"x"})"), false},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh record for each row, so that changes do not add up.
        json j = fileJson();
        if (c.erase)
            j.erase(c.key);
        else
            j[c.key] = c.value;
        // Accepts an exception of whatever type, since the test is about refusal and not about the
        // message.
        EXPECT_ANY_THROW(j.get<FileManagerFile>());
    }

    // Null and an empty list both mean that there are no tags to show, yet they must stay distinct
    // records and be written back as they came.
    json nullTags = fileJson();
    nullTags["tags"] = nullptr;
    json emptyTags = fileJson();
    emptyTags["tags"] = json::array();
    const auto a = nullTags.get<FileManagerFile>();
    const auto b = emptyTags.get<FileManagerFile>();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.hasAnyTag());
    EXPECT_FALSE(b.hasAnyTag());
    EXPECT_EQ(json(a)["tags"], nullptr);
    EXPECT_EQ(json(b)["tags"], json::array());
}

// Uses a folder inside a folder, each with files, so that reading, writing and hashing have to
// recurse.
TEST(FileManagerDirectoryTest, RoundTripsATreeAndReadsFolderDefaults) {
    FileManagerDirectory child;
    child.name = "sub";
    child.id = "s";
    child.files = {file("x")};
    // A user without an email inside a child checks that a null survives two levels down.
    child.lastModifiedBy = user(nullptr);
    FileManagerDirectory root;
    root.name = "root";
    root.id = "r";
    root.isRoot = true;
    root.directories = {child};
    // One file is flagged as new and one is not, so the flag has to survive the round trip.
    root.files = {file("a", true), file("b")};
    root.itemsCount = 3;
    root.repositoryNextLink = "next";
    const ordered_json j = root;
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "name",           "id",           "directories", "files",
                        "isRoot",         "lastModified", "creatad",     "size",
                        "canWrite",       "hidden",       "isNew",       "repositoryNextLink",
                        "webUrl",         "path",         "parentId",    "createdBy",
                        "lastModifiedBy", "itemsCount",   "recycledBy",  "recyclingDate"}));
    // Absent optionals are written as null, not left out, which keeps the set of keys the same for
    // each folder.
    EXPECT_EQ(j["recyclingDate"], nullptr);
    EXPECT_EQ(j.get<FileManagerDirectory>(), root);
    // Goes through the sorted tree, so the hash must not depend on the order in which the keys
    // were read.
    EXPECT_EQ(hashValue(json(root).get<FileManagerDirectory>()), hashValue(root));

    // Holds the required keys alone; the empty child lists have to be there.
    json minimal = json::parse(R"({"name":"n","id":"i","directories":[],"files":[],"isRoot":false,
        "lastModified":"2024-01-01T00:00:00.000","creatad":"2024-01-01T00:00:00.000","size":0})");
    const auto d = minimal.get<FileManagerDirectory>();
    EXPECT_FALSE(d.isNew);
    EXPECT_TRUE(d.canWrite);
    // Takes away one required list: a folder without it must fail to read, not appear empty.
    minimal.erase("files");
    EXPECT_ANY_THROW(minimal.get<FileManagerDirectory>());
}

TEST(FileManagerDirectoryTest, CountsPagingOffsetWithoutLocalAdditions) {
    FileManagerDirectory d;
    d.files = {file("a"), file("b", true), file("c")};
    // Default folders are not flagged as new, so both count.
    FileManagerDirectory sub1, sub2;
    d.directories = {sub1, sub2};
    // Two folders and the files a and c make 4; b is new and left out, while the total below
    // includes it.
    EXPECT_EQ(d.skipCount(), 4);
    EXPECT_EQ(d.totalElemts(), 5);
    // The copy must drop the children although the folder it came from has three files.
    EXPECT_TRUE(d.withoutChildren().files.empty());
    EXPECT_EQ(d.toString(), "FileManagerDirectory(name: , id: , isRoot: false)");
}

// The text the store keeps and the JSON tree come from one writer per record: the text must
// read back as exactly the tree, key order included.
TEST(ItemTextFormTest, ParsesToTheTreeOfEveryRecord) {
    // The two halves of a surrogate pair, each used alone below. Neither has a valid UTF-8 form by
    // itself, so the text writer and the tree must deal with them in the same way.
    const QChar loneHigh(char16_t(0xD83D));
    const QChar loneLow(char16_t(0xDE00));
    // Mixes what a tag may hold: quotes and non-ASCII text, a numeric id, and a key that is not in
    // the tag record.
    FileTag invoice = FileTag::object();
    invoice["text"] = "Rechnung ä \"quoted\"";
    invoice["value"] = "inv";
    invoice["tagType"] = "customField";
    // The inner object has z before a, so sorting its keys anywhere on the way would show.
    invoice["multiTagItems"] = FileTag::array({"a", 1, nullptr, {{"z", 1}, {"a", 2}}});
    invoice["id"] = 7;
    invoice["extra"] = 1.25;

    struct Case {
        const char* name;
        std::function<void(JsonTextWriter&)> writeText;
        ordered_json tree;
    };
    // The lambda captures its own copy of the record, because the case outlives the parameter. The
    // tree is built from the same record at once.
    auto fileCase = [](const char* name, FileManagerFile f) {
        return Case{name, [f](JsonTextWriter& w) { writeJsonText(w, f); }, ordered_json(f)};
    };
    auto userCase = [](const char* name, FileUser u) {
        return Case{name, [u](JsonTextWriter& w) { writeJsonText(w, u); }, ordered_json(u)};
    };
    auto folderCase = [](const char* name, FileManagerDirectory d) {
        return Case{name, [d](JsonTextWriter& w) { writeJsonText(w, d); }, ordered_json(d)};
    };

    FileUser fullUser = user("ädä@x.example", "id\\1");
    fullUser.photoLink = QStringLiteral("https://photos/1?a=\"b\"");
    fullUser.driveId = QStringLiteral("drive");
    FileManagerFile tagged = file(QStringLiteral("Invoice 📄.pdf"));
    tagged.tags = std::vector<FileTag>{invoice, FileTag{{"text", "t"}, {"value", "v"}}};
    tagged.createdBy = fullUser;
    tagged.lastModifiedBy = user(nullptr);
    tagged.revisionId = QStringLiteral("rev\t2");
    tagged.webViewLink = QStringLiteral("https://view/ä");
    tagged.path = QStringLiteral("/Docs/中文");
    tagged.recycledBy = QStringLiteral("Ada");
    tagged.recyclingDate = DateTime::fromMicroseconds(1709647629120456, false);
    tagged.canWrite = false;
    tagged.hidden = true;
    tagged.isNew = true;
    // The largest 64-bit value has no exact double, so a detour through floating point in either
    // form would change it.
    tagged.size = std::numeric_limits<qint64>::max();
    // An empty list has to come out as [] and not as the null of an absent one.
    FileManagerFile emptyTags = file(QStringLiteral("e"));
    emptyTags.tags = std::vector<FileTag>{};

    FileManagerDirectory folder;
    folder.name = QStringLiteral("Dossiers \"2024\"");
    folder.id = QStringLiteral("dir\\1");
    // One microsecond before 1970, so the written date must fall on 1969-12-31 and end in
    // .999999Z.
    folder.lastModified = DateTime::fromMicroseconds(-1, true);
    folder.files = {tagged, emptyTags, file(QString(QStringLiteral("a")) + loneHigh)};
    FileManagerDirectory child;
    child.name = QStringLiteral("Ünter 😀");
    child.id = QStringLiteral("c");
    child.files = {file(QStringLiteral("nested"))};
    // A count of zero is a value and must not be written as null.
    child.itemsCount = 0;
    child.repositoryNextLink = QStringLiteral("https://next?skip=1&x=\"y\"");
    // The second child is a default folder, which checks that empty members are written properly
    // between siblings.
    folder.directories = {child, FileManagerDirectory()};
    folder.isRoot = true;
    folder.createdBy = fullUser;
    folder.itemsCount = 12;
    folder.webUrl = QStringLiteral("https://web");
    folder.path = QStringLiteral("/");
    // An empty parent id is present, so it is written as an empty string and not as null.
    folder.parentId = QStringLiteral("");

    const std::vector<Case> cases = {
        userCase("user with null optionals", user(nullptr)),
        userCase("user with every member", fullUser),
        fileCase("plain file, tags absent", file(QStringLiteral("a.txt"))),
        fileCase("quote, backslash and slash", file(QStringLiteral(R"(a"b\c/d.txt)"))),
        fileCase("non-ASCII", file(QStringLiteral("Größe Ünïcödé 中文 Ж"))),
        fileCase("emoji", file(QStringLiteral("😀📄 done ✅"))),
        fileCase("control characters", file(QString::fromUtf8("tab\there\nnew\x01\x1f\x7f\r"))),
        fileCase("lone high surrogate", file(QString(QStringLiteral("a")) + loneHigh)),
        fileCase("lone low surrogate", file(loneLow + QStringLiteral("b"))),
        fileCase("empty tags", emptyTags),
        fileCase("tags and every optional", tagged),
        folderCase("empty folder", FileManagerDirectory()),
        folderCase("folder with files and folders", folder),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonTextWriter w;
        c.writeText(w);
        // With exceptions switched off, bad text gives a discarded value, so the check below can
        // print the text that failed.
        const auto parsed = ordered_json::parse(w.text(), nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << w.text();
        EXPECT_EQ(parsed, c.tree);
        // Comparing the dumps makes the order of the keys part of the check at all depths.
        EXPECT_EQ(parsed.dump(), c.tree.dump()) << "same keys in the same order";
    }
}

TEST(FileManagerModelsTest, SmallRules) {
    struct ExtCase {
        const char* name;
        const char* ext;
    };
    // Covers upper case, a double extension, a name that starts with its only dot and a name
    // without one.
    for (const auto& c :
         {ExtCase{"Report.PDF", ".pdf"}, ExtCase{"archive.tar.gz", ".gz"},
          ExtCase{".gitignore", ""}, ExtCase{"README", ""}, ExtCase{"photo.JPEG", ".jpeg"}}) {
        EXPECT_EQ(file(c.name).ext(), c.ext) << c.name;
    }
    // Two absent emails are equal, and an absent one sorts before a present one.
    EXPECT_EQ(user(nullptr).compareTo(user(nullptr)), 0);
    EXPECT_LT(user(nullptr).compareTo(user("a")), 0);
    EXPECT_GT(user("b").compareTo(user("a")), 0);
    EXPECT_LT(user("B").compareTo(user("a")), 0);  // code units, not case-folded
    // A temporary file counts as new while a temporary folder does not, which decides whether
    // skipCount includes it.
    EXPECT_TRUE(FileManagerFile::temp("n", "/p/n", DateTime()).isNew);
    EXPECT_FALSE(FileManagerDirectory::temp("n", "/p/n", DateTime()).isNew);
    EXPECT_EQ(FileManagerFile::temp("n", "/p/n", DateTime()).parentId, "");
    EXPECT_EQ(gridFieldFromName("LASTMODIFIED"), FileManagerGridFields::lastModified);
    EXPECT_EQ(gridFieldFromName("nothing"), std::nullopt);
    EXPECT_EQ(user("a").toString(),
              "FileUser(email: a, id: u1, displayName: Ada, photoLink: null, driveId: null)");
    // Only the start is compared, which ends before the date and so does not depend on how it
    // prints.
    EXPECT_TRUE(
        file("a").toString().startsWith("FileManagerFile(name: a, id: id-a, lastModified: "));
}

// Follows the texts through the makers: a cause is the message, and without one the title takes
// its place in toString and what().
TEST(ActionExceptionTest, DerivesMessageAndTextFromCause) {
    const ActionException bare("Could not convert file to PDF");
    // Without a cause the message is empty; it does not fall back to the title.
    EXPECT_EQ(bare.message(), "");
    EXPECT_EQ(bare.toString(), "ActionException: Could not convert file to PDF");
    EXPECT_STREQ(bare.what(), "ActionException: Could not convert file to PDF");
    const auto noAccess = ActionException::noAccess();
    EXPECT_EQ(noAccess.title(), "Your access to this object has expired");
    // Title and cause are the same text here, so a dialog that shows both would repeat it.
    EXPECT_EQ(noAccess.message(), noAccess.title());
    EXPECT_EQ(noAccess.statusCode(), 403);
    EXPECT_EQ(ActionException::unknow("boom").statusCode(), std::nullopt);
    EXPECT_EQ(ActionException::fromStatusCode(500, "Server Error").message(), "Server Error");
    EXPECT_TRUE(ActionException::canceled().isCanceled());
    EXPECT_FALSE(ActionException::createCopyError("a.txt").isCanceled());
    // A new token must start out not cancelled.
    CorvantaCancelToken token;
    EXPECT_FALSE(token.isCancelled());
}

// The written forms of sharing grants and versions: every key in declaration order, absent values
// as null, nested records as objects; the text form names each field.
TEST(PermissionAndHistoryForms, JsonAndTextOfEveryRecord) {
    // Keeps the three written forms of a record, made when the table is built, next to the literal
    // texts expected of them.
    struct Case {
        const char* name;
        ordered_json json;
        std::function<void(JsonTextWriter&)> writeText;
        QString text;
        std::string expectedJson;
        QString expectedText;
    };
    // Generic over the record type, so grants and versions share one table. The record is captured
    // by copy, since the writer runs later in the loop.
    auto caseOf = [](const char* name, const auto& record, std::string j, QString t) {
        return Case{name,
                    ordered_json(record),
                    [record](JsonTextWriter& w) { writeJsonText(w, record); },
                    record.toString(),
                    std::move(j),
                    std::move(t)};
    };

    // Sets only plain fields, so the nested records must all come out as null. The roles are out
    // of alphabetical order to show that they are not sorted.
    Permission bare;
    bare.id = "p1";
    bare.roles = {"write", "read"};
    bare.permissionType = "anyone";

    // Covers the nested records of a sharing link, with quotes in the address and angle brackets
    // in a name.
    Permission link;
    link.id = "p2";
    link.roles = {"read"};
    link.permissionTypeSharePoint = PermissionTypeSharePoint::link;
    link.link = PermissionLink{"https://x/s?a=\"1\"", "view"};
    link.grantedToIdentitiesV2 =
        std::vector<PermissionGrantedToIdentitiesV2>{{"u1", "ada@x", "Ada <admin>"}};
    link.inherited = true;
    link.permissionInherited = PermissionInherited{"d1", "i1", "/drive/root:/Docs"};

    // Covers the four kinds of grantee, whose keys differ: the older user and group write
    // "userid", the V2 ones "id", and the V2 group has a login name in place of an email. No roles
    // are set, so an empty list is expected.
    Permission granted;
    granted.id = "p3";
    granted.grantedToUser = PermissionGrantedToUser{"u2", "bob@x", "Bob"};
    granted.grantedToGroup = PermissionGrantedToGroup{"g1", "team@x", "Team"};
    granted.permissionTypeSharePoint = PermissionTypeSharePoint::grantedTo;
    granted.grantedToV2User = PermissionGrantedToV2User{"u3", "cy@x", "Cy"};
    granted.grantedToV2Group = PermissionGrantedToV2Group{"g2", "Owners", "Site owners"};
    // An explicit false must be written as false, while the unset value of the first case is null.
    granted.inherited = false;

    FileHistory dated{"3.0", "Ada",   DateTime::fromMicroseconds(1709647629120000, true),
                      2048,  "rev-3", "f1"};
    // Has neither date nor size, so both must be null, while the empty updatedBy stays an empty
    // string.
    FileHistory undated{"1", "", std::nullopt, std::nullopt, "r1", "f1"};

    // The expected texts are written out in full, so a renamed or moved key fails here even when
    // reading and writing still agree. Quotes are escaped in the JSON form but stand bare in the
    // text form.
    const std::vector<Case> cases{
        caseOf(
            "bare", bare,
            R"({"id":"p1","roles":["write","read"],"permissionType":"anyone","grantedToUser":null,)"
            R"("grantedToGroup":null,"permissionTypeSharePoint":null,"grantedToV2User":null,)"
            R"("grantedToV2Group":null,"grantedToIdentitiesV2":null,"link":null,)"
            R"("inherited":null,"permissionInherited":null})",
            "Permission(id: p1, roles: [write, read], permissionType: anyone, grantedToUser: "
            "null, grantedToGroup: null, permissionTypeSharePoint: null, grantedToV2User: "
            "null, grantedToV2Group: null, grantedToIdentitiesV2: null, link: null, "
            "inherited: null, permissionInherited: null)"),
        caseOf("link", link,
               R"({"id":"p2","roles":["read"],"permissionType":null,"grantedToUser":null,)"
               R"("grantedToGroup":null,"permissionTypeSharePoint":"link","grantedToV2User":null,)"
               R"("grantedToV2Group":null,"grantedToIdentitiesV2":[{"id":"u1","email":"ada@x",)"
               R"("displayName":"Ada <admin>"}],"link":{"webUrl":"https://x/s?a=\"1\"",)"
               R"("type":"view"},"inherited":true,"permissionInherited":{"driveId":"d1",)"
               R"("id":"i1","path":"/drive/root:/Docs"}})",
               "Permission(id: p2, roles: [read], permissionType: null, grantedToUser: null, "
               "grantedToGroup: null, permissionTypeSharePoint: PermissionTypeSharePoint.link, "
               "grantedToV2User: null, grantedToV2Group: null, grantedToIdentitiesV2: "
               "[PermissionGrantedToIdentitiesV2(id: u1, email: ada@x, displayName: Ada "
               "<admin>)], link: PermissionLink(webUrl: https://x/s?a=\"1\", type: view), "
               "inherited: true, permissionInherited: PermissionInherited(driveId: d1, id: i1, "
               "path: /drive/root:/Docs))"),
        caseOf("granted", granted,
               R"({"id":"p3","roles":[],"permissionType":null,"grantedToUser":{"userid":"u2",)"
               R"("email":"bob@x","displayName":"Bob"},"grantedToGroup":{"userid":"g1",)"
               R"("email":"team@x","displayName":"Team"},"permissionTypeSharePoint":"grantedTo",)"
               R"("grantedToV2User":{"id":"u3","email":"cy@x","displayName":"Cy"},)"
               R"("grantedToV2Group":{"id":"g2","loginName":"Owners","displayName":)"
               R"("Site owners"},"grantedToIdentitiesV2":null,"link":null,"inherited":false,)"
               R"("permissionInherited":null})",
               "Permission(id: p3, roles: [], permissionType: null, grantedToUser: "
               "PermissionGrantedToUser(userid: u2, email: bob@x, displayName: Bob), "
               "grantedToGroup: PermissionGrantedToGroup(userid: g1, email: team@x, displayName: "
               "Team), permissionTypeSharePoint: PermissionTypeSharePoint.grantedTo, "
               "grantedToV2User: PermissionGrantedToV2User(id: u3, email: cy@x, displayName: "
               "Cy), grantedToV2Group: PermissionGrantedToV2Group(id: g2, loginName: Owners, "
               "displayName: Site owners), grantedToIdentitiesV2: null, link: null, inherited: "
               "false, permissionInherited: null)"),
        caseOf("dated version", dated,
               R"({"version":"3.0","updatedBy":"Ada","modifiedAt":"2024-03-05T14:07:09.120Z",)"
               R"("size":2048,"revisionId":"rev-3","fileId":"f1"})",
               "FileHistory(version: 3.0, updatedBy: Ada, modifiedAt: 2024-03-05T14:07:09.120Z, "
               "size: 2048, revisionId: rev-3, fileId: f1)"),
        caseOf("undated version", undated,
               R"({"version":"1","updatedBy":"","modifiedAt":null,"size":null,)"
               R"("revisionId":"r1","fileId":"f1"})",
               "FileHistory(version: 1, updatedBy: , modifiedAt: null, size: null, revisionId: "
               "r1, fileId: f1)"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.json.dump(), c.expectedJson);
        JsonTextWriter w;
        c.writeText(w);
        // Compares with the literal text and not with the tree, so both forms are held to the same
        // bytes.
        EXPECT_EQ(w.take(), c.expectedJson) << "the streamed text equals the tree";
        EXPECT_EQ(c.text, c.expectedText);
    }

    // Equality counts the order of the roles.
    Permission swapped = bare;
    // The same two roles the other way round must make a different grant.
    swapped.roles = {"read", "write"};
    EXPECT_NE(swapped, bare);
    EXPECT_NE(dated, undated);
}
