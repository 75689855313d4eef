/*
 * Builds the splash page as a centred logo inside a scaffold and leaves the timing and the
 * decisions to a `SplashController`. The controller's `showLoadingChanged` signal comes back to
 * `crossFade`, which swaps the logo and the loading indicator.
 */
#include "features/splash_screen/pages/splash_screen_page.h"

#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/motion.h"
#include "corvanta_ui/scaffold.h"
#include "features/splash_screen/splash_controller.h"

namespace corvanta {

SplashScreenPage::SplashScreenPage(SplashServices& services, AppRouter& router, Clock& clock,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SplashScreenRoute"));
    column_ = new QWidget;
    auto* layout = new QVBoxLayout(column_);
    layout->addStretch(1);
    logo_ = new CorvantaLogo;
    logo_->setObjectName(QStringLiteral("splashLogo"));
    logo_->setFixedHeight(150);
    logo_->setMinimumWidth(300);
    layout->addWidget(logo_, 0, Qt::AlignCenter);
    layout->addStretch(1);
    CVScaffold::Parts parts;
    parts.body = column_;
    scaffold_ = CVScaffold::fill(this, parts);

    controller_ = new SplashController(
        services, router, clock,
        [this] {
            // Nudges the window so that the platform lays the new page out afresh.
            if (QWidget* top = window(); top && top != this) top->resize(top->size() + QSize(2, 2));
        },
        this);
    connect(controller_, &SplashController::showLoadingChanged, this,
            [this](bool show) { crossFade(show); });
    // Started last, so that a signal sent during the start already finds its connection and the
    // finished layout.
    controller_->start();
}

void SplashScreenPage::crossFade(bool showLoading) {
    // The indicator is built on the first show and reused after that.
    if (showLoading && !loading_) {
        loading_ = new CorvantaLoading(100);
        loading_->setObjectName(QStringLiteral("splashLoading"));
        loading_->hide();
        auto* layout = static_cast<QVBoxLayout*>(column_->layout());
        // The column holds stretch, logo, stretch at 0, 1 and 2, so the indicator goes in at 2,
        // between the logo and the lower stretch.
        layout->insertWidget(layout->indexOf(logo_) + 1, loading_, 0, Qt::AlignCenter);
    }
    // The logo's picture fades out over the indicator (or back).
    motion::crossFade(column_, motion::kPageFade);
    logo_->setVisible(!showLoading);
    // Still null if the first call asks for the logo.
    if (loading_) loading_->setVisible(showLoading);
}

}  // namespace corvanta
