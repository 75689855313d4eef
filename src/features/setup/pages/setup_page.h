#pragma once

#include <QWidget>

#include "features/setup/widgets/setup_wizzard.h"

namespace corvanta {

class CVButton;

// The page of the first-run wizard: logo, wizard and a back arrow.
class SetupPage : public QWidget {
    Q_OBJECT

public:
    SetupPage(SetupCubit& cubit, SetupViewServices services, QWidget* parent = nullptr);
    CVButton* backButton() const { return back_; }
    SetupWizzard* wizard() const { return wizard_; }
    // The embedded sign-in is busy: going back is not offered meanwhile.
    void setSignInBusy(bool busy);

private:
    void showBack();
    SetupCubit& cubit_;
    SetupViewServices services_;
    CVButton* back_ = nullptr;
    SetupWizzard* wizard_ = nullptr;
    bool signInBusy_ = false;
};

}  // namespace corvanta
