#pragma once

#include <QList>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvanta::cv {

// One step by which a list view follows its rows from the shown state to the next one.
struct ListStep {
    enum class Kind { reset, inserted, removed, changed };
    Kind kind = Kind::reset;
    // Rows of the step: inserted and changed rows count in the next state, removed rows in the
    // shown one. Unused for a reset.
    int first = 0;
    int last = -1;
    // The data roles that changed (changed rows only).
    QList<int> roles;
    bool operator==(const ListStep&) const = default;
};

// At most two steps: one structural step (a reset, or one block of rows inserted or removed),
// then the kept rows whose data changed. No steps: nothing to tell.
using ListChange = std::vector<ListStep>;

namespace detail {
inline void mergeRoles(QList<int>& into, const QList<int>& roles) {
    for (int role : roles) {
        if (!into.contains(role)) into.append(role);
    }
}
}  // namespace detail

// Compares two keyed row sequences. `shownKey(i)` and `nextKey(i)` give the key of a row of the
// shown and the next sequence; `rolesOf(i, j)` the roles in which shown row i and next row j
// (same key) differ, empty when they are equal. Rows whose order changed, or more than one
// inserted or removed block, give a reset. Costs one key comparison per row and one row
// comparison per kept row.
template <class ShownKey, class NextKey, class RolesOf>
ListChange listChange(std::size_t shownCount, std::size_t nextCount, ShownKey shownKey,
                      NextKey nextKey, RolesOf rolesOf) {
    ListChange steps;
    if (shownCount == 0 && nextCount == 0) return steps;
    const std::size_t common = std::min(shownCount, nextCount);
    std::size_t prefix = 0;
    while (prefix < common && shownKey(prefix) == nextKey(prefix)) ++prefix;
    std::size_t suffix = 0;
    while (suffix < common - prefix &&
           shownKey(shownCount - 1 - suffix) == nextKey(nextCount - 1 - suffix))
        ++suffix;
    if (prefix + suffix != common) return {ListStep{}};  // moved or replaced rows

    if (nextCount > shownCount) {
        steps.push_back({ListStep::Kind::inserted,
                         int(prefix),
                         int(prefix + (nextCount - shownCount) - 1),
                         {}});
    } else if (shownCount > nextCount) {
        steps.push_back(
            {ListStep::Kind::removed, int(prefix), int(prefix + (shownCount - nextCount) - 1), {}});
    }
    // Kept rows: the prefix in place, the suffix shifted by the block.
    int first = -1;
    int last = -1;
    QList<int> roles;
    auto visit = [&](std::size_t shown, std::size_t next) {
        const QList<int> changed = rolesOf(shown, next);
        if (changed.isEmpty()) return;
        if (first < 0) first = int(next);
        last = int(next);
        detail::mergeRoles(roles, changed);
    };
    for (std::size_t i = 0; i < prefix; ++i) visit(i, i);
    for (std::size_t j = suffix; j > 0; --j) visit(shownCount - j, nextCount - j);
    if (first >= 0) steps.push_back({ListStep::Kind::changed, first, last, roles});
    return steps;
}

// The same over two random-access sequences with `size()` and `operator[]`; `key(row)` gives a
// row's key and `rolesOf(shownRow, nextRow)` the roles in which two rows of one key differ.
template <class Rows, class Key, class RolesOf>
ListChange listChange(const Rows& shown, const Rows& next, Key key, RolesOf rolesOf) {
    return listChange(
        shown.size(), next.size(), [&](std::size_t i) { return key(shown[i]); },
        [&](std::size_t i) { return key(next[i]); },
        [&](std::size_t i, std::size_t j) { return rolesOf(shown[i], next[j]); });
}

}  // namespace corvanta::cv
