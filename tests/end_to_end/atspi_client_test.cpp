// The accessibility client against a small window of another process on a screen of the
// test's own: what the end-to-end tests rely on to find, press, type and read.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/atspi_client.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"

namespace corvanta::test {
namespace {

using namespace std::chrono_literals;

TEST(AtSpiClientTest, FindsPressesTypesAndReadsRowsOfAnotherProgram) {
    XvfbDisplay screen;
    AtSpiClient client;
    ASSERT_TRUE(client.connected()) << client.error().toStdString();
    QProcess window;
    window.setProcessEnvironment(screen.environment());
    window.start(buildPath(QStringLiteral("tests/probe_window")), {});
    ASSERT_TRUE(window.waitForStarted(10000));

    const auto app = client.application(QStringLiteral("probe-window"), 20s);
    ASSERT_TRUE(app) << "the window's program never joined the accessibility bus";
    const auto field = client.find(*app, QStringLiteral("text"), QStringLiteral("Note"), 10s);
    ASSERT_TRUE(field);
    EXPECT_TRUE(client.setText(*field, QStringLiteral("Grüße & more")));
    const auto button =
        client.find(*app, QStringLiteral("push button"), QStringLiteral("Press me"), 10s);
    ASSERT_TRUE(button);
    EXPECT_TRUE(client.press(*button));
    QByteArray out;
    EXPECT_TRUE(waitUntil(
        [&] {
            out += window.readAllStandardOutput();
            return out.contains('\n');
        },
        10000));
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), QStringLiteral("pressed Grüße & more"));

    const auto list = client.find(*app, QStringLiteral("list"), QStringLiteral("Files"), 10s);
    ASSERT_TRUE(list);
    EXPECT_EQ(client.rows(*list),
              QStringList({QStringLiteral("Tom & Jerry.txt"), QStringLiteral("Übersicht.txt"),
                           QStringLiteral("100% done.txt")}));
    const auto table = client.find(*app, QStringLiteral("table"), QStringLiteral("Folder"), 10s);
    ASSERT_TRUE(table);
    const QStringList cells = client.rows(*table);
    EXPECT_TRUE(cells.contains(QStringLiteral("2024")) &&
                cells.contains(QStringLiteral("26.07.2024")))
        << cells.join(QLatin1Char('|')).toStdString();

    // A control that is not there is reported once the deadline passed, not waited for forever.
    EXPECT_FALSE(client.find(*app, QStringLiteral("push button"), QStringLiteral("Absent"), 300ms));

    window.kill();
    window.waitForFinished(5000);
}

}  // namespace
}  // namespace corvanta::test
