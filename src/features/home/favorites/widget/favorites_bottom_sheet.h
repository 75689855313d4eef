#pragma once

#include <QDialog>

#include "corvanta_ui/button.h"
#include "features/home/favorites/widget/favorites_list.h"

namespace corvanta {

// The favourites on narrow windows: a sheet at the bottom of the window holding a scrolling
// `FavoritesList`; opening a favourite closes it.
class FavoritesBottomSheet : public QDialog {
    Q_OBJECT
public:
    FavoritesBottomSheet(FavoritesViewServices services, QWidget* context);
    FavoritesList* list() const { return list_; }
    // Opens it over `context`'s window; it deletes itself when closed.
    static FavoritesBottomSheet* open(FavoritesViewServices services, QWidget* context);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FavoritesList* list_;
};

// The bottom bar's star: opens the favourites sheet; absent while there are no favourites.
class FavoritesSheetButton : public CVButton {
    Q_OBJECT
public:
    FavoritesSheetButton(FavoritesViewServices services, QWidget* parent = nullptr);
    FavoritesBottomSheet* sheet() const { return sheet_; }

private:
    FavoritesViewServices services_;
    QPointer<FavoritesBottomSheet> sheet_;
};

}  // namespace corvanta
