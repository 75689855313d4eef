/*
 * Shows a translucent cover over its parent once a download has run for a second, and takes it
 * away when the download ends. Each change of the download cubit runs onState, which refreshes the
 * bar, icon and name and then either starts the delay timer or stops it and hides the cover. The
 * timer's callback does the showing and starts the fade, which drives an opacity effect on the
 * whole widget. The cancel button only asks the cubit to cancel; the cover goes when the resulting
 * state arrives.
 */
#include "features/transfers/widget/overlay/in_app_file_downloading_overlay.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/clock_animation.h"
#include "corvanta_ui/motion.h"
#include "features/transfers/cubit/download/in_app_download_cubit.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

InAppFileDownloadingOverlay::InAppFileDownloadingOverlay(InAppDownloadCubit& downloads,
                                                         Clock& clock, QWidget* parent)
    : QWidget(parent),
      downloads_(downloads),
      timer_(clock.createTimer()),
      fade_(new ClockAnimation(motion::duration(motion::kOverlayColour), this, &clock)) {
    setAccessibleName(corvanta::tr("file_manager.preparing_file"));
    // The effect applies to the widget with its children, so texts, bar and button fade together
    // with the fill.
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    connect(fade_, &ClockAnimation::valueChanged, this,
            [effect](double value) { effect->setOpacity(value); });
    fade_->setValue(1);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    // The file-type icon of the file's name, made anew for each file.
    icon_ = fileIcon(QString());
    name_ = new QLabel(this);
    // A file name holding markup, such as <b>, is shown literally instead of being rendered.
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignCenter);
    QFont large = name_->font();
    large.setPixelSize(22);
    name_->setFont(large);
    auto* text = new QLabel(corvanta::tr("file_manager.preparing_file"), this);
    text->setAlignment(Qt::AlignCenter);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(300);
    progress_->setAccessibleName(corvanta::tr("file_manager.preparing_file"));
    cancel_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.cancel"), this);
    cancel_->setAccessibleName(corvanta::tr("common.cancel"));
    // Drawn on the primary colour, as the overlay's texts.
    cancel_->setColor(QColor(Qt::white));
    for (QLabel* l : {name_, text}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    layout_ = layout;
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(name_, 0, Qt::AlignHCenter);
    layout->addSpacing(64);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(progress_, 0, Qt::AlignHCenter);
    layout->addSpacing(64);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { downloads_.cancel(); });
    connect(&downloads_, &CubitBase::changed, this, &InAppFileDownloadingOverlay::onState);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // An explicit hide keeps the cover hidden when the parent is shown later. The onState call
    // after it picks up a download already running, whose delay then counts from here. It needs
    // icon_, name_ and progress_ to exist.
    hide();
    onState();
}

CustomFileIcon* InAppFileDownloadingOverlay::fileIcon(const QString& name) {
    // Drawn on the primary colour, as the overlay's texts.
    CustomFileIcon* icon =
        IconReader::instance().loadIcon(name, {QColor(Qt::white), false, kIconSize}, this);
    icon->setAccessibleName(name.isEmpty() ? corvanta::tr("file_manager.preparing_file") : name);
    return icon;
}

InAppFileDownloadingOverlay::~InAppFileDownloadingOverlay() {
    // The pending callback captures this, so it is stopped before the members go.
    timer_->stop();
}

void InAppFileDownloadingOverlay::onState() {
    const InAppDownloadState& s = downloads_.state();
    progress_->setValue(int(s.percentage));
    const QString name = s.file ? s.file->name : QString();
    // Progress changes of the same file keep the icon; only another name builds a new one.
    if (name != icon_->path()) {
        CustomFileIcon* next = fileIcon(name);
        // replaceWidget hands back the old layout item but leaves the old widget alive, so both
        // are deleted.
        delete layout_->replaceWidget(icon_, next);
        delete icon_;
        icon_ = next;
    }
    name_->setText(name);
    // A running timer is not restarted, so progress changes don't push the showing back. A
    // download that ends after 500 ms stops the timer and is never shown.
    if (s.uploading && !visible_ && !timer_->isActive()) {
        timer_->start(std::chrono::milliseconds(kShowDelayMs), false, [this] {
            visible_ = true;
            // Set to 0 before show, so the first frame isn't painted at the opacity left from the
            // previous fade.
            fade_->setValue(0);
            raise();
            show();
            fade_->animateTo(1);
        });
    } else if (!s.uploading) {
        timer_->stop();
        visible_ = false;
        hide();
    }
}

double InAppFileDownloadingOverlay::opacity() const {
    return fade_->value();
}

bool InAppFileDownloadingOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Passing the event on lets the parent still handle its own resize.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    return QWidget::eventFilter(watched, event);
}

void InAppFileDownloadingOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor fill = palette().color(QPalette::Highlight);
    // This multiplies with the fade: halfway through, at 0.5, the fill covers with 0.4.
    fill.setAlphaF(0.8);
    p.fillRect(rect(), fill);
}

}  // namespace corvanta
