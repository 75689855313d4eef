/*
 * Checks listChange in two ways: as a pure function, with a table of shown and next rows and the
 * exact steps expected, and through a small model whose signals are counted by spies while a
 * QAbstractItemModelTester watches it. Both tests build their rows from short strings and match
 * them by id, so a marked string such as b' is the same row with other data.
 */
#include <gtest/gtest.h>
#include <QAbstractItemModelTester>

#include "corvanta_ui/list_change.h"
#include "corvanta_ui/list_change_model.h"

namespace corvanta::cv {
namespace {

struct Row {
    QString id;
    QString name;
    int size = 0;
    bool operator==(const Row&) const = default;
};

constexpr int kSizeRole = Qt::UserRole + 1;

// Ids are not compared, since listChange calls this only for rows whose keys match. Name comes
// before size, and the expected role lists depend on that order because QList equality respects
// it.
QList<int> rolesOf(const Row& a, const Row& b) {
    QList<int> roles;
    if (a.name != b.name) roles << Qt::DisplayRole;
    if (a.size != b.size) roles << kSizeRole;
    return roles;
}

// "a" is the row a/a/0; "a'" the same row renamed; "a+" the same row with another size.
std::vector<Row> rows(std::initializer_list<const char*> names) {
    std::vector<Row> out;
    for (const char* n : names) {
        QString text = QString::fromLatin1(n);
        // Only the first letter becomes the id, so "b'" gives id b, name b' and size 0: a kept row
        // with a changed name.
        Row row{text.left(1), text.left(1), 0};
        if (text.contains(QLatin1Char('\''))) row.name += QLatin1Char('\'');
        if (text.contains(QLatin1Char('+'))) row.size = 1;
        out.push_back(row);
    }
    return out;
}

using K = ListStep::Kind;

struct Case {
    const char* what;
    std::vector<Row> shown;
    std::vector<Row> next;
    ListChange expected;
};

TEST(ListChange, TableOfShownAndNextRows) {
    const QList<int> name{Qt::DisplayRole};
    const QList<int> size{kSizeRole};
    // Repeated keys show why the suffix may not overlap the prefix: a, a against a has one common
    // row, the prefix takes it, the suffix stays 0 and row 1 is removed. With one row removed and
    // two inserted between a and c, prefix 1 and suffix 1 cover only 2 of 3 common rows, hence the
    // reset.
    const std::vector<Case> cases = {
        {"both empty", {}, {}, {}},
        {"same rows", rows({"a", "b"}), rows({"a", "b"}), {}},
        {"first rows", {}, rows({"a", "b"}), {{K::inserted, 0, 1, {}}}},
        {"page appended", rows({"a", "b"}), rows({"a", "b", "c", "d"}), {{K::inserted, 2, 3, {}}}},
        {"row inserted in the middle",
         rows({"a", "c"}),
         rows({"a", "b", "c"}),
         {{K::inserted, 1, 1, {}}}},
        {"row inserted at the top",
         rows({"b", "c"}),
         rows({"a", "b", "c"}),
         {{K::inserted, 0, 0, {}}}},
        {"row removed", rows({"a", "b", "c"}), rows({"a", "c"}), {{K::removed, 1, 1, {}}}},
        {"all removed", rows({"a", "b"}), {}, {{K::removed, 0, 1, {}}}},
        {"order changed", rows({"a", "b", "c"}), rows({"c", "b", "a"}), {{K::reset, 0, -1, {}}}},
        {"other rows", rows({"a", "b"}), rows({"c", "d"}), {{K::reset, 0, -1, {}}}},
        {"one removed and one inserted",
         rows({"a", "b", "c"}),
         rows({"a", "x", "y", "c"}),
         {{K::reset, 0, -1, {}}}},
        {"row renamed", rows({"a", "b"}), rows({"a", "b'"}), {{K::changed, 1, 1, name}}},
        {"rows changed apart",
         rows({"a", "b", "c"}),
         rows({"a'", "b", "c+"}),
         {{K::changed, 0, 2, {Qt::DisplayRole, kSizeRole}}}},
        {"inserted above a changed row",
         rows({"a", "b"}),
         rows({"x", "a", "b+"}),
         {{K::inserted, 0, 0, {}}, {K::changed, 2, 2, size}}},
        {"removed before a changed row",
         rows({"a", "b", "c"}),
         rows({"a'", "c"}),
         {{K::removed, 1, 1, {}}, {K::changed, 0, 0, name}}},
        {"repeated keys", rows({"a", "a"}), rows({"a"}), {{K::removed, 1, 1, {}}}},
    };
    for (const Case& c : cases) {
        const ListChange change = listChange(
            c.shown, c.next, [](const Row& r) { return r.id; }, rolesOf);
        EXPECT_EQ(change, c.expected) << c.what;
    }
}

// A list model over rows that follows each next list through `listChange`.
class RowsModel : public ListChangeModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override {
        // Rows exist only under the invalid root index; a row itself has no children.
        return parent.isValid() ? 0 : int(shown_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Row& row = shown_[index.row()];
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? row.name : QString::number(row.size);
        if (role == kSizeRole) return row.size;
        return {};
    }
    void apply(const std::vector<Row>& next) {
        // The steps are computed before applyChange starts, so they compare the old shown_ with
        // next. Capturing next by reference is enough because the commit runs before applyChange
        // returns.
        applyChange(listChange(
                        shown_, next, [](const Row& r) { return r.id; }, rolesOf),
                    [&] { shown_ = next; });
    }
    std::vector<Row> shown_;
};

TEST(ListChangeModel, FollowsStatesWithRangeSignalsThatKeepTheModelConsistent) {
    RowsModel model;
    // Attached while the model is still empty, so it follows the first insert too; Fatal aborts on
    // an inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.apply(rows({"a", "b"}));
    model.apply(rows({"a", "b", "c"}));
    // The first list inserts rows 0 to 1, the second row 2. Argument 0 of the signal is the
    // parent, 1 and 2 are the first and last row.
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted.last().at(1).toInt(), 2);
    EXPECT_EQ(inserted.last().at(2).toInt(), 2);

    model.apply(rows({"a", "b'", "c"}));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>(), model.index(1, 0));
    EXPECT_EQ(changed.last().at(1).value<QModelIndex>(), model.index(1, 1));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("b'"));

    // Prefix a and suffix c leave b as the removed block at 1; shown row 2 is then compared with
    // next row 1, and only its size differs.
    model.apply(rows({"a", "c+"}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.last().at(1).toInt(), 1);
    ASSERT_EQ(changed.size(), 2);  // the kept row "c", now at 1
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>(), model.index(1, 0));
    EXPECT_EQ(model.index(1, 0).data(kSizeRole).toInt(), 1);

    // Neither end matches, so prefix and suffix cover 0 of 2 common rows and the model resets.
    model.apply(rows({"c", "a"}));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("c"));

    const auto signalsSoFar = inserted.size() + removed.size() + changed.size() + reset.size();
    model.apply(rows({"c", "a"}));  // nothing to tell
    EXPECT_EQ(inserted.size() + removed.size() + changed.size() + reset.size(), signalsSoFar);
}

}  // namespace
}  // namespace corvanta::cv
