/*
 * Holds the one current drag and hands it out by id. `setDragItem` makes a fresh id, which the
 * drag source passes on; `dragFor` and `endDrag` act only when given that same id, so a late end
 * of an older drag leaves a newer one alone.
 */
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"

#include <QUuid>

namespace corvanta {

bool FileDragDropState::operator==(const FileDragDropState& o) const {
    // Weak pointers have no `==`; when neither orders before the other they share one owner, which
    // holds even after the tab is gone.
    return dragId == o.dragId && files == o.files && searchFile == o.searchFile && repo == o.repo &&
           !cubit.owner_before(o.cubit) && !o.cubit.owner_before(cubit);
}

QString FileDragDropCubit::setDragItem(std::shared_ptr<IFileManagerRepository> repo,
                                       std::shared_ptr<FileManagerCubit> cubit,
                                       std::optional<std::vector<FileManagerFile>> files,
                                       std::optional<BackEndExternalDocumentResult> searchFile) {
    clearDrag();
    FileDragDropState next;
    next.dragId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    next.repo = std::move(repo);
    next.cubit = cubit;
    next.files = std::move(files);
    next.searchFile = std::move(searchFile);
    const QString id = next.dragId;
    emit(std::move(next));
    return id;
}

void FileDragDropCubit::clearDrag() {
    emit({});
}

void FileDragDropCubit::endDrag(const QString& dragId) {
    if (!dragId.isEmpty() && state().dragId == dragId) clearDrag();
}

const FileDragDropState* FileDragDropCubit::dragFor(const QString& dragId) const {
    // An idle state has an empty id too, so an empty argument must be refused before comparing.
    if (dragId.isEmpty() || state().dragId != dragId) return nullptr;
    return &state();
}

}  // namespace corvanta
