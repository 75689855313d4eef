/*
 * Turns change steps into Qt model signals and runs the commit of the new rows between the begin
 * and end calls of a structural step, where views expect the rows to be replaced.
 */
#include "corvanta_ui/list_change_model.h"

namespace corvanta::cv {

void ListChangeModel::applyChange(const ListChange& steps, const std::function<void()>& commit) {
    bool committed = false;
    for (const ListStep& step : steps) {
        switch (step.kind) {
            case ListStep::Kind::reset:
                beginResetModel();
                commit();
                committed = true;
                endResetModel();
                break;
            case ListStep::Kind::inserted:
                beginInsertRows({}, step.first, step.last);
                commit();
                committed = true;
                endInsertRows();
                break;
            case ListStep::Kind::removed:
                beginRemoveRows({}, step.first, step.last);
                commit();
                committed = true;
                endRemoveRows();
                break;
            case ListStep::Kind::changed:
                // Views read the new data on dataChanged, so a lone changed step commits first;
                // after a structural step that is already done.
                if (!committed) {
                    commit();
                    committed = true;
                }
                // The indexes are built after the commit, since changed rows count in the next
                // state.
                Q_EMIT dataChanged(index(step.first, 0),
                                   index(step.last, std::max(0, columnCount() - 1)), step.roles);
                break;
        }
    }
    if (!committed) commit();
}

}  // namespace corvanta::cv
