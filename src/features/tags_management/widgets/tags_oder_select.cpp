/*
 * Lets a user pick custom fields and put them in order. TagsOrderSelect is the field in the form:
 * it keeps the accepted selection, draws it as chips and, in open(), shows a dialog and waits for
 * it. TagsOrderSelectDialog works on its own copies, so nothing reaches the field until Apply puts
 * applied() into a shared result. There, options_ holds the order of the rows and selected_ holds
 * which of them are ticked; after each tick or drag the list is rebuilt from both.
 */
#include "features/tags_management/widgets/tags_oder_select.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/paint_utils.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "utils/localization.h"

namespace corvanta {

// ---- the choice ----

namespace {

// One entry of the choice: the tick box, the field's name as a chip and the drag handle.
class TagOrderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A fixed height of 40 leaves room around the chip, which is 24 high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 40};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        const QPalette& pal = option.palette;
        // The view hands the same painter to one entry after another, so the font, pen and brush
        // set here must be restored at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(r, pal.color(QPalette::Highlight).lighter(185));
        QFont glyphs(QStringLiteral("Material Icons"));
        glyphs.setPixelSize(22);
        painter->setFont(glyphs);
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        painter->setPen(on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Text));
        painter->drawText(QRect(r.left() + 8, r.top(), 28, r.height()), Qt::AlignCenter,
                          QString(QChar(on ? icons::checkBox : icons::checkBoxOutline)));
        painter->setPen(pal.color(QPalette::PlaceholderText));
        painter->drawText(QRect(r.right() - 36, r.top(), 28, r.height()), Qt::AlignCenter,
                          QString(QChar(icons::dragHandle)));
        // The text is measured with option.fontMetrics, so the painter must leave the icon font
        // before the name is drawn or the chip would not fit it.
        painter->setFont(option.font);
        const QString name = index.data().toString();
        // 44 pixels on each side stay free for the tick box and the handle. An entry 600 wide
        // leaves 512 for the chip; with 10 pixels of padding at each end, the name is cut with an
        // ellipsis beyond 492.
        const int room = r.width() - 44 - 44;
        const QString shown = option.fontMetrics.elidedText(name, Qt::ElideRight, room - 20);
        const QRect chip(r.left() + 44, r.center().y() - 12,
                         option.fontMetrics.horizontalAdvance(shown) + 20, 24);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pal.color(QPalette::Highlight).lighter(160));
        painter->drawRoundedRect(chip, 12, 12);
        painter->setPen(pal.color(QPalette::Text));
        painter->drawText(chip, Qt::AlignCenter, shown);
        painter->restore();
    }
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override {
        // A press anywhere on the entry ticks it (the list's click); the box is no control of
        // its own.
        return false;
    }
};

}  // namespace

TagsOrderSelectDialog::TagsOrderSelectDialog(const std::vector<BackEndCustomFieldOrder>& offered,
                                             const std::vector<BackEndCustomFieldOrder>& selected,
                                             QWidget* parent)
    : QWidget(parent), selected_(selected) {
    // A stable sort keeps entries with equal order numbers in the sequence they were given.
    std::stable_sort(selected_.begin(), selected_.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    // The chosen fields come first, then the remaining offered ones in their given order. With B
    // selected and A, B, C offered, the rows are B, A, C.
    options_ = selected_;
    for (const auto& o : offered) {
        // Matched by the field's id alone, so an offered entry that differs from the chosen one
        // elsewhere is not listed a second time.
        const bool chosen = std::any_of(selected_.begin(), selected_.end(), [&](const auto& s) {
            return s.customField.customFieldId == o.customField.customFieldId;
        });
        if (!chosen) options_.push_back(o);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setAccessibleName(corvanta::tr("file_manager.tags_management.select_tags"));
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setMinimumWidth(600);
    // A view does not own its delegate; the list as parent deletes it.
    list_->setItemDelegate(new TagOrderRowDelegate(list_));
    list_->setMouseTracking(true);
    column->addWidget(list_);
    // The row number is all that toggle() needs, because row n of the list shows options_[n].
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { toggle(list_->row(item)); });
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // Queued because move() ends in redraw(), which clears the list. Run directly,
                // that would empty the model while it is still reporting its own move.
                QMetaObject::invokeMethod(
                    this, [this, start, row] { move(start, row); }, Qt::QueuedConnection);
            });
    redraw();
}

// Rebuilds the rows from options_ so that list rows and vector indexes agree; toggle() and move()
// both depend on that. Clearing and filling emit no rowsMoved, so a rebuild does not set off
// another move.
void TagsOrderSelectDialog::redraw() {
    list_->clear();
    for (const auto& o : options_) {
        const bool on = std::find(selected_.begin(), selected_.end(), o) != selected_.end();
        auto* item = new QListWidgetItem(o.customField.customFieldName, list_);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        // Without the user-checkable flag the view does not change a tick by itself; the check
        // state only mirrors selected_.
        item->setFlags((item->flags() | Qt::ItemIsDragEnabled) & ~Qt::ItemIsUserCheckable);
    }
}

void TagsOrderSelectDialog::toggle(int row) {
    if (row < 0 || row >= static_cast<int>(options_.size())) return;
    const auto& o = options_[row];
    // Whole entries are compared here. That works because selected_ and options_ hold copies of
    // the same entries and neither renumbers them; the new numbers are given only to the copies
    // made in applied().
    const auto at = std::find(selected_.begin(), selected_.end(), o);
    if (at == selected_.end())
        selected_.push_back(o);
    else
        selected_.erase(at);
    redraw();
}

// `to` is the row before which the entry lands, counted while the entry is still in its old place.
// Taking it out shifts later rows up by one, hence the correction: in A, B, C, D, moving 0 to 2
// inserts at 1 and gives B, A, C, D, while moving 3 to 1 needs none and gives A, D, B, C.
void TagsOrderSelectDialog::move(int from, int to) {
    if (from < 0 || from >= static_cast<int>(options_.size())) return;
    // Copied, since the erase below would leave a reference pointing at another entry.
    const auto o = options_[from];
    options_.erase(options_.begin() + from);
    const int at = std::clamp(from < to ? to - 1 : to, 0, static_cast<int>(options_.size()));
    options_.insert(options_.begin() + at, o);
    redraw();
}

// Walks options_ rather than selected_, so the order of ticking does not matter. With rows B, A, C
// and first C, then B ticked, the result is B as 0 and C as 1. No ticks give an empty list.
std::vector<BackEndCustomFieldOrder> TagsOrderSelectDialog::applied() const {
    std::vector<BackEndCustomFieldOrder> out;
    for (const auto& o : options_) {
        if (std::find(selected_.begin(), selected_.end(), o) == selected_.end()) continue;
        auto numbered = o;
        numbered.order = static_cast<int>(out.size());
        out.push_back(std::move(numbered));
    }
    return out;
}

// Builds the dialog without opening it. `result` gets a value only through Apply, so the caller
// can tell a cancelled dialog (no value) from an applied empty selection (an empty vector).
CorvantaDialog* makeTagsOrderSelectDialog(
    QWidget* context, const std::vector<BackEndCustomFieldOrder>& offered,
    const std::vector<BackEndCustomFieldOrder>& selected,
    std::shared_ptr<std::optional<std::vector<BackEndCustomFieldOrder>>> result) {
    auto* content = new TagsOrderSelectDialog(offered, selected);
    QPointer<TagsOrderSelectDialog> view(content);
    // The actions must exist before the dialog is constructed, yet they have to close it. They
    // share this holder, which is filled once the dialog is there.
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction cancel = closingAction(corvanta::tr("common.cancel"), ButtonType::outlined,
                                                QStringLiteral("cancel"), shown);
    CorvantaDialogAction apply;
    apply.title = corvanta::tr("common.apply");
    apply.type = ButtonType::elevated;
    apply.key = QStringLiteral("apply");
    apply.onPressed = [shown, view, result] {
        // Written before done(), so the choice is in place when the code waiting for the dialog
        // goes on.
        if (view) *result = view->applied();
        if (*shown) (*shown)->done(CorvantaDialog::confirmed);
    };
    auto* title = new QLabel(corvanta::tr("file_manager.tags_management.select_tags"));
    auto* dialog = new CorvantaDialog(title, content, {cancel, apply}, {}, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(title->text());
    return dialog;
}

// ---- the field ----

namespace {

constexpr int kLabelHeight = 22;
constexpr int kChipsHeight = 42;  // the chips and, below them, the thin scroll bar

}  // namespace

// The chip row gets its layout before it is handed to the scroll area, and fillChips() comes last
// because it needs both.
TagsOrderSelect::TagsOrderSelect(
    std::vector<BackEndCustomFieldOrder> offered, std::vector<BackEndCustomFieldOrder> selected,
    QString label, std::function<void(std::vector<BackEndCustomFieldOrder>)> onChanged,
    bool enabled, QWidget* parent)
    : QWidget(parent),
      offered_(std::move(offered)),
      selected_(std::move(selected)),
      label_(std::move(label)),
      onChanged_(std::move(onChanged)) {
    setEnabled(enabled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
    setMinimumHeight(kLabelHeight + kChipsHeight + 4);
    chips_ = new QScrollArea(this);
    chips_->setObjectName(QStringLiteral("tagsOrderChips"));
    chips_->setFrameShape(QFrame::NoFrame);
    // The row keeps the width its chips need instead of being fitted to the viewport; otherwise
    // there would be nothing to scroll.
    chips_->setWidgetResizable(false);
    chips_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chips_->viewport()->setAutoFillBackground(false);
    chips_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A press on the chips is a press on the field; only the scroll bar takes the mouse.
    chips_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    chipRow_ = new QHBoxLayout(row);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(6);
    chips_->setWidget(row);
    fillChips();
}

QSize TagsOrderSelect::sizeHint() const {
    return {320, kLabelHeight + kChipsHeight + 4};
}

QList<QWidget*> TagsOrderSelect::chipWidgets() const {
    return chips_->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// Deletes the old chips at once, which also takes them out of the layout, then makes one for each
// selected entry.
void TagsOrderSelect::fillChips() {
    for (QWidget* chip : chipWidgets()) delete chip;
    const QPalette& pal = palette();
    const QColor fill = pal.color(QPalette::Highlight).lighter(160);
    for (const auto& s : selected_) {
        auto* chip = new QLabel(s.customField.customFieldName, chips_->widget());
        chip->setTextFormat(Qt::PlainText);
        // The colours are written into the style sheet as text and do not follow the palette,
        // which is why changeEvent() builds the chips again.
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: "
                                           "11px; padding: 2px 8px; }")
                                .arg(fill.name(), pal.color(QPalette::Text).name()));
        chip->setFixedHeight(22);
        chipRow_->addWidget(chip);
        // Chips made after the field is shown would otherwise stay hidden until the event loop
        // shows them, and the row below would be sized without them.
        chip->show();
    }
    // The scroll area does not resize its widget, so the row must be fitted to the new chips here.
    chips_->widget()->adjustSize();
}

void TagsOrderSelect::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    chips_->setGeometry(12, kLabelHeight, std::max(0, width() - 24), kChipsHeight);
}

void TagsOrderSelect::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) fillChips();
    QWidget::changeEvent(event);
}

void TagsOrderSelect::wheelEvent(QWheelEvent* event) {
    // The wheel moves the chips sideways while they do not fit.
    QScrollBar* bar = chips_->horizontalScrollBar();
    // A maximum of 0 means that all chips fit. The base class then ignores the event, so a
    // scrollable parent can use it.
    if (bar->maximum() == 0) return QWidget::wheelEvent(event);
    const QPoint delta = event->angleDelta();
    // The axis with the larger movement counts, and one wheel notch is 120. A delta of -240 gives
    // -2 steps and moves the bar six single steps to the right.
    const int steps = (std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y()) / 120;
    bar->setValue(bar->value() - steps * bar->singleStep() * 3);
    event->accept();
}

// Runs one choice from opening the dialog to reporting the result. `opening_` keeps a second click
// or key press from opening another dialog during the wait.
QCoro::Task<void> TagsOrderSelect::open() {
    if (!isEnabled() || opening_) co_return;
    opening_ = true;
    auto result = std::make_shared<std::optional<std::vector<BackEndCustomFieldOrder>>>();
    CorvantaDialog* dialog = makeTagsOrderSelectDialog(this, offered_, selected_, result);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    // The field can be deleted while the dialog is open, so no member may be touched after the
    // wait before this pointer is checked.
    QPointer<TagsOrderSelect> self(this);
    co_await dialogFinished(dialog);
    if (!self) co_return;
    opening_ = false;
    // No value means the dialog closed without Apply: the selection stays and the callback is not
    // called.
    if (!*result) co_return;
    selected_ = **result;
    fillChips();
    update();
    // By now selected() and the chips already show the new choice, so the callback can read
    // either.
    if (onChanged_) onChanged_(selected_);
}

void TagsOrderSelect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    p.setBrush(pal.color(QPalette::AlternateBase));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(rect(), 6, 6);
    QFont small = font();
    small = cv::scaledFont(small, 0.85);
    p.setFont(small);
    p.setPen(
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText));
    // The label ends at y 22, where the scroll area with the chips begins.
    p.drawText(QRect(12, 4, width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

void TagsOrderSelect::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the field does nothing, so a press can be called off by dragging away. The
    // queued call lets this handler return before the dialog opens.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        QMetaObject::invokeMethod(
            this, [this] { open(); }, Qt::QueuedConnection);
}

void TagsOrderSelect::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        QMetaObject::invokeMethod(
            this, [this] { open(); }, Qt::QueuedConnection);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace corvanta
