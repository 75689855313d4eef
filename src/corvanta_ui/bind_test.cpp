/*
 * Checks that `bind` and `bindField` call back at once, that `bindField` stays quiet while its own
 * field is unchanged, and that a connection ends with whichever of view and holder dies first. The
 * callbacks capture locals by reference and count or record their calls, so each expected total
 * includes the immediate call.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "corvanta_ui/bind.h"

namespace corvanta::cv {
namespace {

struct Settings {
    QString name;
    int count = 0;
    bool operator==(const Settings&) const = default;
};

TEST(Bind, FieldCallbackRunsAtOnceAndOnlyWhenItsFieldChanges) {
    Cubit<Settings> holder(Settings{QStringLiteral("a"), 1});
    QWidget view;
    QStringList seen;
    bindField(holder, &view, &Settings::name, [&](const QString& name) { seen << name; });
    int countCalls = 0;
    bindField(
        holder, &view, [](const Settings& s) { return s.count * 2; }, [&](int) { ++countCalls; });
    EXPECT_EQ(seen, QStringList{QStringLiteral("a")});

    holder.emit({QStringLiteral("a"), 2});  // another field
    EXPECT_EQ(seen, QStringList{QStringLiteral("a")});
    // The getter gives 2 when bound and 4 once `count` goes from 1 to 2: one call each.
    EXPECT_EQ(countCalls, 2);
    holder.emit({QStringLiteral("b"), 2});
    holder.emit({QStringLiteral("b"), 2});  // no change at all
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(countCalls, 2);
}

TEST(Bind, ConnectionEndsWithTheViewOrTheHolder) {
    auto holder = std::make_unique<Cubit<Settings>>(Settings{});
    int calls = 0;
    {
        QWidget view;
        bind(*holder, &view, [&](const Settings&) { ++calls; });
        holder->emit({QStringLiteral("x"), 0});
        // One call from binding, one from the change to "x".
        EXPECT_EQ(calls, 2);
    }
    holder->emit({QStringLiteral("y"), 0});  // the view is gone: nothing runs
    EXPECT_EQ(calls, 2);

    auto view = std::make_unique<QWidget>();
    bindField(*holder, view.get(), &Settings::count, [&](int) { ++calls; });
    holder.reset();  // the holder goes first: the view stays usable
    view->setObjectName(QStringLiteral("still here"));
    // Only the immediate call of `bindField` is added to the earlier two.
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace corvanta::cv
