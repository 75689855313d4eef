#pragma once

#include <QSet>
#include <QString>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace corvanta {

using IdList = std::vector<QString>;

// The ids of the selected items in the order they were selected. Shared between state
// records, so copying a state with 100,000 selected items costs a reference count; "is this
// row selected" is a hash look-up, its set built on first use.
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
        if (!data_->set) data_->set = std::make_unique<QSet<QString>>(begin(), end());
        return data_->set->contains(id);
    }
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
    struct Data {
        explicit Data(IdList list = {}) : ids(std::move(list)) {}
        IdList ids;
        // Built by the first look-up of a long list; the ids never change after that.
        mutable std::unique_ptr<QSet<QString>> set;
    };
    static const std::shared_ptr<const Data>& none() {
        static const std::shared_ptr<const Data> value = std::make_shared<const Data>();
        return value;
    }
    std::shared_ptr<const Data> data_;
};

}  // namespace corvanta
