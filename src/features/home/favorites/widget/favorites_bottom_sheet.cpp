/*
 * Shows the favourites list as a frameless sheet along the bottom edge of a window, and supplies
 * the button that opens it. The sheet takes its place and height from the list's size hint when it
 * is shown, and paints its own card because its window background is translucent. The button binds
 * its visibility to the favourites state and hands its services on to the sheet it opens.
 */
#include "features/home/favorites/widget/favorites_bottom_sheet.h"

#include <QPainter>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/material_icons.h"
#include "features/home/favorites/cubit/favorites_cubit.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr int kFavoritesSheetPadding = 10;

}  // namespace

FavoritesBottomSheet::FavoritesBottomSheet(FavoritesViewServices services, QWidget* context)
    : QDialog(context ? context->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog),
      list_(nullptr) {
    setAccessibleName(corvanta::tr("favorites.sheet"));
    setWindowTitle(corvanta::tr("favorites.sheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    // The 8 extra pixels at the top make room for the grip, which is painted from y 6 to 10.
    column->setContentsMargins(kFavoritesSheetPadding, kFavoritesSheetPadding + 8,
                               kFavoritesSheetPadding, kFavoritesSheetPadding);
    list_ = new FavoritesList(
        std::move(services), /*scrollable=*/true, [this] { accept(); }, this);
    column->addWidget(list_, 1);
}

FavoritesBottomSheet* FavoritesBottomSheet::open(FavoritesViewServices services, QWidget* context) {
    auto* sheet = new FavoritesBottomSheet(std::move(services), context);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Qualified because the static open() of this class hides the one of QDialog.
    sheet->QDialog::open();
    return sheet;
}

void FavoritesBottomSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // At the bottom of the window, as wide as it, at most half its height.
    if (QWidget* window = parentWidget()) {
        const QRect area = window->geometry();
        const int wanted = list_->sizeHint().height() + 2 * kFavoritesSheetPadding + 8;
        // Three rows want 3 * 40 + 28 = 148 pixels, which fits a window 600 high (limit 300). In a
        // window 200 high the limit is 120 rather than 100, and the list scrolls.
        const int height = std::min(wanted, std::max(area.height() / 2, 120));
        // QRect::bottom() is the last row inside the rectangle, so the + 1 makes the sheet end
        // exactly on it.
        setGeometry(area.left(), area.bottom() - height + 1, area.width(), height);
    }
}

void FavoritesBottomSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CVThemeData& theme = cvThemeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.card);
    // The card reaches 16 pixels below the widget, so its lower round corners are cut off and only
    // the upper ones show.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
    // The grip.
    QColor grip = theme.text;
    grip.setAlphaF(0.25);
    p.setBrush(grip);
    p.drawRoundedRect(QRectF(width() / 2.0 - 16, 6, 32, 4), 2, 2);
}

FavoritesSheetButton::FavoritesSheetButton(FavoritesViewServices services, QWidget* parent)
    : CVButton(CVButtonVariant::text, parent), services_(std::move(services)) {
    setChildGlyph(icons::star);
    setAccessibleName(corvanta::tr("favorites.open_sheet"));
    setToolTip(corvanta::tr("favorites.open_sheet"));
    cv::bindField(
        services_.favorites, this, [](const FavoritesState& s) { return s.favorites.isEmpty(); },
        [this](bool empty) { setVisible(!empty); });
    connect(this, &QAbstractButton::clicked, this,
            [this] { sheet_ = FavoritesBottomSheet::open(services_, this); });
}

}  // namespace corvanta
