/*
 * Moves files by drag and drop within the program and hands a single file out to other programs. A
 * drag's items stay in FileDragDropCubit; the drag data carries their id, which the receiving side
 * reads with ownDragOf and resolves with dragFor. prepareFileDrag registers the items, runFileDrag
 * blocks for the length of the drag and then ends the entry, and FileDropRegion turns a drop into
 * a clipboard copy or cut followed by a paste. Event filters on the widgets feed both ends, and
 * timers drive the scrolling at the listing's edges and the opening of what a drag rests on.
 */
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"

#include <qcoro/qcorotask.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QUrl>
#include <QUuid>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"
#include "features/transfers/cubit/file_drop/virtual_file.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/logger.h"
#include "utils/name_cleaners.h"

namespace corvanta {

namespace {

constexpr char16_t kCopyGlyph = 0xe14d;
constexpr char16_t kMoveGlyph = 0xe675;
const QString kUriList = QStringLiteral("text/uri-list");

// A name from a storage service cleaned as downloads clean it: one plain file name that no
// system reads as a folder, a device or a stream.
QString safeFileName(const QString& name) {
    // When no usable name is left, "file" stands in, so a path built from the result has a last
    // part.
    return safeBaseName(name).value_or(QStringLiteral("file"));
}

// Shared between the streaming coroutine and the caller that blocks on it. `loop` is set only
// while the caller's event loop runs; `done` also covers a stream that ends before there is a
// loop.
struct StreamWait {
    bool done = false;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
};

QCoro::Task<void> writeAndSignal(std::shared_ptr<IFileManagerRepository> repository,
                                 FileManagerFile file, QString path,
                                 std::shared_ptr<StreamWait> wait) {
    try {
        co_await writeStreamedFile(std::move(repository), std::move(file), std::move(path));
    } catch (...) {
        // Kept for the caller, which rethrows it. If it left the coroutine here, `done` would stay
        // false and the waiting loop would never be told to quit.
        wait->error = std::current_exception();
    }
    wait->done = true;
    if (wait->loop) wait->loop->quit();
}

// A translucent cover that lets every event through.
class Tint : public QWidget {
public:
    Tint(QWidget* parent, double opacity) : QWidget(parent), opacity_(opacity) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, withOpacity(cvThemeOf(this).primaryColor(), opacity_));
    }

private:
    double opacity_;
};

}  // namespace

// Stores the id and the marker as compact JSON under the program's own format, for example
// {"dragId":"7","marker":"multi"}. The items themselves are not in the data.
void setOwnDrag(QMimeData& data, const OwnDrag& drag) {
    QJsonObject o{{QStringLiteral("dragId"), drag.dragId}, {QStringLiteral("marker"), drag.marker}};
    data.setData(QLatin1String(kOwnDragMimeType), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// None means that the data is not a drag of this program: no data, no entry of the own format, or
// an entry without a usable id.
std::optional<OwnDrag> ownDragOf(const QMimeData* data) {
    if (!data || !data->hasFormat(QLatin1String(kOwnDragMimeType))) return std::nullopt;
    const QJsonObject o =
        QJsonDocument::fromJson(data->data(QLatin1String(kOwnDragMimeType))).object();
    OwnDrag drag{o.value(QStringLiteral("dragId")).toString(),
                 o.value(QStringLiteral("marker")).toString()};
    // Broken JSON gives an empty object and a missing value an empty string, so this one check
    // also catches malformed data.
    if (drag.dragId.isEmpty()) return std::nullopt;
    return drag;
}

// ---- VirtualFileMimeData

VirtualFileMimeData::VirtualFileMimeData(std::shared_ptr<IFileManagerRepository> repository,
                                         FileManagerFile file, QString folder)
    : repository_(std::move(repository)), file_(std::move(file)), folder_(std::move(folder)) {}

// The file list is announced before any file exists; the bytes are fetched when a target asks for
// the list in retrieveData.
QStringList VirtualFileMimeData::formats() const {
    QStringList out = QMimeData::formats();
    if (!out.contains(kUriList)) out << kUriList;
    return out;
}

// Has to agree with formats(), because a target may ask either one before it requests the data.
bool VirtualFileMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == kUriList || QMimeData::hasFormat(mimeType);
}

QVariant VirtualFileMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kUriList) return QMimeData::retrieveData(mimeType, type);
    // A target may ask for the list more than once. The download is tried a single time, and later
    // requests get its result, or nothing if it failed.
    if (!tried_) {
        // Set before the event loop below starts: a request that arrives while that loop runs must
        // not begin a second download. It finds written_ still empty and gets no data.
        tried_ = true;
        // A folder of its own per drag, so that equal names of two drags do not meet.
        const QString dir =
            folder_ + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString path = dir + QLatin1Char('/') + safeFileName(file_.name);
        try {
            if (!QDir().mkpath(dir)) throw std::runtime_error("Cannot create the folder");
            // The target waits for the bytes: the stream runs in a local event loop.
            auto wait = std::make_shared<StreamWait>();
            auto task = writeAndSignal(repository_, file_, path, wait);
            // A stream that finished without suspending has already set `done`; starting the loop
            // then would wait for a quit that has been missed.
            if (!wait->done) {
                QEventLoop loop;
                wait->loop = &loop;
                loop.exec();
                // The loop lives only in this block, so the shared pointer to it is cleared before
                // it goes.
                wait->loop = nullptr;
            }
            if (wait->error) std::rethrow_exception(wait->error);
            written_ = path;
        } catch (const std::exception& e) {
            logger().w(QStringLiteral("Dragging out %1 failed: %2").arg(file_.id, e.what()));
            // The folder belongs to this drag alone, so removing it takes away a half-written file
            // and nothing of another drag. written_ stays empty, and the target gets no data.
            QDir(dir).removeRecursively();
        }
    }
    if (written_.isEmpty()) return {};
    // For this format QMimeData works with a variant list of QUrl, not with the raw text of the
    // list.
    return QVariant(QList<QVariant>{QUrl::fromLocalFile(written_)});
}

// ---- drag images

QPixmap fileDragSnapshot(const QString& name, const CVThemeData& theme, int maxWidth) {
    QFont font = cvFont(CVTextStyle::mediumBody);
    const QFontMetrics fm(font);
    const int iconSize = 32, pad = 8;
    // The row is padding, icon, padding, text, padding. With a maxWidth of 300 the text gets at
    // most 300 - 32 - 24 = 244 pixels, which makes the pixmap 300 wide and 48 high; longer names
    // are elided below.
    const int textWidth = std::min(fm.horizontalAdvance(name), maxWidth - iconSize - 3 * pad);
    const QSize size(iconSize + textWidth + 3 * pad, iconSize + 2 * pad);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 10, 10);
    p.fillPath(path, withOpacity(theme.primaryColor(), 0.3));
    p.drawPixmap(pad, pad, cv::materialIcon(icons::insertDriveFile, iconSize, theme.onSurface()));
    p.setFont(font);
    p.setPen(theme.onSurface());
    // Plain text, cut with an ellipsis.
    p.drawText(QRect(iconSize + 2 * pad, 0, textWidth, size.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fm.elidedText(name, Qt::ElideRight, textWidth));
    return pixmap;
}

// Stacks the snapshots of the files with the longest names, at most kDragImageMaxFiles of them,
// each 4 pixels lower than the one in front. With more than one file, a badge shows the full
// count.
QPixmap multiFileDragImage(const std::vector<FileManagerFile>& files, const CVThemeData& theme) {
    std::vector<const FileManagerFile*> drawn;
    // Pointers are sorted instead of copies of the files; they are valid because `files` outlives
    // this call.
    for (const auto& f : files) drawn.push_back(&f);
    const std::size_t shown = std::min<std::size_t>(drawn.size(), kDragImageMaxFiles);
    std::partial_sort(drawn.begin(), drawn.begin() + std::ptrdiff_t(shown), drawn.end(),
                      [](const FileManagerFile* a, const FileManagerFile* b) {
                          return a->name.size() > b->name.size();
                      });
    drawn.resize(shown);
    std::vector<QPixmap> snaps;
    int width = 0, height = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        snaps.push_back(fileDragSnapshot(drawn[i]->name, theme, 300));
        width = std::max(width, snaps.back().width());
        // With two drawn files of 48 pixels, height becomes 48 + 4 = 52, and the pixmap below is 8
        // + 52 + 8 = 68 pixels high.
        height = std::max(height, snaps.back().height() + 4 * int(i));
    }
    const bool badge = files.size() > 1;
    const int badgeSize = 24, top = 8;
    QPixmap pixmap(width + (badge ? badgeSize / 2 : 0),
                   top + height + 4 * int(drawn.size()) + (badge ? 0 : 0));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn from the back so that the longest name ends up on top. The index is unsigned: testing
    // it before the decrement ends the loop after 0 without wrapping round.
    for (std::size_t i = snaps.size(); i-- > 0;) p.drawPixmap(0, top + 4 * int(i), snaps[i]);
    if (badge) {
        // The pixmap is 12 pixels wider than the widest snapshot, so the 24-pixel badge lies half
        // over its right edge.
        const QRectF circle(pixmap.width() - badgeSize, 0, badgeSize, badgeSize);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.primaryColor());
        p.drawEllipse(circle);
        p.setPen(theme.colorScheme.onPrimary);
        QFont font = cvFont(CVTextStyle::smallBody);
        p.setFont(font);
        // The count is of all dragged files, including those left out of the stack.
        p.drawText(circle, Qt::AlignCenter, QString::number(files.size()));
    }
    return pixmap;
}

// ---- drag start

std::optional<FileDragStart> prepareFileDrag(const std::shared_ptr<FileManagerCubit>& tab,
                                             const QString& fileId, FileDragDropCubit& drag,
                                             const CVThemeData& theme, QString tempFolder) {
    if (!tab) return std::nullopt;
    const FileManagerState& s = tab->state();
    const FileManagerDirectory* dir = s.dir();
    if (!dir) return std::nullopt;
    std::vector<FileManagerFile> files;
    // Pressing a selected file drags the whole selection. Pressing an unselected one drags that
    // file alone and leaves the selection as it is.
    if (s.selectedFiles && s.selectedFiles->contains(fileId)) {
        if (auto selected = s.selectedFileManagerFiles())
            files.assign(selected->begin(), selected->end());
    } else {
        for (const auto& f : dir->files)
            if (f.id == fileId) files.push_back(f);
    }
    // Checked before anything is registered, so a drag that does not start leaves no entry in the
    // cubit. This also covers a selection that yields no files.
    if (files.empty()) return std::nullopt;
    FileDragStart start;
    // From here on the cubit holds an entry that runFileDrag must end; the id is the only link
    // between that entry and the data of the drag.
    start.dragId = drag.setDragItem(tab->repositoryPtr(), tab, files);
    // One file also goes out to other programs; several only within this one.
    start.data = files.size() == 1
                     ? new VirtualFileMimeData(tab->repositoryPtr(), files.front(), tempFolder)
                     : new QMimeData;
    setOwnDrag(*start.data, {start.dragId, QStringLiteral("multi")});
    start.image = files.size() == 1 ? fileDragSnapshot(files.front().name, theme)
                                    : multiFileDragImage(files, theme);
    // Moved last, since the data and the image above still read `files`.
    start.files = std::move(files);
    return start;
}

void runFileDrag(QWidget* source, FileDragStart start, FileDragDropCubit& drag) {
    // exec below turns an event loop in which the cubit may be destroyed; the guard is null then,
    // and endDrag is skipped.
    QPointer<FileDragDropCubit> guard(&drag);
    auto* qdrag = new QDrag(source);
    // QDrag takes ownership of the data here, and Qt disposes of the QDrag itself after the drag,
    // so neither is deleted in this function.
    qdrag->setMimeData(start.data);
    qdrag->setPixmap(start.image);
    // Returns when the drag is dropped or cancelled. A drop on a FileDropRegion is delivered while
    // this call runs, so dropped() has copied the entry before endDrag removes it.
    qdrag->exec(Qt::CopyAction, Qt::CopyAction);
    // Whatever the end, this drag's items are read no more.
    if (guard) guard->endDrag(start.dragId);
}

// Puts a three-way question into a confirm dialog: the confirm button means cut, the cancel button
// means copy, and closing the dialog gives no answer.
QCoro::Task<std::optional<CopyActionType>> askCopyOrCutDialog(QWidget* context) {
    ConfirmOptions options;
    options.cancelIcon = kCopyGlyph;
    options.cancelText = corvanta::tr("file_manager.toolbar.copy");
    options.confirmIcon = kMoveGlyph;
    options.confirmText = corvanta::tr("file_manager.toolbar.cut");
    options.showClose = true;
    // Enter copies: a move takes the files away from where they were, so it takes a press on
    // "Cut" itself.
    options.cancelIsDefault = true;
    const auto answer =
        co_await showConfirmDialog(context, corvanta::tr("dragAndDrop.confirm_drop_description"),
                                   corvanta::tr("dragAndDrop.confirm_drop_title"), options);
    // Cancel and close must be kept apart: false is a choice of copying, while none makes the drop
    // end without doing anything.
    if (!answer) co_return std::nullopt;
    co_return *answer ? CopyActionType::cut : CopyActionType::copy;
}

// ---- DragScrollStrip

DragScrollStrip::DragScrollStrip(QAbstractScrollArea& view, bool up, Clock& clock, QWidget* parent)
    : QWidget(parent), view_(view), up_(up), clock_(clock), timer_(clock.createTimer()) {
    // Needed to receive the drag events at all, even though the strip ignores each of them.
    setAcceptDrops(true);
    setAccessibleName(
        corvanta::tr(up ? "file_manager.toolbar.scroll_up" : "file_manager.toolbar.scroll_down"));
    // Stays hidden until FileDropRegion::placeOverlays shows it during a drag.
    hide();
}

DragScrollStrip::~DragScrollStrip() {
    // The timer's callback captures this strip, so it must not fire once the strip is gone.
    timer_->stop();
}

// Notes the time of the latest move and keeps the ticking alive. Hovering ends in tick(), once
// kLinger has passed without another move.
void DragScrollStrip::dragMoved() {
    lastMove_ = clock_.now();
    if (!hovered_) {
        hovered_ = true;
        update();
    }
    // Started only when idle; restarting it on each move would keep pushing the next tick back
    // while the cursor moves.
    if (!timer_->isActive()) timer_->start(kTick, true, [this] { tick(); });
}

void DragScrollStrip::tick() {
    if (lastMove_.msecsTo(clock_.now()) >= kLinger.count()) {
        timer_->stop();
        hovered_ = false;
        update();
        return;
    }
    QScrollBar* bar = view_.verticalScrollBar();
    // One unit of the scroll bar's value per tick, and no step once the end of the range is
    // reached.
    if (up_ ? bar->value() > bar->minimum() : bar->value() < bar->maximum())
        bar->setValue(bar->value() + (up_ ? -1 : 1));
}

void DragScrollStrip::dragEnterEvent(QDragEnterEvent* event) {
    // A foreign drag neither highlights the strip nor scrolls the listing.
    if (!ownDragOf(event->mimeData())) return event->ignore();
    dragMoved();
    // The strip never takes a drop.
    event->ignore();
}

void DragScrollStrip::dragMoveEvent(QDragMoveEvent* event) {
    if (ownDragOf(event->mimeData())) dragMoved();
    event->ignore();
}

void DragScrollStrip::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath path;
    // Square towards the listing's edge, round towards its middle.
    const double rx = r.width() / 2, ry = std::min(r.height(), 220.0) / 2;
    // The vertical radius is capped at 110. For the 100-pixel strips of placeOverlays it is 50, so
    // this shape is a full ellipse, and the rectangle added below squares off the half at the
    // listing's edge.
    path.addRoundedRect(r, rx, ry);
    QRectF edge = up_ ? QRectF(r.left(), r.top(), r.width(), r.height() / 2)
                      : QRectF(r.left(), r.center().y(), r.width(), r.height() / 2);
    path.addRect(edge);
    // The two shapes overlap. The default odd-even rule would leave a hole there, while the
    // winding rule joins them into one area.
    path.setFillRule(Qt::WindingFill);
    if (hovered_) {
        p.fillPath(path.simplified(), withOpacity(theme.primaryColor(), 0.3));
    } else {
        // Runs from the listing's edge, where the colour is strongest, to nearly nothing towards
        // the middle, so its direction flips for the lower strip.
        QLinearGradient g(0, up_ ? r.top() : r.bottom(), 0, up_ ? r.bottom() : r.top());
        g.setColorAt(0, withOpacity(theme.primaryColor(), 0.3));
        g.setColorAt(1, withOpacity(theme.primaryColor(), 0.001));
        p.fillPath(path.simplified(), g);
    }
    p.drawPixmap(QRectF(r.center().x() - 12, r.center().y() - 12, 24, 24).toRect(),
                 cv::materialIcon(up_ ? icons::arrowUpward : icons::arrowDownward, 24,
                                  theme.primaryColor()));
}

// ---- FileDropRegion

FileDropRegion::FileDropRegion(QAbstractScrollArea& view, FileManagerCubit& tab,
                               FileDropServices services, Clock& clock)
    : QObject(&view),
      view_(view),
      tab_(tab),
      services_(std::move(services)),
      tint_(new Tint(view.viewport(), 0.1)),
      top_(new DragScrollStrip(view, true, clock, &view)),
      bottom_(new DragScrollStrip(view, false, clock, &view)),
      hoverTimer_(clock.createTimer()) {
    view_.viewport()->setAcceptDrops(true);
    view_.setAcceptDrops(true);
    // A scroll area gets its mouse and drag events at the viewport, so the filter sits there and
    // not on the view.
    view_.viewport()->installEventFilter(this);
}

FileDropRegion::~FileDropRegion() {
    hoverTimer_->stop();
    // The overlays are children of the view or its viewport and not of this object, so they would
    // stay behind if the region alone were removed.
    delete tint_;
    delete top_;
    delete bottom_;
}

// keyAt gives the key of the row at a viewport position; `open` gets that key once a drag has
// stayed on it for the delay. Without keyAt, rows are not tracked.
void FileDropRegion::setRowHover(std::function<std::optional<QString>(QPoint)> keyAt,
                                 std::function<void(const QString&)> open,
                                 std::chrono::milliseconds delay) {
    keyAt_ = std::move(keyAt);
    open_ = std::move(open);
    hoverDelay_ = delay;
}

void FileDropRegion::hoverRow(std::optional<QString> key) {
    // Moves within one row leave the running timer alone. Another row starts the wait afresh, and
    // none cancels it.
    if (key == hoverKey_) return;
    hoverKey_ = std::move(key);
    hoverTimer_->stop();
    if (!hoverKey_) return;
    hoverTimer_->start(hoverDelay_, false, [this] {
        // Emptied before open_ runs, so if the drag stays over the same key, its next move counts
        // as new and begins another wait.
        const std::optional<QString> key = std::exchange(hoverKey_, std::nullopt);
        if (key && open_) open_(*key);
    });
}

void FileDropRegion::placeOverlays() {
    if (!tint_ || !top_ || !bottom_) return;
    // The tint is a child of the viewport and uses the viewport's own coordinates; the strips are
    // children of the view, so they are placed by geometry() instead.
    tint_->setGeometry(view_.viewport()->rect());
    const QRect area = view_.viewport()->geometry();
    // For a viewport of 800 by 600 at the origin both strips are 400 wide at x = 200. The upper
    // one starts at y = 40 and the lower one at 599 - 100 = 499, as QRect::bottom() is the last
    // row inside.
    const int w = area.width() / 2, h = 100;
    top_->setGeometry(area.left() + (area.width() - w) / 2, area.top() + 40, w, h);
    bottom_->setGeometry(area.left() + (area.width() - w) / 2, area.bottom() - h, w, h);
    const QScrollBar* bar = view_.verticalScrollBar();
    const bool scrolls = bar->maximum() > bar->minimum();
    // No strip at the edge the listing is scrolled to; both while the content fits.
    top_->setVisible(dragOver_ && (!scrolls || bar->value() > bar->minimum()));
    bottom_->setVisible(dragOver_ && (!scrolls || bar->value() < bar->maximum()));
    top_->raise();
    bottom_->raise();
}

// Settles an enter or move. True means that the drag is this program's and has been answered, even
// when the answer is a refusal; false lets the event go on to others.
bool FileDropRegion::dragMoved(QDropEvent* event) {
    const auto own = ownDragOf(event->mimeData());
    const FileManagerState& s = tab_.state();
    if (!own || s.loading) {
        // Foreign data is left to the window's own drop region.
        event->ignore();
        return false;
    }
    dragOver_ = true;
    if (keyAt_) hoverRow(keyAt_(event->position().toPoint()));
    const FileDragDropState* drag = services_.drag.dragFor(own->dragId);
    // An entry that has already ended, or one that holds neither files nor a search hit, cannot be
    // dropped.
    bool allowed = drag && ((drag->files && !drag->files->empty()) || drag->searchFile);
    // Files are not dropped into the folder they come from.
    if (allowed && drag->files && s.dir() && !drag->files->empty() &&
        drag->files->front().parentId == s.dir()->id)
        allowed = false;
    // Kept for the Drop event, which relies on the verdict of the last enter or move instead of
    // working it out again.
    canDrop_ = allowed;
    if (tint_) tint_->setVisible(canDrop_);
    placeOverlays();
    if (canDrop_) {
        // The system is told of a copy in every case; whether the files are copied or cut is asked
        // after the drop.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return true;
}

void FileDropRegion::leave() {
    hoverRow(std::nullopt);
    dragOver_ = false;
    canDrop_ = false;
    if (tint_) tint_->hide();
    placeOverlays();
}

bool FileDropRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.viewport()) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!dragMoved(e)) return false;
            if (event->type() == QEvent::DragEnter && !canDrop_) {
                // Accept the enter so that moves and the leave still come, but refuse here.
                static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
                static_cast<QDragEnterEvent*>(event)->setDropAction(Qt::IgnoreAction);
            }
            return true;
        }
        case QEvent::DragLeave:
            leave();
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const auto own = ownDragOf(e->mimeData());
            // Has to be read before leave(), which resets canDrop_.
            const bool take = own && canDrop_ && !tab_.state().loading;
            leave();
            if (!take) {
                e->ignore();
                // A refused drag of this program is consumed here, while foreign data goes on to
                // its usual receiver.
                return own.has_value();
            }
            e->setDropAction(Qt::CopyAction);
            e->accept();
            // The event is answered before this call, because dropped() may wait for the user's
            // choice and goes on after this handler has returned. Its result comes through
            // dropHandled.
            dropped(own->dragId);
            return true;
        }
        case QEvent::Resize:
            // The viewport still gets the event afterwards, so its own layout is not disturbed.
            placeOverlays();
            return false;
        default:
            return false;
    }
}

QCoro::Task<void> FileDropRegion::dropped(QString dragId) {
    const FileDragDropState* found = services_.drag.dragFor(dragId);
    if (!found) co_return Q_EMIT dropHandled(false);
    // What the drag carried, fixed now: the question below lets other drags start.
    const FileDragDropState drag = *found;
    auto target = services_.target ? services_.target() : nullptr;
    const FileManagerDirectory* dir = tab_.state().dir();
    if (!target || !dir) co_return Q_EMIT dropHandled(false);
    // The id is kept and not the pointer, because the listing may be replaced during the question
    // and `dir` would then point into old state.
    const QString folderId = dir->id;
    // The region can be destroyed during either wait below, so `self` is tested after each of them
    // before a member is used.
    QPointer<FileDropRegion> self(this);
    std::optional<CopyActionType> answer;
    if (services_.askCopyOrCut) answer = co_await services_.askCopyOrCut(view_.window());
    // Ends without dropHandled when the dialog was closed. The same happens when askCopyOrCut is
    // not set, since the answer then stays empty.
    if (!self || !answer) co_return;
    // The listing moved on or reloads meanwhile: the drop no longer has its folder.
    const FileManagerState& now = target->state();
    if (now.loading || !now.dir() || now.dir()->id != folderId) {
        logger().w(QStringLiteral("Drop dropped: the folder changed before the answer"));
        co_return Q_EMIT dropHandled(false);
    }
    if (drag.files) {
        auto source = drag.cubit.lock();
        // The source tab was closed meanwhile: nothing to move from.
        if (!source) co_return Q_EMIT dropHandled(false);
        // The drop is carried out as a copy or cut to the clipboard, which the paste below then
        // brings into the target folder.
        services_.clipboard.copyToClipboard(*answer, *drag.files, source);
    } else if (drag.searchFile) {
        // A search hit is always copied.
        co_await services_.clipboard.copyToClipboardFromSearch(*drag.searchFile);
        if (!self) co_return;
    }
    // A paste function given by the owner replaces the clipboard's own action; exactly one of the
    // two runs.
    if (services_.paste)
        services_.paste(target);
    else
        services_.clipboard.runPasteAction(target);
    Q_EMIT dropHandled(true);
}

// ---- FileDragSource

FileDragSource::FileDragSource(QAbstractScrollArea& view,
                               std::function<std::optional<QString>(QPoint)> fileAt,
                               std::function<void(const QString&)> start)
    : QObject(&view), view_(view), fileAt_(std::move(fileAt)), start_(std::move(start)) {
    view_.viewport()->installEventFilter(this);
}

bool FileDragSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.viewport()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        pressed_.reset();
        if (e->button() == Qt::LeftButton) {
            // The file is fixed at the press: by the time the cursor has moved far enough to start
            // a drag, it may already be over another row.
            pressed_ = fileAt_(e->position().toPoint());
            pressedAt_ = e->position().toPoint();
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed_.reset();
    } else if (event->type() == QEvent::MouseMove && pressed_) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The release may have gone to another widget, so a move without the left button also ends
        // the press.
        if (!(e->buttons() & Qt::LeftButton)) {
            pressed_.reset();
        } else if ((e->position().toPoint() - pressedAt_).manhattanLength() >=
                   QApplication::startDragDistance()) {
            // Taken out before start_ is called: if that runs a drag with its own event loop,
            // moves arriving meanwhile find no press and cannot start a second drag.
            const QString id = *std::exchange(pressed_, std::nullopt);
            start_(id);
            // Consumed, so that the view does not also use this move for its own selection.
            // Presses and shorter moves are passed on.
            return true;
        }
    }
    return false;
}

// ---- FileLongHoverRegion

FileLongHoverRegion::FileLongHoverRegion(QWidget& target, std::function<void()> action,
                                         Clock& clock, std::chrono::milliseconds delay,
                                         std::function<bool()> enabled,
                                         std::function<void(bool)> targetChanged)
    : QObject(&target),
      target_(target),
      action_(std::move(action)),
      enabled_(std::move(enabled)),
      targetChanged_(std::move(targetChanged)),
      delay_(delay),
      timer_(clock.createTimer()) {
    target_.setAcceptDrops(true);
    target_.installEventFilter(this);
}

FileLongHoverRegion::~FileLongHoverRegion() {
    timer_->stop();
}

// Runs the action after a drag of this program has stayed on the target for the delay. The target
// takes no drop itself, and its own drag handlers do not see these events.
bool FileLongHoverRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &target_) return false;
    const auto setHovered = [this](bool on) {
        const bool changed = hovered_ != on;
        hovered_ = on;
        // With targetChanged_ set, the owner shows the highlight and hears only of real changes.
        // Otherwise a tint is created on first use and fitted to the target on each call.
        if (targetChanged_) {
            if (changed) targetChanged_(on);
            return;
        }
        if (on && !tint_) tint_ = new Tint(&target_, 0.3);
        if (tint_) {
            tint_->setGeometry(target_.rect());
            tint_->setVisible(on);
            tint_->raise();
        }
    };
    // Without a function the region counts as enabled.
    const auto enabled = [this] { return !enabled_ || enabled_(); };
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            const bool on = ownDragOf(e->mimeData()) && enabled();
            if (!on) {
                // No drop here; a region that stopped taking drags meanwhile lets go of this one.
                timer_->stop();
                setHovered(false);
                e->ignore();
                return true;
            }
            e->setDropAction(Qt::CopyAction);
            e->accept();
            // Moves do not restart the timer while the hover lasts, so the delay counts from the
            // enter. When the hover has ended, because the action ran or the region was disabled
            // for a time, the next accepted move begins a new wait.
            if (event->type() == QEvent::DragEnter || !hovered_) {
                setHovered(true);
                QPointer<QWidget> guard(&target_);
                timer_->start(delay_, false, [this, guard, setHovered, enabled] {
                    // A late call does nothing if the target is gone or the hover has ended.
                    if (!guard || !hovered_) return;
                    setHovered(false);
                    // Asked again because the region may have been disabled during the wait. The
                    // action comes last, so nothing of this object is used after it, whatever the
                    // action closes.
                    if (action_ && enabled()) action_();
                });
            }
            return true;
        }
        case QEvent::DragLeave:
            timer_->stop();
            setHovered(false);
            return true;
        case QEvent::Drop:
            // Resting here opens; letting go here does nothing.
            timer_->stop();
            setHovered(false);
            static_cast<QDropEvent*>(event)->ignore();
            return true;
        default:
            return false;
    }
}

}  // namespace corvanta
