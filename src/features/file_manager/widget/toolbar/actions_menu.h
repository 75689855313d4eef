#pragma once

#include <QPoint>
#include <QString>
#include <optional>

#include "features/file_manager/cubit/toolbar_actions.h"

class QMenu;
class QWidget;

namespace corvanta {

class FileManagerCubit;
class ItemActionRunner;

// What the menu reads besides the tab.
struct ActionsMenuContext {
    ItemActionRunner& actions;
    bool sharingMode = false;
    bool localConnection = false;
};

struct ActionsMenuOptions {
    // The clicked item when it is not part of the selection.
    std::optional<QString> itemId;
    // A click on empty space.
    bool showEmptyMode = false;
};

// The context menu of a listing for `mode` (the selection's kind, or the kind of the clicked
// item outside it); null when no entry passes. An entry runs after the menu has closed.
QMenu* buildToolbarActionsMenu(QWidget* screen, file_manager::DisplayMode mode,
                               FileManagerCubit& tab, const ActionsMenuContext& context,
                               const ActionsMenuOptions& options);
// Builds the menu and shows it at `globalPos`; nothing when no entry passes.
void openToolbarActionsMenu(QWidget* screen, file_manager::DisplayMode mode, FileManagerCubit& tab,
                            QPoint globalPos, const ActionsMenuContext& context,
                            const ActionsMenuOptions& options);

}  // namespace corvanta
