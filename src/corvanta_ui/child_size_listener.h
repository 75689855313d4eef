#pragma once

#include <QObject>
#include <QSize>
#include <functional>
#include <optional>

class QWidget;

namespace corvanta {

// Tells its owner when the laid-out size of a widget changes; the first layout is not told.
// It changes nothing about the widget's layout.
class ChildSizeChangedListener : public QObject {
public:
    ChildSizeChangedListener(QWidget* child, std::function<void(QSize)> onChildSizeChanged);
    // Replaces the action; the remembered size stays.
    void setOnChildSizeChanged(std::function<void(QSize)> action) { action_ = std::move(action); }
    // One layout of the child at `size` (what a resize of the child reports).
    void childLaidOut(QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QSize)> action_;
    std::optional<QSize> last_;
    bool firstLayout_ = true;
};

}  // namespace corvanta
