#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvanta {

// The children of a folder: a list of records split into shared chunks. Listing states are
// copied on every change, so a copy shares the chunks and costs a reference count per chunk;
// a change copies only the chunk it touches (appending a page, tagging the last page, adding
// an item near the front). Reads and appends behave as on a std::vector.
template <class T>
class ItemList {
    using Chunk = std::vector<T>;

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    // Above this a chunk is split in two, so an insertion moves at most this many records.
    static constexpr std::size_t kChunkSize = 1024;

    // Read-only: records change only through `edit`.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = const T&;
        using pointer = const T*;

        const_iterator() = default;
        const_iterator(const ItemList* list, std::size_t chunk, std::size_t offset)
            : list_(list), chunk_(chunk), offset_(offset) {}

        reference operator*() const { return (*list_->chunks_[chunk_])[offset_]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() {
            if (++offset_ == list_->chunks_[chunk_]->size()) ++chunk_, offset_ = 0;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() {
            if (offset_ == 0)
                offset_ = list_->chunks_[--chunk_]->size() - 1;
            else
                --offset_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            return *this = list_->iteratorAt(std::size_t(difference_type(index()) + n));
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        const_iterator operator+(difference_type n) const { return const_iterator(*this) += n; }
        friend const_iterator operator+(difference_type n, const const_iterator& it) {
            return it + n;
        }
        const_iterator operator-(difference_type n) const { return const_iterator(*this) += -n; }
        difference_type operator-(const const_iterator& other) const {
            return difference_type(index()) - difference_type(other.index());
        }
        bool operator==(const const_iterator& other) const {
            return chunk_ == other.chunk_ && offset_ == other.offset_;
        }
        auto operator<=>(const const_iterator& other) const {
            return chunk_ != other.chunk_ ? chunk_ <=> other.chunk_ : offset_ <=> other.offset_;
        }
        // The position in the whole list.
        std::size_t index() const {
            return chunk_ == 0 ? offset_ : list_->ends_[chunk_ - 1] + offset_;
        }

    private:
        const ItemList* list_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t offset_ = 0;
    };
    using iterator = const_iterator;

    ItemList() = default;
    ItemList(std::vector<T> items) { appendChunked(std::move(items)); }  // NOLINT
    ItemList(std::initializer_list<T> items) : ItemList(std::vector<T>(items)) {}
    template <class It>
    ItemList(It first, It last) : ItemList(std::vector<T>(first, last)) {}

    std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return ends_.empty(); }

    const T& operator[](std::size_t i) const {
        const std::size_t c = chunkOf(i);
        return (*chunks_[c])[i - start(c)];
    }
    // The record to change in place; copies its chunk first when another list shares it.
    // Reading never copies: the index operator and iteration give read-only records.
    T& edit(std::size_t i) {
        const std::size_t c = chunkOf(i);
        return (*own(c))[i - start(c)];
    }
    const T& at(std::size_t i) const {
        if (i >= size()) throw std::out_of_range("ItemList::at");
        return (*this)[i];
    }
    const T& front() const { return chunks_.front()->front(); }
    const T& back() const { return chunks_.back()->back(); }

    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, chunks_.size(), 0}; }

    // Keeps the first `n` records; the chunks before the cut stay shared.
    void truncate(std::size_t n) {
        if (n >= size()) return;
        if (n == 0) return clear();
        const std::size_t c = chunkOf(n - 1);
        chunks_.resize(c + 1);
        ends_.resize(c + 1);
        if (ends_[c] != n) {
            own(c)->resize(n - start(c));
            ends_[c] = n;
        }
    }
    void clear() {
        chunks_.clear();
        ends_.clear();
    }

    void push_back(T item) {
        if (chunks_.empty() || chunks_.back()->size() >= kChunkSize) {
            // Not reserved: most folders hold a few items.
            chunks_.push_back(std::make_shared<Chunk>());
            ends_.push_back(size());
        }
        own(chunks_.size() - 1)->push_back(std::move(item));
        ++ends_.back();
    }

    // Appends the records; a vector of at most kChunkSize records becomes one chunk as it is,
    // so records built in place are not moved again.
    void append(std::vector<T> items) { appendChunked(std::move(items)); }

    // Inserts before position `i` (0 … size()).
    void insert(std::size_t i, T item) {
        if (i >= size()) return push_back(std::move(item));
        const std::size_t c = chunkOf(i);
        Chunk& chunk = *own(c);
        chunk.insert(chunk.begin() + std::ptrdiff_t(i - start(c)), std::move(item));
        for (std::size_t k = c; k < ends_.size(); ++k) ++ends_[k];
        if (chunk.size() > 2 * kChunkSize) split(c);
    }

    void erase(std::size_t i) {
        const std::size_t c = chunkOf(i);
        Chunk& chunk = *own(c);
        chunk.erase(chunk.begin() + std::ptrdiff_t(i - start(c)));
        for (std::size_t k = c; k < ends_.size(); ++k) --ends_[k];
        if (chunk.empty()) {
            chunks_.erase(chunks_.begin() + std::ptrdiff_t(c));
            ends_.erase(ends_.begin() + std::ptrdiff_t(c));
        }
    }

    // Removes the records that match; chunks without a match stay shared.
    template <class Pred>
    std::size_t eraseIf(Pred pred) {
        std::size_t removed = 0;
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            const Chunk& chunk = *chunks_[c];
            if (std::none_of(chunk.begin(), chunk.end(), pred)) continue;
            removed += std::erase_if(*own(c), pred);
        }
        if (removed) dropEmptyChunks();
        return removed;
    }

    std::vector<T> toVector() const { return {begin(), end()}; }

    // How many leading records this list holds in the very chunks `other` holds them in: a
    // shared chunk is never changed, so those records are the same in both lists.
    std::size_t sharedPrefix(const ItemList& other) const {
        std::size_t c = 0;
        while (c < chunks_.size() && c < other.chunks_.size() && chunks_[c] == other.chunks_[c] &&
               ends_[c] == other.ends_[c])
            ++c;
        return c == 0 ? 0 : ends_[c - 1];
    }

    // The same chunks: one list is an unchanged copy of the other.
    bool sameAs(const ItemList& other) const { return chunks_ == other.chunks_; }
    bool operator==(const ItemList& other) const {
        if (sameAs(other)) return true;
        if (size() != other.size()) return false;
        if (ends_ != other.ends_) return std::equal(begin(), end(), other.begin());
        // Same chunk bounds, as after a change of a few records: shared chunks are equal.
        for (std::size_t c = 0; c < chunks_.size(); ++c)
            if (chunks_[c] != other.chunks_[c] && *chunks_[c] != *other.chunks_[c]) return false;
        return true;
    }

private:
    std::size_t start(std::size_t c) const { return c == 0 ? 0 : ends_[c - 1]; }
    std::size_t chunkOf(std::size_t i) const {
        return std::size_t(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
    }
    const_iterator iteratorAt(std::size_t i) const {
        if (i >= size()) return {this, chunks_.size(), 0};
        const std::size_t c = chunkOf(i);
        return {this, c, i - start(c)};
    }
    Chunk* own(std::size_t c) {
        auto& chunk = chunks_[c];
        if (chunk.use_count() != 1) chunk = std::make_shared<Chunk>(*chunk);
        return chunk.get();
    }
    void appendChunked(std::vector<T>&& items) {
        if (items.size() <= kChunkSize) {
            if (!items.empty()) {
                ends_.push_back(size() + items.size());
                chunks_.push_back(std::make_shared<Chunk>(std::move(items)));
            }
            return;
        }
        for (std::size_t first = 0; first < items.size(); first += kChunkSize) {
            const std::size_t last = std::min(items.size(), first + kChunkSize);
            auto chunk = std::make_shared<Chunk>(std::make_move_iterator(items.begin() + first),
                                                 std::make_move_iterator(items.begin() + last));
            ends_.push_back(size() + chunk->size());
            chunks_.push_back(std::move(chunk));
        }
    }
    void split(std::size_t c) {
        Chunk& chunk = *chunks_[c];
        const std::size_t half = chunk.size() / 2;
        auto tail = std::make_shared<Chunk>(std::make_move_iterator(chunk.begin() + half),
                                            std::make_move_iterator(chunk.end()));
        chunk.resize(half);
        chunks_.insert(chunks_.begin() + std::ptrdiff_t(c) + 1, std::move(tail));
        ends_.insert(ends_.begin() + std::ptrdiff_t(c), start(c) + half);
    }
    void dropEmptyChunks() {
        std::vector<std::shared_ptr<Chunk>> chunks;
        ends_.clear();
        for (auto& chunk : chunks_) {
            if (chunk->empty()) continue;
            ends_.push_back((ends_.empty() ? 0 : ends_.back()) + chunk->size());
            chunks.push_back(std::move(chunk));
        }
        chunks_ = std::move(chunks);
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
    // ends_[c]: the position after the last record of chunk c.
    std::vector<std::size_t> ends_;
};

}  // namespace corvanta
