/*
 * Turns the movement of a drag into new drawer widths. Each update works out the next width, drops
 * it if it is out of bounds, and otherwise emits a changed copy of the state.
 */
#include "features/home/cubit/drawer_resize_cubit.h"

namespace corvanta {

QString DrawerResizeState::toString() const {
    return QStringLiteral("DrawerResizeState(leftDrawer: %1, rightDrawer: %2, userIsResizing: %3)")
        .arg(leftDrawer)
        .arg(rightDrawer)
        .arg(userIsResizing ? QStringLiteral("true") : QStringLiteral("false"));
}

void DrawerResizeCubit::updateLeftDrawer(double dx) {
    const double next = state().leftDrawer + dx;
    // Both bounds are excluded and a step is dropped whole, not clamped: at 330 a dx of 10 gives
    // 340, so the width stays 330.
    if (next <= kLeftMin || next >= kLeftMax) return;
    DrawerResizeState changed = state();
    changed.leftDrawer = next;
    emit(changed);
}

void DrawerResizeCubit::updateRightDrawer(double dx) {
    // Subtracted, so from 280 a dx of -20 gives 300.
    const double next = state().rightDrawer - dx;
    if (next <= kRightMin || next >= kRightMax) return;
    DrawerResizeState changed = state();
    changed.rightDrawer = next;
    emit(changed);
}

void DrawerResizeCubit::setUserIsResizezing(bool resizing) {
    DrawerResizeState changed = state();
    changed.userIsResizing = resizing;
    emit(changed);
}

}  // namespace corvanta
