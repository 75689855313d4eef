#pragma once

// The small value types and callback shapes of the repository contract.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace corvanta {

class ActionException;

// Upload progress: percentage 0 to 100, done, and the error of a failed upload.
using UploadProgress =
    std::function<void(double percentage, bool done, const std::optional<ActionException>& error)>;

// Download progress: as upload progress, plus the local path once it is written.
using DownloadProgress =
    std::function<void(double percentage, bool done, const std::optional<ActionException>& error,
                       const std::optional<QString>& localPath)>;

// One piece of a streamed download, in order: share of the total received so far, done (all
// bytes received), total size, this piece's length and its bytes.
using StreamReceiver = std::function<void(double percentage, bool done, qint64 total, qint64 length,
                                          const QByteArray& bytes)>;

// Called once when a smart-upload folder chain was completed by creating at least one folder.
using DirectoryCreatedNotice = std::function<void()>;

// The data grid's sort: column key and direction.
struct SortDescription {
    QString column;
    bool ascending = true;
    bool operator==(const SortDescription&) const = default;
};

// A thumbnail: the address of an image, a local file, or the image bytes.
struct PreviewImage {
    std::optional<QString> url;
    std::optional<QString> localFile;
    std::optional<QByteArray> bytes;
    bool operator==(const PreviewImage&) const = default;
};

// The audience of a share link.
enum class AccessibilityOption { anyoneWithTheLink, inOrganisation, specificPeople };
// The right a share link grants.
enum class RoleOption { read, write };

// A local file handed back by downloads.
struct CorvantaLocalFile {
    QString path;
    static CorvantaLocalFile io(QString path) { return {std::move(path)}; }
    static CorvantaLocalFile empty() { return {}; }
    bool operator==(const CorvantaLocalFile&) const = default;
};

}  // namespace corvanta
