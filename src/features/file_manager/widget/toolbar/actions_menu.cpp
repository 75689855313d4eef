/*
 * Turns the state of a tab into a context menu and passes the chosen entry on to the action
 * runner. Facts about the selection, the clipboard and the repository are gathered first, then
 * menuEntries picks the entries from them and each becomes a QAction. The facts are read once
 * while building, so an open menu does not follow later changes of the tab. A chosen entry starts
 * from the event loop, and only while both the screen and the tab still exist.
 */
#include "features/file_manager/widget/toolbar/actions_menu.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/icon_cache.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "utils/localization.h"

namespace corvanta {

using file_manager::ActionFacts;
using file_manager::DisplayMode;

QMenu* buildToolbarActionsMenu(QWidget* screen, DisplayMode mode, FileManagerCubit& tab,
                               const ActionsMenuContext& context,
                               const ActionsMenuOptions& options) {
    const FileManagerState& state = tab.state();
    ActionFacts f;
    file_manager::fillSelectionFacts(f, state, mode, options.itemId);
    if (auto* clipboard = context.actions.clipboard())
        file_manager::fillClipboardFacts(f, clipboard->state());
    const FileManagerFile* itemFile = nullptr;
    if (const FileManagerDirectory* dir = state.dir()) {
        if (options.itemId)
            for (const auto& file : dir->files)
                if (file.id == *options.itemId) itemFile = &file;
        if (!itemFile)
            if (auto files = state.selectedFileManagerFiles(); files && !files->empty())
                itemFile = &(*files)[0];
    }
    file_manager::fillRepositoryFacts(f, tab.repository(), itemFile);
    f.withoutDialog = context.actions.withoutDialog();
    f.sharingMode = context.sharingMode;
    f.localConnection = context.localConnection;
    // Only the matching switches to none for a click on empty space; the selection facts above
    // were still filled with the caller's mode.
    const DisplayMode matching = options.showEmptyMode ? DisplayMode::none : mode;
    const auto entries = file_manager::menuEntries(f, matching);
    if (entries.empty()) return nullptr;

    auto* menu = new QMenu(screen);
    menu->setAccessibleName(corvanta::tr("file_manager.toolbar.actions"));
    // The menu deletes itself on closing, so a caller must not keep the pointer past that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const CVThemeData& theme = cvThemeOf(screen);
    QPointer<QWidget> guard(screen);
    QPointer<FileManagerCubit> holder(&tab);
    // Held as a plain pointer, unlike the two guarded ones above, so the runner has to outlive the
    // menu and the queued call.
    ItemActionRunner* runner = &context.actions;
    const file_manager::ActionTarget target{mode, options.itemId, true};
    for (const auto& e : entries) {
        // A tab separates the caption from the shortcut hint, which the menu right-aligns.
        QString text = e.literal ? e.caption : corvanta::tr(e.caption);
        if (!e.shortcut.isEmpty()) {
            const QString hint = corvanta::tr(e.shortcut);
            // Keeps just the keys of a hint: "Copy (Ctrl+C)" has its last bracket at index 5,
            // mid(6) gives "Ctrl+C)" and chopped(1) "Ctrl+C". A hint without a bracket is used
            // whole.
            const int open = hint.lastIndexOf(QLatin1Char('('));
            text += QLatin1Char('\t') + (open >= 0 ? hint.mid(open + 1).chopped(1) : hint);
        }
        QAction* action =
            menu->addAction(cv::materialQIcon(e.icon, 20, theme.onSurface(), theme.disabled), text);
        action->setEnabled(!e.disabled);
        if (e.disabled) action->setToolTip(corvanta::tr(e.tooltip));
        const auto kind = e.action;
        QObject::connect(action, &QAction::triggered, menu, [=] {
            // Runs once the menu has closed.
            QTimer::singleShot(0, [=] {
                if (holder && guard) runner->run(kind, guard, *holder, target);
            });
        });
        // Compares addresses, which works because e is a reference into entries; with a copy the
        // last entry would get a separator too.
        if (&e != &entries.back()) menu->addSeparator();
    }
    menu->setToolTipsVisible(true);
    return menu;
}

void openToolbarActionsMenu(QWidget* screen, DisplayMode mode, FileManagerCubit& tab,
                            QPoint globalPos, const ActionsMenuContext& context,
                            const ActionsMenuOptions& options) {
    if (QMenu* menu = buildToolbarActionsMenu(screen, mode, tab, context, options))
        menu->popup(globalPos);
}

}  // namespace corvanta
