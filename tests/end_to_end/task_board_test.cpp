// The task boards driven with the real mouse: the drawer's entry opens the demo's board and a
// card dragged from "Open" to "Approved" stays there.
#include <gtest/gtest.h>

#include "real_input_fixture.h"

namespace corvanta::test {

namespace {

// The names of the cards a column lists now.
QStringList columnCards(const AtSpiClient& client, const QList<AtSpiClient::Element>& all,
                        const QString& column) {
    QStringList out;
    for (const auto& element : all)
        if (element.role == QLatin1String("list") && element.name == column)
            for (const AtSpiClient::Node& row : client.children(element.node))
                if (client.roleName(row) == QLatin1String("list item")) out << client.name(row);
    return out;
}

}  // namespace

TEST_F(RealInputTest, TaskBoardCardDraggedToAnotherColumnStays) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(click({}, QStringLiteral("Task boards"))) << screenText();
    const QString card = QStringLiteral("Lindenhof Bäckerei");
    ASSERT_TRUE(waitFor([&] {
        return columnCards(client_, client_.shown(program_->app()), QStringLiteral("Open"))
            .contains(card);
    }, 60s)) << screenText();
    snapshot(QStringLiteral("task-board"));
    const QList<Element> all = client_.shown(program_->app());
    std::optional<QRect> from;
    std::optional<QRect> to;
    for (const Element& element : all) {
        if (element.role == QLatin1String("list item") && element.name == card) from = element.rect;
        if (element.role == QLatin1String("list") && element.name == QLatin1String("Approved"))
            to = element.rect;
    }
    ASSERT_TRUE(from && to) << screenText();
    // Pressed beside the title, moved in steps past the drag distance, released in the column.
    input().drag(QPoint(from->left() + 40, from->bottom() - 12),
                 QPoint(to->center().x(), to->top() + 60));
    EXPECT_TRUE(waitFor([&] {
        const auto now = client_.shown(program_->app());
        return columnCards(client_, now, QStringLiteral("Approved")).contains(card) &&
               !columnCards(client_, now, QStringLiteral("Open")).contains(card);
    }, 30s)) << screenText();
    snapshot(QStringLiteral("task-board-moved"));
    // Still there once the boards are loaded again from the backend.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Refresh"))) << screenText();
    QThread::msleep(1500);
    EXPECT_TRUE(waitFor([&] {
        return columnCards(client_, client_.shown(program_->app()), QStringLiteral("Approved"))
            .contains(card);
    }, 30s)) << screenText();
    EXPECT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
