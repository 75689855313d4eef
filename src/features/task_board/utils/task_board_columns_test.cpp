// The columns and list rows of a board: which tasks land where, what a drop writes.
#include <gtest/gtest.h>

#include "features/task_board/utils/task_board_columns.h"
#include "support/task_board_fixtures.h"

using namespace corvanta;

namespace {

BackEndcustomFieldResult columnField(int id, int kind, QStringList options = {}) {
    return test::taskBoardField(id, QStringLiteral("F%1").arg(id), kind, options);
}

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
    add(6, title.isEmpty() ? id : title);
    return t;
}

TaskBoardState columnState(BackEndcustomFieldResult status,
                           std::vector<BackEndExternalDocumentResult> items) {
    TaskBoardState s;
    TaskBoard b;
    b.id = 1;
    b.statusCustomField = status;
    b.titleCustomField = columnField(6, 0);
    s.selectedBoard = b;
    s.items = std::move(items);
    return s;
}

QString layoutOf(const std::vector<TaskColumn>& columns) {
    QStringList out;
    for (const auto& c : columns) {
        QStringList ids;
        for (const auto& t : c.tasks) ids << t.documentGuid;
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
        EXPECT_EQ(layoutOf(buildTaskColumns(c.state, c.offered)), c.expected) << c.name;
    // 300 columns at most, the no-status column always last.
    QStringList many;
    for (int i = 0; i < 400; ++i) many << QString::number(i);
    const auto columns = buildTaskColumns(columnState(text, {}), many);
    EXPECT_EQ(columns.size(), std::size_t(kMaxTaskColumns + 1));
    EXPECT_TRUE(columns.back().id.isEmpty());
}

TEST(TaskBoardColumns, ColumnsAreSortedByTheirEntry) {
    auto state = columnState(
        columnField(5, 7, {"A"}),
        {columnTask("1", "A", "b"), columnTask("2", "A", "a"), columnTask("3", "A", "c")});
    EXPECT_EQ(layoutOf(buildTaskColumns(state, {})), "A[2,1,3] []");
    state.sorting[QStringLiteral("100")] = TaskBoardSorting{std::nullopt, false};
    EXPECT_EQ(layoutOf(buildTaskColumns(state, {})), "A[3,1,2] []");
}

TEST(TaskBoardColumns, ADropWritesTheColumnsStatus) {
    TaskBoard select;
    select.statusCustomField = columnField(5, 7, {"A", "B"});
    TaskBoard text;
    text.statusCustomField = columnField(5, 0);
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
    const auto entries = taskListEntries(columns);
    // header A, a1, a2, header B, b1, header none
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries[0].isHeader());
    EXPECT_TRUE(entries[3].isHeader());
    EXPECT_EQ(taskListDropColumn(entries, 0), -1) << "above the first header";
    EXPECT_EQ(taskListDropColumn(entries, 2), 0);
    EXPECT_EQ(taskListDropColumn(entries, 4), 1);
    EXPECT_EQ(taskListDropColumn(entries, 6), 2);
    EXPECT_EQ(taskListDropColumn(entries, 99), 2);
}
