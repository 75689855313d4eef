#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <vector>

namespace corvanta {

class GeneralConnecorApi;
class ServiceRegistry;
struct LibrarySelectionItem;

// Registers the one TaskBoardCubit with the backend, the library choices and the toasts.
void registerTaskBoards(ServiceRegistry& registry);

// The connector calls of the task boards, through the registry's connector API (none: none).
QCoro::Task<std::vector<LibrarySelectionItem>> taskBoardLibraryChoices(GeneralConnecorApi* api,
                                                                       QString tenantId);
QCoro::Task<QString> taskBoardLibraryId(GeneralConnecorApi* api, LibrarySelectionItem item);

}  // namespace corvanta
