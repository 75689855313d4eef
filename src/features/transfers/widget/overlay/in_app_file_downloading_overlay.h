#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace corvanta {

class CVButton;
class Clock;
class ClockAnimation;
class CustomFileIcon;
class InAppDownloadCubit;
class Timer;

// Covers its parent while an in-app download runs for longer than a second: the file's name,
// its progress and a cancel button. It fades in over 200 ms.
class InAppFileDownloadingOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowDelayMs = 1000;
    static constexpr int kIconSize = 64;
    InAppFileDownloadingOverlay(InAppDownloadCubit& downloads, Clock& clock, QWidget* parent);
    ~InAppFileDownloadingOverlay() override;
    bool shown() const { return visible_; }
    // 0 … 1 while it fades in.
    double opacity() const;
    QProgressBar* progress() const { return progress_; }
    CVButton* cancelButton() const { return cancel_; }
    // The file-type icon of the downloading file's name.
    CustomFileIcon* fileIcon() const { return icon_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onState();
    CustomFileIcon* fileIcon(const QString& name);
    InAppDownloadCubit& downloads_;
    std::unique_ptr<Timer> timer_;
    ClockAnimation* fade_ = nullptr;
    bool visible_ = false;
    QVBoxLayout* layout_ = nullptr;
    CustomFileIcon* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QProgressBar* progress_ = nullptr;
    CVButton* cancel_ = nullptr;
};

}  // namespace corvanta
