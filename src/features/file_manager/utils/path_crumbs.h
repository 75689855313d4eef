#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>

namespace corvanta {

class DocumentLibrariesCubit;
class FileManagerSingleton;
class IFileManagerRepository;
class TabsManagerSingleton;

// The components of an item's location: those that address a folder and those shown as crumbs.
// Empty components are dropped, and the last one when it is the item itself; a folder of the
// path that bears the item's name stays.
struct PathCrumbs {
    QStringList addressing;
    QStringList shown;
    bool firstIsLibraryId = false;
    bool operator==(const PathCrumbs&) const = default;
};
PathCrumbs pathCrumbsOf(const IFileManagerRepository& repository, const QString& path,
                        const QString& itemName);
// The folder a crumb opens: position 1 is the library's root, position 1 + j the j-th shown
// folder (counted from 1). Crumbs are told apart by position, never by name.
QStringList crumbPrefix(const PathCrumbs& crumbs, int position);

// Opens a crumb's place in a new tab of the item's connection and shows the file manager.
class PathCrumbOpener {
public:
    struct Services {
        DocumentLibrariesCubit* libraries = nullptr;
        TabsManagerSingleton* tabs = nullptr;
        FileManagerSingleton* listings = nullptr;
        // Switches the application to the file manager.
        std::function<void()> showFileManager;
    };
    explicit PathCrumbOpener(Services services) : services_(std::move(services)) {}

    // The texts of the first two crumbs: the connection's own name (else its display name) and
    // the library's description; empty when unknown.
    QString connectionLabel(const IFileManagerRepository& repository) const;
    QString libraryLabel(const IFileManagerRepository& repository) const;

    // Does nothing (answers false) when the library has no registered repository or its
    // connection is unknown; `closeRoute`, when given, runs after the switch.
    QCoro::Task<bool> open(const IFileManagerRepository& repository, QStringList prefix,
                           std::function<void()> closeRoute = {});

private:
    Services services_;
};

}  // namespace corvanta
