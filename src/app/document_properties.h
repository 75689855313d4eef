#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

#include "features/properties/widget/properties_dialog.h"

namespace corvanta {

class ServiceRegistry;

// The properties dialog's services as the program provides them: the backend, the
// repositories, the transfers and the item dialogs of the registry.
PropertiesDialogServices propertiesDialogServices(ServiceRegistry& registry);

// The one way into the properties dialog for every part of the program (file lists, toolbar
// and menus, search hits, notifications, transfers, task boards, sharing): opens it over
// `context`'s window and completes when it is closed. Does nothing without a backend.
QCoro::Task<void> openDocumentProperties(
    ServiceRegistry& registry, QWidget* context, PropertiesArgs args,
    std::unique_ptr<PropertiesNavigation> navigation = nullptr);

class FileManagerCubit;
class SmartSearchCubit;

// A file of a folder listing, with previous and next through the listing's sorted files.
void openListingProperties(ServiceRegistry& registry, QWidget* context,
                           std::shared_ptr<FileManagerCubit> listing, FileManagerFile file,
                           int sortedIndex);
// A hit of the smart search, with previous and next through its result pages.
void openSearchHitProperties(ServiceRegistry& registry, QWidget* context,
                             BackEndExternalDocumentResult hit, int index);

struct HistoryServices;
// What the history dialog uses of the registry: the backend's metadata history, the downloads.
HistoryServices historyServicesOf(ServiceRegistry& registry);

struct ChatTarget;
struct DocumentLibrariesState;
// The document chat of the dialog's item: its connection is the one of the record's library
// (else the dialog's); the writer is that connection's user, also without a repository; the
// people for mentions come from the library's repository, else from the one serving the record.
ChatTarget documentChatTarget(const PropertiesViewState& state,
                              const DocumentLibrariesState* libraries,
                              const PropertiesServices::RepositoryLookup& repositoryOf);

struct TaskPropertiesRequest;
// What a task board opens the dialog with: a card's attached file as its document (id, library
// and connection, so that it shows its preview); an existing task with its id, board and type;
// a new task of a column with its board, type and preset values.
PropertiesArgs taskBoardPropertiesArgs(const TaskPropertiesRequest& request);

}  // namespace corvanta
