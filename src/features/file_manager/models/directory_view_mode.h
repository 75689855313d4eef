/*
 * Converts a listing's layout to and from its stored name and tells tiles from the list.
 */
#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// The layout of a tab's listing; `tile` and `tileBig` are the tile layouts.
enum class DirectoryViewMode { list, tile, tileBig };

// The list case leaves the switch to share the final return, which also covers a value outside the
// enum.
inline QString directoryViewModeName(DirectoryViewMode mode) {
    switch (mode) {
        case DirectoryViewMode::tile:
            return QStringLiteral("tile");
        case DirectoryViewMode::tileBig:
            return QStringLiteral("tileBig");
        case DirectoryViewMode::list:
            break;
    }
    return QStringLiteral("list");
}

// The match is exact and case-sensitive, so "Tile" gives no value and the caller chooses the
// fallback.
inline std::optional<DirectoryViewMode> directoryViewModeFromName(const QString& name) {
    if (name == QLatin1String("list")) return DirectoryViewMode::list;
    if (name == QLatin1String("tile")) return DirectoryViewMode::tile;
    if (name == QLatin1String("tileBig")) return DirectoryViewMode::tileBig;
    return std::nullopt;
}

// Tests against list alone, so a layout added to the enum counts as a tile layout until this
// changes.
inline bool isTileLayout(DirectoryViewMode mode) {
    return mode != DirectoryViewMode::list;
}

}  // namespace corvanta
