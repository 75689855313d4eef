#pragma once

#include <QWidget>

class QButtonGroup;

namespace corvanta {

class ThemeCubit;

// Three toggle buttons "Light", "System", "Dark"; the current mode's is checked and a press
// changes the mode.
class CVThemeModeSelect : public QWidget {
public:
    explicit CVThemeModeSelect(ThemeCubit& theme, QWidget* parent = nullptr);
    QButtonGroup* buttons() const { return group_; }

private:
    QButtonGroup* group_;
};

}  // namespace corvanta
