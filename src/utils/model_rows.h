#pragma once

#include <QAbstractItemModel>

namespace corvanta {

// Whether `index` names a cell its model holds now. A view hands its delegate an invalid index
// for the blank part of a list (the tooltip of a mouse resting there), and an index kept across
// a change of the rows may name a row that has gone since: neither may be read as a row.
inline bool heldRow(const QModelIndex& index) {
    const QAbstractItemModel* model = index.model();
    return index.isValid() && model && index.row() < model->rowCount(index.parent()) &&
           index.column() < model->columnCount(index.parent());
}

}  // namespace corvanta
