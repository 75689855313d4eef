/*
 * Builds the chips that show search filters and the sideways scrolling row that holds them. The
 * builder functions assemble plain labels and glyphs into a content widget, give it to a
 * FilterItem with its state and handler, and set a readable accessible name. A chip keeps the
 * state it was built with: a click only reports the opposite value, so showing a new state takes a
 * new chip. The summary turns a saved view into chips without handlers, which pass mouse presses
 * on to the widget beneath.
 */
#include "features/smart_search/widgets/filter/filter_items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "corvanta_branding/cv_theme.h"
#include "features/smart_search/widgets/search_glyphs.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// Plain text format shows markup in a tag or library name literally instead of rendering it. Mouse
// transparency lets a press on the text reach the chip. The parent may be null while a chip's
// content is still being assembled.
QLabel* filterPlainLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel* glyphLabel(char16_t glyph, int size, QWidget* parent) {
    auto* label = new QLabel(search_glyphs::glyphText(glyph), parent);
    label->setFont(search_glyphs::glyphFont(size));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A row of plain parts as a chip's content.
QWidget* row(QWidget* parent, const std::function<void(QWidget*, QHBoxLayout*)>& fill) {
    auto* content = new QWidget(parent);
    // The attribute covers the container's children too, so presses on the gaps between the parts
    // also go to the chip.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The callback runs before this function returns, so callers can capture their locals by
    // reference.
    fill(content, layout);
    return content;
}

}  // namespace

FilterItem::FilterItem(QWidget* content, bool selected, bool error, std::optional<QString> message,
                       std::function<void(bool)> onChanged, QWidget* parent)
    : CVButton(CVButtonVariant::soft, parent),
      selected_(selected),
      error_(error),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("filterItem"));
    // The chip takes ownership here, which is why the builders can create the content without a
    // parent.
    content->setParent(this);
    setChildWidget(content);
    const CVThemeData& theme = cvThemeOf(this);
    // Error wins over selected: a chosen library that was not found shows the error colour, not
    // the primary one.
    setColor(error ? theme.colorScheme.error : selected ? theme.primaryColor() : theme.onSurface());
    if (message) setToolTip(*message);
    setCheckable(false);
    // The button is not checkable, so assistive tools learn of the chosen state through this
    // description.
    setAccessibleDescription(selected ? corvanta::tr("common.selected") : QString());
    // Test the member, not the parameter, which was moved from in the initialiser list. Returning
    // early leaves an inert chip without a click connection.
    if (!onChanged_) {
        // Inert: no press effect, the default cursor.
        setNoFeedback(true);
        setCursor(Qt::ArrowCursor);
        return;
    }
    // A chip built with selected true reports false on every click, because selected_ does not
    // change afterwards.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onChanged_) onChanged_(!selected_);
    });
}

// Qt offers an ignored mouse event to the parent widget; a button would otherwise accept the press
// and keep it.
void FilterItem::mousePressEvent(QMouseEvent* event) {
    if (inert()) return event->ignore();
    CVButton::mousePressEvent(event);
}

// The release has to be passed on as well, so that the widget beneath sees both halves of the
// click.
void FilterItem::mouseReleaseEvent(QMouseEvent* event) {
    if (inert()) return event->ignore();
    CVButton::mouseReleaseEvent(event);
}

// Qt sends this in place of the second press of a double click, so it is passed on like a press.
void FilterItem::mouseDoubleClickEvent(QMouseEvent* event) {
    if (inert()) return event->ignore();
    CVButton::mouseDoubleClickEvent(event);
}

FilterItem* tagFilterItem(const QString& text, bool selected, std::function<void(bool)> onChanged,
                          QWidget* parent) {
    auto* item = new FilterItem(filterPlainLabel(text, nullptr), selected, false, std::nullopt,
                                std::move(onChanged), parent);
    item->setAccessibleName(text);
    return item;
}

// Parts "A" and "B" appear as A, a chevron, B, and are read out as "A > B". A missing library gets
// both the error colour and a tooltip.
FilterItem* driveFilterItem(const QStringList& labelParts, bool notFound, bool selected,
                            std::function<void(bool)> onChanged, QWidget* parent) {
    QWidget* content = row(nullptr, [&](QWidget* w, QHBoxLayout* layout) {
        for (qsizetype i = 0; i < labelParts.size(); ++i) {
            if (i > 0) layout->addWidget(glyphLabel(search_glyphs::chevronRight, 14, w));
            layout->addWidget(filterPlainLabel(labelParts[i], w));
        }
    });
    auto* item = new FilterItem(
        content, selected, notFound,
        notFound ? std::optional(corvanta::tr("document_library.not_found")) : std::nullopt,
        std::move(onChanged), parent);
    item->setAccessibleName(labelParts.join(QStringLiteral(" > ")));
    return item;
}

FilterItem* documentTypeFilterItem(const BackEndDocumentTypeResult& type, bool selected,
                                   std::function<void(bool)> onChanged, QWidget* parent) {
    auto* item = new FilterItem(filterPlainLabel(type.name, nullptr), selected, false, std::nullopt,
                                std::move(onChanged), parent);
    item->setAccessibleName(type.name);
    return item;
}

// The index counts from zero, so the first key shows "1", followed by a down arrow when descending
// or an up arrow otherwise. The chip is always built as selected, so a click reports false.
FilterItem* orderOperationFilterItem(const BackEndOrderOperation& order, int index,
                                     std::function<void(bool)> onChanged, bool notAvailable,
                                     QWidget* parent) {
    QWidget* content = row(nullptr, [&](QWidget* w, QHBoxLayout* layout) {
        layout->addWidget(filterPlainLabel(QString::number(index + 1), w));
        layout->addWidget(glyphLabel(
            order.desc ? search_glyphs::arrowDownward : search_glyphs::arrowUpward, 14, w));
        layout->addWidget(filterPlainLabel(orderOperationTitle(order), w));
    });
    auto* item = new FilterItem(
        content, true, notAvailable,
        notAvailable ? std::optional(corvanta::tr("file_manager.tags_management.tag_not_available"))
                     : std::nullopt,
        std::move(onChanged), parent);
    item->setAccessibleName(smart_search::orderText(order, index));
    return item;
}

// Shows an optional combining word, the quoted field, the operator and the quoted value. A second
// value adds "and": values 5 and 9 read as "5" and "9". Always built as selected, like a sort key.
FilterItem* filterOperationFilterItem(const BackEndFilterOperation& condition, int index,
                                      bool notAvailable, std::function<void(bool)> onChanged,
                                      QWidget* parent) {
    const smart_search::ConditionText text = smart_search::conditionText(condition, index);
    QWidget* content = row(nullptr, [&](QWidget* w, QHBoxLayout* layout) {
        if (!text.combine.isEmpty()) layout->addWidget(filterPlainLabel(text.combine, w));
        layout->addWidget(filterPlainLabel(QStringLiteral("\"%1\"").arg(text.field), w, true));
        layout->addWidget(filterPlainLabel(text.op, w));
        layout->addWidget(filterPlainLabel(QStringLiteral("\"%1\"").arg(text.value1), w, true));
        if (text.value2) {
            layout->addWidget(filterPlainLabel(corvanta::tr("common.and"), w));
            layout->addWidget(
                filterPlainLabel(QStringLiteral("\"%1\"").arg(*text.value2), w, true));
        }
    });
    auto* item = new FilterItem(
        content, true, notAvailable,
        notAvailable ? std::optional(corvanta::tr("file_manager.tags_management.tag_not_available"))
                     : std::nullopt,
        std::move(onChanged), parent);
    item->setAccessibleName(text.joined());
    return item;
}

ChipsRow::ChipsRow(int gap, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget(this);
    auto* layout = new QHBoxLayout(content_);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(gap);
    // The trailing stretch takes up spare width and keeps the chips at the leading edge; addChip
    // relies on it being the last layout item.
    layout->addStretch(1);
    // QScrollArea needs the layout to be installed before the widget is set.
    setWidget(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Inserts before the stretch: with two chips the count is 3, so the new one goes to index 2. The
// list holds plain pointers that sizeHint reads, so a chip must live as long as the row.
void ChipsRow::addChip(QWidget* chip) {
    auto* layout = static_cast<QHBoxLayout*>(content_->layout());
    chip->setParent(content_);
    layout->insertWidget(layout->count() - 1, chip);
    chips_.push_back(chip);
    // The size hint depends on the tallest chip, so the parent layout must ask for it again.
    updateGeometry();
}

void ChipsRow::wheelEvent(QWheelEvent* event) {
    if (!wheelScrolls_) return event->ignore();
    QScrollArea::wheelEvent(event);
}

// The 4 covers the top and bottom margins of 2 each. A chip 30 high gives 34, so the minimum of 36
// holds; one 40 high gives 44. Half a scroll bar's height is then added.
QSize ChipsRow::sizeHint() const {
    int height = 36;
    for (QWidget* chip : chips_) height = std::max(height, chip->sizeHint().height() + 4);
    return {QScrollArea::sizeHint().width(),
            height + horizontalScrollBar()->sizeHint().height() / 2};
}

SearchFilterSummaryDisplay::SearchFilterSummaryDisplay(const SearchView& view,
                                                       const DocumentLibrariesState& libraries,
                                                       QWidget* parent)
    : QWidget(parent), items_(smart_search::summaryItems(view, libraries)) {
    setObjectName(QStringLiteral("searchFilterSummary"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without items the widget hides itself and row() stays null, so callers must check it.
    if (items_.empty()) {
        hide();
        return;
    }
    auto* chips = new ChipsRow(4, this);
    row_ = chips;
    // Only its scroll bar moves it; the wheel scrolls the list the summary lies in.
    chips->setWheelScrolls(false);
    // The null handler makes each chip inert, while its tooltip and error colour still show.
    for (const auto& item : items_) {
        auto* chip = new FilterItem(
            filterPlainLabel(item.text, nullptr), true, item.error,
            item.tooltip.isEmpty() ? std::nullopt : std::optional(item.tooltip), nullptr, chips);
        chip->setAccessibleName(item.text);
        chips->addChip(chip);
    }
    layout->addWidget(chips);
}

}  // namespace corvanta
