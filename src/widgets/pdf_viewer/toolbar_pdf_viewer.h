#pragma once

#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

#include "widgets/pdf_viewer/pdf_viewer.h"
#include "widgets/pdf_viewer/text_search_overlay.h"

class QLabel;
class QStackedLayout;

namespace corvanta {
class Clock;
class Timer;
class CVButton;
namespace pdf_toolbar {
class Toolbar;
}
}  // namespace corvanta

namespace corvanta::pdf {

// One local PDF file under the PDF toolbar. It answers the toolbar's actions: the zoom and
// view-settings drop-downs and the search panel float over the window below their buttons, a
// panel over the document asks for the password of a protected file, and a "Copy" menu follows
// text selections.
class ToolbarPdfViewer : public QWidget {
    Q_OBJECT
public:
    ToolbarPdfViewer(QString path, Clock& clock, QWidget* parent = nullptr);
    ~ToolbarPdfViewer() override;

    // The toolbar's action callback.
    void onToolbarAction(const QString& name);
    // Shows the document now instead of after the start delay (pictures of the viewer).
    void showNow() { becomeReady(); }

    bool isReady() const { return isReady_; }
    PdfViewerController& controller() { return controller_; }
    PdfViewer* viewer() const { return viewer_; }
    pdf_toolbar::Toolbar* toolbar() const { return toolbar_; }
    QWidget* zoomDropDown() const { return zoomMenu_; }
    QWidget* settingsDropDown() const { return settingsMenu_; }
    TextSearchOverlay* searchPanel() const { return searchPanel_; }
    QWidget* copyMenu() const { return copyMenu_; }
    QWidget* passwordPanel() const { return passwordPanel_; }
    QLineEdit* passwordField() const { return passwordField_; }
    QString errorText() const { return errorText_; }
    // The message shown when the file cannot be opened for another reason; empty otherwise.
    QString openFailureText() const;
    bool isContinuous() const { return isContinuous_; }
    bool isVertical() const { return isVertical_; }
    bool canShowContinuousModeOptions() const { return canShowContinuousModeOptions_; }
    InteractionMode interactionMode() const { return interaction_; }
    PageLayoutMode pageLayoutMode() const { return layout_; }
    ScrollDirection scrollDirection() const { return direction_; }

    // Drop-down rows by label ("125%", "Page by page", ...), for the host's own tests.
    CVButton* dropDownRow(const QString& label) const;
    // Opens the copy menu for the last selection, at a pointer position when given.
    void showContextMenu(std::optional<QPointF> globalPosition);
    // Validates the password panel's field (as Enter or "OPEN" do).
    void handlePasswordValidation();
    void hidePasswordPanel();

protected:
    void changeEvent(QEvent* event) override;

private:
    void becomeReady();
    void applyTheme();
    void showZoomPercentageMenu();
    void handleZoomPercentageClose();
    void showSettingsMenu();
    void handleSettingsMenuClose();
    QWidget* showDropDownOverlay(QWidget* anchor, QSize size, bool settings);
    void showTextSearchMenu();
    void handleSearchMenuClose();
    void handleContextMenuClose();
    void showWebPasswordDialogue();
    void closeOverlays();
    void onLoadFailed(const QString& description);
    void onLoaded();
    void onSelectionChanged(const QString& text, const QRectF& region);
    void onContextRequested(const QPointF& globalPosition);
    void setZoomFromMenu(double zoom);
    QPoint toWindow(const QPointF& global) const;

    QString path_;
    std::unique_ptr<Timer> readyTimer_;
    PdfViewerController controller_;
    pdf_toolbar::Toolbar* toolbar_ = nullptr;
    QWidget* body_ = nullptr;
    QStackedLayout* bodyStack_ = nullptr;
    QWidget* blank_ = nullptr;
    PdfViewer* viewer_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* passwordPanel_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    CVButton* eye_ = nullptr;
    QPointer<QWidget> zoomMenu_;
    QPointer<QWidget> settingsMenu_;
    QPointer<TextSearchOverlay> searchPanel_;
    QPointer<QWidget> copyMenu_;
    QMap<QString, QPointer<CVButton>> rows_;

    bool isReady_ = false;
    InteractionMode interaction_ = InteractionMode::selection;
    PageLayoutMode layout_ = PageLayoutMode::continuous;
    ScrollDirection direction_ = ScrollDirection::vertical;
    bool isContinuous_ = true;
    bool isVertical_ = true;
    bool canShowContinuousModeOptions_ = true;
    std::optional<QString> password_;
    bool isObscured_ = true;
    bool isPasswordPanelVisible_ = false;
    QString errorText_;
    QString openFailure_;
    struct LastSelection {
        QString text;
        QRectF region;
    };
    std::optional<LastSelection> lastSelection_;
    bool light_ = true;
};

}  // namespace corvanta::pdf
