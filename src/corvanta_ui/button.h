#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "corvanta_ui/button_style.h"

class QVariantAnimation;

namespace corvanta {

struct CVThemeData;
class Clock;
class Timer;

enum class CVButtonVariant { solid, soft, outlined, text };
// "CVButtonVariant." and the value's name.
QString cvButtonVariantText(CVButtonVariant variant);

// The kinds of dialog actions and the button looks they give.
enum class ButtonType { elevated, outlined, text };
CVButtonVariant variantFor(ButtonType type);

// What a button's look depends on besides the theme.
struct CVButtonLookInput {
    CVButtonVariant variant = CVButtonVariant::text;
    std::optional<QColor> color;
    bool disabled = false;
    bool noFeedback = false;
    bool inactive = false;
    bool hovered = false;
    bool pressed = false;
};

// Colours, content scale and cursor of one drawing of a button.
struct CVButtonLook {
    QColor foreground;
    QColor background;
    QColor tint;
    QColor border;  // invalid: no border
    double scale = 1.0;
    Qt::CursorShape cursor = Qt::PointingHandCursor;
};
CVButtonLook cvButtonLook(const CVButtonLookInput& input, const CVThemeData& theme,
                          const ResolvedButtonStyle& style);

// Paints part of a button's content into a box in the button's foreground colour.
using CVContentPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// The kit's one button: a rounded box in one of four looks with an optional leading part, a
// child (text, glyph, painted content or a widget) and an optional trailing part. It tints while
// hovered or pressed and zooms its content slightly; each press state shows for at least
// 300 ms. `clicked` is its action; a disabled button (setEnabled(false)) runs none.
class CVButton : public QAbstractButton {
    Q_OBJECT
public:
    // `clock` times the press states; null: the system's.
    explicit CVButton(CVButtonVariant variant, QWidget* parent = nullptr, Clock* clock = nullptr);
    CVButton(CVButtonVariant variant, const QString& text, QWidget* parent = nullptr,
             Clock* clock = nullptr);
    ~CVButton() override;

    void setVariant(CVButtonVariant variant);
    CVButtonVariant variant() const { return input_.variant; }
    void setColor(std::optional<QColor> color);
    void setNoFeedback(bool on);
    void setInactive(bool on);
    void setButtonStyle(std::optional<CVButtonStyle> style);
    const std::optional<CVButtonStyle>& buttonStyle() const { return style_; }

    void setLeadingGlyph(std::optional<char16_t> glyph);
    void setLeadingPainter(CVContentPainter paint, QSize size);
    void setTrailingGlyph(std::optional<char16_t> glyph);
    // An icon as the child (icon-only buttons); give such buttons an accessible name.
    void setChildGlyph(std::optional<char16_t> glyph);
    void setChildPainter(CVContentPainter paint, QSize size);
    // A widget as the child; it keeps its own size and does not zoom.
    void setChildWidget(QWidget* widget);
    // The child widget starts at the button's left and takes its free width (a row's content
    // in a list of rows) instead of standing centred at its own width.
    void setChildFillsWidth(bool fills);
    QWidget* childWidget() const { return childWidget_; }
    void setGlyphSize(int size);

    // The state the look is drawn from.
    CVButtonLookInput lookInput() const;
    CVButtonLook look() const;
    bool hovered() const { return input_.hovered; }
    bool pressedShown() const { return input_.pressed; }
    int pendingPressChanges() const { return pending_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The pointer entered (true) or left (false); not while `noFeedback`.
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setHovered(bool hovered);
    void requestPressed(bool pressed);
    void runNextPressChange();
    void refresh();
    QSizeF contentSize() const;
    QRectF contentRect() const;
    ResolvedButtonStyle resolvedStyle() const;

    CVButtonLookInput input_;
    std::optional<CVButtonStyle> style_;
    std::optional<char16_t> leadingGlyph_;
    CVContentPainter leadingPainter_;
    QSize leadingPainterSize_;
    std::optional<char16_t> trailingGlyph_;
    std::optional<char16_t> childGlyph_;
    CVContentPainter childPainter_;
    QSize childPainterSize_;
    QPointer<QWidget> childWidget_;
    bool childFillsWidth_ = false;
    int glyphSize_ = 20;
    int pending_ = 0;
    bool pressChangeRunning_ = false;
    std::deque<bool> pressQueue_;
    std::unique_ptr<Timer> pressTimer_;
    double shownScale_ = 1.0;
    QVariantAnimation* scaleAnimation_ = nullptr;
};

}  // namespace corvanta
