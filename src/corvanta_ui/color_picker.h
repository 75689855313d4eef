#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QAction;
class QLabel;
class QLineEdit;

namespace corvanta {

class CVButton;

// The quick choices of the colour dialog: transparent (no colour), green, yellow, red.
const std::vector<QColor>& availableColors();

// A saturation/value square for one hue, with rounded corners; a press or drag picks.
class ColorPalette : public QWidget {
    Q_OBJECT
public:
    explicit ColorPalette(QWidget* parent = nullptr);
    void setHsv(double hue, double saturation, double value);
    QSize sizeHint() const override { return {300, 300}; }

Q_SIGNALS:
    void picked(double saturation, double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pickAt(const QPointF& pos);
    double hue_ = 0;
    double saturation_ = 0;
    double value_ = 0;
};

// A horizontal hue strip; a press or drag picks a hue in [0, 1).
class HueSlider : public QWidget {
    Q_OBJECT
public:
    explicit HueSlider(QWidget* parent = nullptr);
    void setHue(double hue);
    QSize sizeHint() const override { return {300, 18}; }

Q_SIGNALS:
    void picked(double hue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pickAt(double x);
    double hue_ = 0;
};

// The body of the colour dialog: palette and hue strip, the colour's RGB, HSV and HSL values,
// the hexadecimal input and the quick choices. Palette and input follow each other; the colour
// is always what the input shows, none while the input is empty or unreadable.
class ColorPickerContent : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerContent(const QColor& start, QWidget* parent = nullptr);
    std::optional<QColor> color() const;
    QLineEdit* input() const { return input_; }
    // The swatch at the input's end: the colour the input reads as, drawn.
    QAction* preview() const { return preview_; }
    QList<CVButton*> quickChoices() const { return quick_; }
    // Colours the palette picked, newest last.
    const std::vector<QColor>& history() const { return history_; }

Q_SIGNALS:
    void colorChanged(std::optional<QColor> color);

private:
    void typed(const QString& text);
    void pickedFromPalette(const QColor& color);
    void showColor(const QColor& color);
    void setInput(const QString& text);
    ColorPalette* palette_;
    HueSlider* hue_;
    // The colour's RGB, HSV and HSL values side by side, each in a column of fixed width: the
    // digits change with every pick, the dialog's size and its buttons' places do not.
    std::array<QLabel*, 3> values_{};
    QLineEdit* input_;
    QAction* preview_;
    QList<CVButton*> quick_;
    std::vector<QColor> history_;
    QString lastInput_;
    double shownHue_ = 0;
};

// Opens the colour dialog over `context`'s window: the saved colour, the transparent colour when
// the user removed the colour, none when cancelled or closed.
QCoro::Task<std::optional<QColor>> showColorPicker(QWidget* context, QColor color);

}  // namespace corvanta
