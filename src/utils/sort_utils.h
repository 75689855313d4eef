#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

namespace corvanta {

// Sorted copies of a collection by a key; the source stays unchanged. The order of items with
// equal keys is not fixed.
template <class Range, class KeyOf>
auto sortedCopy(const Range& items, KeyOf keyOf, bool descending) {
    using Item = std::decay_t<decltype(*std::begin(items))>;
    std::vector<Item> result(std::begin(items), std::end(items));
    std::sort(result.begin(), result.end(), [&](const Item& a, const Item& b) {
        return descending ? keyOf(b) < keyOf(a) : keyOf(a) < keyOf(b);
    });
    return result;
}

template <class Range, class KeyOf>
auto sortedBy(const Range& items, KeyOf keyOf) {
    return sortedCopy(items, keyOf, false);
}

template <class Range, class KeyOf>
auto sortedByDescending(const Range& items, KeyOf keyOf) {
    return sortedCopy(items, keyOf, true);
}

// Ascending, like `sortedBy`.
template <class Range, class KeyOf>
auto sortedByN(const Range& items, KeyOf keyOf) {
    return sortedBy(items, keyOf);
}

}  // namespace corvanta
