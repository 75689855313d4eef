#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>

#include "features/home/favorites/models/favorite_model.h"
#include "utils/json.h"

namespace corvanta {

// The favourites and the order the user sees them in. Both containers share their data between
// copies; a change copies what it changes.
struct FavoritesState {
    QHash<QString, FavoriteModel> favorites;
    QStringList favoritesOrder;

    // Deep equality: the map by key, the order in order.
    bool operator==(const FavoritesState& other) const;
    // Built like equality: equal states give equal hashes (the workspace fingerprint uses it).
    std::size_t hash() const;

    // The favourite at a position of the order; null for a key without entry.
    const FavoriteModel* at(qsizetype index) const;

    QString toString() const;
    json toJson() const;
    // Throws on a state that cannot be read (FavoriteUnionError, JsonFieldError).
    static FavoritesState fromJson(const json& j);
    // The order made usable: repeated keys keep their first place, keys without entry go, and
    // entries missing from it are appended (by key, so the result does not depend on the map).
    FavoritesState withTidyOrder() const;
};

}  // namespace corvanta
