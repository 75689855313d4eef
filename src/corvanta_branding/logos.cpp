#include "corvanta_branding/logos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include "corvanta_branding/cv_theme.h"

namespace corvanta {

QString logoAssetName(LogoKind kind, bool dark, bool partner) {
    switch (kind) {
        case LogoKind::product:
            if (partner) return QStringLiteral("quessa_logo");
            return dark ? QStringLiteral("dorvik_white") : QStringLiteral("dorvik_dark");
        case LogoKind::cloud:
            return dark ? QStringLiteral("clound_white") : QStringLiteral("clound_black");
        case LogoKind::clouds:
            return dark ? QStringLiteral("dorvik_basic_white")
                        : QStringLiteral("dorvik_basic_dark");
        case LogoKind::blackWhite:
            return dark ? QStringLiteral("dorvik_basic_white")
                        : QStringLiteral("dorvik_basic_black");
    }
    return {};
}

namespace {
// A reader told the format: one that guesses asks (and so loads) every image format plug-in
// first, which costs the first window several milliseconds.
void readAsPng(QImageReader& reader, const QString& name) {
    reader.setFileName(QStringLiteral(":/assets/images/") + name + QStringLiteral(".png"));
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
}
}  // namespace

QPixmap brandingImage(const QString& name) {
    const QString key = QStringLiteral("corvanta_branding_") + name;
    QPixmap image;
    if (QPixmapCache::find(key, &image)) return image;
    QImageReader reader;
    readAsPng(reader, name);
    image = QPixmap::fromImage(reader.read());
    if (!image.isNull()) QPixmapCache::insert(key, image);
    return image;
}

// Read from the PNG's header: any image reader, even one told the format, first lists every
// image format plug-in, which the first window would wait for.
QSize brandingImageSize(const QString& name) {
    QFile file(QStringLiteral(":/assets/images/") + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The signature, then the header chunk's length and type, then width and height.
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 20);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return {};
    return QSize(int(width), int(height));
}

QString partnerMarkerPath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("quessa.conf"));
}

LogoImage::LogoImage(LogoKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setAccessibleName(QStringLiteral("Corvanta"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString LogoImage::assetName() const {
    return logoAssetName(kind_, cvThemeOf(this).isDark(), partner_);
}

// From the image's header: laying out the first window does not wait for the image's pixels.
QSize LogoImage::sizeHint() const {
    const QSize natural = brandingImageSize(assetName());
    return natural.isValid() ? natural / 4 : QSize(100, 100);
}

void LogoImage::paintEvent(QPaintEvent*) {
    const QPixmap image = brandingImage(assetName());
    if (image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize scaled = image.size().scaled(size(), mode_);
    const QRect box(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                    scaled);
    p.drawPixmap(box, image);
}

CorvantaLogo::CorvantaLogo(QWidget* parent, QString programDir)
    : LogoImage(LogoKind::product, parent) {
    if (programDir.isEmpty()) programDir = QCoreApplication::applicationDirPath();
    QPointer<CorvantaLogo> self(this);
    QTimer::singleShot(0, this, [self, programDir] {
        if (self && QFileInfo::exists(partnerMarkerPath(programDir))) {
            self->partner_ = true;
            self->update();
        }
    });
}

}  // namespace corvanta
