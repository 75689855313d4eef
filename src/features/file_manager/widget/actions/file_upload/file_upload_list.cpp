/*
 * Shows queued transfers as a list with section titles, progress, errors and buttons, above a line
 * of totals. A change in the queue or in the downloads runs rebuild, which hands the queue's state
 * to TransferListModel and then reads the totals from the model's new list. TransferRowDelegate
 * draws the rows and turns mouse releases into signals that carry a row number. FileUploadList
 * looks that row up again in the current list and calls the matching cubit, whose change notice
 * leads back to rebuild.
 */
#include "features/file_manager/widget/actions/file_upload/file_upload_list.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/cubit/actions_queue/actions_queue_cubit.h"
#include "features/file_manager/cubit/actions_view/actions_view_cubit.h"
#include "features/file_manager/cubit/download/download_file_cubit.h"
#include "features/file_manager/cubit/upload/upload_file_cubit.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Heights in pixels. The error height is added to the entry height for a failed transfer, and
// paint places its parts by the same constants as sizeHint, so they must change together.
constexpr int kEntryHeight = 64;
constexpr int kErrorHeight = 44;
constexpr int kTitleHeight = 32;
constexpr int kPlaceholderHeight = 200;
constexpr int kControl = 24;
// Code points in the icon font set by iconFont; drawn with another font they would not give these
// symbols.
constexpr char16_t kReplay = 0xe042;
constexpr char16_t kCancel = 0xe5c9;
constexpr char16_t kRemove = 0xe15b;
constexpr char16_t kDescription = 0xe873;

// Sized in pixels, not points, because the glyphs are drawn into rectangles of fixed pixel size.
QFont iconFont(int pixels) {
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixels);
    return f;
}

}  // namespace

// The callback says whether a transfer, given by its guid, can be retried. It may be empty, and
// then rowAt reports no transfer as retryable.
TransferListModel::TransferListModel(std::function<bool(const QString&)> retryable, QObject* parent)
    : QAbstractListModel(parent), retryable_(std::move(retryable)) {}

// Takes over a new queue state with the smallest notice that fits. A reset makes the view drop
// what it knows about the rows, which would be disruptive on each progress step, so it is kept for
// changes of the list's shape.
void TransferListModel::apply(const ActionsQueueState& queue) {
    TransferList next = transferListOf(queue);
    if (next.lines.size() == list_.lines.size()) {
        // Same shape: the rows change in place and keep their identity.
        bool sameKinds = true;
        // Equal counts are not enough: a placeholder replaced by a single entry, or one transfer
        // by another, leaves the count at 1. The kind is compared first, and the old line's action
        // is read just when the kinds agree, which relies on lines of one kind agreeing on having
        // an action.
        for (std::size_t i = 0; i < next.lines.size() && sameKinds; ++i)
            sameKinds = next.lines[i].kind == list_.lines[i].kind &&
                        (!next.lines[i].action ||
                         next.lines[i].action->guid() == list_.lines[i].action->guid());
        if (sameKinds) {
            // Stored before the signal, since views read the new values while handling it. An
            // empty list sends none, as it has no first or last index.
            list_ = std::move(next);
            if (!list_.lines.empty())
                Q_EMIT dataChanged(index(0), index(int(list_.lines.size()) - 1));
            return;
        }
    }
    beginResetModel();
    list_ = std::move(next);
    endResetModel();
}

// The row is worked out anew on each call, so the retry control follows the callback's present
// answer even when the queue itself has not changed. Titles and the placeholder have no action and
// give a default row; a row out of range throws.
TransferRow TransferListModel::rowAt(int row) const {
    const auto& line = list_.lines.at(std::size_t(row));
    if (!line.action) return {};
    return transferRowOf(*line.action, retryable_ && retryable_(line.action->guid()));
}

// A flat list: items have no children, so a valid parent gives 0.
int TransferListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(list_.lines.size());
}

QVariant TransferListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& line = list_.lines[std::size_t(index.row())];
    switch (role) {
        case LineKindRole:
            return int(line.kind);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // Display and accessible text are the same, so a screen reader hears the name and
            // status of a transfer that the delegate otherwise draws by hand.
            switch (line.kind) {
                case TransferListLine::Kind::placeholder:
                    return corvanta::tr("file_manager.file_upload.no_uploads");
                case TransferListLine::Kind::failedTitle:
                    return corvanta::tr("common.failed");
                case TransferListLine::Kind::finishedTitle:
                    return corvanta::tr("file_manager.file_upload.completed_uploads");
                case TransferListLine::Kind::entry: {
                    const TransferRow row = rowAt(index.row());
                    return row.title + QStringLiteral(", ") + row.status;
                }
            }
            return {};
        default:
            return {};
    }
}

// Used for both drawing and hit testing, which keeps the clickable area on the glyph. In a row 300
// wide starting at 0, right() is 299 and x is 269. The first control sits at y 4 and the second at
// y 30; a control that is not shown leaves no gap.
std::vector<std::pair<TransferRowDelegate::Control, QRect>> TransferRowDelegate::controlRects(
    const TransferRow& row, const QRect& rect) {
    std::vector<std::pair<Control, QRect>> out;
    int y = rect.top() + 4;
    const int x = rect.right() - kControl - 6;
    const auto add = [&](bool shown, Control c) {
        if (!shown) return;
        out.emplace_back(c, QRect(x, y, kControl, kControl));
        y += kControl + 2;
    };
    add(row.controls.retry, Control::retry);
    add(row.controls.cancel, Control::cancel);
    add(row.controls.remove, Control::remove);
    return out;
}

QSize TransferRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const auto kind = TransferListLine::Kind(index.data(TransferListModel::LineKindRole).toInt());
    const int w = option.rect.width();
    switch (kind) {
        case TransferListLine::Kind::placeholder:
            return {w, kPlaceholderHeight};
        case TransferListLine::Kind::failedTitle:
        case TransferListLine::Kind::finishedTitle:
            return {w, kTitleHeight};
        case TransferListLine::Kind::entry:
            break;
    }
    // The cast needs the view to sit directly on a TransferListModel; a proxy model in between
    // would break it here, in paint and in editorEvent. Reading the error also relies on entry
    // lines having an action.
    const auto* model = static_cast<const TransferListModel*>(index.model());
    const bool failed = model->list().lines[std::size_t(index.row())].action->error().has_value();
    // 64 for a normal entry, 64 + 44 = 108 for one with an error.
    return {w, kEntryHeight + (failed ? kErrorHeight : 0)};
}

void TransferRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto kind = TransferListLine::Kind(index.data(TransferListModel::LineKindRole).toInt());
    const QPalette& pal = option.palette;
    const QRect r = option.rect;
    // Paired with a restore on each way out, so that fonts and pens do not leak into the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (kind == TransferListLine::Kind::placeholder) {
        p->setPen(pal.color(QPalette::PlaceholderText));
        p->setFont(iconFont(40));
        // The two offsets part glyph and text around the middle: in a row 200 high the glyph is
        // centred at 80 and the text at 130.
        p->drawText(r.adjusted(0, 0, 0, -40), Qt::AlignCenter, QString(QChar(kDescription)));
        p->setFont(option.font);
        p->drawText(r.adjusted(0, 60, 0, 0), Qt::AlignCenter, index.data().toString());
        p->restore();
        return;
    }
    if (kind != TransferListLine::Kind::entry) {
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(pal.color(QPalette::WindowText));
        p->drawText(r.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
        p->restore();
        return;
    }
    const auto* model = static_cast<const TransferListModel*>(index.model());
    const TransferRow row = model->rowAt(index.row());
    const QColor errorColor(0xd3, 0x2f, 0x2f);
    const QColor primary = pal.color(QPalette::Highlight);
    // The tint is painted before the rest of the row, because anything drawn earlier would be
    // covered by it.
    if (row.error) {
        QColor tint = errorColor;
        tint.setAlphaF(0.3);
        p->fillRect(r, tint);
    }
    // The file-type glyph, then name, status and bar.
    p->setPen(pal.color(QPalette::WindowText));
    p->setFont(iconFont(30));
    p->drawText(QRect(r.left() + 8, r.top() + 8, 35, 35), Qt::AlignCenter, QString(QChar(0xe24d)));
    const int textLeft = r.left() + 50;
    // Leaves room for the control column. With right() at 299 the text ends at 263, six pixels
    // before the controls start at 269, so long names are elided and do not run under them.
    const int textRight = r.right() - kControl - 12;
    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    const QFontMetrics bm(bold);
    p->drawText(QRect(textLeft, r.top() + 6, textRight - textLeft, bm.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                bm.elidedText(row.title, Qt::ElideRight, textRight - textLeft));
    QFont small = option.font;
    small.setPixelSize(10);
    p->setFont(small);
    p->setPen(primary);
    p->drawText(QRect(textLeft, r.top() + 8 + bm.height(), textRight - textLeft, 14),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(row.status, Qt::ElideRight, textRight - textLeft));
    // No bar at 0 or 100, where it would say nothing about progress.
    if (row.percentage > 0 && row.percentage < 100) {
        const QRect track(textLeft, r.top() + kEntryHeight - 14, textRight - textLeft, 2);
        p->fillRect(track, row.error ? errorColor : primary.darker(160));
        // The filled part is cut to whole pixels: a track 213 wide at 50 percent gives 106.
        p->fillRect(QRect(track.left(), track.top(), int(track.width() * row.percentage / 100), 2),
                    primary);
    }
    if (row.error) {
        // The box starts at 58 and ends at 102 of the 108 pixels. The title is centred in its
        // upper 22 pixels, and the message starts 18 pixels down, at 76.
        const QRect box(textLeft, r.top() + kEntryHeight - 6, textRight - textLeft, kErrorHeight);
        p->setFont(bold);
        p->setPen(errorColor);
        p->drawText(box.adjusted(0, 0, 0, -kErrorHeight / 2), Qt::AlignLeft | Qt::AlignVCenter,
                    bm.elidedText(row.error->title(), Qt::ElideRight, box.width()));
        QColor faded = errorColor;
        faded.setAlphaF(0.7);
        p->setFont(small);
        p->setPen(faded);
        p->drawText(
            box.adjusted(0, kErrorHeight / 2 - 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
            QFontMetrics(small).elidedText(row.error->message(), Qt::ElideRight, box.width()));
    }
    p->setFont(iconFont(20));
    p->setPen(pal.color(QPalette::WindowText));
    for (const auto& [control, place] : controlRects(row, r))
        p->drawText(place, Qt::AlignCenter,
                    QString(QChar(control == Control::retry    ? kReplay
                                  : control == Control::cancel ? kCancel
                                                               : kRemove)));
    p->setPen(pal.color(QPalette::Mid));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
}

bool TransferRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // Other events are left to the view's default handling, and so are releases on titles and the
    // placeholder.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto kind = TransferListLine::Kind(index.data(TransferListModel::LineKindRole).toInt());
    if (kind != TransferListLine::Kind::entry) return false;
    // The event's position and option.rect are both in viewport coordinates, so they can be
    // compared without conversion.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const TransferRow row = static_cast<TransferListModel*>(model)->rowAt(index.row());
    for (const auto& [control, place] : controlRects(row, option.rect))
        if (place.contains(at)) {
            // A receiver may change the queue and so reset the model during this signal. The row
            // number is passed as a plain value, and the index is not touched again afterwards.
            Q_EMIT controlPressed(index.row(), control);
            return true;
        }
    // Reached when no control was hit, so one release gives either a control press or a row press,
    // not both.
    Q_EMIT rowPressed(index.row());
    return true;
}

// Builds the widgets, connects them and fills the list. The narrow form gets a top margin of 14
// and no close button; the wide form has the button only if a view cubit was given.
FileUploadList::FileUploadList(TransferListActions actions, bool narrow, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setAccessibleName(corvanta::tr("file_manager.file_upload.upload_status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, narrow ? 14 : 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(12, 6, 6, 6);
    auto* title = new QLabel(corvanta::tr("file_manager.file_upload.upload_status"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    header->addWidget(title, 1);
    if (!narrow && actions_.view) {
        auto* close = new CVButton(CVButtonVariant::text, this);
        close->setChildGlyph(icons::close);
        close->setAccessibleName(corvanta::tr("common.close"));
        ActionsViewCubit* view = actions_.view;
        connect(close, &QAbstractButton::clicked, this,
                [view] { view->changeActionsViewVisibility(); });
        header->addWidget(close);
    }
    layout->addLayout(header);
    DownloadFileCubit* downloads = &actions_.downloads;
    // The callback keeps a pointer to the downloads cubit, so that cubit must outlive the model.
    model_ = new TransferListModel(
        [downloads](const QString& guid) { return downloads->canRetry(guid); }, this);
    view_ = new QListView(this);
    view_->setAccessibleName(corvanta::tr("file_manager.file_upload.upload_status"));
    view_->setModel(model_);
    // Row heights range from 32 for a title to 200 for the placeholder; with uniform sizes the
    // view would use one row's height for the whole list.
    view_->setUniformItemSizes(false);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Presses are handled by the delegate, so a selection would have no use here.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFrameShape(QFrame::NoFrame);
    auto* delegate = new TransferRowDelegate(view_);
    view_->setItemDelegate(delegate);
    layout->addWidget(view_, 1);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setAccessibleName(corvanta::tr("action_status.active"));
    status_->setContentsMargins(12, 6, 12, 6);
    status_->setAutoFillBackground(true);
    QPalette tinted = status_->palette();
    tinted.setColor(QPalette::Window, tinted.color(QPalette::Window).darker(105));
    status_->setPalette(tinted);
    layout->addWidget(status_);
    connect(delegate, &TransferRowDelegate::controlPressed, this, &FileUploadList::pressControl);
    connect(delegate, &TransferRowDelegate::rowPressed, this, [this](int row) {
        const auto& line = model_->list().lines.at(std::size_t(row));
        if (line.action && actions_.openDestination) actions_.openDestination(line.action);
    });
    connect(&actions_.queue, &CubitBase::changed, this, &FileUploadList::rebuild);
    // Whether a retry is possible comes from the downloads and not from the queue's state, so
    // their changes must refresh the rows as well.
    connect(&actions_.downloads, &CubitBase::changed, this, &FileUploadList::rebuild);
    // The signals report later changes only; this call shows what is already in the queue.
    rebuild();
}

// The model is updated first because the totals are read from its list; the other order would show
// the counts of the previous state.
void FileUploadList::rebuild() {
    model_->apply(actions_.queue.state());
    const TransferList& list = model_->list();
    status_->setText(QStringLiteral("%1: %2   %3: %4   %5: %6")
                         .arg(corvanta::tr("action_status.active"))
                         .arg(list.active)
                         .arg(corvanta::tr("action_status.finished"))
                         .arg(list.finished)
                         .arg(corvanta::tr("action_status.error"))
                         .arg(list.failed));
}

void FileUploadList::pressControl(int row, TransferRowDelegate::Control control) {
    const auto& line = model_->list().lines.at(std::size_t(row));
    // Titles and the placeholder have no action to work on.
    if (!line.action) return;
    // Copied out before the calls below, which can change the queue and, through rebuild, replace
    // the list that `line` refers to.
    const QString guid = line.action->guid();
    // The type of the action picks the cubit for retry and cancel: whatever is not a FileDownload
    // goes to the uploads. Removal needs no such choice, since both kinds are in the same queue.
    const bool isDownload = dynamic_cast<const FileDownload*>(line.action.get()) != nullptr;
    switch (control) {
        case TransferRowDelegate::Control::retry:
            if (isDownload)
                actions_.downloads.retryDownload(guid);
            else
                actions_.uploads.retryUpload(guid);
            break;
        case TransferRowDelegate::Control::cancel:
            if (isDownload)
                actions_.downloads.cancelDownload(guid);
            else
                actions_.uploads.cancelUpload(guid);
            break;
        case TransferRowDelegate::Control::remove:
            actions_.queue.removeAction(guid);
            break;
    }
}

}  // namespace corvanta
