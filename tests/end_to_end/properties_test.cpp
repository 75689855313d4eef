// The properties dialog driven with a real mouse and keyboard: a file's name in the list opens
// it, a field is typed into and "Save" stores the value on the backend.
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

}  // namespace

TEST_F(RealInputTest, PropertiesOpenFromAFileNameAndSaveATypedValue) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    const QString invoice = QStringLiteral("Invoice 2024-0003.pdf");
    ASSERT_TRUE(openInvoices2024(invoice)) << screenText();
    const auto name = nameOf(invoice);
    ASSERT_TRUE(name);
    input().click(*name);
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("label"), invoice, 30s)) << screenText();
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
