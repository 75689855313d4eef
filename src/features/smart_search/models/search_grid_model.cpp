/*
 * Turns the current page of a search result into table rows and tells the attached views as little
 * as possible about each new result. apply() builds the rows of the incoming result, compares them
 * with the held ones and then resets the table, signals a range of rows or swaps silently. The
 * rows are raw pointers to hits that the held result keeps alive, so the result and its rows are
 * replaced together. Cell and header texts are worked out on request from the row's hit and the
 * column's kind.
 */
#include "features/smart_search/models/search_grid_model.h"

#include "utils/localization.h"

namespace corvanta {

// A page that is not shown gets no hits and so no rows, while its page number and column count are
// still filled in for the comparison.
GridRows gridRowsOf(const SearchModel& model, int columnCount) {
    GridRows rows;
    rows.page = model.curPage;
    rows.columnCount = columnCount;
    rows.shown = !model.loading && !model.curPageLoading() && model.slotCount > 0;
    if (rows.shown) rows.hits = model.curPageItems();
    return rows;
}

// Gives one range from the first to the last differing row. If rows 2 and 5 differ, the answer is
// 2 to 5, with the equal rows 3 and 4 included.
GridChange gridChange(const GridRows& before, const GridRows& after) {
    // Equal sizes are also what makes indexing both lists with the same i below valid.
    if (before.columnCount != after.columnCount || before.page != after.page ||
        before.shown != after.shown || before.hits.size() != after.hits.size())
        return {GridChange::Kind::reset, 0, -1};
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < after.hits.size(); ++i) {
        const auto* a = before.hits[i];
        const auto* b = after.hits[i];
        // Results that share a hit have the same pointer, which spares the comparison by value. A
        // slot that went from null to a hit, or back, counts as changed.
        const bool same = a == b || (a && b && *a == *b);
        if (same) continue;
        if (first < 0) first = int(i);
        last = int(i);
    }
    if (first < 0) return {};
    return {GridChange::Kind::changed, first, last};
}

SearchGridModel::SearchGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // The columns of a default view give the header something to show before the first apply().
    columns_ = smart_search::searchGridColumns(SearchView{});
    rows_ = gridRowsOf(model_, int(columns_.size()));
}

void SearchGridModel::apply(const SearchModel& model, const SearchView& view) {
    auto columns = smart_search::searchGridColumns(view);
    GridRows rows = gridRowsOf(model, int(columns.size()));
    // The titles of custom columns may change without the count changing.
    const bool sameColumns = columns.size() == columns_.size() &&
                             std::equal(columns.begin(), columns.end(), columns_.begin(),
                                        [](const auto& a, const auto& b) {
                                            return a.title == b.title && a.cell == b.cell;
                                        });
    // Compared before model_ is assigned, because the pointers in rows_ are kept alive by the old
    // result.
    GridChange change = gridChange(rows_, rows);
    if (!sameColumns) change.kind = GridChange::Kind::reset;
    switch (change.kind) {
        case GridChange::Kind::reset:
            // Qt needs the row and column counts to change between the begin and end calls, so all
            // three members are replaced inside them.
            beginResetModel();
            model_ = model;
            columns_ = std::move(columns);
            // Built again from model_ rather than taken from the local rows, so that the pointers
            // belong to the result held here.
            rows_ = gridRowsOf(model_, int(columns_.size()));
            endResetModel();
            break;
        case GridChange::Kind::changed:
            model_ = model;
            rows_ = gridRowsOf(model_, int(columns_.size()));
            // Sent after the swap, since views read the new cells in answer to it. The range spans
            // all columns because the comparison works on whole hits.
            Q_EMIT dataChanged(index(change.first, 0),
                               index(change.last, int(columns_.size()) - 1));
            break;
        case GridChange::Kind::none:
            // Pointers into the new model; the hits are equal.
            model_ = model;
            rows_ = gridRowsOf(model_, int(columns_.size()));
            break;
    }
}

const BackEndExternalDocumentResult* SearchGridModel::hitAt(int row) const {
    if (row < 0 || row >= int(rows_.hits.size())) return nullptr;
    return rows_.hits[std::size_t(row)];
}

// Cells have no children, so a valid parent has zero rows, as Qt expects of a table.
int SearchGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.hits.size());
}

int SearchGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant SearchGridModel::data(const QModelIndex& index, int role) const {
    const auto* hit = hitAt(index.row());
    // A slot not loaded gives an empty value for every role, its absolute index included.
    if (!hit || index.column() < 0 || index.column() >= int(columns_.size())) return {};
    const auto& column = columns_[std::size_t(index.column())];
    switch (role) {
        case AbsoluteIndexRole:
            return absoluteIndex(index.row());
        case ColumnRole:
            return int(column.cell);
        case Qt::ToolTipRole:
            // The whole name, which the cell may show shortened.
            if (column.cell == smart_search::GridCell::name)
                return smart_search::plainToolTip(hit->documentName.value_or(QString()));
            return {};
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (column.cell) {
                case smart_search::GridCell::number:
                    // Numbering runs on across pages and starts at 1: with 60 rows to a page, row
                    // 0 of page 1 has absolute index 60 and shows 61.
                    return QString::number(absoluteIndex(index.row()) + 1);
                case smart_search::GridCell::preview:
                    return hit->isFolder ? corvanta::tr("smart_search_screens.folder") : QString();
                case smart_search::GridCell::name:
                    return hit->documentName.value_or(QString());
                case smart_search::GridCell::lastChange:
                    return smart_search::gridDateText(hit->lastModified);
                case smart_search::GridCell::tagsEdited:
                    return smart_search::gridDateText(hit->tagsLastEditedDateTime);
                case smart_search::GridCell::tagsEditedBy:
                    // Falls back from the user to the UPN, then to an empty text.
                    return hit->tagLastEditedByUser.value_or(
                        hit->tagLastEditedByUserUPN.value_or(QString()));
                case smart_search::GridCell::fileModified:
                    return smart_search::gridDateText(hit->modifiedDate);
                case smart_search::GridCell::customField:
                    return column.field ? smart_search::customFieldCellText(*hit, *column.field)
                                        : QString();
            }
            return {};
        default:
            return {};
    }
}

QVariant SearchGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    const auto& column = columns_[std::size_t(section)];
    if (role == Qt::ToolTipRole && column.cell == smart_search::GridCell::customField)
        return smart_search::plainToolTip(column.title);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // A custom field's title is shown as it stands; the other titles are translation keys.
        if (column.cell == smart_search::GridCell::customField) return column.title;
        return column.title.isEmpty() ? QString() : corvanta::tr(column.title.toUtf8().constData());
    }
    return {};
}

}  // namespace corvanta
