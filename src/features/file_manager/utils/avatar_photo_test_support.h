#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace corvanta::test {

// The PNG bytes of a small square of one colour.
inline QByteArray pngOf(QColor color, int side = 8) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace corvanta::test
