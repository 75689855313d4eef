#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_file.h"
#include "utils/backend/models/back_end_external_document.h"
#include "utils/cubit.h"

namespace corvanta {

class FileManagerCubit;
class IFileManagerRepository;

// What the running in-app drag carries. The source tab is held weakly: a tab closed during the
// drag is neither kept alive nor pasted from.
struct FileDragDropState {
    // Names this drag; the drag's own data carries it, so a drop pastes only the drag it sees.
    QString dragId;
    std::optional<std::vector<FileManagerFile>> files;
    std::optional<BackEndExternalDocumentResult> searchFile;
    std::shared_ptr<IFileManagerRepository> repo;
    std::weak_ptr<FileManagerCubit> cubit;

    bool isEmpty() const { return dragId.isEmpty() && !files && !searchFile && !repo; }
    bool operator==(const FileDragDropState& other) const;
};

// The drag state of one page. Drag sources set it when a drag starts; the drop target reads it
// only for the drag whose id the dropped data carries, and the state is cleared when the drag
// ends, so an older drag is never pasted.
class FileDragDropCubit : public Cubit<FileDragDropState> {
    Q_OBJECT
public:
    explicit FileDragDropCubit(QObject* parent = nullptr) : Cubit<FileDragDropState>({}, parent) {}

    // Replaces the state with a new drag holding exactly these values; answers its id.
    QString setDragItem(std::shared_ptr<IFileManagerRepository> repo,
                        std::shared_ptr<FileManagerCubit> cubit = nullptr,
                        std::optional<std::vector<FileManagerFile>> files = std::nullopt,
                        std::optional<BackEndExternalDocumentResult> searchFile = std::nullopt);
    void clearDrag();
    // Clears only when `dragId` is still the current drag.
    void endDrag(const QString& dragId);
    // The current drag when its id is `dragId`.
    const FileDragDropState* dragFor(const QString& dragId) const;
};

}  // namespace corvanta
