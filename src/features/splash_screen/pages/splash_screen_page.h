#pragma once

#include <QWidget>

namespace corvanta {

class AppRouter;
class Clock;
class CorvantaLogo;
class CorvantaLoading;
class CVScaffold;
class SplashController;
class SplashServices;

// The first page of every start: the product logo, after two seconds the loading indicator,
// while the sign-in check decides between the welcome page and home.
class SplashScreenPage : public QWidget {
public:
    SplashScreenPage(SplashServices& services, AppRouter& router, Clock& clock,
                     QWidget* parent = nullptr);
    SplashController& controller() const { return *controller_; }
    CVScaffold* scaffold() const { return scaffold_; }
    CorvantaLogo* logo() const { return logo_; }
    // Made when it is first shown, two seconds in: a start that is done sooner never builds it.
    CorvantaLoading* loading() const { return loading_; }

private:
    void crossFade(bool showLoading);
    SplashController* controller_;
    CVScaffold* scaffold_;
    QWidget* column_;
    CorvantaLogo* logo_;
    CorvantaLoading* loading_ = nullptr;
};

}  // namespace corvanta
