/*
 * Builds the find panel with its field, match counter, step buttons and option boxes, and drives
 * searches through the viewer's controller. Enter reaches handleSearch, which either asks the
 * controller for a new result or steps within the current one, and ends in refresh, which redraws
 * the counter and buttons from the shared state. Two flags carry that state: isSearched_ says the
 * current text and options were already searched, isResultShown_ says the counter and the clear
 * button are showing. result_ points either to the controller's result or to the panel's own
 * empty_.
 */
#include "widgets/pdf_viewer/text_search_overlay.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "file_viewer/pdf_toolbar_rules.h"
#include "widgets/pdf_viewer/pdf_icons.h"
#include "widgets/pdf_viewer/pdf_viewer.h"

namespace corvanta::pdf {

namespace {
// Turns a named colour into a partly transparent one; black with 0.87 lets 13% of the background
// through.
QColor panelAlpha(Qt::GlobalColor c, double a) {
    QColor color(c);
    color.setAlphaF(static_cast<float>(a));
    return color;
}
}  // namespace

TextSearchOverlay::TextSearchOverlay(PdfViewerController& controller, std::function<void()> onClose,
                                     bool light, QColor primaryColor, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      onClose_(std::move(onClose)),
      light_(light),
      primary_(primaryColor) {
    // Pointing at the member empty_ gives the handlers an object to call before the first search.
    // result_ is a QPointer and turns null if a controller result is destroyed, hence the null
    // checks elsewhere.
    result_ = &empty_;
    setFixedSize(static_cast<int>(kSearchPanelWidth), static_cast<int>(kSearchPanelHeight));
    setAccessibleName(QStringLiteral("Search"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(panelAlpha(Qt::black, 0.3));
    setGraphicsEffect(shadow);

    const QColor text = light ? panelAlpha(Qt::black, 0.87) : panelAlpha(Qt::white, 0.87);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    // A transparent base lets the background filled in paintEvent show through the line edit.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Highlight, primary_);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    auto* title = new QHBoxLayout;
    title->setContentsMargins(16, 8, 8, 0);
    auto* heading = new QLabel(QStringLiteral("Search"), this);
    QFont f = heading->font();
    f.setPixelSize(20);
    f.setWeight(QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    heading->setFont(f);
    title->addWidget(heading);
    title->addStretch(1);
    close_ = new CVButton(CVButtonVariant::text, this);
    close_->setChildGlyph(glyphs::close);
    close_->setGlyphSize(20);
    close_->setFixedSize(36, 36);
    close_->setAccessibleName(QStringLiteral("Close"));
    close_->setNoFeedback(true);
    connect(close_, &CVButton::clicked, this, &TextSearchOverlay::closeSearchMenu);
    title->addWidget(close_);
    column->addLayout(title);

    auto* search = new QHBoxLayout;
    search->setContentsMargins(16, 0, 8, 0);
    search->setSpacing(4);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Find in document"));
    field_->setAccessibleName(QStringLiteral("Find in document"));
    QFont ff = field_->font();
    ff.setPixelSize(15);
    field_->setFont(ff);
    // textEdited fires for typing but not for clear() or setText(), so clearField has to reset
    // isSearched_ itself. The old counter stays visible until the next search.
    connect(field_, &QLineEdit::textEdited, this, [this] { isSearched_ = false; });
    connect(field_, &QLineEdit::returnPressed, this, &TextSearchOverlay::handleSearch);
    search->addWidget(field_, 1);
    fieldButton_ = new CVButton(CVButtonVariant::text, this);
    fieldButton_->setGlyphSize(18);
    fieldButton_->setFixedSize(30, 30);
    fieldButton_->setNoFeedback(true);
    // One button has two roles, and refresh picks its glyph and accessible name from the same
    // flag, so the icon matches what a click does.
    connect(fieldButton_, &CVButton::clicked, this, [this] {
        if (isResultShown_)
            clearField();
        else
            handleSearch();
    });
    search->addWidget(fieldButton_);
    counter_ = new QLabel(this);
    counter_->setTextFormat(Qt::PlainText);
    counter_->setFont(ff);
    search->addWidget(counter_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(24);
    search->addWidget(divider);
    previous_ = new CVButton(CVButtonVariant::text, this);
    previous_->setChildGlyph(glyphs::keyboardArrowLeft);
    previous_->setFixedSize(36, 36);
    previous_->setAccessibleName(QStringLiteral("Previous match"));
    previous_->setNoFeedback(true);
    connect(previous_, &CVButton::clicked, this, [this] {
        if (result_) result_->previousInstance();
        refresh();
    });
    search->addWidget(previous_);
    next_ = new CVButton(CVButtonVariant::text, this);
    next_->setChildGlyph(glyphs::keyboardArrowRight);
    next_->setFixedSize(36, 36);
    next_->setAccessibleName(QStringLiteral("Next match"));
    next_->setNoFeedback(true);
    connect(next_, &CVButton::clicked, this, [this] {
        if (result_) result_->nextInstance();
        refresh();
    });
    search->addWidget(next_);
    column->addLayout(search);

    auto* options = new QHBoxLayout;
    options->setContentsMargins(16, 4, 16, 0);
    options->setSpacing(16);
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
    wholeWord_ = new QCheckBox(QStringLiteral("Whole word"), this);
    // Toggling an option makes the last search stale, so the next Enter searches again instead of
    // stepping to the next match.
    for (QCheckBox* box : {matchCase_, wholeWord_}) {
        box->setFont(ff);
        connect(box, &QCheckBox::toggled, this, [this] {
            isSearched_ = false;
            refresh();
        });
        options->addWidget(box);
    }
    options->addStretch(1);
    column->addLayout(options);

    const QColor icons = light ? panelAlpha(Qt::black, 0.54) : panelAlpha(Qt::white, 0.65);
    for (CVButton* b : {close_, fieldButton_, previous_, next_}) b->setColor(icons);
    // Must come after the widgets are created, because refresh dereferences the field button, the
    // counter and both step buttons.
    refresh();
    field_->setFocus(Qt::OtherFocusReason);
}

QString TextSearchOverlay::counterText() const {
    if (!isResultShown_ || !result_) return {};
    return QString::number(result_->currentInstanceIndex()) + QLatin1Char('/') +
           QString::number(result_->totalInstanceCount());
}

void TextSearchOverlay::handleSearch() {
    // Typing "abc" and pressing Enter runs a search; a second Enter finds isSearched_ set and
    // moves to the next match; adding a letter resets the flag, so the third Enter searches anew.
    if (isSearched_) {
        if (result_) result_->nextInstance();
    } else {
        getSearchResult();
        isResultShown_ = true;
    }
    field_->setFocus(Qt::OtherFocusReason);
    refresh();
}

void TextSearchOverlay::getSearchResult() {
    // Set even if the controller returns null. Further Enter presses then step on empty_ rather
    // than repeating the same search, until the text or an option changes.
    isSearched_ = true;
    const TextSearchOption option =
        searchOptionFor(matchCase_->isChecked(), wholeWord_->isChecked());
    PdfTextSearchResult* found = controller_.searchText(field_->text(), option);
    result_ = found ? found : &empty_;
    // The unique connection prevents repeated refresh calls per change if the controller hands
    // back the same result object for several searches.
    if (found)
        connect(found, &PdfTextSearchResult::changed, this, &TextSearchOverlay::refresh,
                Qt::UniqueConnection);
}

void TextSearchOverlay::clearSearchResult() {
    if (result_) result_->clear();
    refresh();
}

// Clears the result before the flags, then refreshes once more, because the refresh inside
// clearSearchResult still sees isResultShown_ as true.
void TextSearchOverlay::clearField() {
    clearSearchResult();
    field_->clear();
    field_->setFocus(Qt::OtherFocusReason);
    isResultShown_ = false;
    isSearched_ = false;
    refresh();
}

void TextSearchOverlay::closeSearchMenu() {
    // The callback may delete this panel, so a guarded pointer is taken first and members are
    // touched afterwards only if the panel still exists.
    QPointer<TextSearchOverlay> self(this);
    if (onClose_) onClose_();
    if (self) clearSearchResult();
}

void TextSearchOverlay::refresh() {
    fieldButton_->setChildGlyph(isResultShown_ ? glyphs::close : glyphs::search);
    fieldButton_->setAccessibleName(isResultShown_ ? QStringLiteral("Clear search")
                                                   : QStringLiteral("Search"));
    counter_->setVisible(isResultShown_);
    counter_->setText(counterText());
    // Stepping is possible only with at least one match to step to, so a null or empty result
    // disables both buttons.
    const bool has = result_ && result_->hasResult();
    previous_->setEnabled(has);
    next_->setEnabled(has);
    update();
}

void TextSearchOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), light_ ? QColor(Qt::white) : QColor(0xFF424242));
    // The field's underline: 2 px in the primary colour while focused.
    const QRect g = field_->geometry();
    const bool focused = field_->hasFocus();
    // QRect::bottom() is the last row inside the field, so the line starts one row below it: a
    // field with top 40 and height 20 ends at row 59 and the line begins at 60.
    p.fillRect(
        QRect(g.left(), g.bottom() + 1, g.width(), focused ? 2 : 1),
        focused ? primary_ : (light_ ? panelAlpha(Qt::black, 0.42) : panelAlpha(Qt::white, 0.7)));
}

}  // namespace corvanta::pdf
