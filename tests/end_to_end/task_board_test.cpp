// The task boards driven with the real mouse: the drawer's entry opens the demo's board and a
// card dragged from "Open" to "Approved" moves there, and stays after the boards are loaded
// again.
#include <gtest/gtest.h>

#include "real_input_fixture.h"

namespace corvanta::test {

namespace {

// How many cards a column lists now.
int columnCount(const AtSpiClient& client, const QList<AtSpiClient::Element>& all,
                const QString& column) {
    int n = 0;
    for (const auto& element : all)
        if (element.role == QLatin1String("list") && element.name == column)
            for (const AtSpiClient::Node& row : client.children(element.node))
                if (client.roleName(row) == QLatin1String("list item")) ++n;
    return n;
}

}  // namespace

TEST_F(RealInputTest, TaskBoardCardDraggedToAnotherColumnStays) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpen(QStringLiteral("Task boards")));
    ASSERT_TRUE(waitFor(
        [&] {
            return columnCount(client_, client_.shown(program_->app()), QStringLiteral("Open")) > 0;
        },
        60s))
        << screenText();
    snapshot(QStringLiteral("task-board"));
    const QList<Element> all = client_.shown(program_->app());
    const int open = columnCount(client_, all, QStringLiteral("Open"));
    const int approved = columnCount(client_, all, QStringLiteral("Approved"));
    // The first card in view of "Open", and the column "Approved".
    std::optional<QRect> from;
    std::optional<QRect> to;
    for (const Element& element : all) {
        if (element.role != QLatin1String("list")) continue;
        if (element.name == QLatin1String("Approved")) to = element.rect;
        if (element.name == QLatin1String("Open") && !from)
            for (const AtSpiClient::Node& row : client_.children(element.node)) {
                const QRect rect = client_.extents(row);
                if (element.rect.contains(rect.topLeft() + QPoint(2, 2))) {
                    from = rect;
                    break;
                }
            }
    }
    ASSERT_TRUE(from && to) << screenText();
    // Pressed on the card beside its title, moved in steps past the drag distance with pauses
    // (the drag starts and the target answers), released in the other column.
    const QPoint start(from->left() + 40, from->top() + 40);
    const QPoint end(to->center().x(), to->top() + 40);
    input().move(start);
    input().press(XInput::Button::left);
    QThread::msleep(100);
    for (int i = 1; i <= 20; ++i) {
        input().move(start + (end - start) * i / 20);
        QThread::msleep(30);
    }
    QThread::msleep(300);
    input().move(end + QPoint(2, 2));
    QThread::msleep(200);
    input().release(XInput::Button::left);
    EXPECT_TRUE(waitFor(
        [&] {
            const auto now = client_.shown(program_->app());
            return columnCount(client_, now, QStringLiteral("Approved")) == approved + 1 &&
                   columnCount(client_, now, QStringLiteral("Open")) == open - 1;
        },
        30s))
        << screenText();
    snapshot(QStringLiteral("task-board-moved"));
    // Still there once the boards and tasks are loaded again from the backend.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Refresh"))) << screenText();
    QThread::msleep(1500);
    EXPECT_TRUE(waitFor(
        [&] {
            return columnCount(client_, client_.shown(program_->app()),
                               QStringLiteral("Approved")) == approved + 1;
        },
        30s))
        << screenText();
    EXPECT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
