#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace corvanta {

// A map from text to shared objects that keeps registration order. Replacing an entry keeps
// its place and leaves the replaced object to whoever still holds it.
template <class T>
class OrderedRegistry {
public:
    void set(const QString& key, std::shared_ptr<T> value) {
        auto it = index_.constFind(key);
        if (it != index_.constEnd()) {
            entries_[*it] = std::move(value);
            return;
        }
        index_.insert(key, entries_.size());
        entries_.push_back(std::move(value));
    }
    std::shared_ptr<T> get(const QString& key) const {
        auto it = index_.constFind(key);
        return it == index_.constEnd() ? nullptr : entries_[*it];
    }
    const std::vector<std::shared_ptr<T>>& values() const { return entries_; }
    void clear() {
        index_.clear();
        entries_.clear();
    }

private:
    QHash<QString, std::size_t> index_;
    std::vector<std::shared_ptr<T>> entries_;
};

}  // namespace corvanta
