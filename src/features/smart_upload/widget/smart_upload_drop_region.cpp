/*
 * Watches a target widget through an event filter and turns outside drags over it into a list of
 * local paths for a callback. A drag that is entering shows the overlay; leaving or dropping hides
 * it, and `dragging_` remembers the state so that a resize in between can refit the overlay. The
 * drop gathers the paths at once but hands them on through the event loop.
 */
#include "features/smart_upload/widget/smart_upload_drop_region.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/paint_utils.h"
#include "features/smart_upload/utils/smart_upload_intake.h"
#include "utils/localization.h"

namespace corvanta {

SmartUplaodDropRegion::SmartUplaodDropRegion(QWidget* target,
                                             std::function<void(QStringList)> onPaths)
    : QObject(target),
      target_(target),
      overlay_(new QWidget(target)),
      onPaths_(std::move(onPaths)) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
    overlay_->setObjectName(QStringLiteral("smartUploadDropOverlay"));
    overlay_->setAccessibleName(corvanta::tr("file_manager.toolbar.smartUpload"));
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this a child widget does not paint its Window colour, and the tint set below would
    // not show.
    overlay_->setAutoFillBackground(true);
    QPalette pal = overlay_->palette();
    QColor primary = target->palette().color(QPalette::Highlight);
    primary.setAlphaF(0.8);
    pal.setColor(QPalette::Window, primary);
    overlay_->setPalette(pal);
    auto* column = new QVBoxLayout(overlay_);
    column->addStretch(1);
    auto* icon = new QLabel(overlay_);
    icon->setPixmap(cv::materialIcon(0xe65f, 150, Qt::white));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(32);
    auto* text = new QLabel(corvanta::tr("file_manager.toolbar.smartUpload"), overlay_);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    QFont f = text->font();
    f = cv::scaledFont(f, 2);
    text->setFont(f);
    text->setStyleSheet(QStringLiteral("color: white"));
    column->addWidget(text);
    column->addStretch(1);
    overlay_->hide();
}

void SmartUplaodDropRegion::setDragging(bool on) {
    dragging_ = on;
    // The overlay is a child of the target and dies with it, so a null `target_` means `overlay_`
    // must not be touched.
    if (!target_) return;
    overlay_->setGeometry(target_->rect());
    overlay_->setVisible(on);
    if (on) overlay_->raise();
}

bool SmartUplaodDropRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            // Drags of this program carry a source; only outside files are taken.
            if (e->source() || e->mimeData()->formats().isEmpty()) {
                // Returning true keeps the refused drag from the target's own handlers as well.
                e->ignore();
                return true;
            }
            e->setDropAction(Qt::CopyAction);
            e->accept();
            if (event->type() == QEvent::DragEnter) setDragging(true);
            return true;
        }
        case QEvent::DragLeave:
            setDragging(false);
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // A drop ends the drag without a DragLeave, so the overlay is hidden here, before any
            // early return.
            setDragging(false);
            if (e->source()) return true;
            QStringList paths;
            // Two files and a web link give two paths; the link is skipped.
            for (const QUrl& url : e->mimeData()->urls())
                if (url.isLocalFile()) paths << url.toLocalFile();
            // The virtual file is tried only when no local path was found. A lone web link that
            // yields no copy ends with an empty list and no log line.
            if (paths.isEmpty()) {
                if (const auto copy = virtualFileOf(*e->mimeData()))
                    paths << *copy;
                else if (!e->mimeData()->hasUrls())
                    qDebug() << "error reading the dropped item";
            }
            e->acceptProposedAction();
            if (!paths.isEmpty() && onPaths_) {
                // Not from inside the drop handler: the dialogs open after it returns.
                auto run = onPaths_;
                // `run` and `paths` are captured by value because the event's data is gone by
                // then. With `this` as context, the call is dropped if the region is destroyed
                // first.
                QMetaObject::invokeMethod(
                    this, [run, paths] { run(paths); }, Qt::QueuedConnection);
            }
            return true;
        }
        case QEvent::Resize:
            // Returning false lets the target handle its own resize too.
            if (dragging_) overlay_->setGeometry(target_->rect());
            return false;
        default:
            return false;
    }
}

}  // namespace corvanta
