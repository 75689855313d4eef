#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include "corvanta_ui/document_type_select.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "models/task_board.h"
#include "utils/toast_sink.h"

class QWidget;

namespace corvanta {

class BackendClient;
class CubitBase;
class Clock;
class TaskBoardCubit;

// What a screen asks of the properties dialog: a task of the board, one of its files, or a new
// task (no task) with preset values ("cf_" and a field id to its text).
struct TaskPropertiesRequest {
    TaskBoard board;
    std::optional<BackEndExternalDocumentResult> task;
    std::optional<BackEndExternalDocumentResult> file;
    QMap<QString, QString> initialValues;
    bool filesTab = false;
};

// What the task board screens use besides the holder.
struct TaskBoardScreenServices {
    TaskBoardCubit* cubit = nullptr;
    Clock* clock = nullptr;
    BackendClient* backend = nullptr;
    // The connections and libraries the user administers (the manage list and the editor).
    std::function<QStringList()> adminTenantIds;
    std::function<QStringList()> adminDriveIds;
    // A connection's label: its custom name, else its display name; empty when unknown.
    std::function<QString(const QString& tenantId)> connectionLabel;
    // The image of a connection's kind; empty when unknown.
    std::function<QString(const QString& tenantId)> connectionIcon;
    // The editor's library and document-type pickers.
    LibraryPickerServices pickers;
    DocumentTypeSource documentTypes;
    // The choices and libraries of the library filter and the indexing check.
    std::function<QCoro::Task<std::vector<LibrarySelectionItem>>(QString tenantId)>
        librarySelectionItems;
    std::function<QCoro::Task<QString>(LibrarySelectionItem item)> libraryIdOf;
    // Opens the properties dialog and completes when it closed; none: the controls that would
    // open it are left out.
    std::function<QCoro::Task<void>(QWidget* context, TaskPropertiesRequest request)>
        openProperties;
    // The file-manager toolbar in its task-board mode, shown on wide windows; none: left out.
    std::function<QWidget*(QWidget* parent)> appToolbar;
    // The transfer actions panel beside the board on wide windows; none: left out.
    std::function<QWidget*(QWidget* parent)> transfersView;
    std::function<void(const Toast&)> toast;
    // The connected libraries: when their ids change and `reloadAllowed` says so (every cloud
    // connection signed in, not the sharing mode), the page loads the boards again.
    CubitBase* librariesHolder = nullptr;
    std::function<QStringList()> libraryIds;
    std::function<bool()> reloadAllowed;

    void showError(const QString& text) const {
        if (toast) toast({Toast::Kind::error, {}, text, {}});
    }
};

// The display text of a visible field's stored value on cards and rows: numbers written with
// the field's format, dates with the board's display format, library choices by their title.
QString taskChipText(const BackEndCustomFieldOrder& field, const QString& value,
                     const std::optional<std::vector<LibrarySelectionItem>>& libraries);

}  // namespace corvanta
