/*
 * Builds a header row with a title and an arrow above a body that holds the list. How far the
 * section is open is expressed by the body's maximum height alone: setOpen animates it, while a
 * reset of the list's model sets it at once. Whether the whole widget is visible is bound
 * separately to the favourites being empty, so hiding and showing leave the open state as it was.
 */
#include "features/home/favorites/widget/favorites_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "features/home/favorites/cubit/favorites_cubit.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr char16_t kExpandLessGlyph = 0xe5ce;
constexpr char16_t kExpandMoreGlyph = 0xe5cf;

}  // namespace

FavoritesSection::FavoritesSection(FavoritesViewServices services, QWidget* parent)
    : QWidget(parent), body_(new QWidget(this)), animation_(nullptr) {
    setAccessibleName(corvanta::tr("common.favorites"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 4, 0);
    auto* title = new QLabel(corvanta::tr("common.favorites"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(cvFont(CVTextStyle::smallTitle));
    header->addWidget(title, 1);
    arrow_ = new CVButton(CVButtonVariant::text, this);
    arrow_->setChildGlyph(kExpandLessGlyph);
    arrow_->setAccessibleName(corvanta::tr("favorites.toggle_section"));
    arrow_->setToolTip(corvanta::tr("favorites.toggle_section"));
    header->addWidget(arrow_);
    column->addLayout(header);

    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    list_ = new FavoritesList(services, /*scrollable=*/false, {}, body_);
    bodyColumn->addWidget(list_);
    column->addWidget(body_);
    animation_ = new QPropertyAnimation(body_, "maximumHeight", this);
    animation_->setDuration(kAnimationMs);
    animation_->setEasingCurve(QEasingCurve::InCubic);

    connect(arrow_, &QAbstractButton::clicked, this, [this] { setOpen(!open_); });
    // The list's height follows its rows; an open section follows the list.
    connect(list_->listModel(), &QAbstractItemModel::modelReset, this, [this] { fitBody(false); });
    // Only whether there is any favourite decides whether the section takes space.
    cv::bindField(
        services.favorites, this, [](const FavoritesState& s) { return s.favorites.isEmpty(); },
        [this](bool empty) { setVisible(!empty); });
    // QWidget's default maximum height is 16777215; without this first fit the first closing
    // animation would start there and spend nearly all its time far above the list's real height.
    fitBody(false);
}

void FavoritesSection::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    arrow_->setChildGlyph(open_ ? kExpandLessGlyph : kExpandMoreGlyph);
    fitBody(true);
}

void FavoritesSection::fitBody(bool animated) {
    const int target = open_ ? list_->sizeHint().height() : 0;
    // A running animation would overwrite a height set directly at its next tick, so it is stopped
    // first.
    animation_->stop();
    if (!animated) {
        body_->setMaximumHeight(target);
        return;
    }
    // Starting from the present height lets a second click during the movement turn it round
    // without a jump.
    animation_->setStartValue(body_->maximumHeight());
    animation_->setEndValue(target);
    animation_->start();
}

}  // namespace corvanta
