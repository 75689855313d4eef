/*
 * A line edit whose real text holds raw placeholders while `paintEvent` draws them as chips with
 * readable labels. Edits and caret moves go to the controller, which decides the resulting text
 * and caret, and `refresh` shows its value in the field again. `applying_` is passed along so that
 * changes made while showing that value are not taken for the user's. Gaining focus opens a panel
 * of options above the field; losing it removes the panel, tidies the folder levels and reports
 * the text.
 */
#include "corvanta_ui/template_text_field.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controlled_edit.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr int kPanelHeight = 300;

// A row of the panel that never takes the focus, so the field keeps it.
CVButton* panelButton(CVButtonVariant variant, const QString& text, QWidget* parent) {
    auto* b = new CVButton(variant, text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// `controller_` reads `options_`, so `options_` has to be declared before it in the class.
TemplateTextField::TemplateTextField(Options options, QWidget* parent)
    : QLineEdit(parent),
      options_(std::move(options)),
      controller_(options_.initialText, options_.allowFolders) {
    setReadOnly(options_.readOnly);
    hideOwnText(*this);
    refresh();
    // `textEdited` is sent for the user's edits and not for `setText`, unlike
    // `cursorPositionChanged`, which follows both.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { edited(t); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int n) { caretMoved(n); });
}

// The panel belongs to the window and would outlive the field, with buttons that call into it.
TemplateTextField::~TemplateTextField() {
    removePanel();
}

std::pair<QString, bool> TemplateTextField::labelFor(const QString& id) const {
    // The first match wins. Headings have no value and so never match; the second part of the
    // result marks an id that is not among the options.
    for (const TemplateTextfieldOption& o : options_.options)
        if (o.value == id) return {o.label, false};
    return {options_.fallbackLabel ? options_.fallbackLabel(id) : id, true};
}

void TemplateTextField::refresh() {
    showControllerValue(*this, controller_, applying_);
}

void TemplateTextField::edited(const QString& text) {
    if (applying_) return;
    passEdit(*this, controller_, applying_, text);
    Q_EMIT templateChanged(controller_.text());
}

void TemplateTextField::caretMoved(int pos) {
    passCaretMove(*this, controller_, applying_, pos);
}

void TemplateTextField::insertOption(const TemplateTextfieldOption& option) {
    if (!option.value || isReadOnly()) return;
    // Brings the controller's caret to the one in the field; with the text unchanged `setValue`
    // handles this as a caret move.
    controller_.setValue(TextValue::collapsed(controller_.text(), cursorPosition()));
    controller_.addOptionAtCurPossiton(*option.value);
    refresh();
    Q_EMIT templateChanged(controller_.text());
}

void TemplateTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (!options_.readOnly && !panel_) showPanel();
}

void TemplateTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    removePanel();
    // Levels are tidied on leaving and not while typing, when "a/" on the way to "a/b" would lose
    // its slash.
    controller_.fixFolderStructure();
    refresh();
    Q_EMIT templateChanged(controller_.text());
}

void TemplateTextField::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    placePanel();
}

void TemplateTextField::showPanel() {
    QWidget* host = window();
    if (!host || host == this || width() <= 0) return;
    const CVThemeData& theme = cvThemeOf(this);
    auto* panel = new QFrame(host);
    panel->setObjectName(QStringLiteral("templatePanel"));
    panel->setAccessibleName(corvanta::tr("file_manager.document_types_management.required_tags"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#templatePanel { background: %1; border-radius: 10px; }")
                             .arg(theme.popupMenu.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 14, 0, 0);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    auto* flow = new QVBoxLayout(list);
    flow->setContentsMargins(8, 0, 8, 0);
    QHBoxLayout* row = nullptr;
    for (const TemplateTextfieldOption& option : options_.options) {
        // A heading ends the row: options A, B, heading, C give a row of A and B, then the
        // heading, then a row of C.
        if (!option.value) {
            auto* heading = new QLabel(option.label, list);
            heading->setTextFormat(Qt::PlainText);
            heading->setFont(cvFont(CVTextStyle::largeTitle));
            heading->setContentsMargins(0, 4, 0, 4);
            flow->addWidget(heading);
            row = nullptr;
            continue;
        }
        if (!row) {
            row = new QHBoxLayout();
            flow->addLayout(row);
        }
        auto* chip = panelButton(CVButtonVariant::solid, option.label, list);
        connect(chip, &CVButton::clicked, this, [this, option] { insertOption(option); });
        row->addWidget(chip);
    }
    flow->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    if (options_.showRequiredHint) {
        auto* hint =
            new QLabel(corvanta::tr("file_manager.document_types_management.required_tags"), panel);
        hint->setAlignment(Qt::AlignCenter);
        hint->setFont(cvFont(CVTextStyle::smallBody));
        column->addWidget(hint);
    }
    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(14, 0, 14, 0);
    if (options_.extraActions)
        bottom->addWidget(options_.extraActions(
            panel, [this](const TemplateTextfieldOption& o) { insertOption(o); }));
    bottom->addStretch(1);
    auto* close = panelButton(CVButtonVariant::text, corvanta::tr("common.close"), panel);
    close->setObjectName(QStringLiteral("templatePanelClose"));
    close->setLeadingGlyph(icons::close);
    connect(close, &CVButton::clicked, this, [this] {
        // Clearing the focus runs `focusOutEvent`, which tidies and reports the text; the next
        // focus can then open the panel again.
        removePanel();
        clearFocus();
    });
    bottom->addWidget(close);
    column->addLayout(bottom);
    // Set before `placePanel`, which does nothing without it.
    panel_ = panel;
    placePanel();
    panel->show();
    panel->raise();
}

void TemplateTextField::removePanel() {
    if (panel_) {
        panel_->hide();
        // Deleted later, as the call can come from a click on the panel's own close button, whose
        // handler is still running.
        panel_->deleteLater();
    }
    panel_ = nullptr;
}

void TemplateTextField::placePanel() {
    if (!panel_) return;
    // Bottom centre 8 pixels above the field's top centre, as wide as the field.
    const QPoint top = mapTo(window(), QPoint(0, 0));
    // With the field's top at 400 the panel runs from 400 - 8 - 300 = 92 down to 392.
    panel_->setGeometry(top.x(), top.y() - 8 - kPanelHeight, width(), kPanelHeight);
}

void TemplateTextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const QString raw = text();
    // Where the text starts, worked back from the caret so that scrolling is included: a caret at
    // x 120 behind 50 pixels of text gives 70.
    const double origin =
        cursorRect().center().x() - metrics.horizontalAdvance(raw.left(cursorPosition()));
    auto xAt = [&](int i) { return origin + metrics.horizontalAdvance(raw.left(i)); };
    const QRect box = cursorRect();
    auto plain = [&](int from, int to) {
        if (to <= from) return;
        p.setPen(theme.text);
        p.drawText(QRectF(xAt(from), box.top(), xAt(to) - xAt(from) + 1, box.height()),
                   Qt::AlignVCenter, raw.mid(from, to - from));
    };
    // The lazy match keeps two neighbouring placeholders apart, and an id of other characters than
    // digits is accepted here too.
    static const QRegularExpression tokens(QStringLiteral("\\[\\[!(.*?)\\]\\]|[/\\\\]"));
    QFont chipFont = font();
    chipFont.setPixelSize(10);
    int at = 0;
    for (auto it = tokens.globalMatch(raw); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        plain(at, int(m.capturedStart()));
        at = int(m.capturedEnd());
        // The chip takes the width of the raw placeholder, less a pixel on either side, so the
        // caret still lines up with the text: 40 pixels give a chip of 38.
        const QRectF chip(xAt(int(m.capturedStart())) + 1, box.top() - 1,
                          std::max(2.0, xAt(at) - xAt(int(m.capturedStart())) - 2),
                          box.height() + 2);
        QPainterPath path;
        // A separator is one character long; the length check tells it from an empty "[[!]]",
        // which has nothing captured either.
        if (m.capturedLength(1) == 0 && m.capturedLength() == 1) {
            path.addRoundedRect(chip, 45, 45, Qt::RelativeSize);
            p.fillPath(path, theme.highlight);
            const QPixmap arrow =
                cv::materialIcon(icons::arrowForward, 10, theme.text, devicePixelRatioF());
            p.drawPixmap(chip.center() - QPointF(5, 5), arrow);
            continue;
        }
        const auto [label, unknown] = labelFor(m.captured(1));
        path.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        p.fillPath(path, unknown ? theme.colorScheme.errorContainer : theme.primaryColor());
        p.setPen(theme.colorScheme.onPrimary);
        p.setFont(chipFont);
        p.drawText(chip, Qt::AlignCenter,
                   QFontMetricsF(chipFont).elidedText(label, Qt::ElideRight, chip.width() - 4));
        // `plain` draws with the painter's current font, so the chip's small one must not stay
        // set.
        p.setFont(font());
    }
    plain(at, int(raw.size()));
}

}  // namespace corvanta
