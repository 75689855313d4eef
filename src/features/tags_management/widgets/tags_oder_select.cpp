#include "features/tags_management/widgets/tags_oder_select.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/paint_utils.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "utils/localization.h"

namespace corvanta {

// ---- the choice ----

TagsOrderSelectDialog::TagsOrderSelectDialog(const std::vector<BackEndCustomFieldOrder>& offered,
                                             const std::vector<BackEndCustomFieldOrder>& selected,
                                             QWidget* parent)
    : QWidget(parent), selected_(selected) {
    std::stable_sort(selected_.begin(), selected_.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    options_ = selected_;
    for (const auto& o : offered) {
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
    column->addWidget(list_);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { toggle(list_->row(item)); });
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                QMetaObject::invokeMethod(
                    this, [this, start, row] { move(start, row); }, Qt::QueuedConnection);
            });
    redraw();
}

void TagsOrderSelectDialog::redraw() {
    list_->clear();
    for (const auto& o : options_) {
        const bool on = std::find(selected_.begin(), selected_.end(), o) != selected_.end();
        auto* item = new QListWidgetItem(o.customField.customFieldName, list_);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
    }
}

void TagsOrderSelectDialog::toggle(int row) {
    if (row < 0 || row >= static_cast<int>(options_.size())) return;
    const auto& o = options_[row];
    const auto at = std::find(selected_.begin(), selected_.end(), o);
    if (at == selected_.end())
        selected_.push_back(o);
    else
        selected_.erase(at);
    redraw();
}

void TagsOrderSelectDialog::move(int from, int to) {
    if (from < 0 || from >= static_cast<int>(options_.size())) return;
    const auto o = options_[from];
    options_.erase(options_.begin() + from);
    const int at = std::clamp(from < to ? to - 1 : to, 0, static_cast<int>(options_.size()));
    options_.insert(options_.begin() + at, o);
    redraw();
}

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

CorvantaDialog* makeTagsOrderSelectDialog(
    QWidget* context, const std::vector<BackEndCustomFieldOrder>& offered,
    const std::vector<BackEndCustomFieldOrder>& selected,
    std::shared_ptr<std::optional<std::vector<BackEndCustomFieldOrder>>> result) {
    auto* content = new TagsOrderSelectDialog(offered, selected);
    QPointer<TagsOrderSelectDialog> view(content);
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction cancel = closingAction(corvanta::tr("common.cancel"), ButtonType::outlined,
                                                QStringLiteral("cancel"), shown);
    CorvantaDialogAction apply;
    apply.title = corvanta::tr("common.apply");
    apply.type = ButtonType::elevated;
    apply.key = QStringLiteral("apply");
    apply.onPressed = [shown, view, result] {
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
    setMinimumHeight(56);
}

QSize TagsOrderSelect::sizeHint() const {
    return {320, 56};
}

QCoro::Task<void> TagsOrderSelect::open() {
    if (!isEnabled() || opening_) co_return;
    opening_ = true;
    auto result = std::make_shared<std::optional<std::vector<BackEndCustomFieldOrder>>>();
    CorvantaDialog* dialog = makeTagsOrderSelectDialog(this, offered_, selected_, result);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    QPointer<TagsOrderSelect> self(this);
    co_await dialogFinished(dialog);
    if (!self) co_return;
    opening_ = false;
    if (!*result) co_return;
    selected_ = **result;
    update();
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
    p.drawText(QRect(12, 4, width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, label_);
    p.setFont(font());
    int x = 12;
    for (const auto& s : selected_) {
        const QString name = s.customField.customFieldName;
        const int w = fontMetrics().horizontalAdvance(name) + 16;
        if (x + w > width() - 8) break;
        const QRect chip(x, 26, w, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::Highlight).lighter(160));
        p.drawRoundedRect(chip, 11, 11);
        p.setPen(pal.color(QPalette::Text));
        p.drawText(chip, Qt::AlignCenter, name);
        x += w + 6;
    }
}

void TagsOrderSelect::mouseReleaseEvent(QMouseEvent* event) {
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
