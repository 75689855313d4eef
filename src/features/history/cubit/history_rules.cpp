/*
 * Pure functions behind the history dialog, without widgets or shared state. Two of them put
 * versions in order and tell which optional table columns have data. The others recognise a rename
 * or move in a metadata entry, split its value into names and folders, and compare two folders
 * part by part. The dialog feeds the folders from `parseNameDif` straight into `comparePaths`.
 */
#include "features/history/cubit/history_rules.h"

#include <QRegularExpression>
#include <algorithm>

namespace corvanta {

std::vector<FileHistory> sortVersionsNewestFirst(std::vector<FileHistory> versions,
                                                 const QDateTime& now) {
    const auto timeOf = [&now](const FileHistory& v) {
        return v.modifiedAt ? v.modifiedAt->toQDateTime() : now;
    };
    // Undated versions all take the same `now` and compare equal, so an unstable sort could
    // shuffle them.
    std::stable_sort(
        versions.begin(), versions.end(),
        [&timeOf](const FileHistory& a, const FileHistory& b) { return timeOf(a) > timeOf(b); });
    return versions;
}

VersionColumns versionColumnsOf(const std::vector<FileHistory>& versions) {
    VersionColumns columns;
    for (const FileHistory& v : versions) {
        columns.modifiedAt = columns.modifiedAt || v.modifiedAt.has_value();
        columns.updatedBy = columns.updatedBy || !v.updatedBy.isEmpty();
        columns.size = columns.size || v.size.has_value();
    }
    return columns;
}

bool isRenameEntry(const BackEndTagHistory& entry) {
    return !entry.type && entry.value.contains(QStringLiteral("->"));
}

namespace {

// "/X/Y" becomes "X/Y/"; text without a leading "/" comes back unchanged.
QString historyFolderText(QString dir) {
    if (dir.startsWith(QLatin1Char('/'))) dir = dir.mid(1) + QLatin1Char('/');
    return dir;
}

}  // namespace

NameDif parseNameDif(const QString& value) {
    // `.` stops at a line break, so each pair stays on its own line. With lazy groups "a -> b ->
    // c" splits at the first arrow, into "a" and "b -> c".
    static const QRegularExpression pattern(QStringLiteral("(.*?) -> (.*?)\\n(.*?) -> (.*?)$"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch()) return {};
    return {match.captured(1), match.captured(2), historyFolderText(match.captured(3)),
            historyFolderText(match.captured(4))};
}

// Parts pair up by index, so an inserted folder shifts the rest: "A/B/" against "N/A/B/" has no
// equal part.
PathLines comparePaths(const QString& oldPath, const QString& newPath) {
    const QStringList oldParts = oldPath.split(QLatin1Char('/'));
    const QStringList newParts = newPath.split(QLatin1Char('/'));
    PathLines lines;
    const qsizetype count = std::max(oldParts.size(), newParts.size());
    using Look = PathPart::Look;
    for (qsizetype i = 0; i < count; ++i) {
        const bool hasOld = i < oldParts.size();
        const bool hasNew = i < newParts.size();
        if (hasOld && hasNew && oldParts[i] == newParts[i]) {
            lines.oldLine.push_back({oldParts[i], Look::same});
            lines.newLine.push_back({newParts[i], Look::same});
            continue;
        }
        if (hasOld) lines.oldLine.push_back({oldParts[i], Look::removed});
        if (hasNew) lines.newLine.push_back({newParts[i], Look::added});
    }
    return lines;
}

}  // namespace corvanta
