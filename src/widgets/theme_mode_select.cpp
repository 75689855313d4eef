#include "widgets/theme_mode_select.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include "corvanta_ui/icon_cache.h"
#include "features/theme/theme_cubit.h"

namespace corvanta {

namespace {
// Position in the row to mode: light, system, dark.
constexpr ThemeMode kModes[] = {ThemeMode::light, ThemeMode::system, ThemeMode::dark};

int positionOf(ThemeMode mode) {
    for (int i = 0; i < 3; ++i) {
        if (kModes[i] == mode) return i;
    }
    return 1;
}
}  // namespace

CVThemeModeSelect::CVThemeModeSelect(ThemeCubit& theme, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const struct {
        const char* label;
        char16_t icon;
    } items[] = {{"Light", 0xe518}, {"System", 0xe1ab}, {"Dark", 0xe51c}};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText(QString::fromLatin1(items[i].label));
        button->setIcon(
            cv::materialQIcon(items[i].icon, 18, palette().color(QPalette::ButtonText)));
        group_->addButton(button, i);
        row->addWidget(button);
    }
    group_->setExclusive(true);
    auto refresh = [this, &theme] {
        const int position = positionOf(theme.state().currentMode);
        if (group_->checkedId() != position) group_->button(position)->setChecked(true);
    };
    refresh();
    connect(&theme, &CubitBase::changed, this, refresh);
    connect(group_, &QButtonGroup::idClicked, this,
            [&theme](int id) { theme.changeTheme(kModes[id]); });
}

}  // namespace corvanta
