/*
 * Builds the PDF viewer's bar and keeps it in step with the viewer's controller. A click on a
 * button ends in press(), which reports an action name to the owner's callback and, for paging and
 * zoom, drives the controller. The controller's changed signal comes back through pageChanged() to
 * refresh(), which sets the enabled states and the texts. The buttons are kept in a map under
 * their tooltips, whose spelling differs from some action names. A callback can delete the bar, so
 * press() and pageEntered() watch it through a QPointer.
 */
#include "widgets/pdf_viewer/pdf_toolbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "corvanta_ui/button.h"
#include "file_viewer/pdf_toolbar_rules.h"
#include "widgets/pdf_viewer/pdf_icons.h"
#include "widgets/pdf_viewer/pdf_viewer.h"

namespace corvanta::pdf_toolbar {

namespace {

// The opacity runs from 0 to 1; 0.54, for instance, is an alpha of about 138 out of 255.
QColor toolbarAlpha(Qt::GlobalColor c, double opacity) {
    QColor color(c);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// A thin vertical line between groups, inset 12 px at top and bottom.
class GroupDivider : public QWidget {
public:
    GroupDivider(QWidget* parent, bool marginLeft) : QWidget(parent), marginLeft_(marginLeft) {
        // One pixel for the line and eight for the margin, which lies left of the line when
        // marginLeft is true and right of it otherwise.
        setFixedWidth(9);
    }
    void setColor(QColor color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int x = marginLeft_ ? 8 : 0;
        // In a divider as high as the 56 px bar the line is 32 px long.
        p.fillRect(QRect(x, 12, 1, height() - 24), color_);
    }

private:
    bool marginLeft_;
    QColor color_;
};

}  // namespace

// Sets the theme's values only. The page count, zoom level and fills keep their defaults, so
// assigning the result over a bar in use would lose them; setLight() copies the five theme fields
// one by one for that reason.
ToolbarState toolbarColors(bool light) {
    ToolbarState s;
    s.isLight = light;
    s.enabledColor = light ? toolbarAlpha(Qt::black, 0.54) : toolbarAlpha(Qt::white, 0.65);
    s.disabledColor = light ? toolbarAlpha(Qt::black, 0.12) : toolbarAlpha(Qt::white, 0.12);
    s.textColor = light ? toolbarAlpha(Qt::black, 0.87) : toolbarAlpha(Qt::white, 0.87);
    // press() compares the pan button's fill with these same two values, so a change here has to
    // be made there as well.
    s.highlightColor = light ? QColor(0xFFD2D2D2) : QColor(0xFF525252);
    return s;
}

// An empty value takes the fill away, and the box then paints nothing.
void FillBox::setFill(std::optional<QColor> fill) {
    fill_ = fill;
    update();
}

void FillBox::paintEvent(QPaintEvent*) {
    if (!fill_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(*fill_);
    // The fill sits behind the button, not behind the box's margin.
    QRect r = rect();
    // The first child is the button, the only child the toolbar gives a box. A box without
    // children is filled over its whole area.
    if (!children().isEmpty())
        if (auto* w = qobject_cast<QWidget*>(children().first())) r = w->geometry();
    p.drawRoundedRect(r, 4, 4);
}

Toolbar::Toolbar(pdf::PdfViewerController& controller, OnTap onTap, bool light, QWidget* parent)
    : QWidget(parent), controller_(controller), onTap_(std::move(onTap)) {
    state_ = toolbarColors(light);
    state_.pageCount = controller_.pageCount();
    setAccessibleName(QStringLiteral("Custom toolbar"));
    setFixedHeight(56);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);  // the empty first group

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    pageField_ = new QLineEdit(this);
    pageField_->setFixedSize(48, 24);
    pageField_->setAlignment(Qt::AlignCenter);
    pageField_->setMaxLength(pdf::kPageFieldMaxLength);
    pageField_->setContextMenuPolicy(Qt::NoContextMenu);
    pageField_->setDragEnabled(false);
    pageField_->setAccessibleName(QStringLiteral("Page number"));
    pageField_->setFrame(false);
    // The field keeps its own handling of the mouse; the filter lets the toolbar see a press
    // before the field does.
    pageField_->installEventFilter(this);
    connect(pageField_, &QLineEdit::returnPressed, this, &Toolbar::pageEntered);
    middle->addWidget(pageField_);
    countLabel_ = new QLabel(this);
    countLabel_->setTextFormat(Qt::PlainText);
    countLabel_->setContentsMargins(6, 0, 0, 0);
    middle->addWidget(countLabel_);
    middle->addWidget(
        iconButton(QStringLiteral("Previous page"), pdf::glyphs::keyboardArrowLeft, 20));
    middle->addWidget(iconButton(QStringLiteral("Next page"), pdf::glyphs::keyboardArrowRight, 21));
    auto* d1 = new GroupDivider(this, true);
    dividers_.append(d1);
    middle->addWidget(d1);

    zoomBox_ = new FillBox(this);
    zoomBox_->setFixedSize(80, 36);
    auto* zoom = new CVButton(CVButtonVariant::text, QStringLiteral("100%"), zoomBox_);
    zoom->setTrailingGlyph(pdf::glyphs::keyboardArrowDown);
    // The 8 px left free in the 80 px box are the margin, which the box leaves out when it paints
    // its fill.
    zoom->setGeometry(8, 0, 72, 36);
    zoom->setAccessibleName(QStringLiteral("Zoom percentage"));
    zoom->setNoFeedback(true);
    buttons_.insert(QStringLiteral("Zoom percentage"), zoom);
    // The map key is "Zoom percentage" but the action is "Zoom Percentage". Both comparisons heed
    // case, so the two spellings cannot be swapped.
    connect(zoom, &CVButton::clicked, this, [this] { press(QStringLiteral("Zoom Percentage")); });
    middle->addWidget(zoomBox_);
    middle->addWidget(iconButton(QStringLiteral("Zoom out"), pdf::glyphs::removeCircleOutline, 20));
    middle->addWidget(iconButton(QStringLiteral("Zoom in"), pdf::glyphs::addCircleOutline, 20));
    auto* d2 = new GroupDivider(this, true);
    dividers_.append(d2);
    middle->addWidget(d2);
    middle->addWidget(iconButton(QStringLiteral("Pan mode"), pdf::glyphs::panTool, 20, &panBox_));
    row->addLayout(middle);
    // With an equal stretch on both sides the middle group is centred in what the end group
    // leaves, not in the bar. In a bar of 1000 px with a middle group of 400 and an end group of
    // 141, each stretch gets about 229.
    row->addStretch(1);

    auto* end = new QHBoxLayout;
    end->setSpacing(0);
    end->addWidget(
        iconButton(QStringLiteral("View settings"), pdf::glyphs::settings, 20, &settingsBox_));
    end->addWidget(iconButton(QStringLiteral("Bookmark"), pdf::glyphs::bookmarkBorder, 20));
    auto* d3 = new GroupDivider(this, false);
    dividers_.append(d3);
    end->addWidget(d3);
    end->addWidget(iconButton(QStringLiteral("Search"), pdf::glyphs::search, 20, &searchBox_));
    row->addLayout(end);

    connect(&controller_, &pdf::PdfViewerController::changed, this, &Toolbar::pageChanged);
    // refresh() does not write the field, so its first page number is set here.
    pageField_->setText(QString::number(controller_.pageNumber()));
    // Comes last because it colours the dividers, the label, the field and all the buttons, which
    // must exist by then, and ends with the first refresh().
    setLight(light);
}

Toolbar::~Toolbar() = default;

QSize Toolbar::sizeHint() const {
    return {QWidget::sizeHint().width(), 56};
}

// Makes a 36 px button in a box of 44 px and files it under its tooltip, the key by which
// refresh() and the anchors find it. The caller gets the box for the layout, and through boxOut a
// pointer to it if the fill is to be changed later.
QWidget* Toolbar::iconButton(const QString& tooltip, char16_t glyph, int size, FillBox** boxOut) {
    auto* box = new FillBox(this);
    box->setFixedSize(44, 36);
    // "Bookmark", "Search" and "View settings" keep their margin on the right.
    const bool marginRight = tooltip == QLatin1String("Bookmark") ||
                             tooltip == QLatin1String("Search") ||
                             tooltip == QLatin1String("View settings");
    auto* b = new CVButton(CVButtonVariant::text, box);
    b->setChildGlyph(glyph);
    b->setGlyphSize(size);
    b->setGeometry(marginRight ? 0 : 8, 0, 36, 36);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setNoFeedback(true);
    buttons_.insert(tooltip, b);
    static const QMap<QString, QString> actions = {
        {QStringLiteral("Previous page"), QStringLiteral("Previous Page")},
        {QStringLiteral("Next page"), QStringLiteral("Next Page")},
        {QStringLiteral("Zoom out"), QStringLiteral("Zoom Out")},
        {QStringLiteral("Zoom in"), QStringLiteral("Zoom In")},
        {QStringLiteral("Pan mode"), QStringLiteral("Pan mode")},
        {QStringLiteral("View settings"), QStringLiteral("View settings")},
        {QStringLiteral("Bookmark"), QStringLiteral("Bookmarks")},
        {QStringLiteral("Search"), QStringLiteral("Search")}};
    // A tooltip missing from the table gives an empty action, for which press() does nothing. A
    // new button therefore needs a row here and a branch there.
    const QString action = actions.value(tooltip);
    connect(b, &CVButton::clicked, this, [this, action] { press(action); });
    if (boxOut) *boxOut = box;
    return box;
}

void Toolbar::press(const QString& name) {
    QPointer<Toolbar> self(this);
    // Checks that the bar still exists before it touches onTap_, which is a member and would go
    // with it.
    const auto report = [this, self](const QString& action) {
        if (self && onTap_) onTap_(action);
    };
    if (name == QLatin1String("Previous Page")) {
        report(name);
        controller_.previousPage();
    } else if (name == QLatin1String("Next Page")) {
        report(name);
        controller_.nextPage();
    } else if (name == QLatin1String("Zoom Percentage")) {
        report(name);
    } else if (name == QLatin1String("Zoom Out") || name == QLatin1String("Zoom In")) {
        report(name);
        // The callback may have deleted the bar, and the next lines read its state.
        if (!self) return;
        const double next = name == QLatin1String("Zoom In") ? pdf::zoomInStep(state_.zoomLevel)
                                                             : pdf::zoomOutStep(state_.zoomLevel);
        // Set before the controller is told, so that a changed signal sent during that call finds
        // the bar already at the new level.
        state_.zoomLevel = next;
        if (!qFuzzyCompare(controller_.zoomLevel(), next)) controller_.setZoomLevel(next);
        refresh();
    } else if (name == QLatin1String("Pan mode")) {
        // Both themes' colours count as highlighted, because the fill may have been set before the
        // theme was switched. Compared with the current colour alone, a click after the switch
        // would light the button again instead of clearing it.
        const bool highlighted = state_.panFill && (*state_.panFill == QColor(0xFFD2D2D2) ||
                                                    *state_.panFill == QColor(0xFF525252));
        state_.panFill = highlighted ? std::nullopt : std::optional(state_.highlightColor);
        panBox_->setFill(state_.panFill);
        report(name);
    } else if (name == QLatin1String("View settings") || name == QLatin1String("Search")) {
        // The text selection is dropped before the owner hears of the click, so whatever it opens
        // in answer starts without one.
        controller_.clearSelection();
        report(name);
    } else if (name == QLatin1String("Bookmarks")) {
        report(name);
    }
}

// Takes names of its own, "Zoom", "Search" and "Settings", not the action names of press(); any
// other name is ignored. The pan button is not among them, since press() switches its fill itself.
void Toolbar::changeToolbarItemFillColor(const QString& name, bool selected) {
    FillBox* box = nullptr;
    std::optional<QColor>* fill = nullptr;
    if (name == QLatin1String("Zoom")) {
        box = zoomBox_;
        fill = &state_.zoomFill;
    } else if (name == QLatin1String("Search")) {
        box = searchBox_;
        fill = &state_.searchFill;
    } else if (name == QLatin1String("Settings")) {
        box = settingsBox_;
        fill = &state_.settingsFill;
    } else {
        return;
    }
    *fill = selected ? std::optional(state_.highlightColor) : std::nullopt;
    box->setFill(*fill);
}

// Changes the level the bar shows and steps from, without passing it to the controller.
void Toolbar::setZoomLevel(double zoom) {
    state_.zoomLevel = zoom;
    refresh();
}

void Toolbar::setLight(bool light) {
    const ToolbarState colors = toolbarColors(light);
    state_.isLight = colors.isLight;
    state_.enabledColor = colors.enabledColor;
    state_.disabledColor = colors.disabledColor;
    state_.textColor = colors.textColor;
    state_.highlightColor = colors.highlightColor;
    for (auto* d : dividers_)
        static_cast<GroupDivider*>(d)->setColor(light ? toolbarAlpha(Qt::black, 0.24)
                                                      : toolbarAlpha(Qt::white, 0.26));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, state_.textColor);
    pal.setColor(QPalette::Text, state_.textColor);
    // Lets the bar's background show through the field.
    pal.setColor(QPalette::Base, Qt::transparent);
    countLabel_->setPalette(pal);
    pageField_->setPalette(pal);
    for (CVButton* b : buttons_) b->setColor(state_.enabledColor);
    // Must follow the loop, which has just given this button the icon colour too; its label is
    // text and takes the text colour.
    buttons_.value(QStringLiteral("Zoom percentage"))->setColor(state_.textColor);
    refresh();
}

QWidget* Toolbar::zoomAnchor() const {
    return buttons_.value(QStringLiteral("Zoom percentage"));
}
QWidget* Toolbar::settingsAnchor() const {
    return buttons_.value(QStringLiteral("View settings"));
}
QWidget* Toolbar::searchAnchor() const {
    return buttons_.value(QStringLiteral("Search"));
}

QString Toolbar::zoomText() const {
    return pdf::zoomLabel(state_.zoomLevel, controller_.pageNumber());
}

// For twelve pages the text is "of  12", with two spaces.
QString Toolbar::pageCountText() const {
    return QStringLiteral("of  ") + QString::number(state_.pageCount);
}

bool Toolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pageField_ && event->type() == QEvent::MouseButtonPress &&
        pageField_->isEnabled()) {
        pageField_->setFocus(Qt::MouseFocusReason);
        // The field handles the press after this filter returns, which places the cursor and drops
        // any selection. Selecting on the next turn of the event loop comes after that. The field
        // is the timer's context, so nothing runs if it has been destroyed meanwhile.
        QTimer::singleShot(0, pageField_, [f = pageField_] { f->selectAll(); });
        if (onTap_) onTap_(QStringLiteral("Jump to the page"));
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void Toolbar::pageEntered() {
    QPointer<Toolbar> self(this);
    // The field has no validator, so its text can be anything up to the maximum length; the rules
    // decide from it and the current page whether to jump, put the old number back or leave the
    // text.
    const pdf::PageEntryOutcome outcome = pdf::pageEntryOutcome(
        pageField_->text(), controller_.pageNumber(), controller_.pageCount());
    switch (outcome.kind) {
        case pdf::PageEntryOutcome::jump:
            controller_.jumpToPage(outcome.page);
            // A jump can set off signals whose receivers delete the bar.
            if (!self) return;
            // The focus goes to the toolbar itself, so the field keeps no keyboard focus.
            setFocus(Qt::OtherFocusReason);
            if (onTap_) onTap_(QStringLiteral("Navigated"));
            break;
        case pdf::PageEntryOutcome::restore:
            pageField_->setText(QString::number(controller_.pageNumber()));
            break;
        case pdf::PageEntryOutcome::unchanged:
        case pdf::PageEntryOutcome::keepAsTyped:
            break;
    }
    if (!self) return;
    if (onTap_) onTap_(QStringLiteral("Navigated"));
    if (!self) return;
    // Gives up the focus for the outcomes that did not jump. While the field has it, pageChanged()
    // leaves the text alone, so a field that kept it would stop following the page.
    if (pageField_->hasFocus()) setFocus(Qt::OtherFocusReason);
}

void Toolbar::pageChanged() {
    if (!qFuzzyCompare(state_.zoomLevel, controller_.zoomLevel()))
        state_.zoomLevel = controller_.zoomLevel();
    if (state_.pageCount != controller_.pageCount()) state_.pageCount = controller_.pageCount();
    refresh();
    // The field follows the page after the current event.
    if (syncQueued_) return;
    // Several changes within one event share a single timer.
    syncQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        syncQueued_ = false;
        // Read when the timer fires, not when it was queued: after quick changes to pages 3, 4 and
        // 5 the field goes straight to 5.
        const QString page = QString::number(controller_.pageNumber());
        // A focused field is skipped so that a number being typed is not overwritten.
        if (pageField_->text() != page && !pageField_->hasFocus()) pageField_->setText(page);
    });
}

// Works out the enabled states afresh from the page, the page count, the zoom level and whether a
// document is loaded, so it can be called after any change and in any order. A controller without
// a viewer counts as not loaded.
void Toolbar::refresh() {
    const pdf::ToolbarEnables e =
        pdf::toolbarEnables(controller_.pageNumber(), controller_.pageCount(), state_.zoomLevel,
                            controller_.viewer() && controller_.viewer()->isLoaded());
    pageField_->setEnabled(e.pageField);
    countLabel_->setText(pageCountText());
    const auto enable = [this](const char* name, bool on) {
        // A name that is not in the map gives a null pointer and is passed over, so a misspelt one
        // goes unnoticed.
        if (CVButton* b = buttons_.value(QLatin1String(name))) b->setEnabled(on);
    };
    enable("Previous page", e.previousPage);
    enable("Next page", e.nextPage);
    enable("Zoom percentage", e.zoomPercentage);
    enable("Zoom out", e.zoomOut);
    enable("Zoom in", e.zoomIn);
    for (const char* name : {"Pan mode", "View settings", "Bookmark", "Search"})
        enable(name, e.documentButtons);
    // The label is worked out from the page number as well as the zoom level, so it is renewed on
    // page changes too.
    if (CVButton* zoom = buttons_.value(QStringLiteral("Zoom percentage")))
        zoom->setText(zoomText());
}

}  // namespace corvanta::pdf_toolbar
