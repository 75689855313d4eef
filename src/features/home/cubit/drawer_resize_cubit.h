#pragma once

#include <QString>

#include "utils/cubit.h"

namespace corvanta {

// The widths of the navigation drawer and the transfers drawer, and whether a handle is being
// dragged. Kept for the run only: every start begins with the initial widths.
struct DrawerResizeState {
    double leftDrawer = 250;
    double rightDrawer = 280;
    bool userIsResizing = false;

    bool operator==(const DrawerResizeState&) const = default;
    QString toString() const;
};

// The app-wide drawer widths; the resize handles change them.
class DrawerResizeCubit : public Cubit<DrawerResizeState> {
public:
    static constexpr double kLeftMin = 200;
    static constexpr double kLeftMax = 340;
    static constexpr double kRightMin = 250;
    static constexpr double kRightMax = 400;

    explicit DrawerResizeCubit(QObject* parent = nullptr)
        : Cubit<DrawerResizeState>(DrawerResizeState{}, parent) {}

    // `dx`: the horizontal movement of one drag update. A step that would leave the open range
    // between the bounds is ignored and the width stays.
    void updateLeftDrawer(double dx);
    // Dragging to the left (negative dx) widens the right drawer.
    void updateRightDrawer(double dx);
    void setUserIsResizezing(bool resizing);
};

}  // namespace corvanta
