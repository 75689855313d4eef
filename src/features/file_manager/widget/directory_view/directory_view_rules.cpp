/*
 * Derives what a directory view displays from state passed in: footer texts, the key of the empty
 * notice, history buttons, tile grid numbers and breadcrumb widths. The functions keep nothing
 * between calls and change none of their inputs, so they can be called in any order. The tile
 * functions chain by value: an extent gives the columns for a width, and the columns give the cell
 * count.
 */
#include "features/file_manager/widget/directory_view/directory_view_rules.h"

#include <QHash>

#include "features/file_manager/utils/file_size_format.h"
#include "utils/localization.h"

namespace corvanta {

QStringList directoryFooterItems(const FileManagerState& state) {
    QStringList items;
    const FileManagerDirectory* dir = state.dir();
    const std::size_t folders = state.selectedDirectories ? state.selectedDirectories->size() : 0;
    const std::size_t files = state.selectedFiles ? state.selectedFiles->size() : 0;
    const std::size_t n = folders + files;
    if (dir) {
        qint64 size = dir->size;
        // A selection replaces the folder's own size with the sum of the selected entries.
        if (n > 0) {
            size = 0;
            if (auto selected = state.selectedFileManagerDirectories())
                for (const auto& d : *selected) size += d.size;
            if (auto selected = state.selectedFileManagerFiles())
                for (const auto& f : *selected) size += f.size;
        }
        items << formatFileSize(size);
        if (dir->itemsCount)
            items << QString::number(*dir->itemsCount) + QLatin1Char(' ') + tr("common.elements");
    }
    const bool counted = dir && dir->itemsCount;
    if (n > 0 && counted)
        items << QString::number(n) + QLatin1Char(' ') +
                     tr("common.selected_count",
                        {QString::number(n), QString::number(*dir->itemsCount)});
    else if (n > 0)
        items << QString::number(n) + QLatin1Char(' ') + tr("common.selected");
    return items;
}

QString emptyListingKey(const FileManagerState& state, int shownRows) {
    // An empty key means no notice; loading and errors suppress it, so a listing still on its way
    // is not called empty.
    if (shownRows > 0 || state.loading || state.hasError || !state.dir()) return {};
    if (state.directoryFilter && !state.directoryFilter->trimmed().isEmpty())
        return QStringLiteral("common.no_items_found");
    return QStringLiteral("file_manager.empty_folder");
}

HistoryButtons historyButtons(const FileManagerState& state) {
    HistoryButtons out;
    const auto& history = *state.navigationHistory;
    const int n = int(history.size());
    // A stale index is clamped to the last entry. With an empty history i is -1, equal to n - 1,
    // so both buttons stay disabled.
    const int i = std::min(state.navigationHistoryIndex, n - 1);
    out.backEnabled = n > 1 && i > 0;
    out.forwardEnabled = i != n - 1;
    if (i - 1 >= 0 && i - 1 < n) out.backTooltip = history[std::size_t(i - 1)].name;
    if (i + 1 >= 0 && i + 1 < n) out.forwardTooltip = history[std::size_t(i + 1)].name;
    return out;
}

int tileExtent(DirectoryViewMode mode) {
    return mode == DirectoryViewMode::tileBig ? 200 : 125;
}

int tileColumns(int width, int extent) {
    return std::max(1, extent > 0 ? width / extent : 1);
}

int tileCellCount(int items, int columns, bool loading, bool loadingMore) {
    columns = std::max(1, columns);
    // Fills the last row, or adds a whole row when it is already full: with 4 columns, 10 items
    // give 12 cells and 8 also give 12. The clamp above keeps the modulo from dividing by zero.
    if (loadingMore) return items + columns - items % columns;
    if (loading) return items + columns + columns / 2;
    return items;
}

// True only on the change from no access token to having one; replacing one token with another
// does not count.
bool credentialsCameBack(const AuthState& before, const AuthState& after, const QString& tenantId) {
    const auto had = before.credentials.find(tenantId);
    const auto has = after.credentials.find(tenantId);
    return (had == before.credentials.end() || !had->second.accessToken) &&
           has != after.credentials.end() && has->second.accessToken.has_value();
}

// Shrinks crumbs from the first on, keeping the last for the end. A width of 0 drops the crumb
// with its fixed part. Three crumbs of text 100 and fixed 20, minimum 30: 300 available gives 40,
// 100, 100; 250 gives 0, 100, 100.
std::vector<int> crumbTextWidths(const std::vector<CrumbSize>& crumbs, int available, int minimum) {
    std::vector<int> out;
    int excess = -available;
    for (const CrumbSize& c : crumbs) {
        out.push_back(c.text);
        excess += c.text + c.fixed;
    }
    for (std::size_t i = 0; i + 1 < crumbs.size() && excess > 0; ++i) {
        const int left = crumbs[i].text - excess;
        if (left >= minimum) {
            out[i] = left;
            excess = 0;
        } else {
            out[i] = 0;
            excess -= crumbs[i].text + crumbs[i].fixed;
        }
    }
    // The last crumb never drops out, so the result can still exceed the available width.
    if (excess > 0 && !out.empty()) out.back() = std::max(minimum, out.back() - excess);
    return out;
}

}  // namespace corvanta
