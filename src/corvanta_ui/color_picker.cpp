/*
 * Lets the user choose a colour by pointing, by typing hexadecimal digits or from a few ready
 * choices, and returns it from a coroutine. A pick or a quick choice writes the digits with
 * setInput and then moves the marks with showColor; typed text is first reduced to what may stay
 * and moves the marks only if it reads as a colour. The text field holds the colour, the painted
 * widgets hold just positions. Their setters emit nothing, so these updates do not run in circles.
 */
#include "corvanta_ui/color_picker.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/decisions.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr double kPaletteRadius = 10;
constexpr int kQuickChoiceDiameter = 22;
// The picker's width: the palette, the hue strip and the row of values.
constexpr int kPickerWidth = 300;

}  // namespace

const std::vector<QColor>& availableColors() {
    // The strings are #AARRGGBB. The quick choice buttons are made in this order, and the entry
    // with alpha 0 is the one named as removing the colour.
    static const std::vector<QColor> colors = {
        QColor::fromRgba(0),
        QColor::fromString(QStringLiteral("#FF57F542")),
        QColor::fromString(QStringLiteral("#FFF5F242")),
        QColor::fromString(QStringLiteral("#FFF54242")),
    };
    return colors;
}

// ColorPalette

ColorPalette::ColorPalette(QWidget* parent) : QWidget(parent) {
    setFixedSize(kPickerWidth, kPickerWidth);
    setCursor(Qt::CrossCursor);
    setAccessibleName(corvanta::tr("common.color"));
}

void ColorPalette::setHsv(double hue, double saturation, double value) {
    hue_ = hue;
    saturation_ = saturation;
    value_ = value;
    update();
}

void ColorPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, kPaletteRadius, kPaletteRadius);
    p.setClipPath(shape);
    // White to the full hue sideways, then transparent to black downwards.
    QLinearGradient across(box.topLeft(), box.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(float(hue_), 1.0f, 1.0f));
    p.fillRect(box, across);
    // The black layer over the first gradient gives the HSV colour of each point. For red at
    // saturation 0.5 and value 0.5 the first layer is (1, 0.5, 0.5), and black at half opacity
    // makes it (0.5, 0.25, 0.25), which is that colour.
    QLinearGradient down(box.topLeft(), box.bottomLeft());
    down.setColorAt(0, Qt::transparent);
    down.setColorAt(1, Qt::black);
    p.fillRect(box, down);
    const QPointF mark(box.left() + saturation_ * box.width(),
                       box.top() + (1 - value_) * box.height());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(mark, 7, 7);
    // A faint dark ring around the white one keeps the mark visible on pale colours.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.drawEllipse(mark, 8.5, 8.5);
}

void ColorPalette::mousePressEvent(QMouseEvent* event) {
    pickAt(event->position());
}

void ColorPalette::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) pickAt(event->position());
}

// Divides by the last pixel's position, not by the width, so that the edges can be reached: at a
// width of 300, x = 299 gives saturation 1 and y = 299 gives value 0. A drag that leaves the
// square is clamped to its edge.
void ColorPalette::pickAt(const QPointF& pos) {
    saturation_ = std::clamp(pos.x() / std::max(1, width() - 1), 0.0, 1.0);
    value_ = 1 - std::clamp(pos.y() / std::max(1, height() - 1), 0.0, 1.0);
    update();
    Q_EMIT picked(saturation_, value_);
}

// HueSlider

HueSlider::HueSlider(QWidget* parent) : QWidget(parent) {
    setFixedSize(kPickerWidth, 18);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(corvanta::tr("common.hue"));
}

void HueSlider::setHue(double hue) {
    hue_ = hue;
    update();
}

void HueSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = QRectF(rect()).adjusted(0, 3, 0, -3);
    QLinearGradient g(strip.topLeft(), strip.topRight());
    // Seven stops, 60 degrees apart; i % 6 makes the last one hue 0 again, so the strip begins and
    // ends in red.
    for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6, 1, 1));
    QPainterPath path;
    path.addRoundedRect(strip, strip.height() / 2, strip.height() / 2);
    p.fillPath(path, g);
    // Keeps the knob, of radius 8, inside the widget: hue 0 is drawn at x = 8, not at 0.
    const double x = std::clamp(hue_ * width(), 8.0, width() - 8.0);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(QColor::fromHsvF(float(hue_), 1, 1));
    p.drawEllipse(QPointF(x, height() / 2.0), 8, 8);
}

void HueSlider::mousePressEvent(QMouseEvent* event) {
    pickAt(event->position().x());
}

void HueSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) pickAt(event->position().x());
}

void HueSlider::pickAt(double x) {
    // Hue 1 is hue 0 again; keep the right end just below it so the strip's end stays red.
    hue_ = std::clamp(x / width(), 0.0, 0.9999);
    update();
    Q_EMIT picked(hue_);
}

// ColorPickerContent

ColorPickerContent::ColorPickerContent(const QColor& start, QWidget* parent)
    : QWidget(parent),
      palette_(new ColorPalette(this)),
      hue_(new HueSlider(this)),
      input_(new QLineEdit(this)) {
    const CVThemeData& theme = cvThemeOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(palette_);
    column->addWidget(hue_);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(0);
    // Binds by reference, since the loop fills the member array that showColor writes to later.
    for (QLabel*& label : values_) {
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(cvFont(CVTextStyle::smallBody));
        // A name and one line of values: two lines, whatever the digits.
        label->setFixedSize(kPickerWidth / int(values_.size()),
                            2 * label->fontMetrics().lineSpacing() + 2);
        valueRow->addWidget(label);
    }
    column->addLayout(valueRow);
    // Adds to the layout's own spacing of 10, for a gap of 18 before the input.
    column->addSpacing(18 - column->spacing());

    // Room for "#" and eight digits.
    input_->setMaxLength(9);
    input_->setAccessibleName(corvanta::tr("common.color_hex"));
    // Qt shows a field's icons as buttons, which must bear names.
    input_
        ->addAction(cv::materialQIcon(icons::tag, 18, withOpacity(Qt::black, 0.3)),
                    QLineEdit::LeadingPosition)
        ->setText(corvanta::tr("common.color_hex"));
    input_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                       "border-radius: 10px; padding: 8px 6px; }")
            .arg(withOpacity(theme.onSurface(), 0.08).name(QColor::HexArgb), theme.text.name()));
    // The input's digits are shown beside the colour they make.
    preview_ = input_->addAction(QIcon(), QLineEdit::TrailingPosition);
    preview_->setObjectName(QStringLiteral("colorPreview"));
    preview_->setText(corvanta::tr("common.color_hex"));
    // Connected before the first setInput below, whose signal draws the opening swatch. The pixmap
    // is made in device pixels so that the circle stays sharp on scaled screens.
    connect(this, &ColorPickerContent::colorChanged, this, [this](std::optional<QColor> c) {
        QPixmap swatch(QSize(18, 18) * devicePixelRatioF());
        swatch.setDevicePixelRatio(devicePixelRatioF());
        swatch.fill(Qt::transparent);
        QPainter p(&swatch);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(Qt::black, 0.5), 1));
        // With no readable colour just the outline is drawn.
        p.setBrush(c ? QBrush(*c) : QBrush(Qt::NoBrush));
        p.drawEllipse(QRectF(1, 1, 16, 16));
        preview_->setIcon(QIcon(swatch));
    });
    column->addWidget(input_);

    auto* choices = new QHBoxLayout;
    choices->setSpacing(4);
    for (const QColor& choice : availableColors()) {
        auto* button = new CVButton(CVButtonVariant::text, this);
        button->setColor(theme.onSurface());
        CVButtonStyle style;
        style.maxZoomEffect = 1.15;
        button->setButtonStyle(style);
        button->setChildPainter(
            [choice](QPainter& p, const QRectF& box, const QColor&) {
                const double d = std::min(box.width(), box.height()) - 1;
                p.setRenderHint(QPainter::Antialiasing);
                p.setBrush(choice);
                p.setPen(QPen(withOpacity(Qt::black, 0.5), 1));
                p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
            },
            QSize(kQuickChoiceDiameter, kQuickChoiceDiameter));
        button->setAccessibleName(choice.alpha() == 0 ? corvanta::tr("common.remove_color")
                                                      : choice.name(QColor::HexArgb).toUpper());
        // A quick choice goes straight to the input and is not added to history_, which keeps
        // palette and hue picks.
        connect(button, &CVButton::clicked, this, [this, choice] {
            setInput(hexInputOf(choice));
            showColor(choice);
        });
        choices->addWidget(button);
        quick_.push_back(button);
    }
    choices->addStretch(1);
    column->addLayout(choices);

    // textEdited comes from the user's edits alone. With textChanged, the setText calls in
    // setInput and typed would lead back into typed.
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& t) { typed(t); });
    connect(palette_, &ColorPalette::picked, this, [this](double s, double v) {
        // Uses the remembered hue, because the input's colour may be a grey or black, which has
        // none.
        pickedFromPalette(QColor::fromHsvF(float(shownHue_), float(s), float(v)));
    });
    connect(hue_, &HueSlider::picked, this, [this](double h) {
        shownHue_ = h;
        // A new hue keeps the saturation and value of the current colour, or of black while the
        // input is unreadable. On black the strip therefore moves while the digits stay FF000000.
        const QColor now = color().value_or(QColor(Qt::black)).toHsv();
        pickedFromPalette(QColor::fromHsvF(float(h), std::max(0.0f, now.hsvSaturationF()),
                                           std::max(0.0f, now.valueF())));
    });

    setInput(hexInputOf(start));
    showColor(start);
    // The opening value is selected: typed digits replace it instead of following it ("0" and
    // a typed "4CAF50" would make the nearly transparent "04CAF50").
    input_->selectAll();
    input_->setFocus();
}

std::optional<QColor> ColorPickerContent::color() const {
    return colorFromHexInput(input_->text());
}

// Replaces the text from code. lastInput_ must change with it, because typed compares the next
// edit with that text.
void ColorPickerContent::setInput(const QString& text) {
    input_->setText(text);
    lastInput_ = text;
    Q_EMIT colorChanged(color());
}

// Handles one edit by the user: lastInput_ is the text before it, and hexInputAfterEdit decides
// what remains. When "80F542429" is cut to "80F54242", the caret goes from 9 to 8, the end of the
// kept text.
void ColorPickerContent::typed(const QString& text) {
    const QString kept = hexInputAfterEdit(lastInput_, text);
    if (kept != text) {
        // Read before setText, which moves the caret to the end.
        const int caret = std::min<int>(input_->cursorPosition(), int(kept.size()));
        input_->setText(kept);
        input_->setCursorPosition(caret);
    }
    // While the digits do not read as a colour, the marks and values stay at the last one that
    // did; colorChanged below still reports that there is none.
    if (const std::optional<QColor> c = color()) showColor(*c);
    lastInput_ = kept;
    Q_EMIT colorChanged(color());
}

void ColorPickerContent::pickedFromPalette(const QColor& picked) {
    // The palette has no alpha channel: what it picks is opaque.
    history_.push_back(picked);
    setInput(hexInputOf(picked));
    // Given the pick itself, not the colour read back from the digits. A press on the bottom row
    // writes FF000000, which has lost its saturation, and the mark would jump to the left edge.
    showColor(picked);
}

// Updates the marks and the three value labels, and leaves the input alone, so it can be called in
// the middle of typing.
void ColorPickerContent::showColor(const QColor& c) {
    const QColor hsv = c.toHsv();
    // Greys and black have no hue of their own; keep the strip where it was.
    if (hsv.hsvHueF() >= 0) shownHue_ = hsv.hsvHueF();
    palette_->setHsv(shownHue_, std::max(0.0f, hsv.hsvSaturationF()), std::max(0.0f, hsv.valueF()));
    hue_->setHue(shownHue_);
    const QColor hsl = c.toHsl();
    // FFF54242, for example, shows RGB 245 66 66, HSV 0° 73% 96% and HSL 0° 90% 61%. Qt gives hue
    // -1 to colours without one, which is shown as 0.
    values_[0]->setText(QStringLiteral("RGB\n%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue()));
    values_[1]->setText(QStringLiteral("HSV\n%1° %2% %3%")
                            .arg(std::max(0, hsv.hsvHue()))
                            .arg(qRound(std::max(0.0f, hsv.hsvSaturationF()) * 100))
                            .arg(qRound(hsv.valueF() * 100)));
    values_[2]->setText(QStringLiteral("HSL\n%1° %2% %3%")
                            .arg(std::max(0, hsl.hslHue()))
                            .arg(qRound(std::max(0.0f, hsl.hslSaturationF()) * 100))
                            .arg(qRound(hsl.lightnessF() * 100)));
}

// The button actions hold references to the locals dialog and result. These live in the
// coroutine's frame, which stays while the dialog is awaited. Cancelling or closing leaves result
// empty.
QCoro::Task<std::optional<QColor>> showColorPicker(QWidget* context, QColor color) {
    QWidget* window = context ? context->window() : nullptr;
    auto* content = new ColorPickerContent(color);
    // Filled in after the actions are built, and cleared by Qt when the dialog deletes itself,
    // hence the checks before done().
    QPointer<CorvantaDialog> dialog;
    std::optional<QColor> result;
    std::vector<CorvantaDialogAction> actions;
    actions.push_back({corvanta::tr("common.remove_color"),
                       std::nullopt,
                       ButtonType::outlined,
                       [&dialog, &result] {
                           // Ignores the input, so removing works even while the digits are
                           // unreadable.
                           result = QColor::fromRgba(0);
                           if (dialog) dialog->done(CorvantaDialog::confirmed);
                       },
                       {},
                       cvThemeOf(window).colorScheme.error,
                       QString(),
                       QStringLiteral("colorRemove")});
    actions.push_back({corvanta::tr("common.cancel"),
                       std::nullopt,
                       ButtonType::outlined,
                       [&dialog] {
                           if (dialog) dialog->done(CorvantaDialog::declined);
                       },
                       {},
                       std::nullopt,
                       QString(),
                       QStringLiteral("colorCancel")});
    actions.push_back({corvanta::tr("common.save"),
                       std::nullopt,
                       ButtonType::elevated,
                       [&dialog, &result, content] {
                           // Save is only enabled while the input is readable.
                           result = content->color();
                           if (dialog) dialog->done(CorvantaDialog::confirmed);
                       },
                       {},
                       std::nullopt,
                       QString(),
                       QStringLiteral("colorSave")});
    dialog = new CorvantaDialog(nullptr, content, std::move(actions), {}, window);
    dialog->setWindowTitle(corvanta::tr("common.color"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (auto* save = dialog->findChild<QWidget*>(QStringLiteral("colorSave"))) {
        // The content sent its first colorChanged in its constructor, before this connection, so
        // the opening state is set by hand.
        save->setEnabled(content->color().has_value());
        QObject::connect(content, &ColorPickerContent::colorChanged, save,
                         [save](std::optional<QColor> c) { save->setEnabled(c.has_value()); });
    }
    dialog->open();
    // Digits typed right after opening go to the input, where they replace the selected opening
    // value.
    content->input()->setFocus();
    // open() returns at once; the coroutine waits here until the dialog has finished.
    co_await dialogFinished(dialog.data());
    co_return result;
}

}  // namespace corvanta
