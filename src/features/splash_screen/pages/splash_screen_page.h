#pragma once

#include <QWidget>

namespace corvanta {

class AppRouter;
class Clock;
class SplashController;
class SplashServices;

// The first page of every start: the product logo, after two seconds a loading indicator,
// while the sign-in check decides between the welcome page and home.
class SplashScreenPage : public QWidget {
public:
    SplashScreenPage(SplashServices& services, AppRouter& router, Clock& clock,
                     QWidget* parent = nullptr);
    SplashController& controller() const { return *controller_; }

private:
    void crossFade(bool showLoading);
    SplashController* controller_;
    QWidget* logo_;
    QWidget* loading_;
};

}  // namespace corvanta
