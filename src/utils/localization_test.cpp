/*
 * Tests the lookup of texts and the translation tables themselves. The fixture's tests switch the
 * process-wide Localization and check texts, plurals, the choice of the start locale, saving and
 * the change signal. The table tests compare the German and English keys with each other, with a
 * list of required keys and with the keys found by pattern in the program's sources, so a key
 * missing from a table fails here instead of showing on screen.
 */
#include "utils/localization.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "support/test_support.h"
#include "utils/preferences_store.h"

using namespace corvanta;

namespace {

// The Localization instance outlives each test, so the locale is set back to "en"; otherwise a
// test's result would depend on the one before it.
class LocalizationTest : public testing::Test {
protected:
    void TearDown() override { Localization::instance().load(QStringLiteral("en")); }
};

TEST_F(LocalizationTest, LooksUpDottedKeysWithArgumentsInBothLanguages) {
    struct Case {
        const char* locale;
        const char* key;
        QStringList arguments;
        const char* expected;
    };
    // An empty text in the table counts as found, so the "dragAndDrop" case gives an empty text
    // and not its key.
    const Case cases[] = {
        {"de", "common.selected_count", {"2", "5"}, "2 von 5 ausgewählt"},
        {"en", "common.selected_count", {"2", "5"}, "2 from 5 selected"},
        {"en", "common.selected_count", {"2"}, "2 from {} selected"},  // surplus placeholder stays
        {"en", "notifications.mentioned_by", {"Ann", "ignored"}, "You were mentioned by Ann"},
        {"de", "common.close", {}, "Schließen"},
        {"en", "app_title", {}, "dorvik"},
        {"en", "search.my_activities", {}, "My\nactivities"},
        {"en", "dragAndDrop.confirm_drop_description", {}, ""},
        // An argument that itself holds "{}" is not filled again.
        {"en", "common.selected_count", {"{}", "5"}, "{} from 5 selected"},
    };
    for (const Case& c : cases) {
        Localization::instance().load(QString::fromLatin1(c.locale));
        EXPECT_EQ(tr(c.key, c.arguments), QString::fromUtf8(c.expected)) << c.locale << c.key;
    }
}

TEST_F(LocalizationTest, MissingKeyShowsTheKeyAndNeverTheOtherLanguage) {
    Localization::instance().load(QStringLiteral("de"));
    EXPECT_EQ(tr("common.no_such_key"), QStringLiteral("common.no_such_key"));
    EXPECT_EQ(tr("no_group_at_all"), QStringLiteral("no_group_at_all"));
    EXPECT_EQ(tr(""), QString());
    // A group is not a text.
    EXPECT_EQ(tr("common"), QStringLiteral("common"));
    // "common.close" is a text, not a group, so the path cannot go deeper and the key comes back.
    EXPECT_EQ(tr("common.close.deeper"), QStringLiteral("common.close.deeper"));
}

TEST_F(LocalizationTest, UploadTitlePluralFallsBackToOther) {
    // A count of 3 asks for ".other" directly, while 0 asks for ".zero" first and takes ".other"
    // when the table has no such entry.
    const struct {
        const char* locale;
        qint64 count;
        const char* expected;
    } cases[] = {
        {"de", 1, "Datei Hochladen"},   {"de", 3, "Dateien Hochladen"},
        {"de", 0, "Dateien Hochladen"}, {"en", 1, "Upload file"},
        {"en", 2, "Upload files"},      {"en", 1000, "Upload files"},
    };
    for (const auto& c : cases) {
        Localization::instance().load(QString::fromLatin1(c.locale));
        EXPECT_EQ(plural("file_manager.file_upload.title", c.count), QString::fromUtf8(c.expected))
            << c.locale << c.count;
    }
}

TEST_F(LocalizationTest, StartLocaleFromPreferenceOrSystemLanguage) {
    // A null `saved` means no preference at all; an empty one is stored but treated the same, so
    // "de_CH" decides. French has no table and ends at "en".
    const struct {
        const char* saved;
        const char* system;
        const char* expected;
    } cases[] = {
        {nullptr, "de_AT", "de"}, {nullptr, "fr_FR", "en"}, {nullptr, "en_GB", "en"},
        {"de", "en_US", "de"},    {"en", "de_DE", "en"},    {"", "de_CH", "de"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.ini")));
        // The rounds share one file, so the locale saved by an earlier round must go first.
        preferences.remove(QStringLiteral("locale"));
        if (c.saved) preferences.setString(QStringLiteral("locale"), QString::fromLatin1(c.saved));
        Localization::instance().loadStartLocale(&preferences,
                                                 QLocale(QString::fromLatin1(c.system)));
        EXPECT_EQ(Localization::instance().locale(), QString::fromLatin1(c.expected))
            << (c.saved ? c.saved : "-") << c.system;
    }
}

TEST_F(LocalizationTest, ChangingTheLocaleSavesItAndTellsListeners) {
    QTemporaryDir dir;
    PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.ini")));
    // The locale is "en" at this point, from the constructor or the last TearDown(), so the first
    // change to "de" is a real one and must signal. The second is saved again but changes nothing,
    // and the count stays at 1.
    QSignalSpy changed(&Localization::instance(), &Localization::localeChanged);
    Localization::instance().changeLocale(QStringLiteral("de"), &preferences);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(preferences.getString(QStringLiteral("locale")), QStringLiteral("de"));
    EXPECT_EQ(tr("languages.en"), QStringLiteral("Englisch"));
    Localization::instance().changeLocale(QStringLiteral("de"), &preferences);
    EXPECT_EQ(changed.count(), 1);
    // The table is read with the first text asked for after a change, in the locale of the
    // last change: the German one asked and cached above is not kept.
    Localization::instance().changeLocale(QStringLiteral("en"), &preferences);
    Localization::instance().changeLocale(QStringLiteral("de"), &preferences);
    Localization::instance().changeLocale(QStringLiteral("en"), &preferences);
    EXPECT_EQ(tr("languages.en"), QStringLiteral("English"));
}

QSet<QString> keySet(const char* locale) {
    const QStringList keys = Localization::keysOf(QString::fromLatin1(locale));
    return QSet<QString>(keys.begin(), keys.end());
}

TEST(TranslationTables, HoldEveryRequiredKeyAndTheSameKeysInBothLanguages) {
    const QSet<QString> de = keySet("de");
    const QSet<QString> en = keySet("en");
    // An unreadable table gives no keys, and two empty sets would be equal, so the comparison
    // below needs this check first.
    ASSERT_FALSE(de.isEmpty());
    EXPECT_EQ(de, en);
    const QString required = QString::fromUtf8(test::readFile(
        test::sourcePath(QStringLiteral("src/resources/translations/required_keys.txt"))));
    const QStringList keys = required.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With an empty or cut list the loop below would pass while checking little.
    EXPECT_GE(keys.size(), 500);
    for (const QString& key : keys) {
        EXPECT_TRUE(de.contains(key)) << "de lacks " << key.toStdString();
        EXPECT_TRUE(en.contains(key)) << "en lacks " << key.toStdString();
    }
    for (const char* form : {"one", "two", "many", "other"}) {
        EXPECT_TRUE(
            en.contains(QStringLiteral("file_manager.file_upload.title.") + QLatin1String(form)));
    }
}

// Every key the program's sources name must be in both tables, and no QObject class may call
// QObject::tr by mistake.
TEST(TranslationTables, EveryKeyUsedInTheSourcesExists) {
    const QSet<QString> de = keySet("de");
    const QSet<QString> en = keySet("en");
    QSet<QString> groups;
    // Collects the first segments, such as "common" of "common.close". A dotted literal in the
    // sources counts as a key only when it starts with one of them, which keeps out other dotted
    // strings.
    for (const QString& key : de) groups.insert(key.section(QLatin1Char('.'), 0, 0));
    const QRegularExpression literal(QStringLiteral(R"re("([A-Za-z_]+)\.([A-Za-z0-9_.]+)")re"));
    // Finds keys passed straight to tr(), also those without a dot, such as "app_title". The
    // look-behind refuses a word character, ':', '.' or '>' in front, so "QObject::tr(" and "str("
    // do not match, while "corvanta::tr(" is let in by its own prefix.
    const QRegularExpression call(
        QStringLiteral(R"re((?<![\w:.>])(?:corvanta::)?tr\(\s*(?:QStringLiteral\()?"([^"]+)")re"));
    const QRegularExpression unqualified(QStringLiteral(R"re((?<![\w:.>])tr\()re"));
    int files = 0;
    QDirIterator it(test::sourcePath(QStringLiteral("src")),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Tests name missing keys on purpose, such as "common.no_such_key".
        if (path.endsWith(QLatin1String("_test.cpp"))) continue;
        ++files;
        const QString text = QString::fromUtf8(test::readFile(path));
        QSet<QString> used;
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            if (groups.contains(match.captured(1)))
                used.insert(match.captured(1) + QLatin1Char('.') + match.captured(2));
        }
        for (auto m = call.globalMatch(text); m.hasNext();) used.insert(m.next().captured(1));
        for (const QString& key : used) {
            // plural() is given the key without its form: "file_manager.file_upload.title" passes
            // through its ".other" entry, the one plural() falls back to.
            const QString other = key + QStringLiteral(".other");  // a plural entry
            EXPECT_TRUE((de.contains(key) && en.contains(key)) ||
                        (de.contains(other) && en.contains(other)))
                << path.toStdString() << " uses the missing key " << key.toStdString();
        }
        // Decided for the whole file, by the macro or by a public base named with Q and a capital.
        // A free function beside such a class must therefore write corvanta::tr too.
        const bool qobjectClass =
            text.contains(QLatin1String("Q_OBJECT")) ||
            text.contains(QRegularExpression(QStringLiteral(R"(:\s*public\s+Q[A-Z])")));
        // localization.h has a Q_OBJECT class and declares the free tr() functions, so its own
        // declarations would match.
        if (qobjectClass && !path.endsWith(QLatin1String("localization.h"))) {
            EXPECT_FALSE(unqualified.match(text).hasMatch())
                << path.toStdString() << " calls tr() unqualified inside a QObject class";
        }
    }
    // If the source folder were not found, the loop would run zero times and the test would pass
    // without this.
    EXPECT_GT(files, 10);
}

}  // namespace
