#pragma once

#include <QWidget>

class QButtonGroup;

namespace corvanta {

class CVToggleButtons;
class ThemeCubit;

// The light, system and dark segments bound to the theme holder: the current mode is selected
// and a press changes the mode.
class CVThemeModeSelect : public QWidget {
public:
    explicit CVThemeModeSelect(ThemeCubit& theme, QWidget* parent = nullptr);
    QButtonGroup* buttons() const;
    CVToggleButtons* toggles() const { return toggles_; }

private:
    CVToggleButtons* toggles_;
};

}  // namespace corvanta
