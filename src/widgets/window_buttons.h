#pragma once

#include <QWidget>

class QToolButton;

namespace corvanta {

// Minimise, maximise/restore and close for the frameless window's title bar.
class WindowButtons : public QWidget {
    Q_OBJECT
public:
    explicit WindowButtons(QWidget* parent = nullptr);
    QToolButton* minimizeButton() const { return minimize_; }
    QToolButton* maximizeButton() const { return maximize_; }
    QToolButton* closeButton() const { return close_; }

private:
    QToolButton* minimize_;
    QToolButton* maximize_;
    QToolButton* close_;
};

}  // namespace corvanta
