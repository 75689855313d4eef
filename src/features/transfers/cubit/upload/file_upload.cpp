/*
 * Resets an upload entry for another run and compares entries by value, which lets holders of
 * entries tell a real change from a repeat.
 */
#include "features/transfers/cubit/upload/file_upload.h"

#include "utils/localization.h"

namespace corvanta {

FileUpload FileUpload::reset() const {
    // Working on a copy leaves the shared entry untouched and keeps id, target and start time for
    // the next run.
    FileUpload next = *this;
    next.progress = 0;
    next.failure.reset();
    next.isFinished = false;
    next.isCanceled = false;
    // What the last run ended with does not describe the next one.
    if (next.statusText == corvanta::tr("action_status.uploaded_after_cancel"))
        next.statusText.reset();
    return next;
}

// The repository and document type are shared pointers, so they compare by address: equal contents
// in two objects count as different.
bool FileUpload::operator==(const FileUpload& o) const {
    return id == o.id && repository == o.repository && directory == o.directory &&
           filename == o.filename && progress == o.progress && failure == o.failure &&
           isFinished == o.isFinished && isCanceled == o.isCanceled && tags == o.tags &&
           customFieldValues == o.customFieldValues && documentType == o.documentType &&
           changedPredictions == o.changedPredictions && selectedLibrary == o.selectedLibrary &&
           smartPathComponents == o.smartPathComponents && started == o.started &&
           localFile == o.localFile && file == o.file && statusText == o.statusText &&
           uploadBatchId == o.uploadBatchId;
}

}  // namespace corvanta
