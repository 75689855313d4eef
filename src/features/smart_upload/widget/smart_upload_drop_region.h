#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QWidget;

namespace corvanta {

// The drop region of smart upload over a page: items dragged in from outside the program show
// an overlay and, dropped, go to `onPaths` as local paths (what each becomes is the caller's
// choice, `planDroppedPaths`). One dropped item without a file location (a virtual file) is
// copied into a private folder first; several such items are not taken. Drags that started
// inside the program are refused.
class SmartUplaodDropRegion : public QObject {
public:
    SmartUplaodDropRegion(QWidget* target, std::function<void(QStringList)> onPaths);
    QWidget* overlay() const { return overlay_; }
    bool dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDragging(bool on);
    QPointer<QWidget> target_;
    QWidget* overlay_;
    std::function<void(QStringList)> onPaths_;
    bool dragging_ = false;
};

}  // namespace corvanta
