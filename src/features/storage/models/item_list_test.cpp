/*
 * Checks the chunked list against a plain vector that receives the same changes. The first test
 * applies a long run of random edits to both and compares them at intervals through a shared
 * helper, then compares the kept copies again at the end. The second test uses a list long enough
 * to span several chunks and follows sharing, equality and cutting with fixed numbers.
 */
#include "features/storage/models/item_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using corvanta::ItemList;

namespace {

// A failed ASSERT leaves this helper but not the test that called it, so the run goes on and may
// report later mismatches too.
void expectSame(const ItemList<int>& list, const std::vector<int>& model) {
    ASSERT_EQ(list.size(), model.size());
    ASSERT_EQ(list.empty(), model.empty());
    ASSERT_EQ(list.toVector(), model);
    ASSERT_EQ(std::size_t(list.end() - list.begin()), model.size());
    // The stride of 97 does not divide the chunk size of 1024, so the samples fall at changing
    // offsets within the chunks.
    for (std::size_t i = 0; i < model.size(); i += 97) {
        ASSERT_EQ(list[i], model[i]);
        ASSERT_EQ(*(list.begin() + std::ptrdiff_t(i)), model[i]);
        ASSERT_EQ((list.begin() + std::ptrdiff_t(i)).index(), i);
    }
    if (!model.empty()) {
        ASSERT_EQ(list.front(), model.front());
        ASSERT_EQ(list.back(), model.back());
        ASSERT_EQ(*(list.end() - 1), model.back());
    }
}

}  // namespace

// Random edits against a plain vector, with copies taken along the way that must keep the
// values they had: a change to one list never shows in a list it shares chunks with.
TEST(ItemListTest, BehavesAsAVectorAndCopiesNeverSeeLaterChanges) {
    // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    ItemList<int> list;
    std::vector<int> model;
    std::vector<std::pair<ItemList<int>, std::vector<int>>> snapshots;
    for (int step = 0; step < 20000; ++step) {
        const int value = step;
        // An empty model narrows the draw to the two insertions, because the other cases would
        // call pick(0) and divide by zero. Otherwise 0 to 5 are drawn, and 5 falls to the default
        // case.
        switch (pick(model.empty() ? 2 : 6)) {
            case 0:
                list.push_back(value);
                model.push_back(value);
                break;
            case 1: {
                // The size itself can be drawn, which turns the insertion into an append.
                const std::size_t at = pick(model.size() + 1);
                list.insert(at, value);
                model.insert(model.begin() + std::ptrdiff_t(at), value);
                break;
            }
            case 2: {
                const std::size_t at = pick(model.size());
                list.erase(at);
                model.erase(model.begin() + std::ptrdiff_t(at));
                break;
            }
            case 3: {
                const std::size_t at = pick(model.size());
                list.edit(at) = -value;
                model[at] = -value;
                break;
            }
            case 4:
                // Mostly inserts near the front, as local additions do, to grow one chunk
                // past its split size.
                for (int k = 0; k < 50; ++k) {
                    const std::size_t at = pick(std::min<std::size_t>(4, model.size() + 1));
                    list.insert(at, value);
                    model.insert(model.begin() + std::ptrdiff_t(at), value);
                }
                break;
            default:
                if (step % 50 == 0) {
                    const int divisor = 3 + int(pick(5));
                    const auto removed = list.eraseIf([&](int v) { return v % divisor == 0; });
                    EXPECT_EQ(removed,
                              std::erase_if(model, [&](int v) { return v % divisor == 0; }));
                }
                break;
        }
        if (step % 1000 == 0) {
            expectSame(list, model);
            snapshots.emplace_back(list, model);
        }
    }
    expectSame(list, model);
    for (const auto& [copy, values] : snapshots) expectSame(copy, values);
}

TEST(ItemListTest, CopiesCompareBySharingOrByValue) {
    ItemList<int> a(std::vector<int>(5000, 1));
    ItemList<int> b = a;
    EXPECT_TRUE(b.sameAs(a));
    EXPECT_EQ(a, b);
    // The 5000 records fill four chunks of 1024 and one of 904. Position 4999 lies in the last, so
    // b copies that chunk and still shares the other four with a.
    b.edit(4999) = 2;
    EXPECT_FALSE(b.sameAs(a));
    EXPECT_NE(a, b);
    EXPECT_EQ(a[4999], 1);
    b.edit(4999) = 1;
    EXPECT_EQ(a, b) << "equal values, other chunks";
    EXPECT_EQ(ItemList<int>(), ItemList<int>(std::vector<int>{}));
    EXPECT_THROW(a.at(5000), std::out_of_range);

    // Cutting a copy inside a shared chunk and growing it again leaves the original alone.
    ItemList<int> cut = a;
    // The cut falls in the second chunk, which is copied and shortened to 1500 - 1024 = 476
    // records. That leaves room, so the next push_back goes into the same chunk at position 1500.
    cut.truncate(1500);
    cut.push_back(7);
    EXPECT_EQ(cut.size(), 1501u);
    EXPECT_EQ(cut[1500], 7);
    EXPECT_EQ(a.size(), 5000u);
    EXPECT_EQ(a[1500], 1);
    cut.truncate(0);
    EXPECT_TRUE(cut.empty());
}
