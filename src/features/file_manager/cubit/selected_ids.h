#pragma once

#include <QHashFunctions>
#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace corvanta {

using IdList = std::vector<QString>;

// The ids of the selected items in the order they were selected. Shared between state
// records, so copying a state with 100,000 selected items costs a reference count; "is this
// row selected" is a hash look-up, its index built on first use.
class SelectedIds {
public:
    SelectedIds() : data_(none()) {}
    SelectedIds(IdList ids) : data_(std::make_shared<const Data>(std::move(ids))) {}  // NOLINT
    SelectedIds(std::initializer_list<QString> ids) : SelectedIds(IdList(ids)) {}

    const IdList& ids() const { return data_->ids; }
    std::size_t size() const { return data_->ids.size(); }
    bool empty() const { return data_->ids.empty(); }
    IdList::const_iterator begin() const { return data_->ids.begin(); }
    IdList::const_iterator end() const { return data_->ids.end(); }
    bool contains(const QString& id) const {
        if (data_->ids.size() < 16)
            return std::find(data_->ids.begin(), data_->ids.end(), id) != data_->ids.end();
        return data_->index().contains(data_->ids, id);
    }

    // The positions, in listing order, of the items whose id is selected. A selection made in
    // listing order (select-all above all) is matched by one walk along both lists, without
    // hashing; from the first item out of step on, the rest is looked up.
    template <class Items>
    std::vector<std::uint32_t> positionsIn(const Items& items) const {
        std::vector<std::uint32_t> positions;
        const IdList& ids = data_->ids;
        if (ids.empty()) return positions;
        positions.reserve(std::min<std::size_t>(items.size(), ids.size()));
        std::uint32_t at = 0;
        auto it = items.begin();
        for (; it != items.end() && at < ids.size() && sameId(it->id, ids[at]); ++it)
            positions.push_back(at++);
        for (; it != items.end(); ++it, ++at)
            if (contains(it->id)) positions.push_back(at);
        return positions;
    }

    // As above for a listing owned by `owner`. The last answer is kept with the ids, so the
    // toolbar, the menu and the views asking about the same selection of the same listing walk
    // it once; the listing is immutable while `owner` lives.
    template <class Items>
    std::vector<std::uint32_t> positionsIn(const Items& items,
                                           const std::shared_ptr<const void>& owner) const {
        if (data_->ids.empty() || !owner) return positionsIn(items);
        Data::Positions& memo = data_->positions;
        if (memo.items != &items || memo.owner.owner_before(owner) ||
            owner.owner_before(memo.owner)) {
            memo.at = positionsIn(items);
            memo.items = &items;
            memo.owner = owner;
        }
        return memo.at;
    }

    // Whether both hold the very same list, without comparing ids.
    bool sameAs(const SelectedIds& other) const { return data_ == other.data_; }

    // The list with `id` added at its end, or removed when it is in it.
    SelectedIds toggled(const QString& id) const {
        IdList ids = data_->ids;
        auto it = std::find(ids.begin(), ids.end(), id);
        if (it != ids.end())
            ids.erase(it);
        else
            ids.push_back(id);
        return ids;
    }

    bool operator==(const SelectedIds& other) const {
        return data_ == other.data_ || data_->ids == other.data_->ids;
    }
    bool operator==(const IdList& ids) const { return data_->ids == ids; }

private:
    // Ids taken from the listing share their text with it: equal without reading the text.
    static bool sameId(const QString& a, const QString& b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }

    // An open-addressing table of positions in the id list: four bytes a slot rather than a node
    // per id, so that building it and looking ids up stay within a small, flat block.
    class Index {
    public:
        explicit Index(const IdList& ids)
            : mask_(std::bit_ceil(std::max<std::size_t>(2 * ids.size(), 16)) - 1),
              slots_(mask_ + 1, kEmpty) {
            for (std::uint32_t i = 0; i < ids.size(); ++i) {
                std::size_t s = hash(ids[i]) & mask_;
                while (slots_[s] != kEmpty) s = (s + 1) & mask_;
                slots_[s] = i;
            }
        }
        bool contains(const IdList& ids, const QString& id) const {
            for (std::size_t s = hash(id) & mask_; slots_[s] != kEmpty; s = (s + 1) & mask_)
                if (sameId(ids[slots_[s]], id)) return true;
            return false;
        }

    private:
        // Seeded per process, so that ids from a service cannot be picked to collide.
        static std::size_t hash(const QString& id) { return qHash(id, QHashSeed::globalSeed()); }
        static constexpr std::uint32_t kEmpty = UINT32_MAX;
        std::size_t mask_;
        std::vector<std::uint32_t> slots_;
    };

    struct Data {
        explicit Data(IdList list = {}) : ids(std::move(list)) {}
        IdList ids;
        // Built by the first look-up of a long list; the ids never change after that.
        const Index& index() const {
            if (!index_) index_ = std::make_unique<const Index>(ids);
            return *index_;
        }

        // The positions last asked for, and in which listing.
        struct Positions {
            std::weak_ptr<const void> owner;
            const void* items = nullptr;
            std::vector<std::uint32_t> at;
        };
        mutable Positions positions;

    private:
        mutable std::unique_ptr<const Index> index_;
    };
    static const std::shared_ptr<const Data>& none() {
        static const std::shared_ptr<const Data> value = std::make_shared<const Data>();
        return value;
    }
    std::shared_ptr<const Data> data_;
};

}  // namespace corvanta
