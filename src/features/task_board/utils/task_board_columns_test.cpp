// The columns and list rows of a board: which tasks land where, what a drop writes.
#include <gtest/gtest.h>

#include "features/task_board/utils/task_board_columns.h"
#include "support/task_board_fixtures.h"

using namespace corvanta;

namespace {

// The name is made from the id, such as F5. The cases below count on the options having ids from
// 100 upwards, so "101" stands for the second one.
BackEndcustomFieldResult columnField(int id, int kind, QStringList options = {}) {
    return test::taskBoardField(id, QStringLiteral("F%1").arg(id), kind, options);
}

// Field 5 holds the status and field 6 the title, the same ids the boards here use. A nullopt
// status stores no value at all, while "" stores an empty one, so both ways of having no status
// can be tested.
BackEndExternalDocumentResult columnTask(const QString& id, std::optional<QString> status,
                                         const QString& title = {}) {
    BackEndExternalDocumentResult t;
    t.documentGuid = id;
    const auto add = [&t, &id](int field, const QString& value) {
        BackEndcustomFieldValueResult v;
        v.value = value;
        v.documentGuid = id;
        v.field.customFieldId = field;
        t.customFieldValues.push_back(v);
    };
    if (status) add(5, *status);
    // The id doubles as the title unless one is given, so by default the tasks of a column are
    // expected in id order.
    add(6, title.isEmpty() ? id : title);
    return t;
}

TaskBoardState columnState(BackEndcustomFieldResult status,
                           std::vector<BackEndExternalDocumentResult> items) {
    TaskBoardState s;
    TaskBoard b;
    b.id = 1;
    b.statusCustomField = status;
    // Must keep id 6, the field columnTask writes titles to, or the title order would find no
    // values.
    b.titleCustomField = columnField(6, 0);
    s.selectedBoard = b;
    s.items = std::move(items);
    return s;
}

// Writes columns as name[ids] separated by spaces. The column without status has an empty name and
// shows as bare brackets, for example "A[a1] B[b1] [e1,n1]".
QString layoutOf(const std::vector<TaskColumn>& columns, const TaskBoardState& state) {
    QStringList out;
    for (const auto& c : columns) {
        QStringList ids;
        for (const int t : c.tasks) ids << state.items[std::size_t(t)].documentGuid;
        out << c.name + u'[' + ids.join(u',') + u']';
    }
    return out.join(u' ');
}

}  // namespace

TEST(TaskBoardColumns, TasksLandInTheirStatusColumn) {
    const auto select = columnField(5, 7, {"A", "B"});
    const auto text = columnField(5, 0);
    struct Case {
        const char* name;
        TaskBoardState state;
        QStringList offered;
        QString expected;
    };
    // In the first case n1 has no status value and e1 an empty one, and both end in the last
    // column. e1 stands first although it was loaded later, because the columns are in title
    // order.
    const std::vector<Case> cases = {
        {"select options, then no status",
         columnState(select, {columnTask("b1", "B"), columnTask("a1", "A"), columnTask("n1", {}),
                              columnTask("e1", "")}),
         {},
         "A[a1] B[b1] [e1,n1]"},
        {"text status: offered texts, empty ones dropped",
         columnState(text, {columnTask("o", "open"), columnTask("d", "done")}),
         {"", "open", "done"},
         "open[o] done[d] []"},
        {"a status matching no column goes under no status, not away",
         columnState(select, {columnTask("x", "A "), columnTask("y", "Gone")}),
         {},
         "A[] B[] [x,y]"},
        {"no options: only the no-status column",
         columnState(columnField(5, 7), {columnTask("z", "A")}),
         {},
         "[z]"},
        {"status values with quotes and markup stay as they are",
         columnState(text, {columnTask("q", "<b>\"x\"</b>")}),
         {"<b>\"x\"</b>"},
         "<b>\"x\"</b>[q] []"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutOf(buildTaskColumns(c.state, c.offered), c.state), c.expected) << c.name;
    // 300 columns at most, the no-status column always last.
    QStringList many;
    for (int i = 0; i < 400; ++i) many << QString::number(i);
    const auto columns = buildTaskColumns(columnState(text, {}), many);
    // The limit counts status columns only: 400 offered texts give 300 columns, and the one
    // without status makes 301.
    EXPECT_EQ(columns.size(), std::size_t(kMaxTaskColumns + 1));
    EXPECT_TRUE(columns.back().id.isEmpty());
}

TEST(TaskBoardColumns, ColumnsAreSortedByTheirEntry) {
    auto state = columnState(
        columnField(5, 7, {"A"}),
        {columnTask("1", "A", "b"), columnTask("2", "A", "a"), columnTask("3", "A", "c")});
    // With no sorting entry the titles ascend: a, b, c belong to tasks 2, 1, 3.
    EXPECT_EQ(layoutOf(buildTaskColumns(state, {}), state), "A[2,1,3] []");
    // Sorting is looked up by column id, not by name, so the entry for column A is stored under
    // its option's id. The false flag turns the title order around, giving c, b, a.
    state.sorting[QStringLiteral("100")] = TaskBoardSorting{std::nullopt, false};
    EXPECT_EQ(layoutOf(buildTaskColumns(state, {}), state), "A[3,1,2] []");
}

// A task changed in place is taken out of its column and put where a full rebuild would put it:
// in its new column's order, ties after the tasks loaded before it.
TEST(TaskBoardColumns, AChangedTaskIsPlacedAloneWhereARebuildPutsIt) {
    const auto status = columnField(5, 7, {"A", "B"});
    // Overwrites an existing value and adds none, so a case can change only fields its task
    // already has. This is why task n below starts with an empty status instead of a missing one.
    const auto setValue = [](BackEndExternalDocumentResult& task, int field, const QString& v) {
        for (auto& value : task.customFieldValues)
            if (value.field.customFieldId == field) value.value = v;
    };
    struct Case {
        const char* name;
        int item;
        std::vector<std::pair<int, const char*>> changes;  // field, value
        const char* expected;
    };
    // In the tie case item 2 takes the title b1 in column B, next to item 1 with the same title.
    // The higher index goes second, so a3 lands between b1 and b2.
    const std::vector<Case> cases = {
        {"to another column, in its title order", 0, {{5, "B"}}, "A[a3] B[a1,b1,b2] [n]"},
        {"a tie goes after the task loaded before it",
         2,
         {{5, "B"}, {6, "b1"}},
         "A[a1] B[b1,a3,b2] [n]"},
        {"a new title moves it within its column", 0, {{6, "z"}}, "A[a3,a1] B[b1,b2] [n]"},
        {"an empty status: to the no-status column", 2, {{5, ""}}, "A[a1] B[b1,b2] [a3,n]"},
        {"a status of no column: no status too", 2, {{5, "Gone"}}, "A[a1] B[b1,b2] [a3,n]"},
        {"from no status into a column", 4, {{5, "A"}}, "A[a1,a3,n] B[b1,b2] []"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since the changes are made in the state itself.
        auto state = columnState(
            status, {columnTask("a1", "A"), columnTask("b1", "B"), columnTask("a3", "A"),
                     columnTask("b2", "B"), columnTask("n", "")});
        TaskBoardLayout layout;
        // The layout must be built before the values change, so that it still holds the task in
        // its old place when replace runs.
        layout.build(state, {});
        for (const auto& [field, value] : c.changes)
            setValue(state.items[std::size_t(c.item)], field, QString::fromUtf8(value));
        const auto move = layout.replace(state, c.item);
        // Stops the test here when there is no move, because the checks below dereference it.
        ASSERT_TRUE(move) << c.name;
        EXPECT_EQ(layoutOf(layout.columns(), state), c.expected) << c.name;
        // Compares against a fresh build from the changed state, which ties the single placement
        // to the full sort independently of the expected text.
        EXPECT_EQ(layoutOf(layout.columns(), state), layoutOf(buildTaskColumns(state, {}), state))
            << c.name << ": as a full rebuild";
        // The reported position counts in the column after the insertion, so the task's index must
        // be found exactly there.
        const auto& to = layout.columns()[std::size_t(move->toColumn)].tasks;
        EXPECT_EQ(to[std::size_t(move->toPosition)], c.item) << c.name;
    }
}

TEST(TaskBoardColumns, ADropWritesTheColumnsStatus) {
    TaskBoard select;
    select.statusCustomField = columnField(5, 7, {"A", "B"});
    TaskBoard text;
    text.statusCustomField = columnField(5, 0);
    // Has no status field, so even a key that names an option on the other board gives an empty
    // value.
    TaskBoard none;
    struct Case {
        const TaskBoard* board;
        const char* column;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {&select, "101", "B"},  // the option's text, not its id
        {&select, "", ""},      // no status: nothing is written
        {&select, "999", ""},   // no matching option: nothing rather than an empty status
        {&text, "done", "done"}, {&none, "101", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusValueForColumn(*c.board, c.column), c.expected) << c.column;
}

TEST(TaskBoardColumns, ListRowsDropUnderTheHeaderAbove) {
    const auto columns = buildTaskColumns(
        columnState(columnField(5, 7, {"A", "B"}),
                    {columnTask("a1", "A"), columnTask("a2", "A"), columnTask("b1", "B")}),
        {});
    // Three headers and three tasks make six rows; the column without status has no tasks but
    // keeps its header as row 5.
    const auto entries = taskListEntries(columns);
    // header A, a1, a2, header B, b1, header none
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries[0].isHeader());
    EXPECT_TRUE(entries[3].isHeader());
    EXPECT_EQ(taskListDropColumn(entries, 0), -1) << "above the first header";
    // Gap 2 lies between a1 and a2, so the nearest header above is row 0, column A.
    EXPECT_EQ(taskListDropColumn(entries, 2), 0);
    // Gap 4 lies directly under header B at row 3, ahead of its first task.
    EXPECT_EQ(taskListDropColumn(entries, 4), 1);
    EXPECT_EQ(taskListDropColumn(entries, 6), 2);
    // A gap far past the end is treated as the end of the list and lands in the last column, as
    // gap 6 does.
    EXPECT_EQ(taskListDropColumn(entries, 99), 2);
}
