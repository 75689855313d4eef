#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <vector>

namespace corvanta {

class GeneralConnecorApi;
class ServiceRegistry;
struct LibrarySelectionItem;

// Registers the one TaskBoardCubit with the backend, the library choices and the toasts.
void registerTaskBoards(ServiceRegistry& registry);

// The library choices of one connection through the registry's connector API, looked up at each
// call (it is registered after some of the holders that take this); none without one. The task
// boards' filter, the library pickers and the form's library field all offer these.
using LibraryChoicesSource =
    std::function<QCoro::Task<std::vector<LibrarySelectionItem>>(QString tenantId)>;
LibraryChoicesSource libraryChoicesOf(ServiceRegistry& registry);
// The library id of a chosen item, through the registry's connector API.
QCoro::Task<QString> taskBoardLibraryId(GeneralConnecorApi* api, LibrarySelectionItem item);

}  // namespace corvanta
