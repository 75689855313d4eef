#pragma once

#include <QAbstractItemModel>
#include <functional>

#include "corvanta_ui/list_change.h"

namespace corvanta::cv {

// A flat list or table model that follows a holder's state in range signals: the subclass
// computes the steps with `listChange` and hands them here together with the commit that
// makes the next state the shown one.
class ListChangeModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Emits the steps' signals around `commit`, which must replace the shown rows. Runs the
    // commit exactly once, also when there are no steps.
    void applyChange(const ListChange& steps, const std::function<void()>& commit);
};

}  // namespace corvanta::cv
