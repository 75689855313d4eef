/*
 * Keeps a three-segment toggle row and the theme holder in step both ways: a change of the mode
 * re-selects the segments, and a press writes the mode for that index back. Position is the only
 * link between segments and modes, so the label list and kModes must keep the same order.
 */
#include "widgets/theme_mode_select.h"

#include <QHBoxLayout>

#include "corvanta_ui/bind.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/toggle_buttons.h"
#include "features/theme/theme_cubit.h"

namespace corvanta {

namespace {
// Position in the row to mode: light, system, dark.
constexpr ThemeMode kModes[] = {ThemeMode::light, ThemeMode::system, ThemeMode::dark};

// ThemeMode::system, for example, gives {false, true, false}.
std::vector<bool> selectedFor(ThemeMode mode) {
    return {mode == kModes[0], mode == kModes[1], mode == kModes[2]};
}
}  // namespace

CVThemeModeSelect::CVThemeModeSelect(ThemeCubit& theme, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    toggles_ = new CVToggleButtons({{QStringLiteral("Light"), icons::lightMode},
                                    {QStringLiteral("System"), icons::brightnessAuto},
                                    {QStringLiteral("Dark"), icons::darkMode}},
                                   selectedFor(theme.state().currentMode), this);
    toggles_->setAccessibleName(QStringLiteral("Theme"));
    row->addWidget(toggles_);
    cv::bindField(theme, this, &ThemeState::currentMode,
                  [this](ThemeMode mode) { toggles_->setSelected(selectedFor(mode)); });
    // The holder is captured by reference, so it must outlive this widget.
    connect(toggles_, &CVToggleButtons::pressed, this,
            [&theme](int index) { theme.changeTheme(kModes[index]); });
}

QButtonGroup* CVThemeModeSelect::buttons() const {
    return toggles_->buttons();
}

}  // namespace corvanta
