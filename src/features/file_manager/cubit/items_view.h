/*
 * Reading an item takes two steps: an index into the order gives a position, and that position
 * picks the item from the list. Iterators hold just the view's address and an index and read
 * through the view's own operator[], so loops, toVector() and direct indexing all see the same
 * order.
 */
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "features/storage/models/item_list.h"

namespace corvanta {

// Some of a listing's items, or all of them in another order, without copying them: positions
// into the list. The view holds the list's owner, so it stays valid after the state record
// that gave it is replaced.
template <class Item>
class ItemsView {
public:
    // An iterator is good only while the view object it came from stays alive and in place: it
    // takes no share of the owner.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        const_iterator() = default;
        const_iterator(const ItemsView* view, std::size_t at) : view_(view), at_(at) {}
        reference operator*() const { return (*view_)[at_]; }
        pointer operator->() const { return &(*view_)[at_]; }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return {view_, at_++}; }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator operator+(difference_type n) const { return {view_, at_ + n}; }
        // Both indexes become signed before the subtraction, so 2 - 5 gives -3 and not a huge
        // unsigned number.
        difference_type operator-(const const_iterator& o) const {
            return difference_type(at_) - difference_type(o.at_);
        }
        reference operator[](difference_type n) const { return (*view_)[at_ + n]; }
        // Compares the index alone, so it means something only between iterators of one view.
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }
        auto operator<=>(const const_iterator& o) const { return at_ <=> o.at_; }

    private:
        const ItemsView* view_ = nullptr;
        std::size_t at_ = 0;
    };

    ItemsView() = default;
    ItemsView(std::shared_ptr<const void> owner, const ItemList<Item>* items,
              std::vector<std::uint32_t> order)
        : owner_(std::move(owner)), items_(items), order_(std::move(order)) {}

    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    // With the order {4, 0, 2}, index 1 gives the list's item 0. `i` must be below size().
    const Item& operator[](std::size_t i) const { return (*items_)[order_[i]]; }
    const Item& front() const { return (*this)[0]; }
    // Needs a view that is not empty, as front() does.
    const Item& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // The position of the i-th sorted item in the listing.
    std::uint32_t position(std::size_t i) const { return order_[i]; }
    const std::vector<std::uint32_t>& order() const { return order_; }
    std::vector<Item> toVector() const { return {begin(), end()}; }

private:
    std::shared_ptr<const void> owner_;
    // Null in a default view, whose empty order means that a loop over it never reads the list.
    const ItemList<Item>* items_ = nullptr;
    std::vector<std::uint32_t> order_;
};

}  // namespace corvanta
