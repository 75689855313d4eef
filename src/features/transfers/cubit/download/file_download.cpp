/*
 * Gives a download entry its displayed name and a field-by-field equality, in which a change of
 * progress alone makes two entries differ.
 */
#include "features/transfers/cubit/download/file_download.h"

#include <QFileInfo>

namespace corvanta {

QString FileDownload::shownName() const {
    if (path && !path->isEmpty() && (action == DownloadFileAction::downloadClient)) {
        const QString written = QFileInfo(*path).fileName();
        // A path ending in a slash has no file name part, so the listed name is shown then.
        if (!written.isEmpty()) return written;
    }
    return file.name;
}

bool FileDownload::operator==(const FileDownload& o) const {
    return id == o.id && repository == o.repository && action == o.action && file == o.file &&
           history == o.history && localPath == o.localPath && path == o.path &&
           replacesChosen == o.replacesChosen && failure == o.failure && progress == o.progress &&
           isFinished == o.isFinished && isCanceled == o.isCanceled && started == o.started;
}

}  // namespace corvanta
