#include "features/file_manager/cubit/selected_ids.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "features/storage/models/item_list.h"

using namespace corvanta;

namespace {

struct Row {
    QString id;
};

// A selection's positions by their plain definition: each listed item whose id is selected.
std::vector<std::uint32_t> plainPositions(const ItemList<Row>& items, const IdList& ids) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < items.size(); ++i)
        if (std::find(ids.begin(), ids.end(), items[i].id) != ids.end()) out.push_back(i);
    return out;
}

}  // namespace

TEST(SelectedIds, PositionsAndLookUpsAgreeWithThePlainDefinitionInAnyOrder) {
    ItemList<Row> items;
    IdList listed;
    for (int i = 0; i < 3000; ++i) {
        items.push_back({QStringLiteral("id-%1").arg(i)});
        listed.push_back(items.back().id);
    }
    // The same texts in storage of their own, as ids from another source arrive.
    const auto copied = [](IdList ids) {
        for (QString& id : ids) id = QString(id.constData(), id.size());
        return ids;
    };
    IdList reversed(listed.rbegin(), listed.rend());
    IdList everyThird, withStrangers, outOfStepLate = listed;
    for (std::size_t i = 0; i < listed.size(); i += 3) everyThird.push_back(listed[i]);
    for (std::size_t i = 0; i < 40; ++i) {
        withStrangers.push_back(listed[i * 70]);
        withStrangers.push_back(QStringLiteral("elsewhere-%1").arg(i));
    }
    std::swap(outOfStepLate[2000], outOfStepLate[2500]);
    outOfStepLate.resize(2800);
    const struct {
        const char* name;
        IdList ids;
    } cases[] = {
        {"select-all in listing order", listed},
        {"select-all from another source", copied(listed)},
        {"reversed", reversed},
        {"every third", everyThird},
        {"ids not listed among them", withStrangers},
        {"out of step late, the end left out", outOfStepLate},
        {"a few", {listed[5], listed[3]}},
        {"twice the same", {listed[7], listed[7], listed[9]}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        const SelectedIds selected(c.ids);
        EXPECT_EQ(selected.positionsIn(items), plainPositions(items, c.ids)) << c.name;
        for (const QString& id : {listed.front(), listed[1234], listed.back(),
                                  QStringLiteral("elsewhere-3"), QStringLiteral("id-"), QString()})
            EXPECT_EQ(selected.contains(id),
                      std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end())
                << c.name << " " << id.toStdString();
    }
}

TEST(SelectedIds, KeptPositionsFollowTheListingTheyAreAskedAbout) {
    const auto listing = [](std::initializer_list<const char*> ids) {
        auto items = std::make_shared<ItemList<Row>>();
        for (const char* id : ids) items->push_back({QString::fromLatin1(id)});
        return items;
    };
    const SelectedIds selected(IdList{QStringLiteral("b"), QStringLiteral("c")});
    auto first = listing({"a", "b", "c"});
    EXPECT_EQ(selected.positionsIn(*first, first), (std::vector<std::uint32_t>{1, 2}));
    // Asked again about the same listing: the same answer.
    EXPECT_EQ(selected.positionsIn(*first, first), (std::vector<std::uint32_t>{1, 2}));
    // A reloaded listing in another order, and one that took the first one's place in memory:
    // each gets its own positions, never the kept ones.
    auto reordered = listing({"c", "x", "y", "b"});
    EXPECT_EQ(selected.positionsIn(*reordered, reordered), (std::vector<std::uint32_t>{0, 3}));
    const void* firstAddress = first.get();
    first.reset();
    auto reused = listing({"b", "a", "c"});
    SCOPED_TRACE(reused.get() == firstAddress ? "at the same address" : "elsewhere");
    EXPECT_EQ(selected.positionsIn(*reused, reused), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(selected.positionsIn(*reordered, reordered), (std::vector<std::uint32_t>{0, 3}));
    // Another selection of the same listing has positions of its own.
    const SelectedIds other(IdList{QStringLiteral("a")});
    EXPECT_EQ(other.positionsIn(*reused, reused), (std::vector<std::uint32_t>{1}));
}
