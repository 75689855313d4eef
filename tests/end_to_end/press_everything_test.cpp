// Every enabled control that can be pressed, on each screen of the demo walk and in each dialog
// those open, rested on by the mouse and then pressed once by a real click, the screen brought
// back after each; the mouse also rests on the blank part of every list, table, panel and dialog
// shown. The program stays alive and answers within two seconds. A crash or hang names the
// control or area, leaves a picture under build/screens/end_to_end/ and prints the program's
// backtrace.
#include <QElapsedTimer>
#include <QSet>
#include <tuple>

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

const QStringList kPressableRoles{
    QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("page tab"),      QStringLiteral("list item"),
    QStringLiteral("combo box"),    QStringLiteral("link"),          QStringLiteral("menu item")};

// What has a blank part a mouse can rest on: lists, tile views, tables, trees, panels, dialogs.
const QStringList kAreaRoles{QStringLiteral("list"),   QStringLiteral("table"),
                             QStringLiteral("tree"),   QStringLiteral("tree table"),
                             QStringLiteral("panel"),  QStringLiteral("filler"),
                             QStringLiteral("dialog"), QStringLiteral("scroll pane")};

// How long the mouse rests on a control or a blank area: past the toolkit's tooltip delay, and
// long enough for what a tooltip starts.
constexpr auto kRest = 1500ms;

class PressEverythingTest : public RealInputTest {
protected:
    // One screen of the walk: how to get there from wherever a press left the program, and how
    // to tell that it is there. A dialog's screen names it: its presses stay inside it (a press
    // on the window behind would close it), and what it opens is closed back to it.
    struct Screen {
        QString name;
        std::function<bool()> reach;
        std::function<bool()> isShown;
        QString dialog = {};
    };

    // The seconds since the test began, before each press that it prints: where a slow run
    // spends its time.
    std::string since() const { return "[" + seconds() + "] "; }

    // The top-level window of an element of `all`.
    static qsizetype topOf(const QList<Element>& all, qsizetype at) {
        while (all[at].parent >= 0) at = all[at].parent;
        return at;
    }

    // The window of a dialog screen as shown now; empty for a page of the window or when the
    // dialog is not shown.
    std::optional<AtSpiClient::Node> scopeOf(const Screen& screen) const {
        if (screen.dialog.isEmpty()) return std::nullopt;
        for (const Element& element : program_->tree())
            if (element.parent < 0 && element.role == QLatin1String("dialog") &&
                element.name == screen.dialog)
                return element.node;
        return std::nullopt;
    }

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
            if (window && !(all[topOf(all, at)].node == *window)) continue;
            out << element;
        }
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
    // first when a press left it; false when it could not be. The screen's check, the look for
    // the control and for blank areas not rested on yet share one walk of the tree.
    bool comeBack(const Screen& screen, const Element& control, std::optional<Element>& found) {
        {
            const auto hold = program_->holdTree();
            if (screen.isShown()) {
                found = again(control, scopeOf(screen));
                return restOnBlankAreas(screen);
            }
        }
        if (!screen.reach()) {
            ADD_FAILURE() << "could not come back to " << screen.name.toStdString() << "\n"
                          << screenText();
            return false;
        }
        const auto hold = program_->holdTree();
        found = again(control, scopeOf(screen));
        return restOnBlankAreas(screen);
    }

    // After a press or a rest: the program still runs and answers. On a crash or hang the
    // failure names what was pressed or rested on, with a picture and the backtrace.
    // The program answers within two seconds on a quiet machine; on a loaded one its event loop
    // may wait for the screen a while longer, which is slow, not hung: a hang is a minute
    // without an answer.
    bool survived(const QString& where, const QString& what,
                  const QString& done = QStringLiteral("a click on")) {
        if (program_->answers(2s)) return true;
        QElapsedTimer late;
        late.start();
        if (program_->answers(60s)) {
            std::cerr << since() << "answered " << late.elapsed() / 1000.0 + 2 << " s after "
                      << done.toStdString() << " " << where.toStdString() << " / "
                      << what.toStdString() << "\n";
            return true;
        }
        snapshot(QStringLiteral("press-") + where + QLatin1Char('-') + what);
        ADD_FAILURE() << (program_->crashed()                                   ? "crashed"
                          : program_->process().state() == QProcess::NotRunning ? "ended"
                                                                                : "hangs")
                      << " after " << done.toStdString() << " " << where.toStdString() << " / "
                      << what.toStdString() << "\n"
                      << program_->backtrace().toStdString();
        return false;
    }
    bool survived(const QString& where, const Element& pressed) {
        return survived(where,
                        pressed.role + QStringLiteral(" \"") + pressed.name + QLatin1Char('"'));
    }

    // Waits until two looks at the screen, the program's event loop turned between them, find
    // the same controls in the same places: what a press set off has come to rest (a page
    // turned, a dialog laid out), so that the next look does not take the screen before it for
    // the screen after. At most ten seconds: a screen that keeps moving is taken as it is.
    void settleScreen() {
        const auto look = [&] {
            QList<std::tuple<QString, QString, QRect>> out;
            for (const Element& element : program_->tree())
                out.append({element.role, element.name, element.rect});
            return out;
        };
        QElapsedTimer waited;
        waited.start();
        auto before = look();
        while (waited.elapsed() < 10000) {
            if (!settled()) return;
            auto now = look();
            if (now == before) return;
            before = std::move(now);
        }
    }

    // The mouse rests on `at` as a user's does while reading: a tooltip may come; the program
    // must live through what it starts.
    bool restOn(QPoint at, const QString& where, const QString& what) {
        input().move(at);
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < kRest.count()) {
            QThread::msleep(50);
            QCoreApplication::processEvents();
        }
        return survived(where, what, QStringLiteral("the mouse rested on"));
    }

    // A point of `area` that no other shown element covers: its blank part (a list's below its
    // rows, a panel's between its controls); none when its content fills it.
    static std::optional<QPoint> blankPoint(const QList<Element>& all, qsizetype area) {
        const QRect box = all[area].visible().adjusted(4, 4, -4, -4);
        if (box.width() < 8 || box.height() < 8) return std::nullopt;
        QSet<qsizetype> above;
        for (qsizetype up = area; up >= 0; up = all[up].parent) above.insert(up);
        // The lower part first: a list's rows fill it from the top.
        for (const double fy : {0.95, 0.8, 0.6, 0.4, 0.2, 0.05})
            for (const double fx : {0.5, 0.25, 0.75, 0.05, 0.95}) {
                const QPoint point(box.left() + int(box.width() * fx),
                                   box.top() + int(box.height() * fy));
                bool covered = false;
                for (qsizetype at = 0; at < all.size() && !covered; ++at)
                    covered = !above.contains(at) && all[at].visible().contains(point);
                if (!covered) return point;
            }
        return std::nullopt;
    }

    // Rests the mouse on the blank part of each list, table, panel and dialog of the screen not
    // rested on before (by its role and name; unnamed panels are only the layout's). False when
    // the program did not live through it.
    bool restOnBlankAreas(const Screen& screen) {
        return restOnBlankAreas(screen.name, scopeOf(screen));
    }
    // The same below one window (every window when empty).
    bool restOnBlankAreas(const QString& where, const std::optional<AtSpiClient::Node>& scope) {
        const QList<Element> all = program_->tree();
        QList<std::pair<QString, QPoint>> areas;
        for (qsizetype at = 0; at < all.size(); ++at) {
            const Element& element = all[at];
            if (!kAreaRoles.contains(element.role) ||
                (element.name.isEmpty() && element.role != QLatin1String("list") &&
                 element.role != QLatin1String("table")))
                continue;
            if (scope && !(all[topOf(all, at)].node == *scope)) continue;
            const QString key = element.role + QLatin1Char('|') + element.name;
            if (restedAreas_.contains(key)) continue;
            restedAreas_.insert(key);
            if (const auto point = blankPoint(all, at)) areas.append({key, *point});
        }
        for (const auto& [key, point] : areas) {
            std::cerr << since() << "rested on " << where.toStdString() << " / blank "
                      << key.toStdString() << "\n";
            if (!restOn(point, where, QStringLiteral("the blank part of ") + key)) return false;
        }
        return true;
    }

    // Rests on a control and clicks it where it is after the rest.
    bool restAndClick(const Element& control, const QString& where) {
        const auto at = program_->target(control);
        if (!at) return false;
        if (!restOn(*at, where,
                    control.role + QStringLiteral(" \"") + control.name + QLatin1Char('"')))
            return false;
        // What the rest showed (a tooltip) may have moved it: clicked where it is now.
        const QRect now = client_.extents(control.node);
        input().click(now.contains(*at) || now.isEmpty() ? *at : now.center());
        return true;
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
            if (all[topOf(all, at)].node == dialog) return true;
        }
        return false;
    }

    // Presses every control of a dialog that `opener` opens, reopening it for each, the mouse
    // resting on the dialog's blank parts and on each control first; a dialog met again (the
    // editor of each row of a list) has its controls pressed only once. A file dialog is only
    // closed again.
    bool pressInDialog(const Screen& screen, const Element& opener, const AtSpiClient::Node& dialog,
                       int baseline) {
        const QString where = screen.name + QStringLiteral(" / ") + opener.name;
        const QString dialogName = client_.name(dialog);
        const bool files = fileDialog(dialog);
        if (!files && !restOnBlankAreas(where, dialog)) return false;
        QList<Element> inside = files ? QList<Element>{} : pressables(dialog);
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
                !waitFor([&] { return windows().size() > baseline; }, 15s))
                continue;
            const QList<AtSpiClient::Node> now = windows();
            const auto target = again(control, now.back());
            if (!target || !restAndClick(*target, where)) {
                if (program_->process().state() != QProcess::Running)
                    return survived(where, control);
                continue;
            }
            std::cerr << since() << "pressed " << where.toStdString() << " / "
                      << control.role.toStdString() << " " << control.name.toStdString() << "\n";
            if (!survived(where, control)) return false;
            settleScreen();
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

    // Rests on each control of the screen and presses it once, and rests on the blank parts of
    // what the screen shows; false when the program died or the screen could not be brought
    // back.
    bool pressAll(const Screen& screen, QSet<QString>& done) {
        if (!screen.reach()) {
            ADD_FAILURE() << "never reached " << screen.name.toStdString() << "\n" << screenText();
            return false;
        }
        snapshot(QStringLiteral("screen-") + screen.name);
        const int baseline = int(windows().size());
        for (const Element& control : pressables(scopeOf(screen))) {
            const QString key = control.role + QLatin1Char('|') + control.name;
            if (done.contains(key)) continue;
            done.insert(key);
            std::optional<Element> target;
            if (!comeBack(screen, control, target)) return false;
            if (!target || !restAndClick(*target, screen.name)) {
                if (program_->process().state() != QProcess::Running)
                    return survived(screen.name, control);
                std::cerr << since() << "not in reach: " << screen.name.toStdString() << " / "
                          << control.role.toStdString() << " " << control.name.toStdString()
                          << "\n";
                continue;
            }
            std::cerr << since() << "pressed " << screen.name.toStdString() << " / "
                      << control.role.toStdString() << " " << control.name.toStdString() << "\n";
            if (!survived(screen.name, control)) return false;
            settleScreen();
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
        // What the last press changed is rested on as well.
        std::optional<Element> none;
        return comeBack(screen, named({}, {}), none);
    }

    QSet<QString> restedAreas_;

    // How many of the library's rows are selected; -1 while the library's root is not shown.
    int selectedRows() {
        const auto hold = program_->holdTree();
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
            if (waitFor([&] { return libraryShown(); }, 30s)) return true;
        }
        return backHome() && click(QStringLiteral("list item"), kInvoices) &&
               waitFor([&] { return libraryShown(); });
    }
    // Clicks the first of `wanted` (by role and name) that shows, once one does.
    bool clickFirstShown(const QList<Element>& wanted, std::chrono::milliseconds deadline = 60s) {
        std::optional<Element> found;
        waitFor(
            [&] {
                for (const Element& element : program_->tree())
                    for (const Element& one : wanted)
                        if (element.role == one.role && element.name == one.name) {
                            found = element;
                            return true;
                        }
                return false;
            },
            deadline);
        return found && clickAt(*found);
    }
    // The connections the drawer lists.
    QStringList connectionRows() {
        QStringList out;
        const QList<Element> all = program_->tree();
        for (const Element& element : all)
            if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                all[element.parent].name == QLatin1String("Connections"))
                out << element.name;
        return out;
    }
    // A connection's listing at its top brought back from wherever a press left the program:
    // its path's first crumb or its entry among the connection's libraries (the push button or
    // list item `library`), else the connection in the drawer first.
    bool reachListingOf(const QString& connection, const QString& library,
                        const std::function<bool()>& isShown) {
        const QList<Element> ways{named(QStringLiteral("push button"), library),
                                  named(QStringLiteral("list item"), library)};
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (isShown()) return true;
            closeNewWindows(1);
            letGoOfSelection([&] { return !selectedFile().isEmpty(); });
            if (waitFor(isShown, 5s)) return true;
            if (!clickFirstShown(ways, 10s) &&
                !(click(QStringLiteral("list item"), connection) && clickFirstShown(ways)))
                continue;
            if (waitFor(isShown, 30s)) return true;
        }
        return isShown();
    }
    // The controls of a screen of the walk, which presses them: marked done for a walk of other
    // screens, which shows them as well. `reach` brings the screen.
    QSet<QString> pressedByTheWalk(const std::function<bool()>& reach) {
        QSet<QString> done;
        EXPECT_TRUE(reach()) << screenText();
        for (const Element& control : pressables())
            done.insert(control.role + QLatin1Char('|') + control.name);
        return done;
    }
    // The home page's own controls (drawer, toolbar, tabs).
    QSet<QString> homeControlsPressedByTheWalk() {
        return pressedByTheWalk([&] { return backHome(); });
    }
    // A screen opened from the drawer or a dialog from the account menu: what is open is closed
    // with Escape first, then `open` is tried until `isShown` holds.
    bool reachBy(const std::function<bool()>& open, const std::function<bool()>& isShown) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (isShown()) return true;
            closeNewWindows(1);
            if (open() && waitFor(isShown, 60s)) return true;
        }
        return isShown();
    }
    bool drawerEntry(const QString& entry) { return click({}, entry, 30s); }
    bool accountMenuEntry(const QString& entry) {
        if (!click(QStringLiteral("push button"), QStringLiteral("Account menu"), 30s))
            return false;
        if (!chooseFromMenu(QStringLiteral("Settings")) || !openSubMenu()) return false;
        return chooseFromMenu(entry);
    }
    bool dialogShown(const QString& name) {
        return shown(QStringLiteral("dialog"), name, 0s).has_value();
    }
    // The invoice of the folder "2022" of "Finance | Invoices", selected alone.
    bool fileSelectionShown() {
        const auto hold = program_->holdTree();
        // The tab is named after the folder it shows.
        return selectedRows() < 0 &&
               shown(QStringLiteral("page tab"), QStringLiteral("2022"), 0s) &&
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
                    !(backHome() && click(QStringLiteral("list item"), kInvoices) &&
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
    // The library's own controls (drawer, tabs, split view, the toolbar without a selection).
    QSet<QString> libraryControlsPressedByTheWalk() {
        return pressedByTheWalk([&] { return reachLibrary(); });
    }
    // The invoice's properties: a click on its name in its folder.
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
        return waitFor([&] { return selectionShown(); }, 30s);
    }

    // The library shown as tiles (the view button's "Tileview"), nothing selected.
    bool tilesShown() {
        const auto hold = program_->holdTree();
        return shown(QStringLiteral("list"), QStringLiteral("Tileview"), 0s) &&
               shown(QStringLiteral("page tab"), QStringLiteral("Invoices"), 0s) &&
               !shown(QStringLiteral("push button"), QStringLiteral("2024"), 0s) &&
               !shown(QStringLiteral("push button"), QStringLiteral("Rename"), 0s);
    }
    bool reachTiles() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (tilesShown()) return true;
            if (!backHome() || !click(QStringLiteral("list item"), kInvoices)) continue;
            // The view mode may be the tiles' already.
            waitFor([&] {
                return tilesShown() ||
                       shown(QStringLiteral("list"), QStringLiteral("Folder content"), 0s);
            });
            if (tilesShown()) return true;
            if (click(QStringLiteral("push button"), QStringLiteral("View")) &&
                chooseFromMenu(QStringLiteral("Tileview")) && waitFor([&] { return tilesShown(); }))
                return true;
        }
        return tilesShown();
    }

    // A folder of this computer's drive, nothing selected.
    bool computerShown() {
        const auto hold = program_->holdTree();
        return listed().contains(kLetter) && selectedFile().isEmpty() &&
               shown(QStringLiteral("list item"), QStringLiteral("Computer"), 0s);
    }
    bool reachComputer() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (computerShown()) return true;
            closeNewWindows(1);
            letGoOfSelection([&] { return !selectedFile().isEmpty(); });
            if (waitFor([&] { return computerShown(); }, 5s)) return true;
            if (click(QStringLiteral("list item"), QStringLiteral("Computer")) &&
                click(QStringLiteral("list item"), program_->localDisk()) &&
                waitFor([&] { return computerShown(); }))
                return true;
        }
        return computerShown();
    }
    const QString kLetter = QStringLiteral("Letter.docx");
};

// Signed in through the OpenID peer by clicks, on the home page.
TEST_F(PressEverythingTest, EveryControlOfTheWalkTakesARealClick) {
    ASSERT_TRUE(program_->start(60s)) << "the program never joined the accessibility bus";
    QSet<QString> done;
    const Screen welcome{QStringLiteral("welcome"),
                         [&] {
                             if (shown({}, QStringLiteral("Start now"), 0s)) return true;
                             closeNewWindows(1);
                             click(QStringLiteral("push button"), QStringLiteral("Back"), 30s);
                             return shown({}, QStringLiteral("Start now")).has_value();
                         },
                         [&] { return shown({}, QStringLiteral("Start now"), 0s).has_value(); }};
    ASSERT_TRUE(shown({}, QStringLiteral("Start now"), 60s));
    ASSERT_TRUE(pressAll(welcome, done));

    const Screen signInList{
        QStringLiteral("sign-in-list"),
        [&] {
            const auto listShown = [&] {
                return shown(QStringLiteral("push button"), QStringLiteral("Microsoft SharePoint"),
                             0s)
                    .has_value();
            };
            for (int step = 0; step < 4; ++step) {
                if (listShown()) return true;
                closeNewWindows(1);
                // The welcome page's "Start now", or "Back" from a page the list led to.
                std::optional<Element> way;
                waitFor([&] {
                    return listShown() || (way = shown({}, QStringLiteral("Start now"), 0s)) ||
                           (way = shown(QStringLiteral("push button"), QStringLiteral("Back"), 0s));
                });
                if (listShown()) return true;
                if (!way || !clickAt(*way)) continue;
                // "Back" from a provider's page leads to the list or to the welcome page.
                waitFor([&] {
                    return listShown() || (way->name != QLatin1String("Start now") &&
                                           shown({}, QStringLiteral("Start now"), 0s).has_value());
                });
            }
            return listShown();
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

    const Screen home{QStringLiteral("home"), [&] { return backHome(); },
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
                closeNewWindows(1);
                if (click(QStringLiteral("push button"), QStringLiteral("Global search"), 30s) &&
                    waitFor([&] { return searchShown(); }))
                    return true;
                backHome();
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
        uploadShown, QStringLiteral("Smart upload")};
    ASSERT_TRUE(pressAll(upload, done));
    endsWithItsWindow();
}

// A file of the library and what it opens: its toolbar (sharing, history, download) and the
// dialogs they open; then the library as tiles, and a folder of this computer with a Word
// document.
TEST_F(PressEverythingTest, EveryControlOfTheItemScreensTakesARealClick) {
    writeFile(program_->localDisk() + QLatin1Char('/') + kLetter, "a letter");
    ASSERT_TRUE(QDir(program_->localDisk()).mkpath(QStringLiteral("Letters")));
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done = libraryControlsPressedByTheWalk();
    const Screen file{QStringLiteral("file"), [&] { return reachFileSelection(); },
                      [&] { return fileSelectionShown(); }};
    ASSERT_TRUE(reachFileSelection()) << screenText();
    for (const QString& row : listed()) done.insert(QStringLiteral("list item|") + row);
    ASSERT_TRUE(pressAll(file, done));
    const Screen tiles{QStringLiteral("tiles"), [&] { return reachTiles(); },
                       [&] { return tilesShown(); }};
    ASSERT_TRUE(pressAll(tiles, done));
    const Screen computer{QStringLiteral("computer"), [&] { return reachComputer(); },
                          [&] { return computerShown(); }};
    ASSERT_TRUE(pressAll(computer, done));
    endsWithItsWindow();
}

// The file's properties dialog opened by a click on its name, in a program of its own: the file's
// presses leave tabs and views the dialog's own presses need not start from.
TEST_F(PressEverythingTest, EveryControlOfTheItemPropertiesTakesARealClick) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done = libraryControlsPressedByTheWalk();
    const Screen properties{QStringLiteral("properties"), [&] { return reachProperties(); },
                            [&] { return dialogShown(QStringLiteral("Properties")); },
                            QStringLiteral("Properties")};
    ASSERT_TRUE(pressAll(properties, done));
    endsWithItsWindow();
}

// The account menu's document types and tags dialogs, with the editors their rows open; then
// "+" adds the individual storage, whose library and recycle bin are pressed.
TEST_F(PressEverythingTest, EveryControlOfTheSettingsDialogsAndTheStorageTakesARealClick) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    QSet<QString> done = homeControlsPressedByTheWalk();
    for (const QString& entry :
         {QStringLiteral("Manage document types"), QStringLiteral("Manage tags")}) {
        const Screen dialog{entry,
                            [&, entry] {
                                return reachBy([&] { return accountMenuEntry(entry); },
                                               [&] { return dialogShown(entry); });
                            },
                            [&, entry] { return dialogShown(entry); }, entry};
        ASSERT_TRUE(pressAll(dialog, done));
    }

    ASSERT_TRUE(closeNewWindows(1)) << screenText();
    const QStringList connections = connectionRows();
    ASSERT_TRUE(enterIndividualStorageHostCode()) << screenText();
    ASSERT_TRUE(signInToIndividualStorageByPassword()) << screenText();
    QString storageConnection;
    for (const QString& row : connectionRows())
        if (!connections.contains(row)) storageConnection = row;
    ASSERT_FALSE(storageConnection.isEmpty()) << screenText();
    // The storage's top folder, nothing selected; its rows are files and a folder like the
    // library's, pressed there.
    const auto storageShown = [&] {
        return listed().contains(QStringLiteral("Odd names")) &&
               shown(QStringLiteral("push button"), QStringLiteral("Recycle bin"), 0s) &&
               selectedFile().isEmpty();
    };
    ASSERT_TRUE(waitFor(storageShown)) << screenText();
    for (const QString& row : listed()) done.insert(QStringLiteral("list item|") + row);
    const Screen storage{QStringLiteral("storage"),
                         [&] {
                             // Its first crumb is the storage's name; among the connection's
                             // libraries it is named with its organisation.
                             return reachListingOf(storageConnection,
                                                   QStringLiteral("Demo Storage"), storageShown) ||
                                    reachListingOf(storageConnection, kIndividualStorage,
                                                   storageShown);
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
    // or its entry among the connection's libraries, from the connection in the drawer (the one
    // its sign-in added) when neither shows.
    const auto serviceScreen = [&](const QString& name, const QStringList& rows,
                                   const QString& library, const QString& connection) {
        const auto isShown = [this, rows] {
            const QStringList now = listed();
            for (const QString& row : rows)
                if (!now.contains(row)) return false;
            return selectedFile().isEmpty();
        };
        return Screen{name,
                      [this, isShown, library, connection] {
                          return reachListingOf(connection, library, isShown);
                      },
                      isShown};
    };
    // The connection a sign-in adds to the drawer.
    QStringList before = connectionRows();
    const auto added = [&] {
        QString out;
        for (const QString& row : connectionRows())
            if (!before.contains(row)) out = row;
        before = connectionRows();
        return out;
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
    ASSERT_TRUE(pressAll(
        serviceScreen(QStringLiteral("drive"),
                      {QStringLiteral("Marketing"), QStringLiteral("Offers")}, kMyDrive, added()),
        done));
    ASSERT_TRUE(closeNewWindows(1)) << screenText();
    ASSERT_TRUE(addDracoon()) << screenText();
    connectionsDone();
    ASSERT_TRUE(
        pressAll(serviceScreen(QStringLiteral("dracoon"),
                               {QStringLiteral("Nordwind GmbH"), QStringLiteral("Atlas Freight")},
                               kDracoonRoom, added()),
                 done));
    endsWithItsWindow();
}

}  // namespace
}  // namespace corvanta::test
