#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// The folder for temporary downloads: "Corvanta" in the system's temporary folder, made
// private to this user (on shared temporary folders one per user id, owner-only rights).
// Created when missing; throws std::runtime_error when it cannot be made or is not ours.
QString temporaryDownloadFolder();

// A new empty file named after `name` (reduced to a safe base name, "download" when nothing
// is left), created exclusively inside a fresh owner-only sub-folder of `folder` (the download
// folder when empty). Two downloads of the same name never share a path and no existing file is
// touched.
QString createTemporaryDownloadFile(const QString& name, const QString& folder = {});

// This process's folder for the work files of transfers (upload copies, the downloads a paste
// uploads again), inside the download folder. A lock beside it, held for the life of the
// process, tells it from the folder of a process that has ended. Throws std::runtime_error
// when it cannot be made.
QString transferWorkFolder();
// Removes the work folders of transfers whose process has ended (a crash or a kill left them);
// answers how many. A folder whose process still runs is left alone.
int clearAbandonedTransferWork();

// Removes a file made by createTemporaryDownloadFile that a download did not use, with its
// sub-folder when that is left empty.
void discardTemporaryDownloadFile(const QString& path);

// Base64 text of the MD5 digest of the file's content, read as a stream; nullopt when the
// file cannot be read.
std::optional<QString> fileContentHash(const QString& path);

}  // namespace corvanta
