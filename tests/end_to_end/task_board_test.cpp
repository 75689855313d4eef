// The task boards driven with the real mouse: the drawer's entry opens the demo's board and a
// card dragged from "Open" to "Approved" moves there, and stays after the boards are loaded
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "real_input_fixture.h"

namespace corvanta::test {

namespace {

// The titles of a column's cards (or of the list view's rows), in order. An empty column lists
// one row of its own, the "Create item" placeholder, which is no card.
QStringList columnTitles(const AtSpiClient& client, const QList<AtSpiClient::Element>& all,
                         const QString& column) {
    QStringList out;
    for (const auto& element : all)
        if (element.role == QLatin1String("list") && element.name == column)
            for (const AtSpiClient::Node& row : client.children(element.node))
                if (client.roleName(row) == QLatin1String("list item")) {
                    const QString name = client.name(row);
                    if (name != QLatin1String("Create item")) out << name;
                }
    return out;
}

// How many cards a column lists now.
int columnCount(const AtSpiClient& client, const QList<AtSpiClient::Element>& all,
                const QString& column) {
    return int(columnTitles(client, all, column).size());
}

// Presses Tab until the control named `name` has the focus (a popup's controls are announced
// only so), then clicks it.
bool clickFocusedIn(AtSpiClient& client, const QString& service, XInput& input,
                    const QString& name) {
    while (client.nextFocused(0ms, service)) {
    }
    for (int step = 0; step < 8; ++step) {
        input.key(QStringLiteral("Tab"));
        const auto node = client.nextFocused(3s, service);
        if (!node || client.name(*node) != name) continue;
        const QRect rect = client.extents(*node);
        if (rect.isEmpty()) return false;
        input.click(rect.center());
        return true;
    }
    return false;
}

// The inputs of the backend peer's requests that call `operation`, oldest first.
std::vector<nlohmann::json> peerInputs(DemoPeers& peers, const std::string& operation) {
    std::vector<nlohmann::json> out;
    const nlohmann::json requests = peers.call(peers.text("backend") + QStringLiteral("/requests"));
    if (!requests.is_array()) return out;
    for (const auto& r : requests) {
        if (!r.contains("body") || !r["body"].is_object()) continue;
        const std::string query = r["body"].value("query", std::string());
        if (query.find(operation + "(") == std::string::npos) continue;
        const auto& variables = r["body"].value("variables", nlohmann::json::object());
        out.push_back(variables.value("input", nlohmann::json()));
    }
    return out;
}

// The last board saved: a text field of its input; empty when none was saved.
QString lastSavedBoard(DemoPeers& peers, const char* key) {
    const auto saved = peerInputs(peers, "updateTaskBoard");
    if (saved.empty() || !saved.back().is_object()) return {};
    const auto& value = saved.back().value(key, nlohmann::json());
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

TEST_F(RealInputTest, TaskBoardCardDraggedToAnotherColumnStays) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpen(QStringLiteral("Task boards")));
    ASSERT_TRUE(waitFor(
        [&] { return columnCount(client_, program_->tree(), QStringLiteral("Open")) > 0; }, 60s))
        << screenText();
    snapshot(QStringLiteral("task-board"));
    const QList<Element> all = program_->tree();
    const int open = columnCount(client_, all, QStringLiteral("Open"));
    const int approved = columnCount(client_, all, QStringLiteral("Approved"));
    // The first card in view of "Open", and the column "Approved".
    std::optional<QRect> from;
    std::optional<QRect> to;
    for (const Element& element : all) {
        if (element.role != QLatin1String("list")) continue;
        if (element.name == QLatin1String("Approved")) to = element.rect;
        if (element.name == QLatin1String("Open") && !from)
            for (const AtSpiClient::Node& row : client_.children(element.node)) {
                const QRect rect = client_.extents(row);
                if (element.rect.contains(rect.topLeft() + QPoint(2, 2))) {
                    from = rect;
                    break;
                }
            }
    }
    ASSERT_TRUE(from && to) << screenText();
    // Pressed on the card beside its title, released in the other column.
    dragBy(QPoint(from->left() + 40, from->top() + 40), QPoint(to->center().x(), to->top() + 40),
           QPoint(2, 2));
    EXPECT_TRUE(waitFor(
        [&] {
            const auto now = program_->tree();
            return columnCount(client_, now, QStringLiteral("Approved")) == approved + 1 &&
                   columnCount(client_, now, QStringLiteral("Open")) == open - 1;
        },
        30s))
        << screenText();
    snapshot(QStringLiteral("task-board-moved"));
    // Still there once the boards and tasks are loaded again from the backend.
    ASSERT_TRUE(refreshTaskBoard()) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            return columnCount(client_, program_->tree(), QStringLiteral("Approved")) ==
                   approved + 1;
        },
        30s))
        << screenText();
    EXPECT_TRUE(program_->answers(2s));
}

// The toolbar and a column's header by mouse and keys: a column sorted the other way, the list
// view and back, a task hidden through its card's menu (kept by the backend), and the demo's
// CSV file imported through the file dialog.
TEST_F(RealInputTest, TaskBoardSortViewModeHideAndImport) {
    const auto clickFocused = [&](const QString& name) {
        return clickFocusedIn(client_, program_->app().service, input(), name);
    };
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(click({}, QStringLiteral("Task boards"))) << screenText();
    const auto titles = [&](const QString& column) {
        return columnTitles(client_, program_->tree(), column);
    };
    const QString open = QStringLiteral("Open");
    // The board's tasks and the invoices of its type, by customer.
    ASSERT_TRUE(waitFor([&] { return titles(open).size() > 3; }, 60s)) << screenText();
    const QStringList ascending = titles(open);
    QStringList sorted = ascending;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ascending, sorted) << "by title, ascending";
    sorted = ascending;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    ASSERT_NE(sorted.first(), ascending.first()) << "the demo's column holds several customers";

    // Sort: the first column's sort button, then the panel's direction.
    const auto sort = shown(QStringLiteral("push button"), QStringLiteral("Sort"));
    ASSERT_TRUE(sort) << screenText();
    ASSERT_TRUE(clickAt(*sort));
    // The panel is a popup, which the tree does not list: its direction button is reached
    // with Tab, which announces it, then clicked where it is.
    ASSERT_TRUE(clickFocused(QStringLiteral("ASC"))) << screenText();
    EXPECT_TRUE(waitFor([&] { return titles(open) == sorted; }, 20s))
        << titles(open).join(", ").toStdString();
    snapshot(QStringLiteral("task-board-sorted"));
    input().key(QStringLiteral("Escape"));

    // The list view: one list, a header per status followed by its tasks in the same order.
    ASSERT_TRUE(clickToolbar(QStringLiteral("View mode: Kanban view"))) << screenText();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("List view"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            const QStringList rows = titles(QStringLiteral("List view"));
            const auto header = rows.indexOf(open);
            return header >= 0 && rows.mid(header + 1, 3) == sorted.mid(0, 3);
        },
        20s))
        << titles(QStringLiteral("List view")).join(", ").toStdString();
    snapshot(QStringLiteral("task-board-list"));
    ASSERT_TRUE(clickToolbar(QStringLiteral("View mode: List view"))) << screenText();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Kanban view"))) << screenText();
    ASSERT_TRUE(waitFor([&] { return titles(open) == sorted; }, 20s)) << screenText();

    // Hide: the first card's menu button at its top right, then "Hide".
    const QString first = sorted.first();
    const auto count = [&] { return titles(open).count(first); };
    const auto before = count();
    std::optional<QRect> card;
    for (const Element& element : program_->tree())
        if (element.role == QLatin1String("list") && element.name == open)
            for (const AtSpiClient::Node& row : client_.children(element.node))
                if (!card && client_.name(row) == first) card = client_.extents(row);
    ASSERT_TRUE(card) << screenText();
    input().click(QPoint(card->right() - 28, card->top() + 28));
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Hide"))) << screenText();
    EXPECT_TRUE(waitFor([&] { return count() == before - 1; }, 20s))
        << titles(open).join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return !lastSavedBoard(*peers_, "hiddenIds").isEmpty(); }, 20s))
        << "the hidden task is saved with the board";
    snapshot(QStringLiteral("task-board-hidden"));

    // Import: the toolbar's button, the file typed into the file dialog; three tasks, two of
    // them "Open".
    const auto created = [&] { return int(peerInputs(*peers_, "createTaskBoardItem").size()); };
    const int tasks = created();
    const int openBefore = int(titles(open).size());
    ASSERT_TRUE(clickToolbar(QStringLiteral("Import CSV"))) << screenText();
    const auto nameField = shown(QStringLiteral("text"), QStringLiteral("File name:"));
    ASSERT_TRUE(nameField) << screenText();
    ASSERT_TRUE(focusField(*nameField));
    input().type(peers_->text("tasksCsv"));
    input().key(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return created() == tasks + 3; }, 60s))
        << created() << " tasks created, " << tasks << " before";
    EXPECT_TRUE(waitFor([&] { return int(titles(open).size()) == openBefore + 2; }, 30s))
        << titles(open).size() << " cards in \"Open\", " << openBefore << " before";
    snapshot(QStringLiteral("task-board-imported"));
    // A line break inside a quoted cell is one line break of the description.
    std::string descriptions;
    for (const auto& input : peerInputs(*peers_, "createTaskBoardItem"))
        if (input.is_object()) descriptions += input.value("markup", std::string()) + "\n";
    EXPECT_NE(descriptions.find(R"([{"insert":"Two lines:\nfirst, then second\n"}])"),
              std::string::npos)
        << descriptions;
    // The hidden task stays hidden after the boards are loaded again.
    ASSERT_TRUE(refreshTaskBoard()) << screenText();
    ASSERT_TRUE(waitFor([&] { return int(titles(open).size()) == openBefore + 2; }, 30s));
    EXPECT_EQ(count(), before - 1);

    // An imported task opens with the values of its row, and a changed value is saved.
    const QString imported = QStringLiteral("Blue Harbour; Ltd");
    const auto importedCard = revealCard(QStringLiteral("Approved"), imported);
    ASSERT_TRUE(importedCard) << screenText();
    input().click(QPoint(importedCard->left() + 40, importedCard->top() + 24));
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Properties"), 60s)) << screenText();
    ASSERT_TRUE(waitFor([&] { return fieldText(QStringLiteral("Customer")) == imported; }, 60s))
        << screenText();
    EXPECT_EQ(fieldText(QStringLiteral("Reference")), QString("4722"));
    EXPECT_TRUE(fieldText(QStringLiteral("Amount")).value_or("").startsWith("55"))
        << fieldText(QStringLiteral("Amount")).value_or("(no field)").toStdString();
    snapshot(QStringLiteral("task-board-imported-task"));
    ASSERT_TRUE(focusField(QStringLiteral("Reference"))) << screenText();
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("4723"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Save"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            for (const auto& body : backendCalls("setCustomFieldValue("))
                if (body["variables"].dump().find("4723") != std::string::npos) return true;
            return false;
        },
        60s))
        << screenText();
    EXPECT_TRUE(waitFor([&] { return !dialogButton(QStringLiteral("Save")).has_value(); }, 30s))
        << screenText();
    snapshot(QStringLiteral("task-board-imported-task-saved"));
    EXPECT_TRUE(program_->answers(2s));
}

// The board list of the account menu and the board editor by mouse and keys: the demo's board
// chosen in "Manage task boards", renamed in its editor and saved; the backend holds the new
// name, the list shows it, and the page still shows the board.
TEST_F(RealInputTest, TaskBoardRenamedThroughTheBoardListAndEditor) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Account menu")))
        << screenText();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Settings"))) << screenText();
    ASSERT_TRUE(openSubMenu()) << screenText();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Manage task boards"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("list item"), QStringLiteral("Invoice approval")))
        << screenText();
    snapshot(QStringLiteral("task-board-list-dialog"));
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Invoice approval")))
        << screenText();
    const auto name = shown(QStringLiteral("text"), QStringLiteral("Name"));
    ASSERT_TRUE(name) << screenText();
    snapshot(QStringLiteral("task-board-editor"));
    ASSERT_TRUE(focusField(*name));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("Invoices to approve"));
    std::optional<QPoint> save;
    ASSERT_TRUE(waitFor([&] { return (save = dialogButton(QStringLiteral("Save"))).has_value(); }))
        << screenText();
    input().click(*save);
    EXPECT_TRUE(waitFor(
        [&] { return lastSavedBoard(*peers_, "name") == QLatin1String("Invoices to approve"); },
        30s))
        << lastSavedBoard(*peers_, "name").toStdString();
    // The editor closed; the list dialog lists the new name; closed with its button.
    EXPECT_TRUE(shown(QStringLiteral("list item"), QStringLiteral("Invoices to approve"), 30s))
        << screenText();
    std::optional<QPoint> close;
    ASSERT_TRUE(waitFor([&] {
        return (close = dialogButton(QStringLiteral("Close"))).has_value();
    })) << screenText();
    input().click(*close);
    EXPECT_TRUE(waitFor(
        [&] {
            return !shown(QStringLiteral("list item"), QStringLiteral("Invoices to approve"), 0ms);
        },
        20s))
        << screenText();
    // The page shows the renamed board's columns.
    ASSERT_TRUE(click({}, QStringLiteral("Task boards"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] { return !columnTitles(client_, program_->tree(), QStringLiteral("Open")).isEmpty(); },
        60s))
        << screenText();
    snapshot(QStringLiteral("task-board-renamed"));
    EXPECT_TRUE(program_->answers(2s));
}

// A new board made with the toolbar's "+": name, document type, status and title field chosen
// in the editor, then "Create"; the backend gets the new board and the page shows its columns.
TEST_F(RealInputTest, TaskBoardCreatedWithTheEditor) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(click({}, QStringLiteral("Task boards"))) << screenText();
    ASSERT_TRUE(waitFor(
        [&] { return !columnTitles(client_, program_->tree(), QStringLiteral("Open")).isEmpty(); },
        60s))
        << screenText();
    ASSERT_TRUE(clickToolbar(QStringLiteral("Create task board"))) << screenText();
    // The library stays the connection (a connection-wide board), so its types are the
    // connection-wide ones.
    const auto name = shown(QStringLiteral("text"), QStringLiteral("Name"));
    ASSERT_TRUE(name) << screenText();
    ASSERT_TRUE(focusField(*name));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("Walk board"));
    // The document type: its list opens below the button, under a search field.
    const auto type = shown({}, QStringLiteral("Board document type"));
    ASSERT_TRUE(type) << screenText();
    ASSERT_TRUE(clickAt(*type));
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Receipt"))) << screenText();
    // The status and title fields: pop-up lists of the type's text fields.
    const auto pick = [&](const QString& field, const QString& entry) {
        const auto box = shown({}, field);
        return box && clickAt(*box) && chooseFromPopup(entry);
    };
    ASSERT_TRUE(pick(QStringLiteral("Status tag"), QStringLiteral("Stage"))) << screenText();
    ASSERT_TRUE(pick(QStringLiteral("Title tag"), QStringLiteral("Receipt number")))
        << screenText();
    // The fields shown on each task: chosen in "Select tags", they show in the editor's field.
    const auto visible = shown({}, QStringLiteral("Visible tags"));
    ASSERT_TRUE(visible && clickAt(*visible)) << screenText();
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Amount"))) << screenText();
    snapshot(QStringLiteral("task-board-visible-fields"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Apply"))) << screenText();
    EXPECT_TRUE(waitFor([&] {
        for (const Element& element : client_.shown(program_->app()))
            if (element.name == QLatin1String("Amount") && !element.visible().isEmpty() &&
                visible->rect.contains(element.rect.center()))
                return true;
        return false;
    })) << "the chosen field is not shown in the editor\n"
        << screenText();
    // The editor ends by its buttons only: Escape leaves it with what was chosen.
    ASSERT_TRUE(staysAfterEscape(QStringLiteral("text"), QStringLiteral("Name")))
        << "Escape closed the board's editor\n"
        << screenText();
    snapshot(QStringLiteral("task-board-new"));
    std::optional<QPoint> create;
    ASSERT_TRUE(waitFor([&] {
        return (create = dialogButton(QStringLiteral("Create"))).has_value();
    })) << screenText();
    input().click(*create);
    EXPECT_TRUE(waitFor(
        [&] { return lastSavedBoard(*peers_, "name") == QLatin1String("Walk board"); }, 30s))
        << lastSavedBoard(*peers_, "name").toStdString();
    const auto saved = peerInputs(*peers_, "updateTaskBoard");
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(saved.back().value("taskBoardId", nlohmann::json()).is_null()) << "a new board";
    const auto& shownFields = saved.back().value("visibleCustomFields", nlohmann::json());
    EXPECT_TRUE(shownFields.is_array() && shownFields.size() == 1) << saved.back().dump();
    // The page switches to the new board: the receipts by the texts their "Stage" holds.
    EXPECT_TRUE(waitFor(
        [&] {
            return columnTitles(client_, program_->tree(), QStringLiteral("To check"))
                .contains(QStringLiteral("R-100"));
        },
        60s))
        << screenText();
    snapshot(QStringLiteral("task-board-created"));
    EXPECT_TRUE(program_->answers(2s));
}

// The connection-wide board "Receipts to check" chosen in the board picker: its library filter
// lists the libraries of the connection and narrows the board to the one chosen.
TEST_F(RealInputTest, TaskBoardLibraryFilterListsTheConnectionsLibraries) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpen(QStringLiteral("Task boards")));
    // The picker takes presses once the first board's tasks are loaded: pressed until its list
    // offers the board.
    bool chosen = false;
    for (int attempt = 0; attempt < 6 && !chosen; ++attempt) {
        const auto boards = shown(QStringLiteral("push button"), QStringLiteral("Task board"), 60s);
        ASSERT_TRUE(boards && clickAt(*boards)) << screenText();
        chosen = chooseFromPopup(QStringLiteral("Receipts to check"));
        if (!chosen) input().key(QStringLiteral("Escape"));
    }
    ASSERT_TRUE(chosen) << screenText();
    ASSERT_TRUE(waitFor(
        [&] {
            return columnTitles(client_, client_.shown(program_->app()), QStringLiteral("To check"))
                .contains(QStringLiteral("R-100"));
        },
        60s))
        << screenText();
    const auto filter = shown({}, QStringLiteral("Library filter"));
    ASSERT_TRUE(filter) << screenText();
    snapshot(QStringLiteral("task-board-library-filter"));
    ASSERT_TRUE(clickAt(*filter)) << screenText();
    // The connection's choices (its sites), each a row of the filter's list.
    const auto offered = [&](const QString& choice) {
        for (const Element& element : client_.shown(program_->app()))
            if (element.role == QLatin1String("list item") &&
                element.name.section(QLatin1Char('\n'), 0, 0) == choice)
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return offered("Finance") && offered("Projects"); }))
        << "the filter offers no library\n"
        << screenText();
    snapshot(QStringLiteral("task-board-library-filter-open"));
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Finance"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("OK"), 10s)) << screenText();
    EXPECT_TRUE(program_->answers(2s));
    snapshot(QStringLiteral("task-board-library-filtered"));
    const QString printed = QString::fromUtf8(readFile(program_->outputFile()));
    EXPECT_FALSE(printed.contains(QLatin1String("Library choices could not be loaded")))
        << printed.toStdString();
}

}  // namespace corvanta::test
