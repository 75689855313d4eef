#pragma once

#include <QPointer>
#include <QWidget>

#include "features/home/favorites/widget/favorites_list.h"

class QPropertyAnimation;

namespace corvanta {

class CVButton;

// The drawer's favourites: the title "common.favorites" with an arrow that opens and closes the
// list below it. Takes no space while there are no favourites; starts open; whether it is open
// lives only as long as the drawer.
class FavoritesSection : public QWidget {
    Q_OBJECT
public:
    explicit FavoritesSection(FavoritesViewServices services, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    FavoritesList* list() const { return list_; }
    CVButton* arrow() const { return arrow_; }

    static constexpr int kAnimationMs = 500;

private:
    void fitBody(bool animated);

    FavoritesList* list_;
    QWidget* body_;
    CVButton* arrow_;
    QPropertyAnimation* animation_;
    bool open_ = true;
};

}  // namespace corvanta
