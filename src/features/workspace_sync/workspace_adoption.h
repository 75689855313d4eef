#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

namespace corvanta {

// The user's side of adopting another device's workspace.
class IWorkspaceAdoption {
public:
    virtual ~IWorkspaceAdoption() = default;
    // `CopyWorkspaceChangedDialog`: true adopts, false keeps, none when closed without a choice.
    virtual QCoro::Task<std::optional<bool>> askAdoptOtherWorkspace() = 0;
    // The reset: every holder takes up the loaded workspace, the application is restarted.
    virtual void resetAndRestart() = 0;
};

}  // namespace corvanta
