/*
 * Shows the transfers of the actions queue as a list and passes presses on it back to the cubits.
 * A change of the queue or of the downloads schedules one rebuild, which turns the queue's state
 * into lines in the model; the delegate measures and paints these and reports presses by row
 * number. Painting, tooltips and hit tests share the functions that compute a row's rectangles, so
 * geometry has to be changed there and not in one caller. The drawer wraps the same list for the
 * narrow layout and opens itself when the number of failed entries grows.
 */
#include "features/transfers/widget/file_upload/file_upload_list.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/scaffold.h"
#include "features/file_manager/widget/list_view/listing_painter.h"
#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/widget/navigation_drawer.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/download/file_download.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "layout_utils/layout_utils.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {
namespace {

// The height of an entry without extra blocks. paint() places the progress bar and the error block
// by counting back from it, so it is more than a minimum.
constexpr int kUploadEntryHeight = 64;
constexpr int kTitleHeight = 32;
constexpr int kPlaceholderHeight = 200;
constexpr int kControl = DrawerAction::kSize;
// Private-use code points that mean something only in the icon font, so they have to be drawn with
// iconFont().
constexpr char16_t kReplay = 0xe042;
constexpr char16_t kCancel = 0xe5c9;
constexpr char16_t kRemove = 0xe15b;
constexpr char16_t kDescription = 0xe873;
constexpr char16_t kPaste = 0xe14f;
const QColor kErrorColor(0xd3, 0x2f, 0x2f);

QFont boldOf(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

// The size is fixed in pixels and replaces the base font's size; family and style are kept.
QFont smallOf(const QFont& base, int pixels = 10) {
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

QFont iconFont(int pixels) {
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixels);
    return f;
}

}  // namespace

TransferListModel::TransferListModel(std::function<bool(const QueuedAction&)> retryable,
                                     QObject* parent)
    : QAbstractListModel(parent), retryable_(std::move(retryable)) {}

// Compares the new lines with the shown ones by kind and guid. A progress step changes neither, so
// the rows are only refreshed; an entry added, removed or moved resets the model. Entries A, B
// turning into B, A have the same count but other guids, so they reset too.
void TransferListModel::apply(const ActionsQueueState& queue) {
    TransferList next = transferListOf(queue);
    if (next.lines.size() == list_.lines.size()) {
        // Same shape: the rows change in place and keep their identity.
        bool sameKinds = true;
        // The old line's action is read only once the kinds match. This relies on lines of one
        // kind either all having an action or all having none.
        for (std::size_t i = 0; i < next.lines.size() && sameKinds; ++i)
            sameKinds = next.lines[i].kind == list_.lines[i].kind &&
                        (!next.lines[i].action ||
                         next.lines[i].action->guid() == list_.lines[i].action->guid());
        if (sameKinds) {
            // The list is replaced before the signal, because views read the model again while
            // handling it.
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

// Gives a default row for a number out of range and for titles and the placeholder, which have no
// action. Whether retry is offered is asked anew on each call, so the answer follows the cubits
// without being stored; without a callback it is no.
TransferRow TransferListModel::rowAt(int row) const {
    if (row < 0 || std::size_t(row) >= list_.lines.size()) return {};
    const auto& line = list_.lines[std::size_t(row)];
    if (!line.action) return {};
    return transferRowOf(*line.action, retryable_ && retryable_(*line.action));
}

int TransferListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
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
            switch (line.kind) {
                case TransferListLine::Kind::placeholder:
                    return corvanta::tr("file_manager.file_upload.no_uploads");
                case TransferListLine::Kind::failedTitle:
                    return corvanta::tr("common.failed");
                case TransferListLine::Kind::finishedTitle:
                    return corvanta::tr("file_manager.file_upload.completed_uploads");
                // An entry's text is for screen readers and other readers of the model; the
                // delegate paints from rowAt() instead. It reads "title, status", and with an
                // error "title, status, error title: message".
                case TransferListLine::Kind::entry: {
                    const TransferRow row = rowAt(index.row());
                    QString text = row.title + QStringLiteral(", ") + row.status;
                    // What failed and why, as the row shows it below.
                    if (row.error)
                        text += QStringLiteral(", ") + row.error->title() + QStringLiteral(": ") +
                                row.error->message();
                    return text;
                }
            }
            return {};
        default:
            return {};
    }
}

// Stacks the shown controls from the top at the right edge; a hidden one leaves no gap. In a row
// 300 wide starting at 0, x is 299 - 24 - 6 = 269, the first control lies at y 4 and the second at
// 4 + 24 + 2 = 30.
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

// Has to agree with paint(): the bold line, 4 pixels, the small line, and 14 pixels left free
// below.
int ActionExceptionDisplay::height(const QFont& font) {
    return QFontMetrics(boldOf(font)).height() + QFontMetrics(smallOf(font)).height() + 4 + 14;
}

// Draws one line each for title and message, cut with an ellipsis at the box's width. The
// painter's font and pen stay changed afterwards, so a caller sets its own before drawing more.
void ActionExceptionDisplay::paint(QPainter* p, const QRect& box, const ActionException& error,
                                   const QFont& font) {
    const QFont bold = boldOf(font);
    const QFont small = smallOf(font);
    const QFontMetrics bm(bold);
    const QFontMetrics sm(small);
    p->setFont(bold);
    p->setPen(kErrorColor);
    p->drawText(QRect(box.left(), box.top(), box.width(), bm.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                bm.elidedText(error.title(), Qt::ElideRight, box.width()));
    QColor faded = kErrorColor;
    faded.setAlphaF(0.7);
    p->setFont(small);
    p->setPen(faded);
    p->drawText(QRect(box.left(), box.top() + bm.height() + 4, box.width(), sm.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(error.message(), Qt::ElideRight, box.width()));
}

QChar DrawerAction::glyph(TransferRowDelegate::Control control) {
    using C = TransferRowDelegate::Control;
    return QChar(control == C::retry ? kReplay : control == C::cancel ? kCancel : kRemove);
}

void DrawerAction::paint(QPainter* p, const QRect& place, TransferRowDelegate::Control control,
                         const QColor& color) {
    p->setFont(iconFont(20));
    p->setPen(color);
    p->drawText(place, Qt::AlignCenter, QString(glyph(control)));
}

int PasteActionItemProgress::failedItemsHeight(const TransferRow& row, const QFont& font) {
    if (row.failedItems.empty()) return 0;
    const int line = QFontMetrics(smallOf(font, 11)).height();
    return QFontMetrics(boldOf(font)).height() + 8 + int(row.failedItems.size()) * (2 * line + 4);
}

void PasteActionItemProgress::paintFailedItems(QPainter* p, const QRect& box,
                                               const TransferRow& row, const QFont& font,
                                               const QColor& color) {
    const QFont bold = boldOf(font);
    const QFont itemBold = boldOf(smallOf(font, 11));
    const QFont item = smallOf(font, 11);
    const QFontMetrics bm(bold);
    // The regular font's height serves the bold name line as well, as in failedItemsHeight(), so
    // the drawn items fill just the reserved space.
    const int line = QFontMetrics(item).height();
    p->setPen(color);
    p->setFont(bold);
    p->drawText(QRect(box.left(), box.top(), box.width(), bm.height()),
                Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kFailedTitle));
    int y = box.top() + bm.height() + 8;
    for (const auto& [name, error] : row.failedItems) {
        p->setFont(itemBold);
        // Names are cut in the middle, which keeps the start and the extension readable; error
        // texts are cut at the end.
        p->drawText(QRect(box.left(), y, box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(itemBold).elidedText(name, Qt::ElideMiddle, box.width()));
        p->setFont(item);
        p->drawText(QRect(box.left(), y + line, box.width(), line),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(item).elidedText(error, Qt::ElideRight, box.width()));
        y += 2 * line + 4;
    }
}

// Adds the blocks for an error and for failed items to the plain height, then makes sure the
// controls fit: three of them need 8 + 3 * 26 = 86, more than the plain 64. Only the number of
// controls counts, so any rectangle will do for controlRects().
int TransferRowDelegate::entryHeight(const TransferRow& row, const QFont& font) {
    int h = kUploadEntryHeight;
    if (row.error) h += ActionExceptionDisplay::height(font);
    if (!row.failedItems.empty()) h += PasteActionItemProgress::failedItemsHeight(row, font) + 8;
    return std::max(h, 8 + int(controlRects(row, QRect(0, 0, 100, 0)).size()) * (kControl + 2));
}

QSize TransferRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    if (!heldRow(index)) return {};
    const auto kind = TransferListLine::Kind(index.data(TransferListModel::LineKindRole).toInt());
    // Rows take the view's width; a width of their own would only add a horizontal scroll.
    const int w = 1;
    switch (kind) {
        case TransferListLine::Kind::placeholder:
            return {w, kPlaceholderHeight};
        case TransferListLine::Kind::failedTitle:
        case TransferListLine::Kind::finishedTitle:
            return {w, kTitleHeight};
        case TransferListLine::Kind::entry:
            break;
    }
    // The cast is unchecked: the delegate has to sit directly on a TransferListModel, with no
    // proxy model between.
    const auto* model = static_cast<const TransferListModel*>(index.model());
    const auto& action = *model->list().lines[std::size_t(index.row())].action;
    // Most rows are plain: only errors and failed items add height, so the row is built only
    // for those.
    const auto* paste = dynamic_cast<const PasteAction*>(&action);
    if (!action.error() && !(paste && !paste->failedOperations.empty()))
        return {w, kUploadEntryHeight};
    return {w, entryHeight(model->rowAt(index.row()), option.font)};
}

// Paints the placeholder and the section titles in short branches of their own and goes on only
// for entries. The entry's blocks are laid downwards by the same height functions that sizeHint()
// uses.
void TransferRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (!heldRow(index)) return;
    const auto kind = TransferListLine::Kind(index.data(TransferListModel::LineKindRole).toInt());
    const QPalette& pal = option.palette;
    const QRect r = option.rect;
    // Each return below this point needs its own restore(), or the changed font, pen and hints
    // would carry over to the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (kind == TransferListLine::Kind::placeholder) {
        p->setPen(pal.color(QPalette::PlaceholderText));
        p->setFont(iconFont(40));
        // The two rectangles overlap but are centred apart: in a placeholder 200 high the icon's
        // centre lies at 80 and the text's at 130.
        p->drawText(r.adjusted(0, 0, 0, -40), Qt::AlignCenter, QString(QChar(kDescription)));
        p->setFont(option.font);
        p->drawText(r.adjusted(0, 60, 0, 0), Qt::AlignCenter, index.data().toString());
        p->restore();
        return;
    }
    if (kind != TransferListLine::Kind::entry) {
        p->setFont(boldOf(option.font));
        p->setPen(pal.color(QPalette::WindowText));
        p->drawText(r.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
        p->restore();
        return;
    }
    const auto* model = static_cast<const TransferListModel*>(index.model());
    const auto& action = *model->list().lines[std::size_t(index.row())].action;
    const bool paste = dynamic_cast<const PasteAction*>(&action) != nullptr;
    const TransferRow row = model->rowAt(index.row());
    const QColor primary = pal.color(QPalette::Highlight);
    const QColor text = pal.color(QPalette::WindowText);
    // The tint covers the whole row, so it is painted before the text and icons.
    if (row.error) {
        QColor tint = kErrorColor;
        tint.setAlphaF(0.3);
        p->fillRect(r, tint);
    }
    // A paste's glyph, or the file-type icon of the file's name; then name, status and bar.
    p->setPen(text);
    // The same sizes stand in titleRect(). With the 6 pixels of inset here and the 14 there, the
    // title starts 8 pixels right of the glyph in both cases.
    const int glyphSize = paste ? 50 : 35;
    const QRect glyphBox(r.left() + 6, r.top() + 6, glyphSize, glyphSize);
    if (paste) {
        p->setFont(iconFont(40));
        p->drawText(glyphBox, Qt::AlignCenter, QString(QChar(kPaste)));
    } else {
        p->drawPixmap(glyphBox.topLeft(), fileIcon(row.title, glyphSize, option));
    }
    const QRect titleBox = titleRect(r, paste, option.font);
    const int textLeft = titleBox.left();
    const int textWidth = titleBox.width();
    const QFont bold = boldOf(option.font);
    const QFontMetrics bm(bold);
    // Shrunk down to 12 pixels to fit, then cut with a fade (the tooltip names it whole).
    const auto& title = titles_.get(action.guid(), 0, row.title, 0, textWidth, option.font,
                                    [&] { return fittedTitle(row.title, option.font, textWidth); });
    listing_paint::drawFitted(*p, titleBox, title, text, Qt::AlignLeft | Qt::AlignVCenter);
    const QFont small = smallOf(option.font);
    p->setFont(small);
    p->setPen(primary);
    p->drawText(QRect(textLeft, r.top() + 8 + bm.height(), textWidth, 14),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(row.status, Qt::ElideRight, textWidth));
    // No bar at 0 or 100 percent, where it would tell nothing beyond the status text.
    if (row.percentage > 0 && row.percentage < 100) {
        const QRect track(textLeft, r.top() + kUploadEntryHeight - 14, textWidth, 2);
        p->fillRect(track, row.error ? kErrorColor : primary.darker(160));
        // The filled part is rounded down to whole pixels: 35 percent of a track 200 wide gives
        // 70.
        p->fillRect(QRect(track.left(), track.top(), int(track.width() * row.percentage / 100), 2),
                    primary);
    }
    // The extra blocks start 58 pixels down, just under the bar at 50. The failed items follow the
    // error block, or take its place when there is none.
    int below = r.top() + kUploadEntryHeight - 6;
    if (row.error) {
        ActionExceptionDisplay::paint(
            p, QRect(textLeft, below, textWidth, ActionExceptionDisplay::height(option.font)),
            *row.error, option.font);
        below += ActionExceptionDisplay::height(option.font);
    }
    if (!row.failedItems.empty())
        PasteActionItemProgress::paintFailedItems(
            p,
            QRect(textLeft, below, textWidth,
                  PasteActionItemProgress::failedItemsHeight(row, option.font)),
            row, option.font, text);
    // editorEvent() tests presses against the same rectangles, so what is drawn is what can be
    // pressed.
    for (const auto& [control, place] : controlRects(row, r))
        DrawerAction::paint(p, place, control, text);
    // The separator lies on the row's own last pixel line and so doesn't touch the next row.
    p->setPen(pal.color(QPalette::Mid));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
}

// Returns a reference into the cache, which a later insertion may make invalid; use it at once, as
// paint() does, and don't keep it.
const QPixmap& TransferRowDelegate::fileIcon(const QString& name, int size,
                                             const QStyleOptionViewItem& option) const {
    const QColor color = option.palette.color(QPalette::WindowText);
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    // Built from the label and not the full name, so files with the same label share one pixmap.
    // The pixel ratio is part of it, so a screen with another ratio gets an icon of its own.
    const QString key = fileIconLabel(name) + QLatin1Char('/') + QString::number(size) +
                        QLatin1Char('/') + QString::number(color.rgba()) + QLatin1Char('/') +
                        QString::number(ratio);
    auto it = icons_.find(key);
    if (it == icons_.end()) {
        // Sized in device pixels, while the painter goes on counting in logical ones: size 35 at
        // ratio 2 makes a 70 by 70 pixmap, still painted as 35 by 35.
        QPixmap icon(QSize(size, size) * ratio);
        icon.setDevicePixelRatio(ratio);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        CustomFileIcon::paint(painter, QRectF(0, 0, size, size), name, size, color, option.palette,
                              option.font);
        // Painting has to end before the pixmap is copied into the cache.
        painter.end();
        it = icons_.insert(key, icon);
    }
    return *it;
}

// Shared by paint() and helpEvent(), so the tooltip judges the width that is really drawn. For a
// file in a row 300 wide starting at 0, the title runs from 35 + 14 = 49 to 299 - 24 - 12 = 263, a
// width of 214 that ends 6 pixels before the controls.
QRect TransferRowDelegate::titleRect(const QRect& row, bool paste, const QFont& font) {
    const int textLeft = row.left() + (paste ? 50 : 35) + 14;
    const int textRight = row.right() - kControl - 12;
    return {textLeft, row.top() + 6, textRight - textLeft, QFontMetrics(boldOf(font)).height()};
}

// Shrinks the bold font pixel by pixel until the title fits or 12 is reached; from 14 it tries 14,
// 13 and 12. The result can still be too wide, and its width then exceeds the one asked for, which
// is how helpEvent() knows that the title is cut.
listing_paint::FittedText TransferRowDelegate::fittedTitle(const QString& title, const QFont& font,
                                                           int width) {
    // Measured only: a row's title is drawn once per frame, laying it out ahead costs more.
    listing_paint::FittedText out{title, boldOf(font), 0, {}};
    // pixelSize() is -1 for a font set in points, so the size in use is then taken from QFontInfo.
    int size = out.font.pixelSize() > 0 ? out.font.pixelSize() : QFontInfo(out.font).pixelSize();
    out.width = QFontMetrics(out.font).horizontalAdvance(title);
    while (out.width > width && size > 12) {
        out.font.setPixelSize(--size);
        out.width = QFontMetrics(out.font).horizontalAdvance(title);
    }
    return out;
}

bool TransferRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The blank part below the rows has no line: its kind would read as an entry's.
    const auto kind = TransferListLine::Kind(index.data(TransferListModel::LineKindRole).toInt());
    if (!heldRow(index) || event->type() != QEvent::ToolTip ||
        kind != TransferListLine::Kind::entry)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto* model = static_cast<const TransferListModel*>(index.model());
    const auto& action = *model->list().lines[std::size_t(index.row())].action;
    const bool paste = dynamic_cast<const PasteAction*>(&action) != nullptr;
    const QString title = model->rowAt(index.row()).title;
    const QRect box = titleRect(option.rect, paste, option.font);
    // Only a name that does not fit whole has a tooltip: the whole name.
    if (fittedTitle(title, option.font, box.width()).width > box.width()) {
        // The row's rectangle makes the tooltip vanish when the pointer leaves the row.
        QToolTip::showText(event->globalPos(), title, view->viewport(), option.rect);
        return true;
    }
    // Removes a tooltip still showing from another row. Returning true keeps the default handling
    // from putting up one of its own.
    QToolTip::hideText();
    event->ignore();
    return true;
}

// Acts on the release and reports either a control or the row, never both: the controls are tested
// first and a hit returns at once.
bool TransferRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease || !heldRow(index)) return false;
    const auto kind = TransferListLine::Kind(index.data(TransferListModel::LineKindRole).toInt());
    if (kind != TransferListLine::Kind::entry) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // Built at the moment of the release, so only the controls the entry offers now can be hit.
    const TransferRow row = static_cast<TransferListModel*>(model)->rowAt(index.row());
    for (const auto& [control, place] : controlRects(row, option.rect))
        if (place.contains(at)) {
            Q_EMIT controlPressed(index.row(), control);
            return true;
        }
    Q_EMIT rowPressed(index.row());
    return true;
}

// Builds the header, the list and the counter line, then connects the delegate and the cubits and
// fills the list. The cubits are held by reference and have to outlive this widget. The narrow
// form has a top margin and no close button.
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
    // The callback below holds pointers to the cubits themselves and so doesn't depend on this
    // widget's members.
    DownloadFileCubit* downloads = &actions_.downloads;
    UploadFileCubit* uploads = &actions_.uploads;
    model_ = new TransferListModel(
        [downloads, uploads](const QueuedAction& action) {
            if (dynamic_cast<const FileDownload*>(&action))
                return downloads->canRetry(action.guid());
            // Not while a cancelled upload's transfer still writes.
            return !uploads->stillTransferring(action.guid());
        },
        this);
    view_ = new QListView(this);
    view_->setAccessibleName(corvanta::tr("file_manager.file_upload.upload_status"));
    view_->setModel(model_);
    // Rows differ in height: titles, plain entries and entries with errors each have their own.
    view_->setUniformItemSizes(false);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the view is resized, so they keep taking its full width.
    view_->setResizeMode(QListView::Adjust);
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
    // Row numbers are passed on directly, within the press itself, so no queued rebuild can come
    // between and shift them.
    connect(delegate, &TransferRowDelegate::controlPressed, this, &FileUploadList::pressControl);
    connect(delegate, &TransferRowDelegate::rowPressed, this, [this](int row) {
        const auto& line = model_->list().lines.at(std::size_t(row));
        if (line.action && actions_.openDestination) actions_.openDestination(line.action);
    });
    connect(&actions_.queue, &CubitBase::changed, this, &FileUploadList::scheduleRebuild);
    // Whether a download can be retried depends on this cubit as well. Such a change may leave the
    // lines as they were, but apply() still refreshes the rows, so retry is asked again.
    connect(&actions_.downloads, &CubitBase::changed, this, &FileUploadList::scheduleRebuild);
    // The first fill happens at once, so the list isn't empty until the event loop runs.
    rebuild();
}

void FileUploadList::scheduleRebuild() {
    // A burst of changes (thousands of queued files) rebuilds the lines once.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // Queued on this object, so the call is dropped if the list is destroyed first.
    QMetaObject::invokeMethod(this, &FileUploadList::rebuild, Qt::QueuedConnection);
}

void FileUploadList::rebuild() {
    // Cleared before the work, so a change arriving during the rebuild schedules another one and
    // isn't lost.
    rebuildPending_ = false;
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

// Whatever isn't a download goes to the upload cubit for retry and cancel, pastes included.
// Removal concerns only the queue's entry and goes to the queue for either kind. Lines without an
// action are ignored; a row number out of range makes at() throw.
void FileUploadList::pressControl(int row, TransferRowDelegate::Control control) {
    const auto& line = model_->list().lines.at(std::size_t(row));
    if (!line.action) return;
    const QString guid = line.action->guid();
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

// Compares counts, not entries: going from 1 to 2 failures calls back, from 2 to 1 only lowers the
// mark, and a later 2 calls back again. The connection ends with the owner.
void watchFailureGrowth(ActionsQueueCubit& queue, QObject* owner, std::function<void()> onGrow) {
    const auto failures = [&queue] {
        const auto& all = queue.state().currentActions;
        return std::count_if(all.begin(), all.end(), [](const auto& a) { return a->error(); });
    };
    // Starts from the failures already there, so these don't count as new at the first change. The
    // count is shared because the lambda can't alter its own captures.
    auto seen = std::make_shared<std::ptrdiff_t>(failures());
    QObject::connect(&queue, &CubitBase::changed, owner,
                     [failures, seen, onGrow = std::move(onGrow)] {
                         const std::ptrdiff_t now = failures();
                         const bool grew = now > *seen;
                         *seen = now;
                         // Called after the mark is moved, so a queue change caused by the
                         // callback doesn't report the same failure again.
                         if (grew) onGrow();
                     });
}

// Holds a narrow list that fills the drawer, starts hidden and opens on failures. The width comes
// from the shared widths when they are given, and only then is there a resize handle.
FileUploadDrawer::FileUploadDrawer(TransferListActions actions, QWidget* parent,
                                   DrawerResizeCubit* widths)
    : QWidget(parent), widths_(widths) {
    setAccessibleName(corvanta::tr("file_manager.file_upload.upload_status"));
    setAutoFillBackground(true);
    // Refers to the cubit itself and not to the struct's member, so it stays usable after the
    // struct is moved into the list.
    ActionsQueueCubit& queue = actions.queue;
    actions.view = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new FileUploadList(std::move(actions), true, this);
    layout->addWidget(list_);
    watchFailureGrowth(queue, this, [this] { openForFailure(); });
    if (widths_) {
        handle_ = new DrawerResizeHandle(*widths_, false, this);
        // updateGeometry() tells a surrounding layout about the new width; place() covers the case
        // where the drawer positions itself.
        connect(widths_, &CubitBase::changed, this, [this] {
            updateGeometry();
            if (isVisible()) place();
        });
    }
    // The drawer isn't in the parent's layout here, so it watches the parent's resizes to stay at
    // the right edge.
    if (parent) parent->installEventFilter(this);
    hide();
}

int FileUploadDrawer::preferredWidth() const {
    return widths_ ? int(widths_->state().rightDrawer) : kWidth;
}

QSize FileUploadDrawer::sizeHint() const {
    return {preferredWidth(), QWidget::sizeHint().height()};
}

void FileUploadDrawer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!handle_) return;
    // Centred on the left edge and raised above the list: a handle 60 high in a drawer 700 high
    // sits at y 320.
    handle_->move(0, (height() - handle_->height()) / 2);
    handle_->raise();
}

void FileUploadDrawer::open() {
    open_ = true;
    // Placed before it is shown, so it doesn't first appear with an old geometry.
    place();
    show();
    raise();
}

void FileUploadDrawer::close() {
    open_ = false;
    hide();
}

void FileUploadDrawer::openForFailure() {
    if (!isNarrowLayout(this)) return;
    // Looks through the ancestors for the frame that has this very widget as its end drawer; other
    // frames on the way are passed over. Without one the drawer opens over its parent by itself.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* frame = dynamic_cast<CVScaffold*>(up); frame && frame->endDrawer() == this) {
            frame->openEndDrawer();
            // Set by hand, because this path doesn't go through open().
            open_ = true;
            return;
        }
    open();
}

// Takes the full height at the right edge and is never wider than the parent: width 320 in a
// parent 1000 wide gives x 680, and in a parent 280 wide it shrinks to 280 at x 0.
void FileUploadDrawer::place() {
    if (auto* host = parentWidget()) {
        const int w = std::min(preferredWidth(), host->width());
        setGeometry(host->width() - w, 0, w, host->height());
    }
}

bool FileUploadDrawer::eventFilter(QObject* watched, QEvent* event) {
    // Only follows the resize; the event is passed on, so the parent still handles it.
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvanta
