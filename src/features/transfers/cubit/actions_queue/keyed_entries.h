#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace corvanta {

// The position of each id in a holder's list of immutable entries, and the number of entries
// not yet ended, so that a change replaces one entry in place without searching the list.
template <class Entry>
class KeyedEntries {
public:
    using List = std::vector<std::shared_ptr<const Entry>>;

    // Puts `entry` in place of the one with its id, or appends it for a new id. Answers false
    // (and leaves the list alone) when the listed entry has the same values.
    bool put(List& list, std::shared_ptr<const Entry> entry) {
        const auto at = positions_.constFind(entry->id);
        if (at != positions_.constEnd()) {
            std::shared_ptr<const Entry>& listed = list[*at];
            if (*listed == *entry) return false;
            if (!listed->ended()) --unended_;
            if (!entry->ended()) ++unended_;
            listed = std::move(entry);
            return true;
        }
        if (!entry->ended()) ++unended_;
        positions_.insert(entry->id, list.size());
        list.push_back(std::move(entry));
        return true;
    }
    // The listed entry with the id, or null.
    const Entry* find(const List& list, const QString& id) const {
        const auto at = positions_.constFind(id);
        return at == positions_.constEnd() ? nullptr : list[*at].get();
    }
    bool anyUnended() const { return unended_ > 0; }

private:
    QHash<QString, std::size_t> positions_;
    int unended_ = 0;
};

}  // namespace corvanta
