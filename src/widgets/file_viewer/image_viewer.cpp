/*
 * Decodes the image once, in the constructor, and paints that copy scaled and centred, so a resize
 * does not read the file again.
 */
#include "widgets/file_viewer/image_viewer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace corvanta {

namespace {
// Megabytes the decoder may allocate for one image (a 4096 x 4096 ARGB image needs 64).
constexpr int kAllocationLimitMb = 256;
}  // namespace

QImage ImageViewer::decode(const QString& path, int maxSide) {
    if (!QFileInfo(path).isFile()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize declared = reader.size();
    // The bound is square, so it still holds after the auto-transform turns a picture by 90
    // degrees. With a limit of 4096, an 8192 x 2048 file is read at 4096 x 1024.
    if (declared.isValid() && (declared.width() > maxSide || declared.height() > maxSide))
        reader.setScaledSize(declared.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    return image;
}

ImageViewer::ImageViewer(const QString& path, QWidget* parent)
    : QWidget(parent), image_(decode(path)) {
    setAccessibleName(QFileInfo(path).fileName());
}

QSize ImageViewer::sizeHint() const {
    return image_.isNull() ? QSize(200, 150) : image_.size().boundedTo(QSize(800, 600));
}

void ImageViewer::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 x 200 image in a 300 x 300 widget becomes 300 x 150 and starts at y = 75.
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    p.drawImage(target, image_);
}

}  // namespace corvanta
