#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace corvanta {

// The badge text of a file icon: the extension after the last point, upper case, points
// removed ("report.pdf" gives "PDF"); empty without an extension.
QString fileIconLabel(const QString& path);

// A generic file glyph with the file's extension as a badge at its bottom-left edge.
class CustomFileIcon : public QWidget {
public:
    CustomFileIcon(QString path, double size, std::optional<QColor> color, bool hideExtension,
                   QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    double iconSize() const { return size_; }
    const std::optional<QColor>& color() const { return color_; }
    bool hideExtension() const { return hideExtension_; }
    // The badge shown, or empty when only the glyph is drawn.
    QString badge() const;

    QSize sizeHint() const override;

    // Draws the icon of `path` into `box` as the widget does, for lists that paint their rows:
    // the glyph in `color`, the badge in the palette's highlight colours.
    static void paint(QPainter& painter, const QRectF& box, const QString& path, double size,
                      const QColor& color, const QPalette& palette, const QFont& font,
                      bool hideExtension = false);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    double size_;
    std::optional<QColor> color_;
    bool hideExtension_;
};

struct IconOptions {
    std::optional<QColor> color;
    bool hideExtension = false;
    double size = 34;
};

class IconReader {
public:
    virtual ~IconReader() = default;
    static IconReader& instance();
    // A new icon every call; nothing is cached and no native icon is fetched.
    virtual CustomFileIcon* loadIcon(const QString& path, const IconOptions& options = {},
                                     QWidget* parent = nullptr) const = 0;
};

class IconReaderDefault : public IconReader {
public:
    CustomFileIcon* loadIcon(const QString& path, const IconOptions& options = {},
                             QWidget* parent = nullptr) const override;
};

}  // namespace corvanta
