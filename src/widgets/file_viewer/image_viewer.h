#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace corvanta {

// An image file scaled to fit its area with the aspect ratio kept. Large images are decoded at
// a reduced size; an image the decoder refuses (too large, broken) leaves the area empty.
class ImageViewer : public QWidget {
public:
    explicit ImageViewer(const QString& path, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    bool isNull() const { return image_.isNull(); }

    // The longest side an image is decoded at.
    static constexpr int kMaxDecodedSide = 4096;
    // Decodes `path`, scaled down so that neither side exceeds `maxSide`; a null image when it
    // cannot be read within the decoder's allocation limit.
    static QImage decode(const QString& path, int maxSide = kMaxDecodedSide);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace corvanta
