#include "utils/device_id.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

namespace corvanta {
namespace {

// Run as a separate process by the next test (the resolver reads LOCALDOMAIN once per process):
// prints the device id and the name Qt's host look-up composes.
TEST(DeviceIdHelper, PrintBothNames) {
    if (!qEnvironmentVariableIsSet("CORVANTA_DEVICE_ID_HELPER"))
        GTEST_SKIP() << "helper for IsTheHostWithTheResolversDomainAsQtNamesIt";
    const QString host = QHostInfo::localHostName();
    const QString domain = QHostInfo::localDomainName();
    const QString qtName = domain.isEmpty() || host.contains(QLatin1Char('.'))
                               ? host
                               : host + QLatin1Char('.') + domain;
    std::printf("device id: %s\nqt name: %s\n",
                qPrintable(getDeviceId().value_or(QStringLiteral("<none>"))), qPrintable(qtName));
    std::fflush(stdout);
}

// The device id names the local connection that earlier starts stored, so it must stay the name
// Qt's look-up gives: with the system's resolver settings, a domain from the environment, and an
// internationalised (ACE) one.
TEST(DeviceId, IsTheHostWithTheResolversDomainAsQtNamesIt) {
    const bool dotted = QHostInfo::localHostName().contains(QLatin1Char('.'));
    const struct {
        const char* localDomain;  // null: the system's settings
        const char* suffix;       // what a host name without a dot gets
    } cases[] = {{nullptr, nullptr},
                 {"corp.example", ".corp.example"},
                 {"xn--bcher-kva.de search.example",
                  ".b\xc3\xbc"
                  "cher.de"}};
    for (const auto& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANTA_DEVICE_ID_HELPER"), QStringLiteral("1"));
        if (c.localDomain)
            env.insert(QStringLiteral("LOCALDOMAIN"), QString::fromLatin1(c.localDomain));
        QProcess helper;
        helper.setProcessEnvironment(env);
        helper.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=DeviceIdHelper.PrintBothNames")});
        ASSERT_TRUE(helper.waitForFinished(20000));
        const QString output = QString::fromUtf8(helper.readAllStandardOutput());
        const auto named = [&](const QString& label) {
            const auto match = QRegularExpression(label + QStringLiteral(": (.*)")).match(output);
            return match.hasMatch() ? match.captured(1) : QString();
        };
        const QStringList names{named(QStringLiteral("device id")),
                                named(QStringLiteral("qt name"))};
        ASSERT_FALSE(names[1].isEmpty()) << output.toStdString();
        EXPECT_EQ(names[0], names[1]) << (c.localDomain ? c.localDomain : "system");
        if (c.suffix && !dotted) {
            EXPECT_TRUE(names[0].endsWith(QString::fromUtf8(c.suffix))) << names[0].toStdString();
        }
    }
}

}  // namespace
}  // namespace corvanta
