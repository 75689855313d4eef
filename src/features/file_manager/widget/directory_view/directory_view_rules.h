#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "features/auth/cubit/auth_state.h"
#include "features/file_manager/cubit/file_manager_state.h"

namespace corvanta {

// The footer's items, in order: the shown size (the folder's, or the selection's), the item
// count, and the selected count.
QStringList directoryFooterItems(const FileManagerState& state);

// The text over a listing that shows no row (`shownRows`, hidden items left out): why it is
// empty, as a translation key; empty while it loads, fails (the error cover says why) or shows
// rows.
QString emptyListingKey(const FileManagerState& state, int shownRows);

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

// Whether the connection got its credentials back between two sign-in states: it had no entry,
// or one without an access token, and now has one with a token.
bool credentialsCameBack(const AuthState& before, const AuthState& after, const QString& tenantId);

// One crumb of the breadcrumb: the width of its label and of what does not shrink with it (its
// button's padding and the chevron that follows it).
struct CrumbSize {
    int text = 0;
    int fixed = 0;
};
// How wide each crumb's label may be in `available` pixels: the path keeps its end, the shown
// folder, whole while it fits, and shortens the crumbs before it from the first one on; a crumb
// that would keep less than `minimum` is left out (0). The last crumb is shortened only when it
// alone does not fit.
std::vector<int> crumbTextWidths(const std::vector<CrumbSize>& crumbs, int available, int minimum);

}  // namespace corvanta
