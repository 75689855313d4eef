/*
 * Runs real message boxes on the event loop and checks what the awaiting caller gets back. The
 * fixture keeps a visible window and an asker bound to it. Each question starts in a coroutine
 * that stores its result in a shared optional, and the test acts on the box found among the
 * window's children until that optional is filled.
 */
#include "utils/widgets/dialog_user_asker.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

class DialogUserAskerTest : public testing::Test {
protected:
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The getter reads the member when called, so a window made anew later is the one it returns.
    DialogUserAsker asker{[this] { return window.get(); }};
    std::optional<bool> answer;

    void SetUp() override {
        Localization::instance().load(QStringLiteral("en"));
        window->resize(800, 600);
        window->show();
    }
    // Starts the question; the coroutine waits for the box while the event loop runs on.
    void ask(const QString& path) {
        // The closure captures nothing because it is gone after this statement, while the
        // coroutine goes on with its own copy of the path.
        [](DialogUserAsker& a, QString p, std::optional<bool>& out) -> QCoro::Task<void> {
            out = co_await a.confirmProgramStart(p);
        }(asker, path, answer);
    }
    QMessageBox* box() const { return window ? window->findChild<QMessageBox*>() : nullptr; }
};

TEST_F(DialogUserAskerTest, AnswersWithTheButtonPressedOrNoWhenTheBoxGoes) {
    const struct {
        const char* name;
        std::function<void(QMessageBox*, std::unique_ptr<QWidget>&)> act;
        bool expected;
    } cases[] = {
        {"yes", [](QMessageBox* b, auto&) { b->button(QMessageBox::Yes)->click(); }, true},
        {"no", [](QMessageBox* b, auto&) { b->button(QMessageBox::No)->click(); }, false},
        {"escape", [](QMessageBox* b, auto&) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"window closed", [](QMessageBox*, auto& w) { w.reset(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!window) {
            window = std::make_unique<QWidget>();
            window->show();
        }
        answer.reset();
        ask(QStringLiteral("/home/u/setup.exe"));
        // The question does not block: the call returned with the box open and unanswered.
        ASSERT_FALSE(answer.has_value());
        QMessageBox* shown = box();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return shown->isVisible(); }));
        EXPECT_EQ(shown->defaultButton(), shown->button(QMessageBox::No));
        // The last case destroys the box along with its window, so `shown` is not used after this.
        c.act(shown, window);
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, c.expected);
        // A box that lingered could be the one box() finds in the next case.
        EXPECT_TRUE(test::waitUntil([&] { return box() == nullptr; }));
    }
}

TEST_F(DialogUserAskerTest, TheFileNameIsShownAsPlainText) {
    // The tags carry no closing slash, as only the part after the last slash is expected in the
    // box.
    ask(QStringLiteral("/tmp/<b>bold<b> &amp;.sh"));
    QMessageBox* shown = box();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->informativeText(), QStringLiteral("<b>bold<b> &amp;.sh"));
    for (QLabel* label : shown->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    // Answering lets the coroutine write its result while the fixture still exists.
    shown->button(QMessageBox::No)->click();
    EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
}

}  // namespace
