#pragma once

#include <QString>
#include <QStringList>

#include "features/file_manager/cubit/file_manager_state.h"

namespace corvanta {

// The footer's items, in order: the shown size (the folder's, or the selection's), the item
// count, and the selected count.
QStringList directoryFooterItems(const FileManagerState& state);

// What the history buttons show for a state (loading disables both on top of this).
struct HistoryButtons {
    bool backEnabled = false;
    bool forwardEnabled = false;
    QString backTooltip;
    QString forwardTooltip;
    bool operator==(const HistoryButtons&) const = default;
};
HistoryButtons historyButtons(const FileManagerState& state);

// Tiles: the side of a tile of the mode, the columns a width holds (at least one, so that a
// pane narrower than a tile still shows its items), and the cells of the grid with placeholders.
int tileExtent(DirectoryViewMode mode);
int tileColumns(int width, int extent);
int tileCellCount(int items, int columns, bool loading, bool loadingMore);

}  // namespace corvanta
