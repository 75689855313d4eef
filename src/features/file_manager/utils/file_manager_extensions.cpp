/*
 * Works out where downloads are saved and starts them. The single downloads propose a cleaned
 * name, wait for the save dialog, check its answer with checkedSaveTarget and only then hand the
 * file to the download cubit; several files share one chosen folder, where freeTargetIn gives each
 * its own name. The toast follows only once a download has been handed over. Two further helpers
 * look at folders and links on disk, to pick a name a dialog can propose and to judge the path it
 * answered.
 */
#include "features/file_manager/utils/file_manager_extensions.h"

#include <QDir>
#include <QFileInfo>

#include "features/file_manager/utils/file_picker.h"
#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "utils/in_app_notification_utils.h"
#include "utils/name_cleaners.h"

namespace corvanta {

QString freeTargetIn(const QString& folder, const QString& name, QSet<QString>& taken) {
    const QString base = safeBaseName(name).value_or(QStringLiteral("download"));
    const QDir dir(folder);
    QString candidate = base;
    // The disk shows only files already there, while taken covers targets handed out earlier and
    // perhaps not yet written. With "a.txt" on disk and "a_1.txt" in taken, the result is
    // "a_2.txt".
    for (int i = 1; QFileInfo::exists(dir.filePath(candidate)) || taken.contains(candidate); ++i)
        candidate = numberedName(base, i);
    taken.insert(candidate);
    return dir.filePath(candidate);
}

QString proposedSaveName(const QString& name) {
    QString safe = safeBaseName(name).value_or(QStringLiteral("download"));
    // A dialog reads a leading tilde as a home folder ("~root").
    if (safe.startsWith(QLatin1Char('~'))) safe[0] = QLatin1Char('_');
    return safe;
}

std::optional<QString> checkedSaveTarget(const QString& chosen) {
    const QFileInfo info(chosen);
    // A relative path would depend on the process's working directory, so it is refused.
    if (chosen.isEmpty() || !info.isAbsolute()) return std::nullopt;
    const std::optional<QString> name = safeBaseName(info.fileName());
    if (!name) return std::nullopt;
    // The chosen folder is kept and only the last name is replaced by its cleaned form, so the
    // result can differ from what the user chose; callers compare the two.
    return QDir::cleanPath(QDir(info.absolutePath()).filePath(*name));
}

QString plainSaveName(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const auto blocks = [&dir](const QString& candidate) {
        const QFileInfo info(dir.filePath(candidate));
        // isDir follows links, so the link test is there for links to files and for broken ones.
        // An existing plain file does not block its name.
        return info.isSymLink() || info.isDir();
    };
    if (!blocks(name)) return name;
    for (int i = 1;; ++i) {
        const QString candidate = numberedName(name, i);
        // exists() follows links and answers false for a broken one, so the link itself has to be
        // tested as well.
        if (!QFileInfo(dir.filePath(candidate)).isSymLink() &&
            !QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

bool leavesFolderThroughLink(const QString& chosen, const QString& openedIn) {
    const QString folder = QDir::cleanPath(openedIn);
    const QString path = QDir::cleanPath(chosen);
    const auto inside = [](const QString& path, const QString& folder) {
        // The added slash keeps "/a/bc" from counting as inside "/a/b"; a root folder already ends
        // in one.
        return path == folder ||
               path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder
                                                                 : folder + QLatin1Char('/'));
    };
    // An answer that lies elsewhere by its path is not a case of leaving through a link.
    if (!inside(path, folder)) return false;
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // The parent is resolved rather than the file, because a file yet to be saved does not exist
    // and would have no canonical path.
    const QString realParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    // A folder that cannot be resolved (gone meanwhile) cannot be checked: refused.
    if (realFolder.isEmpty() || realParent.isEmpty()) return true;
    return !inside(realParent, realFolder);
}

// The commands hold references, so the cubit and the picker must outlive the wait for the dialog.
QCoro::Task<void> downloadFiles(DownloadCommands commands, std::vector<FileManagerFile> files,
                                std::shared_ptr<IFileManagerRepository> repository) {
    if (files.empty()) co_return;
    if (files.size() == 1) {
        co_await downloadOneFile(commands, std::move(files.front()), std::move(repository));
        co_return;
    }
    const std::optional<QString> folder = co_await commands.picker.pickFolder();
    if (!folder) co_return;
    QSet<QString> taken;
    for (auto& file : files) {
        const QString target = freeTargetIn(*folder, file.name, taken);
        // The name is read for the target before the file is moved away, and the repository is
        // copied because each download needs its share.
        commands.downloads.downloadFile(DownloadFileAction::downloadClient, std::move(file), target,
                                        repository);
    }
    if (commands.notifications) commands.notifications->showDownloadInfo();
}

QCoro::Task<void> downloadOneFile(DownloadCommands commands, FileManagerFile file,
                                  std::shared_ptr<IFileManagerRepository> repository) {
    const QString proposed = proposedSaveName(file.name);
    const std::optional<QString> chosen =
        co_await commands.picker.saveFile(proposed, nameExtension(proposed));
    const std::optional<QString> target = chosen ? checkedSaveTarget(*chosen) : std::nullopt;
    if (!target) co_return;
    // The last argument is true only if cleaning left the chosen path as it was; it is false when
    // the name was changed and the user never saw the final target.
    commands.downloads.downloadFile(DownloadFileAction::downloadClient, std::move(file), *target,
                                    std::move(repository), *target == QDir::cleanPath(*chosen));
    if (commands.notifications) commands.notifications->showDownloadInfo();
}

QCoro::Task<void> downloadOneRevision(DownloadCommands commands, FileManagerFile file,
                                      FileHistory version,
                                      std::shared_ptr<IFileManagerRepository> repository) {
    const QString proposed = proposedSaveName(file.name);
    const std::optional<QString> chosen =
        co_await commands.picker.saveFile(proposed, nameExtension(proposed));
    const std::optional<QString> target = chosen ? checkedSaveTarget(*chosen) : std::nullopt;
    // A cancelled dialog, an unusable path and a missing repository all end here, before any
    // download or toast.
    if (!target || !repository) co_return;
    commands.downloads.downloadRevision(std::move(file), std::move(version), *target,
                                        std::move(repository));
    if (commands.notifications) commands.notifications->showDownloadInfo();
}

QCoro::Task<void> downloadExternalFile(DownloadCommands commands, QString documentGuid,
                                       QString documentName,
                                       std::shared_ptr<IFileManagerRepository> repository) {
    const QString proposed = proposedSaveName(documentName);
    const std::optional<QString> chosen =
        co_await commands.picker.saveFile(proposed, nameExtension(proposed));
    const std::optional<QString> target = chosen ? checkedSaveTarget(*chosen) : std::nullopt;
    if (!target || !repository) co_return;
    // Looked up only after a usable path was chosen, so a cancelled dialog costs no request.
    std::optional<FileManagerFile> file = co_await repository->getFileById(documentGuid);
    if (!file) co_return;
    commands.downloads.downloadFile(DownloadFileAction::downloadClient, std::move(*file), *target,
                                    std::move(repository), *target == QDir::cleanPath(*chosen));
    if (commands.notifications) commands.notifications->showDownloadInfo();
}

}  // namespace corvanta
