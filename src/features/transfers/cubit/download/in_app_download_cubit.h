#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

#include "features/storage/models/file_manager_file.h"
#include "features/storage/repositories/repository_types.h"
#include "utils/cubit.h"

namespace corvanta {

class CorvantaCancelToken;
class IFileManagerRepository;

// The blocking download of one file for the program's own use, shown by a full-window overlay.
struct InAppDownloadState {
    double percentage = 0;
    // A download runs.
    bool uploading = false;
    std::optional<FileManagerFile> file;
    bool operator==(const InAppDownloadState&) const = default;
};

class InAppDownloadCubit : public Cubit<InAppDownloadState> {
    Q_OBJECT
public:
    explicit InAppDownloadCubit(QObject* parent = nullptr);
    ~InAppDownloadCubit() override;

    // Downloads the file into a private temporary copy; none when the user cancelled or the
    // download failed (nothing is left on the disk then). The holder is idle again afterwards.
    QCoro::Task<std::optional<CorvantaLocalFile>> startDownload(
        FileManagerFile file, std::shared_ptr<IFileManagerRepository> repository);
    // Cancels the running download, if any.
    void cancel();

private:
    std::shared_ptr<CorvantaCancelToken> token_;
};

}  // namespace corvanta
