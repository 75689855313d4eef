#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QPropertyAnimation;

namespace corvanta {

class Clock;
class Timer;

// A toast that floats at the top of a window without blocking it: icon and accent bar on the
// left, the message as plain text, on dark grey. It slides in, stays for its duration and
// slides out; a vertical swipe dismisses it at once.
class Flushbar : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QChar icon;         // a Material Icons code point
        int iconSize = 24;  // logical pixels
        QColor accent;      // icon and left bar
        QColor background = QColor(0xFF303030);
        QColor textColor = Qt::white;
        bool progressBar = false;
    };

    Flushbar(QString title, QString message, Style style, std::chrono::milliseconds duration);
    ~Flushbar() override;

    QString title() const { return title_; }
    QString message() const { return message_; }
    const Style& style() const { return style_; }
    std::chrono::milliseconds duration() const { return duration_; }

    // Shows the toast over the top-level window of `context` until its duration on `clock` has
    // passed; it deletes itself when gone.
    void show(QWidget* context, Clock& clock);
    void dismiss();
    // Where the toast goes when the window it is shown over is hidden (a dialog that closes).
    void setFallback(std::function<QWidget*()> fallback);
    // Gives the toast a close button and holds it while the pointer is on it; call before
    // show().
    void setClosable();
    bool isClosable() const { return closable_; }

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place();
    // Leaves after `left` unless held.
    void runFor(std::chrono::milliseconds left);
    void moveTo(QWidget* window);
    QString title_;
    QString message_;
    Style style_;
    std::chrono::milliseconds duration_;
    std::unique_ptr<Timer> timer_;
    Clock* clock_ = nullptr;
    // When the toast leaves unless it is held; the time left while the pointer holds it.
    QDateTime leavesAt_;
    std::chrono::milliseconds heldLeft_{0};
    bool closable_ = false;
    bool held_ = false;
    std::function<QWidget*()> fallback_;
    QPointer<QPropertyAnimation> animation_;
    int pressY_ = -1;
    bool leaving_ = false;
};

// Builds the three toast forms.
class CorvantaFlushbarHelper {
public:
    static constexpr std::chrono::milliseconds kErrorDuration{3000};
    static constexpr std::chrono::milliseconds kSuccessDuration{8000};
    static constexpr std::chrono::milliseconds kInformationDuration{3000};
    static Flushbar* createError(const QString& message,
                                 std::chrono::milliseconds duration = kErrorDuration);
    static Flushbar* createSuccess(const QString& message,
                                   std::chrono::milliseconds duration = kSuccessDuration);
    static Flushbar* createInformation(const QString& message,
                                       std::chrono::milliseconds duration = kInformationDuration);
};

}  // namespace corvanta
