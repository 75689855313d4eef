#pragma once

#include <memory>

#include "features/storage/repositories/local_repository.h"

namespace corvanta {

// What the iCloud folder needs of the platform before it is read: the stored folder bookmark
// from the native iCloud connector, and access to the folder. Both answers are not used; a
// failure raises to the listing's caller. Where the platform has neither, both succeed.
class IICloudFolderAccess {
public:
    virtual ~IICloudFolderAccess() = default;
    virtual QCoro::Task<void> loadBookmark() = 0;
    virtual QCoro::Task<bool> startAccess(QString folderPath) = 0;
};

// The iCloud connection's one library: the user's iCloud Drive folder on this machine, read like
// a local library. Its root is "My Drive"; Office lock files and entries the system marks hidden
// are listed; access to the folder is renewed before every listing.
class ICloudRepository : public LocalRepository {
public:
    ICloudRepository(DocumentLibraryInfo info, TenantInfo connection,
                     RepositoryServices services = {},
                     std::shared_ptr<IICloudFolderAccess> access = nullptr);

    QCoro::Task<FileManagerDirectory> getRoot(std::optional<QString> filter = {}) override;
    QCoro::Task<FileManagerDirectory> getDirectory(
        FileManagerDirectory folder, std::optional<int> listPosition = {},
        std::optional<QString> filter = {}, std::optional<SortDescription> sort = {}) override;
    QCoro::Task<std::optional<FileManagerDirectory>> getDirectoryByPath(QStringList names) override;
    // Relative to the library folder.
    QStringList pathComponents(const QString& path, bool keepFirst) const override;

    QCoro::Task<std::optional<FileManagerFile>> moveFile(QString fileId,
                                                         QString targetFolderId) override;
    QCoro::Task<std::optional<QString>> loadPreviewUri(QString fileId) override;
    bool previewUriSupported(const FileManagerFile&) const override { return false; }
    QCoro::Task<void> deleteSharingLink(QString linkId, QString itemId) override;

private:
    QCoro::Task<FileManagerDirectory> fillFolder(FileManagerDirectory folder);

    std::shared_ptr<IICloudFolderAccess> access_;
};

}  // namespace corvanta
