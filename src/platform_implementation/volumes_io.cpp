/*
 * Lists the places that can hold user files: the folders chosen in the settings or, without them,
 * the mounted file systems. The constructor reads only the setting; the first volumes() call then
 * reads the mount table and keeps the grouped result. Without chosen folders getVolumePaths()
 * reads the mount table anew on each call, so after a mount or unmount it can differ from the kept
 * list.
 */
#include <QDir>
#include <QStorageInfo>
#include <memory>

#include "platform_implementation/volumes.h"
#include "utils/service_settings.h"

namespace corvanta {

namespace {
QList<QStorageInfo> storageVolumes() {
    QList<QStorageInfo> result;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady()) continue;
        // Memory-backed and kernel file systems hold no user files.
        const QByteArray type = storage.fileSystemType();
        if (type == "tmpfs" || type == "devtmpfs" || type == "overlay" || type == "squashfs" ||
            type == "ramfs")
            continue;
        result.push_back(storage);
    }
    return result;
}
}  // namespace

Volumes& Volumes::instance() {
    static VolumesDefault volumes;
    return volumes;
}

VolumesDefault::VolumesDefault() {
    const QString chosen = ServiceSettings::instance().value(ServiceSettings::kLocalVolumes);
    if (!chosen.isEmpty()) {
        for (const QString& path : chosen.split(QDir::listSeparator(), Qt::SkipEmptyParts))
            chosenPaths_.push_back(QDir::cleanPath(path));
        // Works only after cleaning: "/data/" and "/data" are then the same text and give one
        // volume.
        chosenPaths_.removeDuplicates();
        for (const QString& path : chosenPaths_) volumes_.push_back(Volume{{path}});
        // Keeps volumes() from adding the mounted file systems to the chosen folders.
        enumerated_ = true;
    }
}

const std::vector<Volume>& VolumesDefault::volumes() const {
    if (!enumerated_) enumerate();
    return volumes_;
}

void VolumesDefault::enumerate() const {
    enumerated_ = true;
    // One enumeration, grouped by device in the order the devices first appear: every
    // enumeration reads the mount table and asks each file system for its state.
    QStringList devices;
    for (const QStorageInfo& storage : storageVolumes()) {
        const QString device = QString::fromUtf8(storage.device());
        const qsizetype at = devices.indexOf(device);
        if (at >= 0) {
            // Both lists grow together from empty, so a device's index is also its volume's index.
            // A device mounted at "/" and "/home" gives one volume with two paths.
            volumes_[std::size_t(at)].mountPaths.push_back(storage.rootPath());
            continue;
        }
        devices.push_back(device);
        volumes_.push_back(Volume{{storage.rootPath()}});
    }
}

QStringList VolumesDefault::getVolumePaths(const QString& volumeName) const {
    // A chosen folder is its own name, in cleaned form: "/data" finds itself, "/data/" finds
    // nothing.
    if (!chosenPaths_.isEmpty())
        return chosenPaths_.contains(volumeName) ? QStringList{volumeName} : QStringList{};
    QStringList paths;
    for (const QStorageInfo& storage : storageVolumes()) {
        if (QString::fromUtf8(storage.device()) == volumeName) paths.push_back(storage.rootPath());
    }
    return paths;
}

}  // namespace corvanta
