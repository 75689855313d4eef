/*
 * Draws a generic file icon with an extension badge, as a widget or straight into a list's
 * painter. The widget's paintEvent() passes its own values to the static paint(), so both ways
 * look the same. badge() and paint() both take their text from fileIconLabel(), which keeps the
 * reported badge equal to the drawn one.
 */
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform_implementation/widgets/icon_reader.h"

namespace corvanta {

namespace {
// "insert_drive_file" of the Material Icons font.
const QChar kFileGlyph(0xe24d);
}  // namespace

QString fileIconLabel(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // The last point belongs to a folder name: in "/home/a.b/file" it is at 7 and the last slash
    // at 9, so there is no extension.
    if (slash > dot) return {};
    // The cut starts at the point itself, so "name." leaves an empty text once the point is
    // removed.
    return path.mid(dot).toUpper().remove(QLatin1Char('.'));
}

CustomFileIcon::CustomFileIcon(QString path, double size, std::optional<QColor> color,
                               bool hideExtension, QWidget* parent)
    : QWidget(parent),
      path_(std::move(path)),
      size_(size),
      color_(std::move(color)),
      hideExtension_(hideExtension) {
    setToolTip(QString());
    setFixedSize(sizeHint());
}

QString CustomFileIcon::badge() const {
    return hideExtension_ ? QString() : fileIconLabel(path_);
}

QSize CustomFileIcon::sizeHint() const {
    // Rounded up so that the glyph, whose pixel size is rounded down, fits: size 24.5 gives a side
    // of 25 and a glyph of 24.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void CustomFileIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), path_, size_,
          color_.value_or(palette().color(QPalette::WindowText)), palette(), font(),
          hideExtension_);
}

void CustomFileIcon::paint(QPainter& painter, const QRectF& box, const QString& path, double size,
                           const QColor& color, const QPalette& palette, const QFont& font,
                           bool hideExtension) {
    // A list goes on painting its row with the same painter, so font, pen and hints are put back
    // at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont glyphFont(QStringLiteral("Material Icons"));
    // Qt accepts only pixel sizes above zero, hence the lower limit of 1 here and for the badge.
    glyphFont.setPixelSize(std::max(1, static_cast<int>(size)));
    painter.setFont(glyphFont);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(kFileGlyph));
    const QString label = hideExtension ? QString() : fileIconLabel(path);
    if (!label.isEmpty()) {
        QFont badgeFont = font;
        badgeFont.setBold(true);
        // At the default size of 34 this gives 9 pixels.
        badgeFont.setPixelSize(std::max(1, static_cast<int>(size / 3.7)));
        const QFontMetrics metrics(badgeFont);
        // Sits on the bottom-left corner; the 4 extra pixels leave 2 on each side of the centred
        // text.
        const QRectF badgeBox(box.left(), box.bottom() - metrics.height(),
                              metrics.horizontalAdvance(label) + 4, metrics.height());
        QPainterPath background;
        background.addRoundedRect(badgeBox, 2, 2);
        painter.fillPath(background, palette.color(QPalette::Highlight));
        painter.setFont(badgeFont);
        painter.setPen(palette.color(QPalette::HighlightedText));
        painter.drawText(badgeBox, Qt::AlignCenter, label);
    }
    painter.restore();
}

IconReader& IconReader::instance() {
    static IconReaderDefault reader;
    return reader;
}

CustomFileIcon* IconReaderDefault::loadIcon(const QString& path, const IconOptions& options,
                                            QWidget* parent) const {
    // Without a parent the caller owns the icon and has to delete it.
    return new CustomFileIcon(path, options.size, options.color, options.hideExtension, parent);
}

}  // namespace corvanta
