#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;

namespace corvanta {

// Why a path handed in from outside (a link, a drop) cannot be smart-uploaded; none when it is
// a readable regular file given by an absolute path without control characters.
std::optional<QString> smartUploadPathProblem(const QString& path);

// The paths a drop or link hands on: regular files only; `skipped` names the others.
QStringList smartUploadFiles(const QStringList& paths, QStringList* skipped = nullptr);

// What becomes of dropped paths. With a file-manager tab selected, a drop holding a folder goes
// to the plain upload whole; otherwise its files go to smart upload (offering the plain upload
// only with a tab) and the rest is skipped.
struct DropPlan {
    QStringList plainUpload;
    QStringList smartUpload;
    bool offerPlainUpload = false;
    QStringList skipped;  // base names
    bool operator==(const DropPlan&) const = default;
};
DropPlan planDroppedPaths(const QStringList& paths, bool fileManagerSelected);

// A dropped item without a file location (an attachment dragged out of a mail program): its
// content copied by `privateCopyOf`; none when the drop names files or carries only text.
std::optional<QString> virtualFileOf(const QMimeData& data);

// A copy of a dropped virtual file in a new private folder under its base name; none when it
// cannot be written.
std::optional<QString> privateCopyOf(const QString& name, const QByteArray& content);

}  // namespace corvanta
