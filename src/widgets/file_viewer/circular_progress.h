#pragma once

#include <QColor>
#include <QWidget>

namespace corvanta {

class ClockAnimation;

// An indeterminate circular progress indicator: an arc that turns on the process clock.
class CircularProgress : public QWidget {
public:
    CircularProgress(int diameter, int stroke, QWidget* parent = nullptr);
    void setColor(QColor color);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    int stroke_;
    QColor color_;
    ClockAnimation* turn_;
};

}  // namespace corvanta
