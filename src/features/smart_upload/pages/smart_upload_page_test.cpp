// The stand-alone smart upload: its query, its preparation, failures with a retry.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrlQuery>
#include <stdexcept>

#include "corvanta_ui/button.h"
#include "features/smart_upload/pages/smart_upload_page.h"
#include "features/theme/theme_cubit.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Services whose steps fail while the matching counter is above zero.
struct PageFakes {
    // Every call takes one off its counter, also below zero: 1 fails the first call and lets the
    // second pass, while 0 goes to -1 and never throws.
    int signInFailures = 0;
    int lookUpFailures = 0;
    int typeFailures = 0;
    int registered = 0;
    QStringList calls;
    // Stays empty until `setTheme` runs, so a theme that was never set differs from
    // `ThemeMode::system`.
    std::optional<ThemeMode> theme;
    std::vector<BackEndDocumentTypeResult> picked;

    // The lambdas hold `this`, so the fakes must stay in place and outlive the page. The tests
    // declare them before the page, which is therefore destroyed first. `transfersPanel` and
    // `leave` stay empty, as no test here clicks the back button.
    SmartUploadPageServices services() {
        SmartUploadPageServices s;
        s.signIn = [this](std::optional<QString> hint) -> QCoro::Task<void> {
            // Logged before the throw, so a failing step is on record too; "-" stands for a call
            // without a hint.
            calls << "signIn:" + hint.value_or("-");
            if (signInFailures-- > 0) throw std::runtime_error("denied");
            // The `co_return` makes the lambda a coroutine, so the throw above is kept in the task
            // and reaches whoever awaits it, not the plain call.
            co_return;
        };
        s.lookUp = [this](QString drive, QString site) -> QCoro::Task<DocumentLibraryInfo> {
            calls << "lookUp:" + drive + "/" + site;
            if (lookUpFailures-- > 0) throw std::runtime_error("no such drive");
            DocumentLibraryInfo library;
            // The id alone is enough: it is what the next step logs and copies into its document
            // type.
            library.lib.id = drive;
            co_return library;
        };
        s.documentTypes = [this](DocumentLibraryInfo library)
            -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
            calls << "types:" + library.lib.id;
            if (typeFailures-- > 0) throw std::runtime_error("backend down");
            BackEndDocumentTypeResult t;
            t.name = "Invoice";
            t.documentLibraryGuid = library.lib.id;
            co_return std::vector{t};
        };
        s.registerLibrary = [this](const DocumentLibraryInfo&) {
            ++registered;
            return true;
        };
        s.setTheme = [this](ThemeMode m) { theme = m; };
        s.pickAndUpload =
            [this](QWidget*, std::vector<BackEndDocumentTypeResult> types) -> QCoro::Task<void> {
            picked = std::move(types);
            co_return;
        };
        return s;
    }
};

SmartUploadPageArgs argsOf(const QString& query) {
    return SmartUploadPageArgs::fromQuery(QUrlQuery(query));
}

}  // namespace

TEST(SmartUploadPageTest, QueryParameters) {
    // "%40" has to arrive decoded, as "@", since the sign-in gets this text as its hint.
    const auto full = argsOf("upn=a%40b.test&siteId=S1&driveId=D1&themeMode=dark");
    EXPECT_EQ(full.upn, "a@b.test");
    EXPECT_EQ(full.siteId, "S1");
    EXPECT_EQ(full.driveId, "D1");
    // An unknown theme and a missing one both fall back to the system's.
    const std::vector<std::pair<QString, ThemeMode>> themes{{"themeMode=light", ThemeMode::light},
                                                            {"themeMode=dark", ThemeMode::dark},
                                                            {"themeMode=blue", ThemeMode::system},
                                                            {"", ThemeMode::system}};
    for (const auto& [query, mode] : themes)
        EXPECT_EQ(argsOf(query).themeMode, mode) << query.toStdString();
    const auto empty = argsOf("");
    EXPECT_TRUE(empty.upn.isEmpty() && empty.siteId.isEmpty() && empty.driveId.isEmpty());
}

// Sign-in, library, its active types, registration; then the button runs the picker with them.
TEST(SmartUploadPageTest, PreparesTheLibraryThenOffersThePicker) {
    PageFakes fakes;
    SmartUploadPage page(argsOf("upn=u%40x.test&siteId=S1&driveId=D1&themeMode=dark"),
                         fakes.services());
    page.resize(900, 600);
    page.show();
    // The preparation is a coroutine, so its end is waited for; the checks below make sense only
    // on a page that has finished.
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_EQ(fakes.theme, ThemeMode::dark);
    // Pins the order of the steps as well as their arguments; the drive comes before the site in
    // the look-up.
    EXPECT_EQ(fakes.calls, (QStringList{"signIn:u@x.test", "lookUp:D1/S1", "types:D1"}));
    EXPECT_EQ(fakes.registered, 1);
    EXPECT_TRUE(page.errorText().isEmpty());
    // A widget counts as visible only when its parents are shown, hence the `show()` above.
    ASSERT_TRUE(page.uploadButton()->isVisible());
    EXPECT_FALSE(page.uploadButton()->accessibleName().isEmpty());
    page.uploadButton()->click();
    // No wait is needed after the click because the fake picker never suspends. The size is
    // asserted first, as the next line reads element 0.
    ASSERT_EQ(fakes.picked.size(), 1u);
    EXPECT_EQ(fakes.picked[0].name, "Invoice");
    EXPECT_TRUE(page.grab().save(screensDir("smart_upload") + "/10_page_ready.png"));
}

// A failed step shows its error instead of spinning; "Retry" runs the preparation again and the
// library is registered once, after every read succeeded.
TEST(SmartUploadPageTest, AFailedStepShowsItsErrorAndRetries) {
    struct Case {
        const char* name;
        // A pointer to the counter of the step that is to fail, so one loop body serves all three
        // steps.
        int PageFakes::*failing;
        const char* message;
    };
    const std::vector<Case> cases{{"sign-in", &PageFakes::signInFailures, "denied"},
                                  {"library", &PageFakes::lookUpFailures, "no such drive"},
                                  {"types", &PageFakes::typeFailures, "backend down"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFakes fakes;
        // One failure: the first run finds 1 and throws, the retry finds 0 and passes.
        fakes.*c.failing = 1;
        SmartUploadPage page(argsOf("siteId=S1&driveId=D1"), fakes.services());
        page.resize(900, 600);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
        EXPECT_TRUE(page.errorText().contains(c.message)) << page.errorText().toStdString();
        // Holds for the "types" case too, where sign-in and library had already succeeded.
        EXPECT_EQ(fakes.registered, 0);
        EXPECT_FALSE(page.uploadButton()->isVisible());
        // One case takes the picture, so the others do not write over the same file.
        if (std::string(c.name) == "types") {
            EXPECT_TRUE(page.grab().save(screensDir("smart_upload") + "/11_page_failed.png"));
        }
        page.retryButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
        EXPECT_TRUE(page.errorText().isEmpty());
        // One, not two: the failed run must not have registered anything that the retry then
        // repeats.
        EXPECT_EQ(fakes.registered, 1);
        EXPECT_TRUE(page.uploadButton()->isVisible());
    }
}
