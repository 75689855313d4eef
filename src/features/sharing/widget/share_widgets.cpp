/*
 * Builds the plain-text labels and framed boxes of the sharing lists, and a layout that wraps
 * items into lines. Measuring a height and applying a geometry both run through place(), so the
 * height a parent reserves matches what is laid out. The layout owns its items until takeAt()
 * hands one back.
 */
#include "features/sharing/widget/share_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace corvanta {

QLabel* shareText(const QString& text, CVTextStyle style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(cvFont(style));
    label->setWordWrap(false);
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    QLabel* label = shareText(text, CVTextStyle::mediumBody, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QWidget* framedRow(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setObjectName(QStringLiteral("shareRow"));
    return frame;
}

ShareFlowLayout::ShareFlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass, so they are freed here.
ShareFlowLayout::~ShareFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ShareFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* ShareFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize ShareFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void ShareFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int ShareFlowLayout::place(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // right() is one less than left plus width, hence the + 1: with width 100 and gap 10, two
        // items of 45 end exactly at 100 and share a line. The lineHeight test keeps an item wider
        // than the line from wrapping again at a line's start.
        if (x + hint.width() > rect.right() + 1 && lineHeight > 0) {
            x = rect.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

}  // namespace corvanta
