#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace corvanta {

// Why a path handed in from outside (a link, a drop) cannot be smart-uploaded; none when it is
// a readable regular file given by an absolute path without control characters.
std::optional<QString> smartUploadPathProblem(const QString& path);

// The paths a drop or link hands on: regular files only; `skipped` names the others.
QStringList smartUploadFiles(const QStringList& paths, QStringList* skipped = nullptr);

// A copy of a dropped virtual file in a new private folder under its base name; none when it
// cannot be written.
std::optional<QString> privateCopyOf(const QString& name, const QByteArray& content);

}  // namespace corvanta
