/*
 * Compares, hashes, prints, stores and tidies the favourites, kept as a map by key plus a list of
 * keys giving their order. The two can disagree: fromJson checks types but not that the list
 * matches the map, at() answers null for a key without a favourite, and withTidyOrder returns a
 * state in which each favourite is listed exactly once.
 */
#include "features/home/favorites/models/favorites_state.h"

#include <QSet>
#include <algorithm>

#include "utils/json_fields.h"

namespace corvanta {

bool FavoritesState::operator==(const FavoritesState& other) const {
    return favoritesOrder == other.favoritesOrder && favorites == other.favorites;
}

std::size_t FavoritesState::hash() const {
    // The map's entries are combined without regard to their order, as equality does.
    std::size_t entries = 0;
    // Multiplication binds before ^ and the += comes last, so each entry adds one self-contained
    // term and the sum is the same in whatever order the map is walked.
    for (auto it = favorites.cbegin(); it != favorites.cend(); ++it)
        entries += qHash(it.key()) * 0x9e3779b97f4a7c15ULL ^ it.value().hash();
    std::size_t order = 1469598103934665603ULL;
    // Position counts here, since the running value is multiplied at each step; equality also
    // tells [a, b] from [b, a].
    for (const QString& key : favoritesOrder) order = (order ^ qHash(key)) * 1099511628211ULL;
    return entries ^ (order << 1);
}

// The pointer leads into this state's map, so it must not be kept past a change to the map or the
// end of the state.
const FavoriteModel* FavoritesState::at(qsizetype index) const {
    if (index < 0 || index >= favoritesOrder.size()) return nullptr;
    const auto it = favorites.constFind(favoritesOrder[index]);
    return it == favorites.cend() ? nullptr : &it.value();
}

QString FavoritesState::toString() const {
    // Sorted keys make equal states print the same text, whatever order the map yields them in.
    QStringList keys = favorites.keys();
    keys.sort();
    QStringList entries;
    for (const QString& key : keys)
        entries << key + QStringLiteral(": ") + favorites.constFind(key).value().toString();
    return QStringLiteral("FavoritesState(favorites: {%1}, favoritesOrder: [%2])")
        .arg(entries.join(QStringLiteral(", ")), favoritesOrder.join(QStringLiteral(", ")));
}

json FavoritesState::toJson() const {
    json map = json::object();
    for (auto it = favorites.cbegin(); it != favorites.cend(); ++it)
        map[it.key().toStdString()] = it.value().toJson();
    json order = json::array();
    for (const QString& key : favoritesOrder) order.push_back(key.toStdString());
    return json{{"favorites", std::move(map)}, {"favoritesOrder", std::move(order)}};
}

FavoritesState FavoritesState::fromJson(const json& j) {
    if (!j.is_object()) throw JsonFieldError("expected an object");
    const auto map = j.find("favorites");
    if (map == j.end()) throw JsonFieldError("favorites", "missing");
    if (!map->is_object()) throw JsonFieldError("favorites", "expected an object");
    const auto order = j.find("favoritesOrder");
    if (order == j.end()) throw JsonFieldError("favoritesOrder", "missing");
    if (!order->is_array()) throw JsonFieldError("favoritesOrder", "expected a list");
    FavoritesState s;
    s.favorites.reserve(qsizetype(map->size()));
    for (const auto& [key, value] : map->items()) {
        try {
            s.favorites.insert(QString::fromStdString(key), FavoriteModel::fromJson(value));
        } catch (JsonFieldError& e) {
            // The path is built from the inside out, first the favourite's key and then the member
            // holding the map. A FavoriteUnionError is not caught here and passes through
            // unchanged.
            e.within(key);
            e.within("favorites");
            throw;
        }
    }
    s.favoritesOrder.reserve(qsizetype(order->size()));
    for (std::size_t i = 0; i < order->size(); ++i) {
        const json& key = (*order)[i];
        if (!key.is_string()) {
            JsonFieldError e("expected a text");
            e.within(i);
            e.within("favoritesOrder");
            throw e;
        }
        s.favoritesOrder << QString::fromStdString(key.get_ref<const std::string&>());
    }
    return s;
}

FavoritesState FavoritesState::withTidyOrder() const {
    FavoritesState tidy;
    tidy.favorites = favorites;
    QSet<QString> placed;
    placed.reserve(favorites.size());
    // With favourites a, b, c and the order [c, x, c], the first c is kept, x is dropped for
    // having no favourite and the second c as a repeat. The step below then appends a and b,
    // giving [c, a, b].
    for (const QString& key : favoritesOrder) {
        if (!favorites.contains(key) || placed.contains(key)) continue;
        placed.insert(key);
        tidy.favoritesOrder << key;
    }
    // The tidy list holds distinct keys of the map, so being shorter than the map means some
    // favourites are unlisted. They are sorted to make their place at the end repeatable.
    if (tidy.favoritesOrder.size() < favorites.size()) {
        QStringList missing;
        for (auto it = favorites.cbegin(); it != favorites.cend(); ++it)
            if (!placed.contains(it.key())) missing << it.key();
        missing.sort();
        tidy.favoritesOrder << missing;
    }
    if (tidy.favoritesOrder == favoritesOrder) return *this;
    return tidy;
}

}  // namespace corvanta
