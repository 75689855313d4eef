// The properties dialog driven with a real mouse and keyboard: a file's name in the list opens
// it, a field is typed into and "Save" stores the value on the backend. The preview is the first
// PDF the program shows, so it also loads Qt PDF.
#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

// The values the backend peer was asked to store, as "field id=value" texts.
QStringList storedValues(const std::vector<nlohmann::json>& calls) {
    QStringList out;
    for (const auto& body : calls)
        for (const auto& pair : body["variables"]["input"])
            out << QString::fromStdString(pair.value("key", std::string()) + "=" +
                                          pair.value("value", std::string()));
    return out;
}

// Whether the program's process has a library whose file name contains `name` mapped.
bool mapsLibrary(qint64 pid, const QString& name) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && QString::fromLatin1(maps.readAll()).contains(name);
}

}  // namespace

TEST_F(RealInputTest, PropertiesOpenFromAFileNameAndSaveATypedValue) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString invoice = QStringLiteral("Invoice 2024-0003.pdf");
    ASSERT_TRUE(openInvoices2024(invoice)) << screenText();
    const auto name = nameOf(invoice);
    ASSERT_TRUE(name);
    // Qt PDF comes with the first PDF shown and libexif with the first image read, not with the
    // start: the preview then shows the page.
    const qint64 pid = program_->process().processId();
    EXPECT_FALSE(mapsLibrary(pid, QStringLiteral("libQt6Pdf")));
    EXPECT_FALSE(mapsLibrary(pid, QStringLiteral("libexif")));
    input().click(*name);
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("label"), invoice, 30s)) << screenText();
    EXPECT_TRUE(shown(QStringLiteral("label"), QStringLiteral("of  1"), 30s)) << screenText();
    EXPECT_TRUE(mapsLibrary(pid, QStringLiteral("libQt6Pdf")));
    // The stored values arrive, then the field is typed into.
    ASSERT_TRUE(shown(QStringLiteral("text"), QStringLiteral("Customer"), 60s)) << screenText();
    QThread::msleep(1500);
    ASSERT_TRUE(click(QStringLiteral("text"), QStringLiteral("Customer")));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("Nordwind Werft"));
    snapshot(QStringLiteral("typed"));
    std::optional<QPoint> save;
    ASSERT_TRUE(waitFor([&] { return (save = dialogButton(QStringLiteral("Save"))).has_value(); }))
        << screenText();
    input().click(*save);
    EXPECT_TRUE(waitFor(
        [&] {
            return storedValues(backendCalls("setCustomFieldValue("))
                .join(QLatin1Char(','))
                .contains(QLatin1String("=Nordwind Werft"));
        },
        60s))
        << storedValues(backendCalls("setCustomFieldValue(")).join(QLatin1Char(',')).toStdString();
    snapshot(QStringLiteral("saved"));
    // Saved: "Close" closes at once.
    std::optional<QPoint> close;
    ASSERT_TRUE(
        waitFor([&] { return (close = dialogButton(QStringLiteral("Close"))).has_value(); }));
    input().click(*close);
    EXPECT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Close")).has_value(); }, 20s))
        << screenText();
    ASSERT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
