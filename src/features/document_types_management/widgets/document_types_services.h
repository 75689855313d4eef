#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "features/document_library/widget/library_dropdowns.h"
#include "utils/toast_sink.h"

namespace corvanta {

class BackendClient;
class Clock;
class DocumentLibrariesCubit;
class FilePicker;
class IFileManagerRepository;
class PermissionCubit;

// What the screens of document types and tags use; start-up fills it from the registry.
struct DocumentTypesServices {
    BackendClient* backend = nullptr;
    DocumentLibrariesCubit* libraries = nullptr;
    PermissionCubit* permissions = nullptr;
    Clock* clock = nullptr;
    // The library and connection pickers' sources.
    LibraryPickerServices pickers;
    // The repository of a connected library, for the folder browser; none: nothing to browse.
    std::function<std::shared_ptr<IFileManagerRepository>(const QString& driveId)> repository;
    // The save dialog of the export.
    FilePicker* files = nullptr;
    std::function<void(const Toast&)> toast;

    void showError(const QString& text) const {
        if (toast) toast({Toast::Kind::error, {}, text, {}});
    }
    void showSuccess(const QString& text) const {
        if (toast) toast({Toast::Kind::success, {}, text, {}});
    }
    // A custom field was not created or saved.
    void showTagCreationError() const {
        showError(QStringLiteral("Fehler beim Erstellen des Tags. Bitte versuchen Sie es erneut."));
    }
};

}  // namespace corvanta
