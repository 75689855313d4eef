// Transitions: off under the offscreen platform unless a test turns them on, and then a cover
// that blends the old look out and goes away.
#include "corvanta_ui/motion.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QWidget>

#include "support/test_support.h"

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Sets the shared switch for one scope. The destructor hands back `std::nullopt`, so the default
// rule returns even when an ASSERT leaves the test early, and later tests are not affected.
struct MotionOn {
    explicit MotionOn(bool on) { motion::setEnabled(on); }
    ~MotionOn() { motion::setEnabled(std::nullopt); }
};

}  // namespace

TEST(Motion, OffInTestsUnlessTurnedOnAndThenInstantOrAnimated) {
    EXPECT_FALSE(motion::enabled()) << "offscreen tests never wait for a transition";
    EXPECT_EQ(motion::duration(motion::kThemeChange), 0ms);
    QObject owner;
    std::vector<double> seen;
    // The callback has run before the call returns, so `seen` can be checked without waiting; null
    // means that there is no animation to follow.
    EXPECT_EQ(motion::animateValue(&owner, 0.0, 1.0, 200ms, {},
                                   [&](const QVariant& v) { seen.push_back(v.toDouble()); }),
              nullptr);
    EXPECT_EQ(seen, std::vector<double>{1.0}) << "the end value at once";

    MotionOn on(true);
    EXPECT_EQ(motion::duration(motion::kThemeChange), 200ms);
    seen.clear();
    auto* running = motion::animateValue(&owner, 0.0, 1.0, 50ms, {},
                                         [&](const QVariant& v) { seen.push_back(v.toDouble()); });
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty() && seen.back() == 1.0; }));
    // The default curve is linear, so values that rise from 0.0 to 1.0 never step back; a curve
    // that overshoots would break this check.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(Motion, CrossFadeAndSlideLeaveACoverThatGoesAway) {
    struct Case {
        const char* what;
        bool on;
        bool forward;
    };
    for (const Case& c :
         std::vector<Case>{{"off", false, true}, {"forward", true, true}, {"back", true, false}}) {
        SCOPED_TRACE(c.what);
        MotionOn motionOn(c.on);
        QWidget area;
        area.resize(400, 300);
        auto* stack = new QStackedLayout(&area);
        auto* first = new QLabel(QStringLiteral("first"));
        auto* second = new QLabel(QStringLiteral("second"));
        stack->addWidget(first);
        stack->addWidget(second);
        area.show();
        // The widget has to be showing, as `crossFade` does nothing for one that is not.
        QCoreApplication::processEvents();

        motion::crossFade(&area, 40ms);
        EXPECT_EQ(area.findChild<QLabel*>("crossFade") != nullptr, c.on);
        motion::slideTo(stack, second, c.forward, 300ms);
        EXPECT_EQ(stack->currentWidget(), second) << "the new page is current at once";
        // The cover goes away by itself, perhaps during the wait below, so a plain pointer could
        // dangle.
        QPointer<QLabel> slide = area.findChild<QLabel*>("sharedAxis");
        EXPECT_EQ(slide != nullptr, c.on);
        if (slide) {
            EXPECT_TRUE(slide->testAttribute(Qt::WA_TransparentForMouseEvents));
            const int start = slide->x();
            ASSERT_TRUE(test::waitUntil([&] { return slide && slide->x() != start; }));
            // Forward moves the picture left, so x falls below its start; back moves it right.
            EXPECT_EQ(slide->x() < start, c.forward);
        }
        // With transitions off neither cover exists and this holds at once.
        ASSERT_TRUE(test::waitUntil([&] {
            return !area.findChild<QLabel*>("crossFade") && !area.findChild<QLabel*>("sharedAxis");
        }));
    }
}
