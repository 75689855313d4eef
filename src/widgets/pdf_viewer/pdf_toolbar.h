#pragma once

#include <QColor>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace corvanta {
class CVButton;
}
namespace corvanta::pdf {
class PdfViewerController;
}

// The PDF viewer's toolbar. It is not the file manager's toolbar: its own namespace keeps the
// two apart.
namespace corvanta::pdf_toolbar {

// What the toolbar keeps of its own.
struct ToolbarState {
    bool isLight = true;
    QColor enabledColor;
    QColor disabledColor;
    QColor textColor;
    QColor highlightColor;
    std::optional<QColor> panFill;
    std::optional<QColor> zoomFill;
    std::optional<QColor> searchFill;
    std::optional<QColor> settingsFill;
    int pageCount = 0;
    double zoomLevel = 1.0;
};
// The colours of the light or dark toolbar.
ToolbarState toolbarColors(bool light);

// A box that paints an optional fill behind the button it holds.
class FillBox : public QWidget {
public:
    explicit FillBox(QWidget* parent) : QWidget(parent) {}
    void setFill(std::optional<QColor> fill);
    std::optional<QColor> fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> fill_;
};

// Page field and count, previous and next page, zoom percentage with zoom out and in, pan mode,
// view settings, bookmarks and search. Page moves and zoom steps go to the controller; every
// press is reported to the host by its action name.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    using OnTap = std::function<void(const QString& actionName)>;
    Toolbar(pdf::PdfViewerController& controller, OnTap onTap, bool light = true,
            QWidget* parent = nullptr);
    ~Toolbar() override;

    const ToolbarState& state() const { return state_; }
    // Highlights ("Zoom", "Search", "Settings") or clears one button's fill; other names change
    // nothing.
    void changeToolbarItemFillColor(const QString& name, bool selected);
    double zoomLevel() const { return state_.zoomLevel; }
    void setZoomLevel(double zoom);
    void setLight(bool light);

    QWidget* zoomAnchor() const;
    QWidget* settingsAnchor() const;
    QWidget* searchAnchor() const;
    QLineEdit* pageField() const { return pageField_; }
    // The button with this tooltip ("Previous page", "Zoom in", ..., "Zoom percentage").
    CVButton* button(const QString& name) const { return buttons_.value(name); }
    QString zoomText() const;
    QString pageCountText() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A 36 x 36 icon button in its box (with the box's margin); answers the box.
    QWidget* iconButton(const QString& tooltip, char16_t glyph, int size, FillBox** box = nullptr);
    void press(const QString& name);
    void pageChanged();
    void pageEntered();
    void refresh();

    pdf::PdfViewerController& controller_;
    OnTap onTap_;
    ToolbarState state_;
    QLineEdit* pageField_ = nullptr;
    class QLabel* countLabel_ = nullptr;
    QMap<QString, CVButton*> buttons_;
    FillBox* zoomBox_ = nullptr;
    FillBox* panBox_ = nullptr;
    FillBox* settingsBox_ = nullptr;
    FillBox* searchBox_ = nullptr;
    QList<QWidget*> dividers_;
    bool syncQueued_ = false;
};

}  // namespace corvanta::pdf_toolbar
