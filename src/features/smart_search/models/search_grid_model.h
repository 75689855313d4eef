#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "features/smart_search/models/search_model.h"
#include "features/smart_search/utils/search_grid_logic.h"

namespace corvanta {

// What a new result means for the rows shown: nothing, some rows changed, or a new table.
struct GridChange {
    enum class Kind { none, changed, reset };
    Kind kind = Kind::none;
    int first = 0;
    int last = -1;
    bool operator==(const GridChange&) const = default;
};

// The rows of the shown page and the columns, as the grid holds them.
struct GridRows {
    int page = 0;
    // The hits of the page's slots; null for a slot not loaded.
    std::vector<const BackEndExternalDocumentResult*> hits;
    // The page is on screen: not loading, loaded, and there are hits.
    bool shown = false;
    int columnCount = 0;
};
GridRows gridRowsOf(const SearchModel& model, int columnCount);
// Compares the hits by value, so that a renamed or re-read hit changes its row.
GridChange gridChange(const GridRows& before, const GridRows& after);

// The current page of a result as table rows; the grid's delegate paints them.
class SearchGridModel : public QAbstractTableModel {
public:
    enum Role { HitRole = Qt::UserRole + 1, AbsoluteIndexRole, ColumnRole };

    explicit SearchGridModel(QObject* parent = nullptr);
    // Takes the holder's result and the view's columns, signalling only what changed.
    void apply(const SearchModel& model, const SearchView& view);
    const std::vector<smart_search::SearchGridColumnInfo>& columns() const { return columns_; }
    const SearchModel& model() const { return model_; }
    // The hit of a row; null for a slot not loaded.
    const BackEndExternalDocumentResult* hitAt(int row) const;
    int absoluteIndex(int row) const { return model_.curPage * SearchModel::pageSize + row; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    SearchModel model_;
    std::vector<smart_search::SearchGridColumnInfo> columns_;
    GridRows rows_;
};

}  // namespace corvanta
