#include "features/splash_screen/pages/splash_screen_page.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "features/splash_screen/splash_controller.h"
#include "utils/localization.h"

namespace corvanta {

SplashScreenPage::SplashScreenPage(SplashServices& services, AppRouter& router, Clock& clock,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SplashScreenRoute"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    // The product word stands in for the logo image, 150 pixels high.
    auto* logo = new QLabel(corvanta::tr("app_title"), this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setFixedHeight(150);
    QFont font = logo->font();
    font.setPixelSize(96);
    font.setBold(true);
    logo->setFont(font);
    logo_ = logo;
    auto* loading = new QProgressBar(this);
    loading->setObjectName(QStringLiteral("splashLoading"));
    loading->setRange(0, 0);  // busy
    loading->setTextVisible(false);
    loading->setFixedSize(100, 8);
    loading_ = loading;
    loading_->hide();
    layout->addWidget(logo_, 0, Qt::AlignCenter);
    layout->addWidget(loading_, 0, Qt::AlignCenter);
    layout->addStretch(1);

    controller_ = new SplashController(
        services, router, clock,
        [this] {
            // Nudges the window so that the platform lays the new page out afresh.
            if (QWidget* top = window(); top && top != this) top->resize(top->size() + QSize(2, 2));
        },
        this);
    connect(controller_, &SplashController::showLoadingChanged, this,
            [this](bool show) { crossFade(show); });
    controller_->start();
}

void SplashScreenPage::crossFade(bool showLoading) {
    QWidget* out = showLoading ? logo_ : loading_;
    QWidget* in = showLoading ? loading_ : logo_;
    out->hide();
    in->show();
    auto* effect = new QGraphicsOpacityEffect(in);
    in->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", in);
    fade->setDuration(300);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace corvanta
