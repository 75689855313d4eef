#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace corvanta {

// The four logo controls and the image each shows.
enum class LogoKind { product, cloud, clouds, blackWhite };
// "quessa_logo" for the product logo of a partner build, else the image by brightness.
QString logoAssetName(LogoKind kind, bool dark, bool partner);
// The bundled image "assets/images/<name>.png"; a null pixmap for a name without one.
QPixmap brandingImage(const QString& name);
// That image's size, read from its header alone; invalid for a name without one.
QSize brandingImageSize(const QString& name);

// The marker file that switches the product logo to the partner logo: "quessa.conf" in the
// program's folder. Its content is never read.
QString partnerMarkerPath(const QString& programDir);

// A logo image that follows the brightness of its theme and scales into its box.
class LogoImage : public QWidget {
public:
    LogoImage(LogoKind kind, QWidget* parent = nullptr);
    QString assetName() const;
    QSize sizeHint() const override;
    void setAspectMode(Qt::AspectRatioMode mode) { mode_ = mode; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool partner_ = false;

private:
    LogoKind kind_;
    Qt::AspectRatioMode mode_ = Qt::KeepAspectRatio;
};

// The product logo; checks once, just after it is made, for the partner marker beside the
// program (or in `programDir` when given).
class CorvantaLogo : public LogoImage {
public:
    explicit CorvantaLogo(QWidget* parent = nullptr, QString programDir = {});
    bool isPartner() const { return partner_; }
};

class CorvantaLogoCloud : public LogoImage {
public:
    explicit CorvantaLogoCloud(QWidget* parent = nullptr) : LogoImage(LogoKind::cloud, parent) {}
};

class CorvantaLogoClouds : public LogoImage {
public:
    explicit CorvantaLogoClouds(QWidget* parent = nullptr) : LogoImage(LogoKind::clouds, parent) {}
};

class DorvikLogoBlackWhite : public LogoImage {
public:
    explicit DorvikLogoBlackWhite(QWidget* parent = nullptr)
        : LogoImage(LogoKind::blackWhite, parent) {}
};

}  // namespace corvanta
