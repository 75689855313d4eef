#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>
#include <string_view>

#include "support/own_home.h"
#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

namespace {

// Whether FILE, a test's source file as the compiler named it, lies below FOLDER (an absolute
// path ending in '/', or a path relative to the checkout when FOLDER names one too).
bool liesBelow(std::string_view file, std::string_view folder, std::string_view relativeFolder) {
    if (file.starts_with(folder)) return true;
    if (relativeFolder.empty()) return false;
    // A compiler cache may have handed the compiler a path relative to the build folder.
    while (file.starts_with("../") || file.starts_with("./"))
        file.remove_prefix(file.find('/') + 1);
    return file.starts_with(relativeFolder) ||
           file.find("/" + std::string(relativeFolder)) != std::string_view::npos;
}

// One test program holds the tests of several areas; CTest runs each area as a test of its own
// by naming the area's folder (absolute, and relative to the checkout) in CORVANTA_TEST_FOLDER
// and CORVANTA_TEST_FOLDER_IN_SOURCE. The tests defined elsewhere are filtered out, and a
// --gtest_filter given on the command line still applies within the area.
void keepTestsOfFolder(const std::string& folder, const std::string& relativeFolder) {
    std::string inside;
    std::string outside;
    const testing::UnitTest* unit = testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const testing::TestSuite* suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const testing::TestInfo* info = suite->GetTestInfo(t);
            std::string& list = liesBelow(info->file(), folder, relativeFolder) ? inside : outside;
            list += std::string(suite->name()) + "." + info->name() + ":";
        }
    }
    const std::string given = GTEST_FLAG_GET(filter);
    const std::size_t dash = given.find('-');
    const std::string positive = given.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : given.substr(dash + 1);
    std::string filter;
    if (positive.empty() || positive == "*") {
        // No test at all is an empty area, not every test.
        filter = inside.empty() ? std::string("-*") : inside + "-" + negative;
    } else {
        filter = positive + "-" + negative + ":" + outside;
    }
    GTEST_FLAG_SET(filter, filter);
}

}  // namespace

// Every test program runs with a real application on the offscreen platform and with its own
// home, configuration, data and temporary folders, so that no test reads or writes the user's
// files and test programs running side by side never see each other's temporary files. The
// core's tests run without Qt Widgets, with the application object of Qt Gui.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const corvanta::test::OwnHome home;
    const QString temp = home.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    qputenv("TMPDIR", temp.toUtf8());
    TestApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvanta"));
    testing::InitGoogleTest(&argc, argv);
    if (const QByteArray folder = qgetenv("CORVANTA_TEST_FOLDER"); !folder.isEmpty()) {
        keepTestsOfFolder(folder.toStdString(),
                          qgetenv("CORVANTA_TEST_FOLDER_IN_SOURCE").toStdString());
    }
    return RUN_ALL_TESTS();
}
