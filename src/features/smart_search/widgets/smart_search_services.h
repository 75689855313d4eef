#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/document_libraries_state.h"
#include "utils/backend/models/back_end_external_document.h"
#include "utils/cubit.h"

class QWidget;

namespace corvanta {

class AppSettingsCubit;
class UserPhotos;
class ThumbnailsCache;
class BackendClient;
class Clock;
class ExtensionsController;
class FileManagerSingleton;
class IFileManagerRepository;
class SmartSearchCubit;
class ToastSink;
struct BackEndDocumentTypeResult;
struct SearchView;

// One hit the grid acts on, with its place in the whole result.
struct SearchHitCall {
    BackEndExternalDocumentResult hit;
    int index = 0;
    QPointer<QWidget> screen;
};

// What the search screens read and call besides the search holder. Hooks of features that are
// not there stay empty; their controls do nothing or are not offered.
struct SmartSearchScreenServices {
    SmartSearchCubit& search;
    Cubit<DocumentLibrariesState>& libraries;
    AppSettingsCubit& settings;
    Clock& clock;
    BackendClient* backend = nullptr;
    ExtensionsController* extensions = nullptr;
    ToastSink* toasts = nullptr;
    FileManagerSingleton* listings = nullptr;
    // The file manager's previews and users' photos, shared with the listings; null: type
    // icons and initials.
    ThumbnailsCache* thumbnails = nullptr;
    UserPhotos* photos = nullptr;

    // A document hit: the item's properties (completes when they close).
    std::function<QCoro::Task<void>(SearchHitCall call)> openDocument = {};
    // A folder hit: a new file-manager tab of its connection at that folder.
    std::function<void(SearchHitCall call)> openFolder = {};
    // A crumb of a hit's path: its library (no folders) or a folder of it, in a new file-manager
    // tab of its connection.
    std::function<void(SearchHitCall call, QStringList folders)> openCrumb = {};
    // A document hit's actions menu at a global position (completes when it closes).
    std::function<QCoro::Task<void>(SearchHitCall call, QPoint globalPos)> openMenu = {};
    // Drags a document hit out as a file.
    std::function<void(SearchHitCall call)> dragHit = {};
    // The page's toolbar (wide windows) and transfers side view; empty: none.
    std::function<QWidget*(QWidget* parent)> toolbar = {};
    std::function<QWidget*(QWidget* parent)> transfersView = {};
    // The complete records of document types, on their connection (the extended search).
    std::function<QCoro::Task<std::vector<BackEndDocumentTypeResult>>(
        std::vector<int> ids, std::optional<QString> tenant)>
        documentTypesByIds = {};
    // The libraries still being indexed; empty: the badge never shows.
    std::function<QCoro::Task<QStringList>()> indexingDrives = {};
    // Whether the user may make a view public; raises on failure.
    std::function<QCoro::Task<bool>(QStringList drives, std::optional<QString> tenant)>
        canMakePublic = {};
    // Deletes a view on the backend; raises on failure.
    std::function<QCoro::Task<void>(SearchView view)> deleteView = {};
    // Drawer resizing: the grid ignores the pointer meanwhile.
    std::function<bool()> resizing = {};
    CubitBase* resizeHolder = nullptr;
};

}  // namespace corvanta
