// Every enabled control that can be pressed, on each screen of the demo walk and in each dialog
// those open, pressed once by a real click, the screen brought back after each: the program
// stays alive and answers within two seconds. A crash or hang names the control, leaves a
// picture under build/screens/end_to_end/ and prints the program's backtrace.
#include <QElapsedTimer>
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

    // The seconds since the test began, before each press that it prints: where a slow run
    // spends its time.
    std::string since() const {
        return QStringLiteral("[%1 s] ").arg(clock_.elapsed() / 1000.0, 0, 'f', 1).toStdString();
    }
    QElapsedTimer clock_ = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();

    // The pressable controls shown now below `window` (every window when empty).
    QList<Element> pressables(const std::optional<AtSpiClient::Node>& window = {}) const {
        QList<Element> out;
        const QList<Element> all = program_->tree();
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

    // The control again on its screen (empty when it is not there), the screen brought back
    // first when a press left it; false when it could not be. The screen's check and the look
    // for the control share one walk of the tree: nothing is sent to the program in between.
    bool comeBack(const Screen& screen, const Element& control, std::optional<Element>& found) {
        {
            const auto hold = program_->holdTree();
            if (screen.isShown()) {
                found = again(control);
                return true;
            }
        }
        if (!screen.reach()) {
            ADD_FAILURE() << "could not come back to " << screen.name.toStdString() << "\n"
                          << screenText();
            return false;
        }
        found = again(control);
        return true;
    }

    // After a press: the program still runs and answers. On a crash or hang the failure names
    // what was pressed, with a picture and the backtrace.
    bool survived(const QString& where, const Element& pressed) {
        // A moment for what the click started; a fault that comes later still shows at the
        // next press's check.
        QThread::msleep(100);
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

    // Closes what a press opened: Escape, then a "Discard" (of a question about unsaved
    // values), "Close" or "Cancel" of the new window.
    bool closeNewWindows(int baseline) {
        for (int attempt = 0; attempt < 4 && windows().size() > baseline; ++attempt) {
            input().key(QStringLiteral("Escape"));
            if (waitFor([&] { return windows().size() <= baseline; }, 2s)) break;
            // The newest window is not always listed last: the last one is tried, then every
            // other dialog.
            const QList<AtSpiClient::Node> now = windows();
            bool pressed = false;
            for (qsizetype at = now.size() - 1; at >= 0 && !pressed; --at) {
                if (at < now.size() - 1 && client_.roleName(now[at]) != QLatin1String("dialog"))
                    continue;
                for (const QString& name :
                     {QStringLiteral("Discard"), QStringLiteral("Close"), QStringLiteral("Cancel")})
                    if (const auto close =
                            again(named(QStringLiteral("push button"), name), now[at])) {
                        clickAt(*close);
                        pressed = true;
                        break;
                    }
            }
            waitFor([&] { return windows().size() <= baseline; }, 2s);
        }
        return windows().size() <= baseline;
    }

    // Whether `dialog` is a file dialog (Qt's own, with its "File name:" field): its side bar
    // leads anywhere on the disk, and its "Create New Folder" would make folders there.
    bool fileDialog(const AtSpiClient::Node& dialog) const {
        const QList<Element> all = program_->tree();
        for (qsizetype at = 0; at < all.size(); ++at) {
            if (all[at].name != QLatin1String("File name:") &&
                all[at].name != QLatin1String("Directory:") &&
                all[at].name != QLatin1String("Look in:"))
                continue;
            qsizetype top = at;
            while (all[top].parent >= 0) top = all[top].parent;
            if (all[top].node == dialog) return true;
        }
        return false;
    }

    // Presses every control of a dialog that `opener` opens, reopening it for each; a dialog
    // met again (the editor of each row of a list) has its controls pressed only once. A file
    // dialog is only closed again.
    bool pressInDialog(const Screen& screen, const Element& opener, const AtSpiClient::Node& dialog,
                       int baseline) {
        const QString where = screen.name + QStringLiteral(" / ") + opener.name;
        const QString dialogName = client_.name(dialog);
        QList<Element> inside = fileDialog(dialog) ? QList<Element>{} : pressables(dialog);
        inside.removeIf([&](const Element& control) {
            const QString key =
                dialogName + QLatin1Char('|') + control.role + QLatin1Char('|') + control.name;
            if (dialogControlsDone_.contains(key)) return true;
            dialogControlsDone_.insert(key);
            return false;
        });
        if (!closeNewWindows(baseline)) return false;
        for (const Element& control : inside) {
            std::optional<Element> open;
            if (!comeBack(screen, opener, open)) return false;
            if (!open || !clickAt(*open) ||
                !waitFor([&] { return windows().size() > baseline; }, 10s))
                continue;
            const QList<AtSpiClient::Node> now = windows();
            const auto target = again(control, now.back());
            if (!target || !clickAt(*target)) continue;
            std::cerr << since() << "pressed " << where.toStdString() << " / "
                      << control.role.toStdString() << " " << control.name.toStdString() << "\n";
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
            std::optional<Element> target;
            if (!comeBack(screen, control, target)) return false;
            if (!target || !clickAt(*target)) {
                std::cerr << since() << "not in reach: " << screen.name.toStdString() << " / "
                          << control.role.toStdString() << " " << control.name.toStdString()
                          << "\n";
                continue;
            }
            std::cerr << since() << "pressed " << screen.name.toStdString() << " / "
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
        const QList<Element> all = program_->tree();
        for (const Element& element : all)
            if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                all[element.parent].name == QLatin1String("Folder content")) {
                root = root || element.name == QLatin1String("2024");
                if (AtSpiClient::has(element.states, AtSpiClient::State::selected)) ++selected;
            }
        return root ? selected : -1;
    }
    bool libraryShown() { return selectedRows() == 0; }
    // Selected rows are let go with their selection boxes while `anySelected` holds.
    void letGoOfSelection(const std::function<bool()>& anySelected) {
        for (const QString& row : listed())
            if (const auto box = selectionBoxOf(row); box && anySelected())
                for (const Element& element : program_->tree())
                    if (element.name == row && element.role == QLatin1String("list item") &&
                        AtSpiClient::has(element.states, AtSpiClient::State::selected))
                        input().click(*box);
    }
    bool reachLibrary() {
        if (libraryShown()) return true;
        if (selectedRows() > 0) {
            letGoOfSelection([&] { return selectedRows() > 0; });
            if (waitFor([&] { return libraryShown(); }, 5s)) return true;
        }
        return reachHome() && click(QStringLiteral("list item"), kInvoices) &&
               waitFor([&] { return libraryShown(); });
    }
    // A screen opened from the drawer or a dialog from the account menu: what is open is closed
    // with Escape first, then `open` is tried until `isShown` holds.
    bool reachBy(const std::function<bool()>& open, const std::function<bool()>& isShown) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (isShown()) return true;
            closeNewWindows(1);
            input().key(QStringLiteral("Escape"));
            if (open() && waitFor(isShown, 15s)) return true;
        }
        return isShown();
    }
    bool drawerEntry(const QString& entry) { return click({}, entry, 5s); }
    bool accountMenuEntry(const QString& entry) {
        if (!click(QStringLiteral("push button"), QStringLiteral("Account menu"), 5s)) return false;
        if (!chooseFromMenu(QStringLiteral("Settings"))) return false;
        input().key(QStringLiteral("Right"));
        return chooseFromMenu(entry);
    }
    bool dialogShown(const QString& name) {
        return shown(QStringLiteral("dialog"), name, 0s).has_value();
    }
    // The invoice of the folder "2022" of "Finance | Invoices", selected alone.
    bool fileSelectionShown() {
        return selectedRows() < 0 &&
               shown(QStringLiteral("page tab"), QStringLiteral("Invoices"), 0s) &&
               shown(QStringLiteral("push button"), QStringLiteral("2022"), 0s) &&
               selectedFile() == kInvoice;
    }
    QString selectedFile() const {
        const QList<Element> all = program_->tree();
        QStringList selected;
        for (const Element& element : all)
            if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                all[element.parent].name == QLatin1String("Folder content") &&
                AtSpiClient::has(element.states, AtSpiClient::State::selected))
                selected << element.name;
        return selected.size() == 1 ? selected.front() : QString();
    }
    bool reachFileSelection() {
        // A slow machine may still be turning the page a step before: tried a few times.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (fileSelectionShown()) return true;
            // Back in the invoice's folder with its selection let go: only the box is pressed.
            if (!listed().contains(kInvoice)) {
                if (!reachLibrary()) continue;
                // Elsewhere in the library (a folder of it, scrolled): from its top again.
                if (!listed().contains(QStringLiteral("2022")) &&
                    !(reachHome() && click(QStringLiteral("list item"), kInvoices) &&
                      waitListed(QStringLiteral("2022"))))
                    continue;
                const auto year = nameOf(QStringLiteral("2022"));
                if (!year) continue;
                input().click(*year);
                if (!waitListed(kInvoice)) continue;
            }
            const auto box = selectionBoxOf(kInvoice);
            if (!box) continue;
            input().click(*box);
            if (waitFor([&] { return fileSelectionShown(); }, 10s)) return true;
        }
        return false;
    }
    // The invoice's properties: a click on its name in its folder.
    // The library's own controls (drawer, tabs, split view, the toolbar without a selection): the
    // walk's to press, marked done here.
    QSet<QString> libraryControlsPressedByTheWalk() {
        QSet<QString> done;
        EXPECT_TRUE(reachLibrary()) << screenText();
        for (const Element& control : pressables())
            done.insert(control.role + QLatin1Char('|') + control.name);
        return done;
    }
    bool reachProperties() {
        return reachBy(
            [&] {
                if (!reachFileSelection()) return false;
                const auto name = nameOf(kInvoice);
                if (!name) return false;
                input().click(*name);
                return true;
            },
            [&] { return dialogShown(QStringLiteral("Properties")); });
    }
    // What the presses left open is closed first, as a user leaves it before closing the window;
    // then the window's close ends the program. A program that stays shows where it waits.
    void endsWithItsWindow() {
        EXPECT_TRUE(closeNewWindows(1)) << screenText();
        EXPECT_TRUE(program_->answers(2s));
        const int code = program_->close(60s);
        EXPECT_EQ(code, 0) << program_->windowsAskedToClose() << " windows asked to close\n"
                           << (program_->process().state() == QProcess::Running
                                   ? screenText() + program_->backtrace().toStdString()
                                   : std::string());
    }
    const QString kInvoice = QStringLiteral("Invoice 2022-0001.pdf");
    QSet<QString> dialogControlsDone_;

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

// Signed in through the OpenID peer by clicks, on the home page.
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

// The feature screens of the demo's walk beyond the file manager and the search page (pressed
// with the walk's screens), each control pressed once with its dialogs': the task boards, the AI
// chat and smart upload with a sample invoice.
TEST_F(PressEverythingTest, EveryControlOfTheFeatureScreensTakesARealClick) {
    const QString samples = home_.filePath(QStringLiteral("samples"));
    ASSERT_TRUE(writeDemoSamples(samples));
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done;
    const auto boardShown = [&] {
        return shown(QStringLiteral("push button"), QStringLiteral("Import CSV"), 0s).has_value();
    };
    const Screen boards{
        QStringLiteral("task-boards"),
        [&] {
            return reachBy([&] { return drawerEntry(QStringLiteral("Task boards")); }, boardShown);
        },
        boardShown};
    ASSERT_TRUE(pressAll(boards, done));
    const auto chatShown = [&] {
        return shown(QStringLiteral("text"), QStringLiteral("Message"), 0s).has_value();
    };
    const Screen chat{QStringLiteral("smart-chat"),
                      [&] {
                          return reachBy([&] { return drawerEntry(QStringLiteral("Smart chat")); },
                                         chatShown);
                      },
                      chatShown};
    ASSERT_TRUE(pressAll(chat, done));
    const auto uploadShown = [&] { return dialogShown(QStringLiteral("Smart upload")); };
    const Screen upload{
        QStringLiteral("smart-upload"),
        [&] {
            return reachBy(
                [&] {
                    return drawerEntry(QStringLiteral("Smart upload")) &&
                           enterFileName(samples + QStringLiteral("/Invoice ACME 2024-117.pdf"));
                },
                uploadShown);
        },
        uploadShown};
    ASSERT_TRUE(pressAll(upload, done));
    endsWithItsWindow();
}

// A file of the library and what it opens: its toolbar (sharing, history, download) and the
// dialogs they open.
TEST_F(PressEverythingTest, EveryControlOfTheItemScreensTakesARealClick) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done = libraryControlsPressedByTheWalk();
    const Screen file{QStringLiteral("file"), [&] { return reachFileSelection(); },
                      [&] { return fileSelectionShown(); }};
    ASSERT_TRUE(reachFileSelection()) << screenText();
    for (const QString& row : listed()) done.insert(QStringLiteral("list item|") + row);
    ASSERT_TRUE(pressAll(file, done));
    endsWithItsWindow();
}

// The file's properties dialog opened by a click on its name, in a program of its own: the file's
// presses leave tabs and views the dialog's own presses need not start from.
TEST_F(PressEverythingTest, EveryControlOfTheItemPropertiesTakesARealClick) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done = libraryControlsPressedByTheWalk();
    const Screen properties{QStringLiteral("properties"), [&] { return reachProperties(); },
                            [&] { return dialogShown(QStringLiteral("Properties")); }};
    ASSERT_TRUE(pressAll(properties, done));
    endsWithItsWindow();
}

// The account menu's document types and tags dialogs, with the editors their rows open; then
// "+" adds the individual storage, whose library and recycle bin are pressed.
TEST_F(PressEverythingTest, EveryControlOfTheSettingsDialogsAndTheStorageTakesARealClick) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done;
    for (const QString& entry :
         {QStringLiteral("Manage document types"), QStringLiteral("Manage tags")}) {
        const Screen dialog{entry,
                            [&, entry] {
                                return reachBy([&] { return accountMenuEntry(entry); },
                                               [&] { return dialogShown(entry); });
                            },
                            [&, entry] { return dialogShown(entry); }};
        ASSERT_TRUE(pressAll(dialog, done));
    }

    ASSERT_TRUE(closeNewWindows(1)) << screenText();
    ASSERT_TRUE(enterIndividualStorageHostCode()) << screenText();
    ASSERT_TRUE(signInToIndividualStorageByPassword()) << screenText();
    // The storage's top folder, nothing selected; its rows are files and a folder like the
    // library's, pressed there.
    const auto storageShown = [&] {
        return listed().contains(QStringLiteral("Odd names")) &&
               shown(QStringLiteral("push button"), QStringLiteral("Recycle bin"), 0s) &&
               selectedFile().isEmpty();
    };
    ASSERT_TRUE(waitFor(storageShown)) << screenText();
    for (const QString& row : listed()) done.insert(QStringLiteral("list item|") + row);
    const Screen storage{
        QStringLiteral("storage"),
        [&] {
            for (int attempt = 0; attempt < 4; ++attempt) {
                if (storageShown()) return true;
                closeNewWindows(1);
                input().key(QStringLiteral("Escape"));
                if (!click(QStringLiteral("push button"), QStringLiteral("Demo Storage"), 2s))
                    click(QStringLiteral("list item"), kIndividualStorage, 5s);
                if (waitFor(storageShown, 10s)) return true;
            }
            return storageShown();
        },
        storageShown};
    ASSERT_TRUE(pressAll(storage, done));
    endsWithItsWindow();
}

// "+" adds Google Drive and the DRACOON server as the demo does; each one's listing is pressed
// with what its rows open (a folder, a file's properties). The library's own controls are the
// walk's.
TEST_F(PressEverythingTest, EveryControlOfTheDriveAndDracoonListingsTakesARealClick) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done = libraryControlsPressedByTheWalk();
    // A service's listing at its top, nothing selected; brought back by its path's first crumb
    // or its entry among the connection's libraries.
    const auto serviceScreen = [&](const QString& name, const QStringList& rows,
                                   const QString& library) {
        const auto isShown = [this, rows] {
            const QStringList now = listed();
            for (const QString& row : rows)
                if (!now.contains(row)) return false;
            return selectedFile().isEmpty();
        };
        return Screen{name,
                      [this, isShown, library] {
                          for (int attempt = 0; attempt < 4; ++attempt) {
                              if (isShown()) return true;
                              closeNewWindows(1);
                              input().key(QStringLiteral("Escape"));
                              letGoOfSelection([&] { return !selectedFile().isEmpty(); });
                              if (!click(QStringLiteral("push button"), library, 2s))
                                  click(QStringLiteral("list item"), library, 5s);
                              if (waitFor(isShown, 10s)) return true;
                          }
                          return isShown();
                      },
                      isShown};
    };
    // The drawer's connections, renamed as each service is added, are the walk's to press.
    const auto connectionsDone = [&] {
        const QList<Element> all = program_->tree();
        for (const Element& element : all)
            if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                all[element.parent].name == QLatin1String("Connections"))
                done.insert(element.role + QLatin1Char('|') + element.name);
    };
    ASSERT_TRUE(addGoogleDrive()) << screenText();
    connectionsDone();
    ASSERT_TRUE(
        pressAll(serviceScreen(QStringLiteral("drive"),
                               {QStringLiteral("Marketing"), QStringLiteral("Offers")}, kMyDrive),
                 done));
    ASSERT_TRUE(closeNewWindows(1)) << screenText();
    ASSERT_TRUE(addDracoon()) << screenText();
    connectionsDone();
    ASSERT_TRUE(
        pressAll(serviceScreen(QStringLiteral("dracoon"),
                               {QStringLiteral("Nordwind GmbH"), QStringLiteral("Atlas Freight")},
                               kDracoonRoom),
                 done));
    endsWithItsWindow();
}

}  // namespace
}  // namespace corvanta::test
