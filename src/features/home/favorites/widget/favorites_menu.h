#pragma once

#include <QMenu>
#include <QPointer>
#include <optional>

#include "corvanta_ui/button.h"
#include "features/home/favorites/models/favorite_model.h"

namespace corvanta {

class FavoritesCubit;

// The three-dot button of one favourite. Its menu offers "rename" (a folder, or a view the user
// may change while the search is there) and "remove"; the chosen entry runs after the menu has
// closed; closing the menu without a choice does nothing.
class FavoritesMenu : public CVButton {
    Q_OBJECT
public:
    enum class Entry { rename, remove };

    FavoritesMenu(FavoritesCubit& favorites, QWidget* parent = nullptr);

    void setFavorite(std::optional<FavoriteModel> favorite) { favorite_ = std::move(favorite); }
    const std::optional<FavoriteModel>& favorite() const { return favorite_; }
    // The entries offered for the current favourite, in menu order.
    std::vector<Entry> entries() const;
    // Opens the menu over the button (not modal); the open menu, null without a favourite.
    QMenu* openMenu();
    QMenu* menu() const { return menu_; }
    // Runs an entry as a choice from the menu does (rename asks for the name first).
    void run(Entry entry);

Q_SIGNALS:
    // The rename dialog is open.
    void renameDialogShown();

private:
    FavoritesCubit& favorites_;
    std::optional<FavoriteModel> favorite_;
    QPointer<QMenu> menu_;
};

}  // namespace corvanta
