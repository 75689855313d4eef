#pragma once

// The end-to-end fixture driven by real X input: controls are found through the accessibility
// tree and then clicked, typed into and scrolled at their places on the screen, so that the
// program's own event code runs as for a person at the keyboard.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include "end_to_end/end_to_end_fixture.h"

namespace corvanta::test {

class RealInputTest : public EndToEndTest {
protected:
    explicit RealInputTest(Share share = Share::no) : EndToEndTest(share) {}

    using Element = AtSpiClient::Element;

    XInput& input() { return program_->input(); }

    // The control of that role (any when empty) and name once it shows; a wait that runs out is
    // noted with what the screen held (see `noteMiss`).
    std::optional<Element> shown(
        const QString& role, const QString& name, std::chrono::milliseconds deadline = 60s,
        const std::source_location& where = std::source_location::current()) {
        auto found = program_->findShown(role, name, deadline);
        if (!found && deadline > 0ms) noteMiss(described(role, name), deadline, where);
        return found;
    }

    bool click(const QString& role, const QString& name, std::chrono::milliseconds deadline = 60s,
               XInput::Button button = XInput::Button::left, int count = 1,
               const std::source_location& where = std::source_location::current()) {
        if (program_->click(role, name, deadline, button, count)) return true;
        if (deadline > 0ms)
            noteMiss(described(role, name) + QStringLiteral(" to click"), deadline, where);
        return false;
    }
    static QString described(const QString& role, const QString& name) {
        return (role.isEmpty() ? QStringLiteral("a control") : role) + QStringLiteral(" \"") +
               name + QLatin1Char('"');
    }
    bool clickAt(const Element& element, XInput::Button button = XInput::Button::left,
                 int count = 1) {
        const auto at = program_->target(element);
        if (at) input().click(*at, button, count);
        return at.has_value();
    }

    // True once at least `count` pop-up menus (or other pop-ups) show (a menu and its sub-menu
    // are two).
    bool menusShown(int count = 1, std::chrono::milliseconds deadline = 30s,
                    const std::source_location& where = std::source_location::current()) {
        return waitFor([&] { return screen_.popups().size() >= count; }, deadline, where);
    }

    // Opens the sub-menu of the open menu's current entry with the keyboard (a click on the
    // entry may have opened it already): a menu and its sub-menu show.
    bool openSubMenu(const std::source_location& where = std::source_location::current()) {
        input().key(QStringLiteral("Right"));
        return menusShown(2, 30s, where);
    }

    // Chooses an entry of the open popup menu, once it shows: the keyboard walks down its
    // entries (the menu announces each as focused, which tells its name and place) and the mouse
    // clicks the one named `entry`.
    // An entry shown as `shown` is the one named `wanted`, also with the count it shows after
    // its name ("Copy (1)" while the clipboard holds an item).
    static bool sameEntry(const QString& shown, const QString& wanted) {
        return shown == wanted || (shown.startsWith(wanted + QStringLiteral(" (")) &&
                                   shown.endsWith(QLatin1Char(')')));
    }

    bool chooseFromMenu(const QString& entry,
                        const std::source_location& where = std::source_location::current()) {
        if (!menusShown(1, 30s, where)) return false;
        const QString own = program_->app().service;
        while (client_.nextFocused(0ms, own)) {
        }
        QString first;
        for (int step = 0; step < 30; ++step) {
            input().key(QStringLiteral("Down"));
            const auto node = client_.nextFocused(15s, own);
            if (!node) {
                noteMiss(QStringLiteral("the menu to announce its next entry on the way to \"") +
                             entry + QLatin1Char('"'),
                         15s, where);
                return false;
            }
            const QString name = client_.name(*node);
            if (sameEntry(name, entry)) {
                const QRect rect = client_.extents(*node);
                if (rect.isEmpty()) return false;
                input().click(rect.center());
                return true;
            }
            // Round the menu once.
            if (step == 0)
                first = name;
            else if (name == first)
                break;
        }
        noteMiss(QStringLiteral("the menu entry \"") + entry + QLatin1Char('"'), 0ms, where);
        return false;
    }

    // Chooses the entry named `entry` (the first line of its name, for entries that tell more below
    // it) of the open pop-up list or menu: the entry is found in the accessibility tree (an open
    // pop-up hangs below its field or button there) and clicked where it is shown. An entry of a
    // pop-up goes before a row of the same name elsewhere, and one inside a dialog before one of
    // the window behind it; a list that opens inside the window (no pop-up of its own) is taken as
    // it is.
    bool chooseFromPopup(const QString& entry, std::chrono::milliseconds deadline = 10s) {
        const QDeadlineTimer until(deadline);
        for (;;) {
            const QList<Element> all = program_->tree();
            std::optional<Element> found;
            int foundRank = -1;
            for (const Element& element : all) {
                if ((element.role != QLatin1String("list item") &&
                     element.role != QLatin1String("menu item")) ||
                    element.name.section(QLatin1Char('\n'), 0, 0) != entry ||
                    element.visible().isEmpty())
                    continue;
                int rank = 0;
                for (qsizetype up = element.parent; up >= 0; up = all.at(up).parent) {
                    if (all.at(up).role == QLatin1String("popup menu")) rank = 2;
                    if (all.at(up).role == QLatin1String("dialog")) rank = std::max(rank, 1);
                }
                if (rank > foundRank) {
                    found = element;
                    foundRank = rank;
                }
            }
            if (found) return clickAt(*found);
            if (until.hasExpired()) return false;
            QThread::msleep(50);
        }
    }

    // A toolbar entry by its button or, when the toolbar is too narrow for it, through its
    // "More items" menu.
    bool clickToolbar(const QString& name,
                      const std::source_location& where = std::source_location::current()) {
        // The toolbar follows a new selection a moment after the press that made it: an entry
        // its "More items" menu does not offer yet is looked for again once the menu is closed.
        const QDeadlineTimer until(60s);
        for (;;) {
            std::optional<Element> direct;
            bool more = false;
            if (!waitFor(
                    [&] {
                        for (const Element& element : program_->tree())
                            if (element.role == QLatin1String("push button") &&
                                sameEntry(element.name, name) && !element.visible().isEmpty())
                                direct = element;
                        more =
                            shown(QStringLiteral("push button"), QStringLiteral("More items"), 0s)
                                .has_value();
                        return direct || more;
                    },
                    std::chrono::milliseconds(until.remainingTime()), where))
                return false;
            if (direct)
                return click(QStringLiteral("push button"), direct->name, 60s, XInput::Button::left,
                             1, where);
            if (!click(QStringLiteral("push button"), QStringLiteral("More items"), 60s,
                       XInput::Button::left, 1, where))
                return false;
            if (chooseFromMenu(name, where)) return true;
            input().key(QStringLiteral("Escape"));
            waitFor([&] { return screen_.popups().isEmpty(); }, 10s, where);
            if (until.hasExpired()) return false;
        }
    }

    // The middle of an open dialog's push button (a toolbar may have one of the same name).
    std::optional<QPoint> dialogButton(const QString& name) const {
        const QList<Element> all = program_->tree();
        for (const Element& element : all) {
            if (element.role != QLatin1String("push button") || element.name != name) continue;
            qsizetype top = element.parent;
            while (top >= 0 && all[top].parent >= 0) top = all[top].parent;
            if (top >= 0 && all[top].role == QLatin1String("dialog")) return element.rect.center();
        }
        return std::nullopt;
    }

    // Presses Escape and tells whether the control named `name` is still shown: a dialog that
    // ends by its buttons only stays.
    bool staysAfterEscape(const QString& role, const QString& name) {
        input().key(QStringLiteral("Escape"));
        return settled() && shown(role, name, 0s).has_value();
    }

    // Deletes the selection with the toolbar's "Delete" and the confirmation's own "Delete" (the
    // toolbar has one of the same name), the question pictured as `picture` when one is named.
    bool deleteSelectedByToolbar(const QString& picture = {}) {
        std::optional<QPoint> confirm;
        if (!clickToolbar(QStringLiteral("Delete")) ||
            !waitFor([&] { return (confirm = dialogButton(QStringLiteral("Delete"))).has_value(); },
                     60s))
            return false;
        if (!picture.isEmpty()) snapshot(picture);
        input().click(*confirm);
        return true;
    }

    // Presses an open dialog's push button once it shows; false when it never does.
    bool pressDialogButton(const QString& name, std::chrono::milliseconds deadline = 30s) {
        std::optional<QPoint> at;
        if (!waitFor([&] { return (at = dialogButton(name)).has_value(); }, deadline)) return false;
        input().click(*at);
        return true;
    }

    // A drag with the left button from `from` to `to`: moved in steps past the drag distance as
    // a hand moves, the program given the turn to start the drag and to let the target answer,
    // then moved by `settle` more and released once the program has taken that in.
    void dragBy(const QPoint& from, const QPoint& to, const QPoint& settle = QPoint(0, 1)) {
        input().move(from);
        input().press(XInput::Button::left);
        settled();
        for (int i = 1; i <= 20; ++i) {
            input().move(from + (to - from) * i / 20);
            QThread::msleep(30);
        }
        settled();
        input().move(to + settle);
        settled();
        input().release(XInput::Button::left);
    }

    // Every shown control as "role: name" lines, for the message of a failed step.
    std::string screenText() const {
        QString out;
        for (const Element& element : program_->tree())
            if (!element.name.isEmpty())
                out += element.role + QStringLiteral(": ") + element.name + QLatin1Char('\n');
        return out.toStdString();
    }

    // Turns the test's event loop until `done` holds, the program ended, or the time is up. The
    // looks at the screen within one try of `done` share one walk of the tree (until input is
    // sent). A wait that runs out is noted with what the screen held.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = 60s,
                 const std::source_location& where = std::source_location::current()) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            {
                const auto hold = program_->holdTree();
                if (done()) return true;
            }
            if (timer.elapsed() > deadline.count() ||
                program_->process().state() == QProcess::NotRunning) {
                if (deadline > 0ms) noteMiss(QStringLiteral("a condition"), deadline, where);
                return false;
            }
            QThread::msleep(50);
            QCoreApplication::processEvents();
        }
    }

    // The names of the rows the open tab lists now, scrolled into view or not.
    QStringList listed() const {
        QStringList out;
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("list") &&
                element.name == QLatin1String("Folder content"))
                for (const auto& [role, name] :
                     client_.rolesAndNames(client_.children(element.node)))
                    if (role == QLatin1String("list item")) out << name;
        return out;
    }
    bool waitListed(const QString& name, bool present = true,
                    std::chrono::milliseconds deadline = 60s) {
        return waitFor([&] { return listed().contains(name) == present; }, deadline);
    }
    // Only the rows in view are in the tree: a row of a long folder is looked for by typing
    // its name into the folder's search field; the field is emptied again afterwards unless
    // `keep`.
    bool searchListed(const QString& name, bool present = true, bool keep = false) {
        if (!focusField(QStringLiteral("Search in this folder"))) return false;
        input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
        input().type(name);
        const bool found = waitListed(name, present, 30s);
        if (keep) return found;
        input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
        input().key(QStringLiteral("BackSpace"));
        return found;
    }

    // A listed row's name cell and the listing, scrolled into view. A listing laid out anew
    // meanwhile (a search's answer, a page) replaces its rows: looked for again for a while.
    std::optional<std::pair<QRect, QRect>> rowPlace(const QString& row) {
        std::optional<std::pair<QRect, QRect>> place;
        waitFor(
            [&] {
                const QList<Element> all = program_->tree();
                for (const Element& element : all)
                    if (element.role == QLatin1String("list item") && element.name == row &&
                        element.parent >= 0 &&
                        all[element.parent].name == QLatin1String("Folder content")) {
                        if (!program_->target(element)) return false;
                        const QRect cell = client_.extents(element.node);
                        if (cell.isEmpty()) return false;
                        place = std::pair{cell, all[element.parent].rect};
                        return true;
                    }
                return false;
            },
            10s);
        return place;
    }
    // The selection box of a listed row: the listing's first column, 50 pixels wide.
    std::optional<QPoint> selectionBoxOf(const QString& row) {
        const auto place = rowPlace(row);
        if (!place) return std::nullopt;
        return QPoint(place->second.left() + 25, place->first.center().y());
    }
    // The row's name, at the start of its cell: a click there opens the item, a click elsewhere
    // on the row selects it.
    std::optional<QPoint> nameOf(const QString& row) {
        const auto place = rowPlace(row);
        if (!place) return std::nullopt;
        return QPoint(place->first.left() + 12, place->first.center().y());
    }

    // The kanban column of a task board named `column`, once it shows.
    std::optional<Element> boardColumn(const QString& column) const {
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("list") && element.name == column) return element;
        return std::nullopt;
    }
    // A card of the column in view.
    std::optional<QRect> cardOf(const QString& column, const QString& title) const {
        const auto list = boardColumn(column);
        if (!list) return std::nullopt;
        for (const AtSpiClient::Node& row : client_.children(list->node))
            if (client_.name(row) == title) {
                const QRect rect = client_.extents(row);
                if (!rect.isEmpty() && list->rect.contains(rect.center())) return rect;
            }
        return std::nullopt;
    }
    // A card of a long column, scrolled into view with the wheel once the column holds cards: a
    // notch at a time, down until the column stops moving, then up. A column scrolled past its
    // end hands the wheel to the board, which then scrolls sideways and takes the column away.
    std::optional<QRect> revealCard(const QString& column, const QString& title) {
        if (!waitFor(
                [&] {
                    const auto list = boardColumn(column);
                    return list && !client_.children(list->node).isEmpty();
                },
                60s))
            return std::nullopt;
        const auto rowsAt = [&]() {
            QList<QRect> rows;
            if (const auto list = boardColumn(column))
                for (const AtSpiClient::Node& row : client_.children(list->node))
                    rows.push_back(client_.extents(row));
            return rows;
        };
        std::optional<QRect> found;
        int direction = 1;
        QList<QRect> before = rowsAt();
        for (int turn = 0; turn < 120 && !(found = cardOf(column, title)); ++turn) {
            const auto list = boardColumn(column);
            if (!list) break;
            input().wheel(list->rect.center(), direction);
            settled();
            QList<QRect> after = rowsAt();
            if (after == before) {
                // The accessibility tree can lag behind the screen: a second look.
                settled();
                after = rowsAt();
            }
            if (after == before) {
                if (direction < 0) break;
                direction = -1;
            }
            before = after;
        }
        return found ? found : cardOf(column, title);
    }

    // The program's shown windows, the main window and its dialogs; a tooltip is none (it comes
    // and goes with the resting mouse), nor is a pop-up (see `XvfbDisplay::popups`).
    QList<AtSpiClient::Node> windows() const {
        QList<AtSpiClient::Node> out;
        const QList<AtSpiClient::Node> all = client_.children(program_->app());
        const auto roles = client_.rolesAndNames(all);
        for (qsizetype i = 0; i < all.size(); ++i)
            if (roles[i].first != QLatin1String("tool tip") &&
                AtSpiClient::has(client_.states(all[i]), AtSpiClient::State::showing))
                out << all[i];
        return out;
    }

    // Closes the pop-ups shown (a menu and its sub-menus) with Escape, one at a time.
    bool closePopups() {
        for (int attempt = 0; attempt < 6; ++attempt) {
            const qsizetype open = screen_.popups().size();
            if (open == 0) return true;
            input().key(QStringLiteral("Escape"));
            waitFor([&] { return screen_.popups().size() < open; }, 10s);
        }
        return screen_.popups().isEmpty();
    }

    // Closes what is open beyond the first `baseline` windows: a pop-up (a menu, a drop-down
    // list) with Escape; a window with Escape, then a "Discard" (of a question about unsaved
    // values), "Close" or "Cancel" of the new window.
    bool closeNewWindows(int baseline) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (!closePopups()) return false;
            // A window on its way (a dialog that a closing one opens) counts as well: the
            // program turns its event loop before the windows are counted.
            if (windows().size() <= baseline && settled() && screen_.popups().isEmpty() &&
                windows().size() <= baseline)
                return true;
            // A dialog that ends by its buttons only stays: its "Close" or "Cancel" then.
            input().key(QStringLiteral("Escape"));
            if (settled() && windows().size() <= baseline) continue;
            // The newest dialog is not always listed last: from the last one on, the first
            // dialog with such a button has it pressed. The window's own title bar (its "Close"
            // ends the program) is no dialog's.
            const QList<AtSpiClient::Node> now = windows();
            const QList<Element> all = program_->tree();
            bool pressed = false;
            for (qsizetype at = now.size() - 1; at >= 0 && !pressed; --at) {
                if (client_.roleName(now[at]) != QLatin1String("dialog")) continue;
                for (const QString& name :
                     {QStringLiteral("Discard"), QStringLiteral("Close"), QStringLiteral("Cancel")})
                    for (qsizetype index = 0; index < all.size() && !pressed; ++index) {
                        const Element& element = all[index];
                        qsizetype top = index;
                        bool titleBar = false;
                        for (; all[top].parent >= 0; top = all[top].parent)
                            titleBar = titleBar || all[top].name == QLatin1String("Title bar");
                        if (element.role != QLatin1String("push button") || element.name != name ||
                            titleBar || !(all[top].node == now[at]) ||
                            !AtSpiClient::has(element.states, AtSpiClient::State::enabled))
                            continue;
                        clickAt(element);
                        pressed = true;
                    }
            }
            waitFor([&] { return windows().size() <= baseline; }, 5s);
        }
        return windows().size() <= baseline;
    }

    // From anywhere after the sign-in: the account's connection, its library tab closed (the
    // connection keeps a new tab, which offers the libraries).
    bool homeShown() {
        const auto hold = program_->holdTree();
        return shown(QStringLiteral("list item"), kInvoices, 0s) &&
               !shown(QStringLiteral("page tab"), QStringLiteral("Invoices"), 0s);
    }
    // The account's SharePoint connection in the drawer: "Anna Berger", or "Anna Berger
    // (SharePoint)" once other services of the account are connected too.
    std::optional<Element> accountConnection(std::chrono::milliseconds deadline = 60s) {
        std::optional<Element> connection;
        waitFor(
            [&] {
                const QList<Element> all = program_->tree();
                for (const Element& element : all)
                    if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                        all[element.parent].name == QLatin1String("Connections") &&
                        (element.name == QLatin1String("Anna Berger") ||
                         element.name == QLatin1String("Anna Berger (SharePoint)"))) {
                        connection = element;
                        return true;
                    }
                return false;
            },
            deadline);
        return connection;
    }
    bool clickAccountConnection(std::chrono::milliseconds deadline = 60s) {
        const auto connection = accountConnection(deadline);
        return connection && clickAt(*connection);
    }
    bool backHome() {
        for (int step = 0; step < 4; ++step) {
            // A dialog or menu left open lies over the home page: closed first.
            closeNewWindows(1);
            if (homeShown()) return true;
            // The account's connection in the drawer shows its tabs; a library tab open there is
            // closed, and a new tab opened when none is left. A page without the drawer (the
            // account's settings) is left by its "Back".
            if (!clickAccountConnection(10s) &&
                click(QStringLiteral("push button"), QStringLiteral("Back"), 5s))
                clickAccountConnection(30s);
            if (waitFor(
                    [&] {
                        return homeShown() || shown(QStringLiteral("push button"),
                                                    QStringLiteral("Close tab"), 0s);
                    },
                    30s) &&
                homeShown())
                return true;
            if (click(QStringLiteral("push button"), QStringLiteral("Close tab"), 5s) ||
                click(QStringLiteral("push button"), QStringLiteral("New tab"), 5s))
                waitFor([&] { return homeShown(); }, 30s);
        }
        return homeShown();
    }

    // The task board's "Refresh": true once the board's tasks were asked of the backend again
    // and the toolbar's spinner is gone.
    bool refreshTaskBoard() {
        const auto taskLoads = [&] {
            int n = 0;
            const nlohmann::json requests = peers_->call(peers_->text("backend") + "/requests");
            if (requests.is_array())
                for (const auto& r : requests)
                    if (r.contains("body") && r["body"].is_object() &&
                        r["body"]
                                .value("variables", nlohmann::json::object())
                                .dump()
                                .find("\"includeTaskItems\":true") != std::string::npos)
                        ++n;
            return n;
        };
        const int before = taskLoads();
        return click(QStringLiteral("push button"), QStringLiteral("Refresh")) && waitFor([&] {
                   return taskLoads() > before &&
                          !shown(QStringLiteral("progress bar"), QStringLiteral("Loading"), 0s);
               });
    }

    // Opens the demo's "Finance | Invoices" library and its folder "2024" by clicks.
    bool openInvoicesYear() {
        if (!click(QStringLiteral("list item"), kInvoices)) return false;
        if (!waitListed(QStringLiteral("2024"))) return false;
        const auto year = nameOf(QStringLiteral("2024"));
        if (!year) return false;
        input().click(*year);
        return true;
    }
    // The same, then waits for `row` in the folder.
    bool openInvoices2024(const QString& row) { return openInvoicesYear() && waitListed(row); }

    // The demo's sample files (invoices, a .docx, a photo, an e-mail) written into `folder`.
    static bool writeDemoSamples(const QString& folder) {
        return QProcess::execute(
                   QStringLiteral("node"),
                   {sourcePath(QStringLiteral("tests/peers/demo/samples.js")), folder}) == 0;
    }

    // Types `text` into the open file dialog's "File name:" field (emptied first) and presses
    // Return.
    bool enterFileName(const QString& text) {
        const auto field = shown(QStringLiteral("text"), QStringLiteral("File name:"));
        if (!field || !focusField(*field)) return false;
        input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
        input().type(text);
        input().key(QStringLiteral("Return"));
        return true;
    }

    // The text a field of a dialog shows now; none while it is not shown.
    std::optional<QString> fieldText(const QString& name) const {
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("text") && element.name == name)
                return client_.text(element.node);
        return std::nullopt;
    }

    // The request bodies the backend peer received whose GraphQL query holds `operation`.
    std::vector<nlohmann::json> backendCalls(const std::string& operation) const {
        std::vector<nlohmann::json> out;
        const nlohmann::json requests = peers_->call(peers_->text("backend") + "/requests");
        if (!requests.is_array()) return out;
        for (const auto& r : requests) {
            if (!r.contains("body") || !r["body"].is_object()) continue;
            if (r["body"].value("query", std::string()).find(operation) == std::string::npos)
                continue;
            out.push_back(r["body"]);
        }
        return out;
    }

    // Presses a control until what it opens shows (`opened`), three times at most: on a loaded
    // machine a press may land while the control still slides into place.
    bool pressUntil(const QString& role, const QString& name, const std::function<bool()>& opened) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!click(role, name)) return false;
            if (waitFor(opened, 20s)) return true;
        }
        return false;
    }

    // Presses "Sign in with Microsoft" until the sign-in page (or, signed in by the peer, the
    // home page) shows.
    bool startMicrosoftSignIn() {
        return pressUntil({}, QStringLiteral("Sign in with Microsoft"), [&] {
            return shown({}, QStringLiteral("Sign-in web page"), 0ms) ||
                   shown(QStringLiteral("list item"), kInvoices, 0ms);
        });
    }

    // The sign-in of the first run by clicks, the OpenID peer signing the account in by itself.
    void signInByClicks() {
        ASSERT_TRUE(program_->start(60s)) << "the program never joined the accessibility bus";
        ASSERT_TRUE(click({}, QStringLiteral("Start now"), 60s));
        ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Microsoft SharePoint")));
        ASSERT_TRUE(startMicrosoftSignIn()) << screenText();
        ASSERT_TRUE(shown(QStringLiteral("list item"), kInvoices, 120s)) << screenText();
        // The drawer lists its connections as the home page settles, moving what stands below
        // them ("+"): a press aimed there before they came would land on a connection.
        ASSERT_TRUE(shown(QStringLiteral("list item"), QStringLiteral("Computer"), 60s))
            << screenText();
        ASSERT_TRUE(accountConnection(60s)) << screenText();
        // The account's favourite comes later and its section opens above the connections,
        // moving them, "+" and the connection menu down by a row: a press aimed there before
        // would land on the favourite or between rows.
        ASSERT_TRUE(shown(QStringLiteral("list item"), QStringLiteral("Open invoices"), 60s))
            << screenText();
    }
    // Signed in on the account's home page: a program another test handed on is brought back
    // there, else this test's own is started and signed in by clicks.
    void signedIn() {
        if (!resumed()) return signInByClicks();
        ASSERT_TRUE(backHome()) << screenText();
    }
    // Signed in by clicks, then the navigation drawer's `entry` pressed.
    void signInAndOpen(const QString& entry) {
        ASSERT_NO_FATAL_FAILURE(signInByClicks());
        ASSERT_TRUE(click({}, entry)) << screenText();
    }

    // "+" and the individual storage's host code checked: its sign-in choices show.
    bool enterIndividualStorageHostCode() {
        const auto kindShown = [&] {
            return shown(QStringLiteral("push button"), QStringLiteral("dorvik Individual Storage"),
                         0ms)
                .has_value();
        };
        if (!pressUntil(QStringLiteral("push button"), QStringLiteral("Create new connection"),
                        kindShown) ||
            !click(QStringLiteral("push button"), QStringLiteral("dorvik Individual Storage")) ||
            !typeInto(QStringLiteral("dorvik Individual Storage host code"),
                      peers_->text("hostCode")))
            return false;
        return click(QStringLiteral("push button"), QStringLiteral("Check host code"));
    }
    // Clicks the text field `name` and types `text` once the field has the keyboard: keys typed
    // while a dialog still slides in go elsewhere. The screen has no window manager: a window
    // mapped after the last input gets the focus with the next one, so the field is clicked
    // again until it reports the focus. True once the field holds the text.
    bool typeInto(const QString& name, const QString& text,
                  const std::source_location& where = std::source_location::current()) {
        const auto field = shown(QStringLiteral("text"), name, 60s, where);
        if (!field || !focusField(*field, where)) return false;
        input().type(text);
        return waitFor([&] { return client_.text(field->node).contains(text); }, 30s, where);
    }
    // Clicks a text field until it reports the keyboard focus, for the reason given above.
    bool focusField(const Element& field,
                    const std::source_location& where = std::source_location::current()) {
        const auto focused = [&] {
            return AtSpiClient::has(client_.states(field.node), AtSpiClient::State::focused);
        };
        return waitFor([&] { return clickAt(field) && waitFor(focused, 5s, where); }, 60s, where);
    }
    bool focusField(const QString& name,
                    const std::source_location& where = std::source_location::current()) {
        const auto field = shown(QStringLiteral("text"), name, 60s, where);
        return field && focusField(*field, where);
    }
    // The individual storage's sign-in with the account's name and password typed into the
    // dialog; ends on the storage's library.
    bool signInToIndividualStorageByPassword() {
        if (!click(QStringLiteral("push button"),
                   QStringLiteral("Sign in with Username and Password")) ||
            !focusField(QStringLiteral("User")))
            return false;
        input().type(peers_->text("account"));
        const auto password = shown({}, QStringLiteral("Password"));
        if (!password || !focusField(*password)) return false;
        input().type(peers_->text("password"));
        snapshot(QStringLiteral("storage-password"));
        input().key(QStringLiteral("Return"));
        return click(QStringLiteral("list item"), kIndividualStorage, 120s);
    }
    const QString kIndividualStorage = QStringLiteral("Demo Organisation | Demo Storage");

    // "+" adds Google Drive, the account typed into its sign-in page; ends on "My Drive" with its
    // folders listed.
    bool addGoogleDrive() {
        if (!click(QStringLiteral("push button"), QStringLiteral("Create new connection")) ||
            !click(QStringLiteral("push button"), QStringLiteral("Google Drive")) ||
            !click(QStringLiteral("push button"), QStringLiteral("Sign in with Google")))
            return false;
        return signInAndList(kMyDrive, QStringLiteral("Marketing"),
                             QStringLiteral("drive-sign-in"));
    }
    const QString kMyDrive = QStringLiteral("anna.berger@demo.test | My Drive");

    // "+" adds the DRACOON server by its host, signed in on its own page; ends on the room with
    // its folders listed.
    bool addDracoon() {
        if (!click(QStringLiteral("push button"), QStringLiteral("Create new connection")) ||
            !click(QStringLiteral("push button"), QStringLiteral("DRACOON")) ||
            !typeInto(QStringLiteral("DRACOON Hostname"), peers_->text("dracoonHost")))
            return false;
        if (!click(QStringLiteral("push button"), QStringLiteral("Hostname prüfen")) ||
            !click(QStringLiteral("push button"), QStringLiteral("Sign in with Dracoon"), 60s))
            return false;
        return signInAndList(kDracoonRoom, QStringLiteral("Nordwind GmbH"),
                             QStringLiteral("dracoon-sign-in"));
    }
    const QString kDracoonRoom = QStringLiteral("Customer exchange | Customer exchange");

    // The new connection's sign-in page filled in until its `library` is offered or already
    // opened; ends on that library with `row` listed.
    bool signInAndList(const QString& library, const QString& row, const QString& picture) {
        const auto rowListed = [&] { return listed().contains(row); };
        if (!typeIntoSignInPage(
                [&] {
                    return rowListed() ||
                           shown(QStringLiteral("list item"), library, 0ms).has_value();
                },
                picture))
            return false;
        if (!rowListed() && !click(QStringLiteral("list item"), library)) return false;
        return waitListed(row);
    }

    // The account and password typed into the sign-in web page's form (reached with Tab, as the
    // page shows no control of its own to the accessibility tree) until `done` holds. The form
    // comes when the page has loaded, which the tree does not tell: typed again until then.
    bool typeIntoSignInPage(const std::function<bool()>& done, const QString& firstPicture = {}) {
        const auto page = shown({}, QStringLiteral("Sign-in web page"), 60s);
        if (!page) return false;
        for (int attempt = 0; attempt < 4; ++attempt) {
            // The screen shows it: the page's place holds more than its background.
            if (!waitFor([&] { return drawnIn(page->visible()); }, 60s)) return false;
            input().click(page->rect.center());
            input().key(QStringLiteral("Tab"));
            input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
            input().type(peers_->text("account"));
            input().key(QStringLiteral("Tab"));
            input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
            input().type(peers_->text("password"));
            if (attempt == 0 && !firstPicture.isEmpty()) snapshot(firstPicture);
            input().key(QStringLiteral("Return"));
            if (waitFor(done, 20s)) return true;
        }
        return false;
    }

    // Whether `area` of the screen shows something drawn (text, fields, lines) rather than one
    // colour alone.
    bool drawnIn(const QRect& area) const {
        const QImage image = screen_.grab(area);
        if (image.isNull()) return false;
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixel(x, y) != background) return true;
        return false;
    }

    // The sign-in of the first run as a new user does it: "START NOW", "Microsoft SharePoint"
    // in the list (scrolled to with the wheel), "Sign in with Microsoft", then the account and
    // password typed into the web form.
    void signInByTyping() {
        ASSERT_TRUE(program_->start(60s)) << "the program never joined the accessibility bus";
        ASSERT_TRUE(shown({}, QStringLiteral("Start now"), 60s));
        snapshot(QStringLiteral("01-welcome"));
        ASSERT_TRUE(click({}, QStringLiteral("Start now")));
        ASSERT_TRUE(shown({}, QStringLiteral("Microsoft SharePoint"))) << screenText();
        snapshot(QStringLiteral("02-sign-in-list"));
        ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Microsoft SharePoint")));
        ASSERT_TRUE(startMicrosoftSignIn()) << screenText();
        ASSERT_TRUE(typeIntoSignInPage(
            [&] { return shown(QStringLiteral("list item"), kInvoices, 0ms).has_value(); },
            QStringLiteral("03-login-form")))
            << screenText();
    }
};

// Tests that begin signed in on the account's home page (`signedIn`) and leave the program whole:
// one start and sign-in serves them one after another, each brought back home first. A test run
// alone, or after one that failed, starts its own.
class SignedInTest : public RealInputTest {
protected:
    SignedInTest() : RealInputTest(Share::yes) {}
};

}  // namespace corvanta::test
