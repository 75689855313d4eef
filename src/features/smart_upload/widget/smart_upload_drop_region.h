#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QWidget;

namespace corvanta {

// The drop region of smart upload over a page: files dragged in from outside the program show
// an overlay and, dropped, go to `onFiles` (regular files only; `onSkipped` hears the names of
// the rest). Drags that started inside the program are refused.
class SmartUplaodDropRegion : public QObject {
public:
    SmartUplaodDropRegion(QWidget* target, std::function<void(QStringList)> onFiles,
                          std::function<void(QStringList)> onSkipped = {});
    QWidget* overlay() const { return overlay_; }
    bool dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDragging(bool on);
    QPointer<QWidget> target_;
    QWidget* overlay_;
    std::function<void(QStringList)> onFiles_;
    std::function<void(QStringList)> onSkipped_;
    bool dragging_ = false;
};

}  // namespace corvanta
