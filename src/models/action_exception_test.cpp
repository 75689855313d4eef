/*
 * Checks that file-action errors reach the user as translated sentences and not as table keys. The
 * first test builds every named error under German and English and inspects its texts; the second
 * passes a cancellation through the upload and paste notifications and reads what a recording sink
 * receives. Both switch the language of the shared Localization instance, so an error must be
 * built after the load whose language it should carry.
 */
#include "models/action_exception.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <vector>

#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/toast_sink.h"

using namespace corvanta;

namespace {

class ActionExceptionTextTest : public testing::Test {
protected:
    // The Localization instance outlives a test, so English is loaded again here; otherwise the
    // last language used would leak into the next test.
    void TearDown() override { Localization::instance().load(QStringLiteral("en")); }
};

struct RecordingSink : ToastSink {
    std::vector<Toast> shown;
    void showToast(const Toast& toast) override { shown.push_back(toast); }
};

// A dotted lower-case word chain such as "file_manager.file_upload.canceled": a key that the
// tables did not translate.
bool looksLikeKey(const QString& text) {
    // At least one dot between lower-case parts is required: "common.unknow_error" matches, while
    // "Operation canceled by user" fails on its capital and its spaces.
    static const QRegularExpression key(QStringLiteral("^[a-z0-9_]+(\\.[a-z0-9_]+)+$"));
    return key.match(text.trimmed()).hasMatch();
}

}  // namespace

TEST_F(ActionExceptionTextTest, EveryNamedErrorReadsAsTextInGermanAndEnglish) {
    struct Case {
        const char* name;
        // A factory rather than a finished error, so that the texts are looked up anew after each
        // language change.
        std::function<ActionException()> make;
        bool translated;  // the title comes from the tables
    };
    const Case cases[] = {
        {"noAccess", [] { return ActionException::noAccess(); }, false},
        {"unknow", [] { return ActionException::unknow(QStringLiteral("disk full")); }, true},
        {"fromStatusCode",
         [] { return ActionException::fromStatusCode(500, QStringLiteral("Server Error")); }, true},
        {"createCopyError",
         [] { return ActionException::createCopyError(QStringLiteral("Bericht {}.pdf")); }, true},
        {"canceled", [] { return ActionException::canceled(); }, true},
    };
    for (const char* locale : {"de", "en"}) {
        Localization::instance().load(QString::fromLatin1(locale));
        for (const Case& c : cases) {
            const ActionException e = c.make();
            const std::string where = std::string(locale) + " " + c.name;
            for (const QString& text : {e.title(), e.message(), e.toString()}) {
                EXPECT_FALSE(text.isEmpty()) << where;
                EXPECT_FALSE(looksLikeKey(text)) << where << ": " << text.toStdString();
                EXPECT_FALSE(text.contains(QLatin1String("%1"))) << where;
                // looksLikeKey is anchored at both ends and misses a key inside a longer text,
                // such as one after "ActionException: "; these two searches catch that.
                EXPECT_FALSE(text.contains(QLatin1String("file_manager."))) << where;
                EXPECT_FALSE(text.contains(QLatin1String("common."))) << where;
            }
            EXPECT_EQ(QString::fromUtf8(e.what()), e.toString()) << where;
        }
        // The file name fills the one placeholder, and braces inside the name stay as they are.
        const QString copy =
            ActionException::createCopyError(QStringLiteral("Bericht {}.pdf")).message();
        // The quotation marks come from the translated sentence, not from the file name.
        EXPECT_TRUE(copy.contains(QStringLiteral("\"Bericht {}.pdf\""))) << copy.toStdString();
        // The one pair left is the file name's own: two would mean an unfilled placeholder, none
        // that the name's braces were treated as one.
        EXPECT_EQ(copy.count(QLatin1String("{}")), 1) << copy.toStdString();
        EXPECT_TRUE(ActionException::canceled().isCanceled());
    }
    // The translated titles differ between the languages: the tables were really consulted.
    for (const Case& c : cases) {
        // noAccess has a fixed English title, which would be equal in both languages.
        if (!c.translated) continue;
        Localization::instance().load(QStringLiteral("de"));
        const QString german = c.make().title();
        Localization::instance().load(QStringLiteral("en"));
        EXPECT_NE(german, c.make().title()) << c.name;
    }
}

TEST_F(ActionExceptionTextTest, CancelledUploadShowsNoErrorToastAndAFailedPasteReadsAsASentence) {
    RecordingSink sink;
    InAppNotificationUtils notifications;
    notifications.setSink(&sink);
    const struct {
        const char* locale;
        const char* cancelled;
    } cases[] = {
        {"de", "Die Operation wurde vom Benutzer abgebrochen"},
        {"en", "Operation canceled by user"},
    };
    for (const auto& c : cases) {
        Localization::instance().load(QString::fromLatin1(c.locale));
        const ActionException cancelled = ActionException::canceled();
        // The upload notice knows a cancellation by its title and stays silent.
        sink.shown.clear();
        notifications.showUploadFinishedMessage(QStringLiteral("a.pdf"), cancelled.title());
        EXPECT_TRUE(sink.shown.empty()) << c.locale;

        // A paste lists each failed item with its error's text.
        notifications.showPasteFinishedMessage({{QStringLiteral("a.pdf"), cancelled.toString()}});
        // Stops the test here on a wrong count, since front() on an empty vector is undefined.
        ASSERT_EQ(sink.shown.size(), 1u) << c.locale;
        const QString message = sink.shown.front().message;
        EXPECT_TRUE(message.endsWith(QStringLiteral("a.pdf: ") + QString::fromUtf8(c.cancelled)))
            << message.toStdString();
        // Takes the part after the last ": " of each line, so "a.pdf: some.key" is tested as
        // "some.key"; a line without that separator is tested whole.
        for (const QString& line : message.split(QLatin1Char('\n')))
            EXPECT_FALSE(looksLikeKey(line.section(QStringLiteral(": "), -1)))
                << message.toStdString();
    }
}
