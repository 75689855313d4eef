/*
 * Offers rename and remove for one favourite in a popup opened from a small button. Each click
 * builds a new popup from entries(); a choice closes it and reaches run() in a later turn of the
 * event loop. Removing goes straight to the favourites holder, while renaming starts a coroutine
 * that waits for the dialog and then gives the new name to the same holder. Without a favourite
 * nothing opens.
 */
#include "features/home/favorites/widget/favorites_menu.h"

#include <QPushButton>
#include <QTimer>
#include <QWidgetAction>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "features/home/favorites/cubit/favorites_cubit.h"
#include "features/home/favorites/widget/favorite_rename_dialog.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr char16_t kMoreVertGlyph = 0xe5d4;
constexpr char16_t kEditGlyph = 0xe3c9;
constexpr char16_t kRemoveGlyph = 0xe15b;

// Everything is taken by value because the coroutine goes on after its caller has returned. The
// menu is needed only for the dialog's parent window, before the first wait.
QCoro::Task<void> renameFavorite(QPointer<FavoritesMenu> menu, FavoritesCubit* favorites,
                                 FavoriteModel favorite) {
    const auto name = co_await FavoriteRenameDialog::ask(favorite, menu ? menu->window() : nullptr);
    // The holder outlives every screen; the menu may be gone by now.
    if (name) favorites->updateFavoriteName(favorite, *name);
}

}  // namespace

FavoritesMenu::FavoritesMenu(FavoritesCubit& favorites, QWidget* parent)
    : CVButton(CVButtonVariant::text, parent), favorites_(favorites) {
    setChildGlyph(kMoreVertGlyph);
    setGlyphSize(18);
    setAccessibleName(corvanta::tr("favorites.menu"));
    setToolTip(corvanta::tr("favorites.menu"));
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

std::vector<FavoritesMenu::Entry> FavoritesMenu::entries() const {
    if (!favorite_) return {};
    std::vector<Entry> out;
    // Null for a favourite that is not a search view; renaming is then offered without further
    // conditions.
    const auto* view = favorite_->asSearchView();
    // A view's rename goes to the search, so it needs one; until then the view stays as it is.
    if (!view || (view->editable && favorites_.smartSearch())) out.push_back(Entry::rename);
    out.push_back(Entry::remove);
    return out;
}

QMenu* FavoritesMenu::openMenu() {
    if (!favorite_) return nullptr;
    // Deleted later rather than at once, since the old popup may still be handling an event.
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->setAccessibleName(corvanta::tr("favorites.menu"));
    const CVThemeData& theme = cvThemeOf(this);
    // The choice closes the popup it was built for, even if menu_ has moved on to another.
    QMenu* menu = menu_;
    // A choice closes the menu first and runs once it is gone; closing it without one does
    // nothing.
    auto choose = [this, menu](Entry entry) {
        menu->close();
        // With this button as context, the pending choice is dropped if the button is destroyed
        // first.
        QTimer::singleShot(0, this, [this, entry] { run(entry); });
    };
    for (const Entry entry : entries()) {
        if (entry == Entry::rename) {
            QAction* rename = menu_->addAction(QIcon(cv::materialIcon(kEditGlyph, 18, theme.text)),
                                               corvanta::tr("common.favorite_rename"));
            rename->setObjectName(QStringLiteral("rename"));
            connect(rename, &QAction::triggered, this, [choose] { choose(Entry::rename); });
            menu_->addSeparator();
            continue;
        }
        // The remove entry in the error colour: a flat button row inside the menu.
        auto* action = new QWidgetAction(menu_);
        auto* button =
            new QPushButton(QIcon(cv::materialIcon(kRemoveGlyph, 18, theme.colorScheme.error)),
                            corvanta::tr("common.favorite_remove"));
        button->setObjectName(QStringLiteral("remove"));
        button->setAccessibleName(corvanta::tr("common.favorite_remove"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: "
                                             "6px 12px; border: none; }")
                                  .arg(theme.colorScheme.error.name()));
        // The action takes ownership of the button, which was made without a parent.
        action->setDefaultWidget(button);
        action->setObjectName(QStringLiteral("remove"));
        menu_->addAction(action);
        // The button takes the mouse click itself, so it is passed on to the action, whose trigger
        // is what runs the choice.
        connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
        connect(action, &QAction::triggered, this, [choose] { choose(Entry::remove); });
    }
    menu_->popup(mapToGlobal(QPoint(0, 0)));
    return menu_;
}

void FavoritesMenu::run(Entry entry) {
    // Checked again, because this runs later than the click.
    if (!favorite_) return;
    const FavoriteModel favorite = *favorite_;
    if (entry == Entry::remove) {
        favorites_.removeFavorite(favorite);
        return;
    }
    // The task is not awaited; a QCoro task runs on without its handle. It starts at once and
    // returns here at its first wait, when the dialog is already open, so the signal below comes
    // after that.
    renameFavorite(QPointer<FavoritesMenu>(this), &favorites_, favorite);
    Q_EMIT renameDialogShown();
}

}  // namespace corvanta
