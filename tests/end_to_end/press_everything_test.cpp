// Every enabled control that can be pressed, on each screen of the demo walk and in each dialog
// those open, pressed once by a real click, the screen brought back after each: the program
// stays alive and answers within two seconds. A crash or hang names the control, leaves a
// picture under build/screens/end_to_end/ and prints the program's backtrace.
#include <QSet>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

const QStringList kPressableRoles{
    QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("page tab"),      QStringLiteral("list item"),
    QStringLiteral("combo box"),    QStringLiteral("link"),          QStringLiteral("menu item")};

class PressEverythingTest : public RealInputTest {
protected:
    // One screen of the walk: how to get there from wherever a press left the program, and how
    // to tell that it is there.
    struct Screen {
        QString name;
        std::function<bool()> reach;
        std::function<bool()> isShown;
    };

    // The pressable controls shown now below `window` (every window when empty).
    QList<Element> pressables(const std::optional<AtSpiClient::Node>& window = {}) const {
        QList<Element> out;
        const QList<Element> all = client_.shown(program_->app());
        for (qsizetype at = 0; at < all.size(); ++at) {
            const Element& element = all[at];
            if (!kPressableRoles.contains(element.role) ||
                !AtSpiClient::has(element.states, AtSpiClient::State::enabled) ||
                skipped(all, at, window.has_value()))
                continue;
            if (window) {
                qsizetype top = at;
                while (all[top].parent >= 0) top = all[top].parent;
                if (!(all[top].node == *window)) continue;
            }
            out << element;
        }
        return out;
    }

    QList<AtSpiClient::Node> windows() const {
        QList<AtSpiClient::Node> out;
        for (const AtSpiClient::Node& window : client_.children(program_->app()))
            if (AtSpiClient::has(client_.states(window), AtSpiClient::State::showing))
                out << window;
        return out;
    }

    static Element named(const QString& role, const QString& name) {
        Element element;
        element.role = role;
        element.name = name;
        return element;
    }

    // The same control found again (places change as the screen is rebuilt).
    std::optional<Element> again(const Element& wanted,
                                 const std::optional<AtSpiClient::Node>& window = {}) const {
        for (const Element& element : pressables(window))
            if (element.role == wanted.role && element.name == wanted.name) return element;
        return std::nullopt;
    }

    // After a press: the program still runs and answers. On a crash or hang the failure names
    // what was pressed, with a picture and the backtrace.
    bool survived(const QString& where, const Element& pressed) {
        QThread::msleep(250);
        if (program_->answers(2s)) return true;
        const QString what = where + QStringLiteral(" / ") + pressed.role + QStringLiteral(" \"") +
                             pressed.name + QLatin1Char('"');
        snapshot(QStringLiteral("press-") + where + QLatin1Char('-') + pressed.name);
        ADD_FAILURE() << (program_->crashed()                                   ? "crashed"
                          : program_->process().state() == QProcess::NotRunning ? "ended"
                                                                                : "hangs")
                      << " after a click on " << what.toStdString() << "\n"
                      << program_->backtrace().toStdString();
        return false;
    }

    // Closes what a press opened: Escape, then a "Close" or "Cancel" of the new window.
    bool closeNewWindows(int baseline) {
        for (int attempt = 0; attempt < 4 && windows().size() > baseline; ++attempt) {
            input().key(QStringLiteral("Escape"));
            if (waitFor([&] { return windows().size() <= baseline; }, 2s)) break;
            const QList<AtSpiClient::Node> now = windows();
            for (const QString& name : {QStringLiteral("Close"), QStringLiteral("Cancel")})
                if (const auto close =
                        again(named(QStringLiteral("push button"), name), now.back())) {
                    clickAt(*close);
                    break;
                }
            waitFor([&] { return windows().size() <= baseline; }, 2s);
        }
        return windows().size() <= baseline;
    }

    // Presses every control of a dialog that `opener` opens, reopening it for each.
    bool pressInDialog(const Screen& screen, const Element& opener, const AtSpiClient::Node& dialog,
                       int baseline) {
        const QString where = screen.name + QStringLiteral(" / ") + opener.name;
        const QList<Element> inside = pressables(dialog);
        if (!closeNewWindows(baseline)) return false;
        for (const Element& control : inside) {
            if (!screen.isShown() && !screen.reach()) {
                ADD_FAILURE() << "could not come back to " << screen.name.toStdString();
                return false;
            }
            const auto open = again(opener);
            if (!open || !clickAt(*open) ||
                !waitFor([&] { return windows().size() > baseline; }, 10s))
                continue;
            const QList<AtSpiClient::Node> now = windows();
            const auto target = again(control, now.back());
            if (!target || !clickAt(*target)) continue;
            std::cerr << "pressed " << where.toStdString() << " / " << control.role.toStdString()
                      << " " << control.name.toStdString() << "\n";
            if (!survived(where, control)) return false;
            if (!closeNewWindows(baseline)) {
                ADD_FAILURE() << "a window stayed open after " << where.toStdString() << " / "
                              << control.name.toStdString() << "\n"
                              << screenText();
                return false;
            }
        }
        return true;
    }

    // Controls that end the program or destroy the walk's data by design: the title bar's
    // close, and a dialog's confirmations that delete or sign out.
    static bool skipped(const QList<Element>& all, qsizetype at, bool inDialog) {
        static const QSet<QString> destructive{QStringLiteral("Delete"), QStringLiteral("Remove"),
                                               QStringLiteral("Sign out"),
                                               QStringLiteral("Log out")};
        const Element& element = all[at];
        if (element.role != QLatin1String("push button")) return false;
        if (inDialog && destructive.contains(element.name)) return true;
        if (element.name != QLatin1String("Close")) return false;
        for (qsizetype up = element.parent; up >= 0; up = all[up].parent)
            if (all[up].name == QLatin1String("Title bar")) return true;
        return false;
    }

    // Presses every control of the screen once; false when the program died or the screen
    // could not be brought back.
    bool pressAll(const Screen& screen, QSet<QString>& done) {
        if (!screen.reach()) {
            ADD_FAILURE() << "never reached " << screen.name.toStdString() << "\n" << screenText();
            return false;
        }
        snapshot(QStringLiteral("screen-") + screen.name);
        const int baseline = int(windows().size());
        for (const Element& control : pressables()) {
            const QString key = control.role + QLatin1Char('|') + control.name;
            if (done.contains(key)) continue;
            done.insert(key);
            if (!screen.isShown() && !screen.reach()) {
                ADD_FAILURE() << "could not come back to " << screen.name.toStdString() << "\n"
                              << screenText();
                return false;
            }
            const auto target = again(control);
            if (!target || !clickAt(*target)) continue;
            std::cerr << "pressed " << screen.name.toStdString() << " / "
                      << control.role.toStdString() << " " << control.name.toStdString() << "\n";
            if (!survived(screen.name, control)) return false;
            const QList<AtSpiClient::Node> now = windows();
            // A sign-in started in the add-connection dialog opens behind it and cannot be
            // left yet: that dialog's entries wait for its wiring.
            if (now.size() > baseline && client_.roleName(now.back()) == QLatin1String("dialog") &&
                control.name != QLatin1String("Create new connection") &&
                !pressInDialog(screen, control, now.back(), baseline))
                return false;
            if (!closeNewWindows(baseline)) {
                ADD_FAILURE() << "a window stayed open after " << screen.name.toStdString() << " / "
                              << control.name.toStdString() << "\n"
                              << screenText();
                return false;
            }
        }
        return true;
    }

    // From anywhere after the sign-in: the account's connection, its library tab closed (the
    // connection keeps a new tab, which offers the libraries).
    bool homeShown() {
        return shown(QStringLiteral("list item"), kInvoices, 0s) &&
               !shown(QStringLiteral("page tab"), QStringLiteral("Invoices"), 0s);
    }
    bool reachHome() {
        for (int step = 0; step < 6; ++step) {
            if (homeShown()) return true;
            input().key(QStringLiteral("Escape"));
            click(QStringLiteral("list item"), QStringLiteral("Anna Berger"), 5s);
            if (waitFor([&] { return homeShown(); }, 2s)) return true;
            if (!click(QStringLiteral("push button"), QStringLiteral("Close tab"), 2s))
                click(QStringLiteral("push button"), QStringLiteral("New tab"), 2s);
            if (waitFor([&] { return homeShown(); }, 5s)) return true;
        }
        return false;
    }
    // How many of the library's rows are selected; -1 while the library's root is not shown.
    int selectedRows() {
        if (!shown(QStringLiteral("page tab"), QStringLiteral("Invoices"), 0s) ||
            shown(QStringLiteral("push button"), QStringLiteral("2024"), 0s))
            return -1;
        int selected = 0;
        bool root = false;
        const QList<Element> all = client_.shown(program_->app());
        for (const Element& element : all)
            if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                all[element.parent].name == QLatin1String("Folder content")) {
                root = root || element.name == QLatin1String("2024");
                if (AtSpiClient::has(element.states, AtSpiClient::State::selected)) ++selected;
            }
        return root ? selected : -1;
    }
    bool libraryShown() { return selectedRows() == 0; }
    bool reachLibrary() {
        if (libraryShown()) return true;
        // Selected rows are let go with their selection boxes.
        if (selectedRows() > 0) {
            for (const QString& row : listed())
                if (const auto box = selectionBoxOf(row); box && selectedRows() > 0)
                    for (const Element& element : client_.shown(program_->app()))
                        if (element.name == row && element.role == QLatin1String("list item") &&
                            AtSpiClient::has(element.states, AtSpiClient::State::selected))
                            input().click(*box);
            if (waitFor([&] { return libraryShown(); }, 5s)) return true;
        }
        return reachHome() && click(QStringLiteral("list item"), kInvoices) &&
               waitFor([&] { return libraryShown(); });
    }
    bool selectionShown() { return selectedRows() == 1; }
    bool reachSelection() {
        if (selectionShown()) return true;
        if (!reachLibrary()) return false;
        const auto box = selectionBoxOf(QStringLiteral("2024"));
        if (!box) return false;
        input().click(*box);
        return waitFor([&] { return selectionShown(); }, 10s);
    }
};

TEST_F(PressEverythingTest, EveryControlOfTheWalkTakesARealClick) {
    ASSERT_TRUE(program_->start(60s)) << "the program never joined the accessibility bus";
    QSet<QString> done;
    const Screen welcome{QStringLiteral("welcome"),
                         [&] {
                             if (shown({}, QStringLiteral("Start now"), 0s)) return true;
                             click(QStringLiteral("push button"), QStringLiteral("Back"), 5s);
                             return shown({}, QStringLiteral("Start now"), 10s).has_value();
                         },
                         [&] { return shown({}, QStringLiteral("Start now"), 0s).has_value(); }};
    ASSERT_TRUE(shown({}, QStringLiteral("Start now"), 60s));
    ASSERT_TRUE(pressAll(welcome, done));

    const Screen signInList{
        QStringLiteral("sign-in-list"),
        [&] {
            for (int step = 0; step < 4; ++step) {
                if (shown(QStringLiteral("push button"), QStringLiteral("Microsoft SharePoint"),
                          0s))
                    return true;
                input().key(QStringLiteral("Escape"));
                if (!click({}, QStringLiteral("Start now"), 1s))
                    click(QStringLiteral("push button"), QStringLiteral("Back"), 2s);
            }
            return shown(QStringLiteral("push button"), QStringLiteral("Microsoft SharePoint"), 5s)
                .has_value();
        },
        [&] {
            return shown(QStringLiteral("push button"), QStringLiteral("Microsoft SharePoint"), 0s)
                .has_value();
        }};
    ASSERT_TRUE(pressAll(signInList, done));

    // Signed in by the OpenID peer without its form.
    ASSERT_TRUE(signInList.reach());
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Microsoft SharePoint")));
    ASSERT_TRUE(startMicrosoftSignIn()) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("list item"), kInvoices, 120s)) << screenText();

    const Screen home{QStringLiteral("home"), [&] { return reachHome(); },
                      [&] { return homeShown(); }};
    ASSERT_TRUE(pressAll(home, done));
    const Screen library{QStringLiteral("library"), [&] { return reachLibrary(); },
                         [&] { return libraryShown(); }};
    ASSERT_TRUE(pressAll(library, done));
    const Screen selection{QStringLiteral("selection"), [&] { return reachSelection(); },
                           [&] { return selectionShown(); }};
    ASSERT_TRUE(pressAll(selection, done));
    // The search page, entered from the drawer.
    const auto searchShown = [&] {
        return shown(QStringLiteral("text"), QStringLiteral("Global search"), 0s) &&
               shown(QStringLiteral("table"), QStringLiteral("Search..."), 0s);
    };
    const Screen search{
        QStringLiteral("search"),
        [&] {
            if (searchShown()) return true;
            for (int step = 0; step < 3; ++step) {
                input().key(QStringLiteral("Escape"));
                if (click(QStringLiteral("push button"), QStringLiteral("Global search"), 5s) &&
                    waitFor([&] { return searchShown(); }, 20s))
                    return true;
                reachHome();
            }
            return searchShown();
        },
        [&] { return searchShown(); }};
    ASSERT_TRUE(pressAll(search, done));

    EXPECT_TRUE(program_->answers(2s));
    EXPECT_EQ(program_->close(30s), 0);
}

}  // namespace
}  // namespace corvanta::test
