#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace corvanta {

// A holder's list of immutable entries by id, with the position of each id and the number of
// entries not yet ended, so that a change replaces one entry without searching the list.
template <class Entry>
class KeyedEntries {
public:
    // The list with `entry` in place of the one with its id, or appended for a new id.
    std::vector<std::shared_ptr<const Entry>> with(std::vector<std::shared_ptr<const Entry>> list,
                                                   std::shared_ptr<const Entry> entry) {
        const auto at = positions_.constFind(entry->id);
        if (at != positions_.constEnd()) {
            if (!list[*at]->ended()) --unended_;
            if (!entry->ended()) ++unended_;
            list[*at] = std::move(entry);
        } else {
            if (!entry->ended()) ++unended_;
            positions_.insert(entry->id, list.size());
            list.push_back(std::move(entry));
        }
        return list;
    }
    bool anyUnended() const { return unended_ > 0; }

private:
    QHash<QString, std::size_t> positions_;
    int unended_ = 0;
};

}  // namespace corvanta
