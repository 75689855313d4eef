/*
 * Shows one PDF file under a toolbar and manages the menus, search panel, copy menu and password
 * prompt that float above it. The constructor builds the toolbar and a blank body; becomeReady
 * later creates the viewer and opens the file, and the load signals then lead to onLoaded or
 * onLoadFailed. Toolbar clicks arrive by name in onToolbarAction, which opens one menu and closes
 * others. Interaction, layout and scroll settings are kept in members, so choices made before the
 * viewer exists are applied when it is created. For the menus, a non-null pointer such as
 * zoomMenu_ means open, and the close handlers reset it.
 */
#include "widgets/pdf_viewer/toolbar_pdf_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "file_viewer/pdf_toolbar_rules.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "widgets/pdf_viewer/pdf_icons.h"
#include "widgets/pdf_viewer/pdf_toolbar.h"
#include "widgets/pdf_viewer/text_search_overlay.h"

namespace corvanta::pdf {

namespace {

constexpr auto kReadyDelay = std::chrono::milliseconds(200);

// Obscured passwords show "*" for every character.
class StarPasswordStyle : public QProxyStyle {
public:
    // Answers the one hint that selects the masking character, as a character code, and passes
    // other hints to the proxied style so the field otherwise looks native.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel* hostLabel(const QString& text, int pixelSize, QWidget* parent, bool medium = false) {
    auto* l = new QLabel(text, parent);
    // Without this, QLabel guesses the format and could render markup found in a load error
    // description instead of showing it literally.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    if (medium) f.setWeight(QFont::Medium);
    l->setFont(f);
    return l;
}

// A graphics effect can belong to one widget at a time, so each call creates a new one, owned by
// the widget that receives it.
void addMenuShadow(QWidget* w) {
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 70));
    w->setGraphicsEffect(shadow);
}

}  // namespace

ToolbarPdfViewer::ToolbarPdfViewer(QString path, Clock& clock, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), readyTimer_(clock.createTimer()) {
    // Read before the toolbar is built, because its constructor takes the value.
    light_ = !cvThemeOf(this).isDark();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    // applyTheme finds the bar by this object name to set its background, so the two strings must
    // stay equal.
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    toolbar_ = new pdf_toolbar::Toolbar(
        controller_, [this](const QString& name) { onToolbarAction(name); }, light_, bar);
    barLayout->addWidget(toolbar_);
    column->addWidget(bar);

    body_ = new QWidget(this);
    bodyStack_ = new QStackedLayout(body_);
    // Stacking all pages keeps them visible together, which lets the failure text and the password
    // panel lie over the viewer. Pages that should not show must therefore be hidden explicitly.
    bodyStack_->setStackingMode(QStackedLayout::StackAll);
    blank_ = new QWidget(body_);
    blank_->setAutoFillBackground(true);
    bodyStack_->addWidget(blank_);
    column->addWidget(body_, 1);

    // Needs the bar, blank_ and toolbar_ to exist, so it follows their creation.
    applyTheme();
    // Until the first 200 ms are over the body shows only the viewer's background.
    readyTimer_->start(kReadyDelay, false, [this] { becomeReady(); });
}

ToolbarPdfViewer::~ToolbarPdfViewer() {
    // Comes first because the close handlers call toolbar_ and the search panel, which must still
    // be alive. The overlays are parented to the window, so deleting the direct children below
    // would not reach them when this widget is embedded.
    closeOverlays();
    // The viewer, the toolbar and the panels use the controller: they go while it still exists
    // (children would otherwise outlive this object's members).
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// Creates the viewer once; the flag makes a repeated call harmless. Modes picked on the toolbar
// during the delay were stored in members and are handed over here.
void ToolbarPdfViewer::becomeReady() {
    if (isReady_) return;
    isReady_ = true;
    viewer_ = new PdfViewer(controller_, body_);
    viewer_->setTheme(pdfViewerTheme(light_));
    viewer_->setInteractionMode(interaction_);
    viewer_->setPageLayoutMode(layout_);
    viewer_->setScrollDirection(direction_);
    connect(viewer_, &PdfViewer::documentLoaded, this, &ToolbarPdfViewer::onLoaded);
    connect(viewer_, &PdfViewer::documentLoadFailed, this, &ToolbarPdfViewer::onLoadFailed);
    connect(viewer_, &PdfViewer::textSelectionChanged, this, &ToolbarPdfViewer::onSelectionChanged);
    connect(viewer_, &PdfViewer::contextRequested, this, &ToolbarPdfViewer::onContextRequested);
    // A press in the document dismisses the zoom and settings menus, while the search panel and
    // the copy menu stay open.
    connect(viewer_, &PdfViewer::pointerPressed, this, [this] {
        handleZoomPercentageClose();
        handleSettingsMenuClose();
    });
    bodyStack_->addWidget(viewer_);
    bodyStack_->setCurrentWidget(viewer_);

    failure_ = hostLabel(QString(), 15, body_);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failure_->hide();
    bodyStack_->addWidget(failure_);

    // The failure label and the password widgets must exist before open(), because onLoadFailed
    // uses them without null checks and may run as soon as loading starts.
    showWebPasswordDialogue();
    viewer_->open(path_, password_);
}

// Rereads the theme and recolours the bar, blank page, toolbar and viewer. Menus take their
// colours from light_ when they are built. The viewer may not exist yet, so it alone of these is
// checked through its member pointer.
void ToolbarPdfViewer::applyTheme() {
    const CVThemeData& theme = cvThemeOf(this);
    light_ = !theme.isDark();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme.colorScheme.background);
    if (auto* bar = findChild<QWidget*>(QStringLiteral("appBar"))) bar->setPalette(pal);
    QPalette blankPal = blank_->palette();
    blankPal.setColor(QPalette::Window, pdfViewerTheme(light_).backgroundColor);
    blank_->setPalette(blankPal);
    toolbar_->setLight(light_);
    if (viewer_) viewer_->setTheme(pdfViewerTheme(light_));
}

void ToolbarPdfViewer::changeEvent(QEvent* event) {
    // applyTheme sets palettes on children and not on this widget, so handling a palette change
    // does not trigger another one here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyTheme();
    QWidget::changeEvent(event);
}

// ---- toolbar actions ----

void ToolbarPdfViewer::onToolbarAction(const QString& name) {
    // The tests below are independent rather than one chain, so a single action also closes what
    // belongs to others. "View settings" with the zoom menu open, for example, closes the zoom
    // menu, opens the settings and closes the copy menu. An unrecognised name still closes the
    // bookmark view and those menus, but leaves the search panel open.
    if (name == QLatin1String("Pan mode")) {
        if (interaction_ == InteractionMode::selection) {
            // Leaving selection mode drops the selected text first, so no selection remains while
            // panning.
            controller_.clearSelection();
            interaction_ = InteractionMode::pan;
        } else {
            interaction_ = InteractionMode::selection;
        }
        if (viewer_) viewer_->setInteractionMode(interaction_);
    } else if (name == QLatin1String("Zoom Percentage")) {
        handleSearchMenuClose();
        if (zoomMenu_)
            handleZoomPercentageClose();
        else
            showZoomPercentageMenu();
    }
    if (name == QLatin1String("Bookmarks")) {
        handleSearchMenuClose();
        if (viewer_) viewer_->openBookmarkView();
    } else if (viewer_ && viewer_->isBookmarkViewOpen()) {
        viewer_->closeBookmarkView();
    }
    if (name == QLatin1String("Search")) showTextSearchMenu();
    if (name != QLatin1String("Zoom Percentage")) handleZoomPercentageClose();
    if (name == QLatin1String("View settings")) {
        if (settingsMenu_)
            handleSettingsMenuClose();
        else
            showSettingsMenu();
    } else {
        handleSettingsMenuClose();
    }
    if (name != QLatin1String("Bookmarks")) handleContextMenuClose();
    // Returns before the focus step, so whichever field holds the keyboard for this action keeps
    // it.
    if (name == QLatin1String("Jump to the page")) return;
    // No text field keeps the keyboard focus.
    QWidget* focused = QApplication::focusWidget();
    // The search field was focused just above by showTextSearchMenu. Its panel is a child of the
    // window, so in an embedded viewer isAncestorOf is false for it and typing can start at once.
    if (focused && (isAncestorOf(focused) || focused == this)) setFocus(Qt::OtherFocusReason);
}

// ---- drop-downs ----

QPoint ToolbarPdfViewer::toWindow(const QPointF& global) const {
    // Rounds to whole pixels before mapping, so (10.6, 20.4) is mapped as (11, 20).
    return window()->mapFromGlobal(global.toPoint());
}

// Creates an empty, coloured frame placed relative to its toolbar button. Parenting it to the
// window lets it extend past this widget without being clipped, and means the anchor must be
// expressed in window coordinates. The caller fills, shows and raises it, and stores the pointer
// that marks it as open.
QWidget* ToolbarPdfViewer::showDropDownOverlay(QWidget* anchor, QSize size, bool settings) {
    auto* menu = new QFrame(window());
    menu->setAutoFillBackground(true);
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, light_ ? QColor(Qt::white) : QColor(0xFF424242));
    pal.setColor(QPalette::WindowText, toolbar_->state().textColor);
    menu->setPalette(pal);
    addMenuShadow(menu);
    const QPointF anchorTopLeft = anchor->mapTo(window(), QPoint(0, 0));
    const QPointF at =
        dropDownTopLeft(settings ? DropDownKind::settings : DropDownKind::zoom, anchorTopLeft);
    menu->setGeometry(QRect(at.toPoint(), size));
    return menu;
}

// Expects no zoom menu to be open; onToolbarAction checks zoomMenu_ first. The button's fill
// colour is switched on here and off again in handleZoomPercentageClose.
void ToolbarPdfViewer::showZoomPercentageMenu() {
    toolbar_->changeToolbarItemFillColor(QStringLiteral("Zoom"), true);
    auto* menu = showDropDownOverlay(
        toolbar_->zoomAnchor(),
        QSize(static_cast<int>(kZoomDropDownWidth), static_cast<int>(kZoomDropDownHeight)), false);
    menu->setAccessibleName(QStringLiteral("Zoom percentage"));
    auto* layout = new QVBoxLayout(menu);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::pair<const char*, double> rows[] = {
        {"100%", 1.0}, {"125%", 1.25}, {"150%", 1.5}, {"200%", 2.0}, {"300%", 3.0}};
    for (const auto& [text, value] : rows) {
        auto* row = new CVButton(CVButtonVariant::text, QString::fromLatin1(text), menu);
        row->setFixedSize(120, 32);
        row->setColor(toolbar_->state().textColor);
        row->setAccessibleName(QString::fromLatin1(text));
        CVButtonStyle style;
        style.mainAxisAlignment = MainAxisAlignment::start;
        style.crossAxisAlignment = CrossAxisAlignment::start;
        style.padding = QMarginsF(16, 8, 0, 0);
        style.borderRadius = CornerRadii::all(0);
        row->setButtonStyle(style);
        // The slot runs long after this loop and its local array are gone, so the factor is
        // captured by value.
        const double zoom = value;
        connect(row, &CVButton::clicked, this, [this, zoom] { setZoomFromMenu(zoom); });
        // Stored under its label for dropDownRow; opening the menu again replaces the entry with
        // the new button.
        rows_.insert(QString::fromLatin1(text), row);
        // A stretch before each row and one after the last share the leftover height evenly: five
        // rows of 32 take 160 pixels, and six equal gaps divide the rest.
        layout->addStretch(1);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    menu->show();
    menu->raise();
    zoomMenu_ = menu;
}

// Choosing "150%" passes 1.5 to both the toolbar and the controller, so the displayed value and
// the document agree. This runs inside the row's own click, which works because closing the menu
// only schedules its deletion.
void ToolbarPdfViewer::setZoomFromMenu(double zoom) {
    handleZoomPercentageClose();
    toolbar_->setZoomLevel(zoom);
    controller_.setZoomLevel(zoom);
}

void ToolbarPdfViewer::handleZoomPercentageClose() {
    // Makes the call free of effect when nothing is open, so callers need not check. The menu is
    // hidden at once but deleted later, since a button inside it may still be delivering its
    // click.
    if (!zoomMenu_) return;
    toolbar_->changeToolbarItemFillColor(QStringLiteral("Zoom"), false);
    zoomMenu_->deleteLater();
    zoomMenu_->hide();
    zoomMenu_ = nullptr;
}

// Builds the menu from the current layout members. With the continuous options enabled it also
// lists the two scroll directions, and the height is computed for that longer form. Choosing
// "Continuous Page" does not change the layout yet; it reopens this menu so that a direction can
// be picked.
void ToolbarPdfViewer::showSettingsMenu() {
    toolbar_->changeToolbarItemFillColor(QStringLiteral("Settings"), true);
    QWidget* anchor = toolbar_->settingsAnchor();
    const double anchorTop = anchor->mapTo(window(), QPoint(0, 0)).y();
    // A square window counts as portrait, since the width must be strictly greater.
    const bool landscape = window()->width() > window()->height();
    const double h = settingsDropDownHeight(landscape, window()->height(), anchorTop,
                                            canShowContinuousModeOptions_);
    auto* menu = showDropDownOverlay(
        anchor, QSize(static_cast<int>(kSettingsDropDownWidth), static_cast<int>(h)), true);
    menu->setAccessibleName(QStringLiteral("View settings"));
    auto* scroll = new QScrollArea(menu);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area fills the menu while the content stays 191 pixels high, so a menu shortened
    // to fit a low window can still be scrolled to its last row.
    scroll->setGeometry(menu->rect());
    auto* content = new QWidget;
    // Four rows of 40 plus the top margin of 8 use 168 of the 191 pixels, leaving 23 for the
    // divider and the stretch.
    content->setFixedSize(191, 191);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    const QColor marked = light_ ? QColor(0xFFE5E5E5) : QColor(0xFF525252);
    // Captures locals by reference, which is fine because it is called only while this method
    // runs. The onChosen handlers outlive the method and therefore capture just this.
    const auto row = [&](const QString& text, bool isMarked, auto onChosen) {
        auto* b = new CVButton(CVButtonVariant::text, text, content);
        b->setFixedSize(191, 40);
        b->setColor(toolbar_->state().textColor);
        b->setAccessibleName(text);
        CVButtonStyle style;
        style.mainAxisAlignment = MainAxisAlignment::start;
        style.padding = QMarginsF(29, 0, 0, 0);
        style.borderRadius = CornerRadii::all(0);
        b->setButtonStyle(style);
        if (isMarked) {
            b->setAutoFillBackground(true);
            QPalette p = b->palette();
            p.setColor(QPalette::Window, marked);
            b->setPalette(p);
        }
        b->setProperty("marked", isMarked);
        connect(b, &CVButton::clicked, this, onChosen);
        rows_.insert(text, b);
        layout->addWidget(b);
    };
    // Differs from isContinuous_ between choosing "Continuous Page" and choosing a direction:
    // isContinuous_ is already true while layout_ is still single page, so neither direction row
    // is marked.
    const bool continuousLayout = layout_ == PageLayoutMode::continuous;
    row(QStringLiteral("Continuous Page"), isContinuous_, [this] {
        // With the directions already listed there is nothing to add, so the menu stays as it is.
        if (canShowContinuousModeOptions_) return;
        // Closing must precede the assignments: layout_ is still single page here, so the close
        // handler resets both flags, and setting them earlier would reopen the menu without its
        // direction rows.
        handleSettingsMenuClose();
        canShowContinuousModeOptions_ = true;
        isContinuous_ = true;
        showSettingsMenu();
    });
    row(QStringLiteral("Page by page"), !isContinuous_, [this] {
        // If the layout was continuous, the close handler leaves the flags alone, so they are
        // reset explicitly below.
        handleSettingsMenuClose();
        isContinuous_ = false;
        layout_ = PageLayoutMode::singlePage;
        canShowContinuousModeOptions_ = false;
        if (viewer_) viewer_->setPageLayoutMode(layout_);
    });
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    if (canShowContinuousModeOptions_) {
        row(QStringLiteral("Vertical scrolling"), isVertical_ && continuousLayout, [this] {
            isVertical_ = true;
            direction_ = ScrollDirection::vertical;
            // Has to be set before the menu closes. With the old single page value, the close
            // handler would treat the choice as abandoned and clear the continuous flags. The
            // horizontal row follows the same order.
            layout_ = PageLayoutMode::continuous;
            if (viewer_) {
                viewer_->setScrollDirection(direction_);
                viewer_->setPageLayoutMode(layout_);
            }
            handleSettingsMenuClose();
        });
        row(QStringLiteral("Horizontal scrolling"), !isVertical_ && continuousLayout, [this] {
            isVertical_ = false;
            direction_ = ScrollDirection::horizontal;
            layout_ = PageLayoutMode::continuous;
            if (viewer_) {
                viewer_->setScrollDirection(direction_);
                viewer_->setPageLayoutMode(layout_);
            }
            handleSettingsMenuClose();
        });
    }
    layout->addStretch(1);
    // The scroll area takes ownership of the content, which was created without a parent. It is
    // passed over once its size and layout are complete.
    scroll->setWidget(content);
    menu->show();
    menu->raise();
    settingsMenu_ = menu;
}

void ToolbarPdfViewer::handleSettingsMenuClose() {
    // This line and the undo step run even with no menu open, so the toolbar and the flags end up
    // consistent after each call. Choosing "Continuous Page" and then clicking in the document
    // returns to a menu with "Page by page" marked.
    toolbar_->changeToolbarItemFillColor(QStringLiteral("Settings"), false);
    // A "Continuous Page" choice without a direction is undone.
    if (layout_ == PageLayoutMode::singlePage) {
        isContinuous_ = false;
        canShowContinuousModeOptions_ = false;
    }
    if (!settingsMenu_) return;
    settingsMenu_->hide();
    settingsMenu_->deleteLater();
    settingsMenu_ = nullptr;
}

CVButton* ToolbarPdfViewer::dropDownRow(const QString& label) const {
    // Returns null for a label that has not been inserted, such as "Copy" before the copy menu was
    // first shown.
    return rows_.value(label);
}

// ---- search panel ----

void ToolbarPdfViewer::showTextSearchMenu() {
    // Unlike the zoom and settings buttons this one does not toggle: a second click keeps the open
    // panel with its text and result.
    if (searchPanel_) return;
    toolbar_->changeToolbarItemFillColor(QStringLiteral("Search"), true);
    // The callback lets the panel's close button go through handleSearchMenuClose, which also
    // resets the toolbar highlight and searchPanel_.
    auto* panel = new TextSearchOverlay(
        controller_, [this] { handleSearchMenuClose(); }, light_, cvThemeOf(this).primaryColor(),
        window());
    const double anchorTop = toolbar_->searchAnchor()->mapTo(window(), QPoint(0, 0)).y();
    panel->move(searchPanelTopLeft(window()->width(), anchorTop).toPoint());
    panel->show();
    panel->raise();
    panel->field()->setFocus(Qt::OtherFocusReason);
    searchPanel_ = panel;
}

// Clears the result while the panel still exists, so the highlights go away together with it. A
// click on the panel's close button arrives here from inside the panel's own method, which is why
// deletion is deferred.
void ToolbarPdfViewer::handleSearchMenuClose() {
    if (!searchPanel_) return;
    toolbar_->changeToolbarItemFillColor(QStringLiteral("Search"), false);
    searchPanel_->clearSearchResult();
    searchPanel_->hide();
    searchPanel_->deleteLater();
    searchPanel_ = nullptr;
}

// ---- copy menu ----

void ToolbarPdfViewer::onSelectionChanged(const QString& text, const QRectF& region) {
    // An empty text means the selection is gone. The stored selection is reset before the menu
    // closes, so a later context request cannot bring the menu back for it.
    if (text.isEmpty()) {
        if (copyMenu_) {
            lastSelection_.reset();
            handleContextMenuClose();
        }
        return;
    }
    // While the menu is open, both it and the stored text and region are left unchanged.
    if (copyMenu_) return;
    lastSelection_ = LastSelection{text, region};
    showContextMenu(std::nullopt);
}

void ToolbarPdfViewer::onContextRequested(const QPointF& globalPosition) {
    // The region is in global coordinates, like the position, so they can be compared directly.
    // Requests outside the selected area are ignored.
    if (!lastSelection_ || !lastSelection_->region.contains(globalPosition)) return;
    // showContextMenu overwrites copyMenu_, so the open menu has to be released first.
    handleContextMenuClose();
    showContextMenu(globalPosition);
}

// Places the copy menu near the selection, or near the pointer when a position is given. Without a
// stored selection or a viewer nothing is shown.
void ToolbarPdfViewer::showContextMenu(std::optional<QPointF> globalPosition) {
    if (!lastSelection_ || !viewer_) return;
    const QPoint origin = window()->mapToGlobal(QPoint(0, 0));
    const double viewerTop = viewer_->pagesView()->mapTo(window(), QPoint(0, 0)).y();
    // Moves the global region into window coordinates: with the window at (100, 50), a region
    // starting at (300, 250) starts at (200, 200).
    const QRectF region = lastSelection_->region.translated(-origin);
    std::optional<QPointF> pointer;
    if (globalPosition) pointer = *globalPosition - QPointF(origin);
    const auto at = copyMenuTopLeft(viewerTop, region, pointer, window()->height());
    // The placement rule may yield no position, in which case no menu is created and copyMenu_
    // stays null.
    if (!at) return;
    auto* menu = new QFrame(window());
    menu->setAutoFillBackground(true);
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, light_ ? QColor(Qt::white) : QColor(0xFF424242));
    menu->setPalette(pal);
    addMenuShadow(menu);
    menu->setGeometry(QRect(
        at->toPoint(), QSize(static_cast<int>(kCopyMenuWidth), static_cast<int>(kCopyMenuHeight))));
    auto* copy = new CVButton(CVButtonVariant::text, QStringLiteral("Copy"), menu);
    copy->setGeometry(menu->rect());
    copy->setColor(light_ ? QColor(Qt::black) : QColor(Qt::white));
    copy->setAccessibleName(QStringLiteral("Copy"));
    connect(copy, &CVButton::clicked, this, [this] {
        // The text is copied out before the selection is cleared, since clearing may report back
        // through onSelectionChanged, which can reset lastSelection_.
        const QString text = lastSelection_ ? lastSelection_->text : QString();
        handleContextMenuClose();
        controller_.clearSelection();
        QApplication::clipboard()->setText(text);
    });
    rows_.insert(QStringLiteral("Copy"), copy);
    menu->show();
    menu->raise();
    copyMenu_ = menu;
}

void ToolbarPdfViewer::handleContextMenuClose() {
    // Leaves lastSelection_ in place, so a context request inside the same region can open the
    // menu again.
    if (!copyMenu_) return;
    copyMenu_->hide();
    copyMenu_->deleteLater();
    copyMenu_ = nullptr;
}

// ---- password ----

void ToolbarPdfViewer::showWebPasswordDialogue() {
    // Builds the prompt once and leaves it hidden; onLoadFailed shows it when a password is
    // needed. Enter in the field and OPEN both lead to handlePasswordValidation, and the close
    // button and CANCEL both lead to hidePasswordPanel.
    auto* panel = new QFrame(body_);
    panel->setFixedSize(500, 200);
    panel->setAutoFillBackground(true);
    panel->setAccessibleName(QStringLiteral("Password required"));
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, light_ ? QColor(Qt::white) : QColor(0xFF424242));
    panel->setPalette(pal);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(hostLabel(QStringLiteral("Password required"), 20, panel, true));
    header->addStretch(1);
    auto* close = new CVButton(CVButtonVariant::text, panel);
    close->setChildGlyph(glyphs::close);
    close->setFixedSize(36, 36);
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &CVButton::clicked, this, &ToolbarPdfViewer::hidePasswordPanel);
    header->addWidget(close);
    column->addLayout(header);
    QLabel* message = hostLabel(
        QStringLiteral("The document is password protected.Please enter a password"), 16, panel);
    // Wider than the panel in most fonts: it wraps instead of being cut off.
    message->setWordWrap(true);
    column->addWidget(message);
    auto* fieldRow = new QHBoxLayout;
    passwordField_ = new QLineEdit(panel);
    auto* style = new StarPasswordStyle;
    // setStyle does not take ownership, so the field is made the parent and the style is deleted
    // with it.
    style->setParent(passwordField_);
    passwordField_->setStyle(style);
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordField_->setPlaceholderText(QStringLiteral("Password"));
    passwordField_->setAccessibleName(QStringLiteral("Password"));
    passwordField_->setContextMenuPolicy(Qt::NoContextMenu);
    passwordField_->setFixedHeight(36);
    connect(passwordField_, &QLineEdit::returnPressed, this,
            &ToolbarPdfViewer::handlePasswordValidation);
    fieldRow->addWidget(passwordField_, 1);
    eye_ = new CVButton(CVButtonVariant::text, panel);
    eye_->setChildGlyph(glyphs::visibility);
    eye_->setAccessibleName(QStringLiteral("Show password"));
    // The glyph and accessible name describe what the next click will do, so both change together
    // with the echo mode.
    connect(eye_, &CVButton::clicked, this, [this] {
        isObscured_ = !isObscured_;
        passwordField_->setEchoMode(isObscured_ ? QLineEdit::Password : QLineEdit::Normal);
        eye_->setChildGlyph(isObscured_ ? glyphs::visibility : glyphs::visibilityOff);
        eye_->setAccessibleName(isObscured_ ? QStringLiteral("Show password")
                                            : QStringLiteral("Hide password"));
    });
    fieldRow->addWidget(eye_);
    column->addLayout(fieldRow);
    errorLabel_ = hostLabel(QString(), 14, panel, true);
    QPalette errorPal = errorLabel_->palette();
    errorPal.setColor(QPalette::WindowText, cvThemeOf(this).colorScheme.error);
    errorLabel_->setPalette(errorPal);
    errorLabel_->hide();
    column->addWidget(errorLabel_);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new CVButton(CVButtonVariant::text, QStringLiteral("CANCEL"), panel);
    connect(cancel, &CVButton::clicked, this, &ToolbarPdfViewer::hidePasswordPanel);
    auto* open = new CVButton(CVButtonVariant::text, QStringLiteral("OPEN"), panel);
    connect(open, &CVButton::clicked, this, &ToolbarPdfViewer::handlePasswordValidation);
    buttons->addWidget(cancel);
    buttons->addWidget(open);
    column->addLayout(buttons);

    // Centred over the document.
    auto* holder = new QWidget(body_);
    // The stacked layout stretches a page over the whole body, so the fixed-size panel sits inside
    // this full-size holder. Equal stretches centre it: in a body of 900 by 600, the 500 by 200
    // panel starts at (200, 200).
    auto* grid = new QVBoxLayout(holder);
    grid->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addStretch(1);
    middle->addWidget(panel);
    middle->addStretch(1);
    grid->addLayout(middle);
    grid->addStretch(1);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    // passwordPanel_ refers to the holder and not to the inner frame, so showing or hiding it
    // affects the entire page. It must start hidden because the stack shows its pages together.
    holder->hide();
    bodyStack_->addWidget(holder);
    passwordPanel_ = holder;
}

void ToolbarPdfViewer::handlePasswordValidation() {
    // Opens the same file again with the typed password. The outcome arrives by signal: onLoaded
    // hides the panel, while another password failure finds it visible and reports an invalid
    // password. The focus goes back to the field because clicking OPEN may have taken it.
    password_ = passwordField_->text();
    passwordField_->setFocus(Qt::OtherFocusReason);
    if (viewer_) viewer_->open(path_, password_);
}

void ToolbarPdfViewer::hidePasswordPanel() {
    // Resetting the flag makes the next password failure count as a first request, shown without
    // an error, rather than as a wrong entry.
    isPasswordPanelVisible_ = false;
    passwordPanel_->hide();
    passwordField_->clearFocus();
    passwordField_->clear();
}

void ToolbarPdfViewer::onLoadFailed(const QString& description) {
    // The kind of failure is recognised by this lowercase word in the description. The match is
    // case-sensitive, so a text containing only "Password" is reported as a general failure.
    if (description.contains(QLatin1String("password"))) {
        openFailure_.clear();
        failure_->hide();
        // A visible panel means a password was just tried, so the field is emptied for another
        // attempt. Otherwise this is the first request and the panel appears without an error
        // text.
        if (isPasswordPanelVisible_) {
            errorText_ = QStringLiteral("Invalid password");
            passwordField_->clear();
            passwordField_->setFocus(Qt::OtherFocusReason);
        } else {
            errorText_.clear();
            isPasswordPanelVisible_ = true;
            passwordPanel_->show();
            passwordPanel_->raise();
            if (!passwordField_->hasFocus()) passwordField_->setFocus(Qt::OtherFocusReason);
        }
        errorLabel_->setText(errorText_);
        errorLabel_->setVisible(!errorText_.isEmpty());
        return;
    }
    // Any other reason: say that the file cannot be shown instead of leaving an empty viewer.
    openFailure_ = corvanta::tr("file_viewer.open_failed") + QStringLiteral(" (") + description +
                   QLatin1Char(')');
    failure_->setText(openFailure_);
    failure_->show();
    failure_->raise();
}

// Holds the text of the last general failure; a password request or a successful load empties it.
QString ToolbarPdfViewer::openFailureText() const {
    return openFailure_;
}

void ToolbarPdfViewer::onLoaded() {
    openFailure_.clear();
    if (failure_) failure_->hide();
    if (isPasswordPanelVisible_) hidePasswordPanel();
    // Copies the factor the controller holds after loading, so the toolbar does not keep showing
    // one from before.
    toolbar_->setZoomLevel(controller_.zoomLevel());
}

void ToolbarPdfViewer::closeOverlays() {
    handleZoomPercentageClose();
    handleSearchMenuClose();
    handleContextMenuClose();
    handleSettingsMenuClose();
    // The overlays live in the window: remove them now, not later.
    for (QWidget* w : {static_cast<QWidget*>(zoomMenu_), static_cast<QWidget*>(searchPanel_.data()),
                       static_cast<QWidget*>(copyMenu_), static_cast<QWidget*>(settingsMenu_)})
        delete w;
}

}  // namespace corvanta::pdf
