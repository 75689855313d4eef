#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace corvanta {

class WindowEffectSink;

// What lies above the pages and hands them the window's effect sink (the application root).
class WindowEffectsHolder {
public:
    virtual ~WindowEffectsHolder() = default;
    virtual WindowEffectSink* windowEffects() const = 0;
};

// The page frame: a top bar, the body (beside a permanent drawer when asked), a bottom bar, and
// drawers that slide in over the page. The page keeps the window's acrylic backdrop tinted with
// the theme's page background: through the sink it is given, else through the one of the
// WindowEffectsHolder above it; without either it asks for nothing.
class CVScaffold : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        QWidget* appBar = nullptr;
        QWidget* body = nullptr;  // none: an empty area
        QWidget* drawer = nullptr;
        QWidget* endDrawer = nullptr;
        QWidget* bottomNavigationBar = nullptr;
        std::optional<QColor> backgroundColor;  // none: the theme's page background
        bool permanentDrawer = false;
    };
    CVScaffold(Parts parts, WindowEffectSink* effects = nullptr, QWidget* parent = nullptr);
    // A page frame that fills `page`, laid out as its only content.
    static CVScaffold* fill(QWidget* page, Parts parts, WindowEffectSink* effects = nullptr);

    QWidget* body() const { return body_; }
    // The drawer laid out beside the body; null unless the drawer is permanent.
    QWidget* permanentDrawerWidget() const;
    // The drawers that slide in; null when there is none (a permanent drawer does not slide).
    QWidget* slidingDrawer() const { return sliding_; }
    QWidget* endDrawer() const { return endDrawer_; }
    void openDrawer();
    void openEndDrawer();
    void closeDrawers();
    bool isDrawerOpen() const;
    bool isEndDrawerOpen() const;
    // Dark system-bar icons on a light theme, light icons on a dark one.
    bool darkSystemBarIcons() const;
    QColor backgroundColor() const;
    // The sink the page asks: its own, else its holder's; null without either.
    WindowEffectSink* effects() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tintBackdrop();
    void askAcrylic(const QColor& tint);
    void showDrawer(QWidget* drawer, QWidget* other);
    void placeDrawers();
    Parts parts_;
    WindowEffectSink* effects_;
    QWidget* body_ = nullptr;
    QPointer<QWidget> sliding_;
    QPointer<QWidget> endDrawer_;
    QWidget* scrim_ = nullptr;
    bool shownOnce_ = false;
    // The last tint asked for; the same one is not asked again.
    std::optional<QRgb> asked_;
};

// The tint the window-effects plug-in uses when the page names none.
QColor defaultAcrylicTint();

}  // namespace corvanta
