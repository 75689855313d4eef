#pragma once

#include <QAccessible>
#include <functional>

class QWidget;

namespace corvanta {

// Makes a plain widget that acts on a click (a tab, a card-like entry) a control that screen
// readers and the accessibility bus can press: it gets `role` and a press action running
// `press`. Its name stays its accessible name.
void makePressable(QWidget* widget, QAccessible::Role role, std::function<void()> press);

}  // namespace corvanta
