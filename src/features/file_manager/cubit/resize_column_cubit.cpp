/*
 * Maps a column key to a grid field and emits a copy of the state with that field's width
 * replaced.
 */
#include "features/file_manager/cubit/resize_column_cubit.h"

#include "features/file_manager/models/file_manager_grid_fields.h"

namespace corvanta {

// The fields here must match the cases in resizeColumnOnUpdate, or a column would be called
// resizable while its width never changes.
bool ResizeColumnCubit::isResizable(const QString& columnKey) {
    const auto field = gridFieldFromName(columnKey);
    return field &&
           (*field == FileManagerGridFields::name || *field == FileManagerGridFields::size ||
            *field == FileManagerGridFields::lastModified);
}

void ResizeColumnCubit::resizeColumnOnUpdate(const QString& columnKey, double width) {
    const auto field = gridFieldFromName(columnKey);
    if (!field) return;
    ResizeColumnState next = state();
    switch (*field) {
        case FileManagerGridFields::name:
            next.nameColumnWidth = width;
            break;
        case FileManagerGridFields::size:
            next.sizeColumnWidth = width;
            break;
        case FileManagerGridFields::lastModified:
            next.lastModifiedColumnWidth = width;
            break;
        default:
            // A known field without a stored width: nothing is emitted.
            return;
    }
    emit(std::move(next));
}

}  // namespace corvanta
