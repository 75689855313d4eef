#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

#include "features/file_manager/widget/list_view/listing_painter.h"
#include "features/transfers/cubit/actions_queue/transfer_list.h"

class QLabel;
class QListView;
class QPainter;

namespace corvanta {

class ActionsViewCubit;
class CVButton;
class DrawerResizeCubit;
class DrawerResizeHandle;
class DownloadFileCubit;
class UploadFileCubit;

// The lines of the transfer list over the actions queue.
class TransferListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LineKindRole = Qt::UserRole + 1, RowRole };

    // `retryable` tells whether an entry can be run again now.
    explicit TransferListModel(std::function<bool(const QueuedAction&)> retryable,
                               QObject* parent = nullptr);
    void apply(const ActionsQueueState& queue);
    const TransferList& list() const { return list_; }
    TransferRow rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TransferList list_;
    std::function<bool(const QueuedAction&)> retryable_;
};

// Paints a line: an entry's icon, name, status, progress bar, error and controls; a section
// title; the placeholder. A press on a control or on the row is reported.
class TransferRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Control { retry, cancel, remove };
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Where a row's title is drawn, and the title fitted there.
    static QRect titleRect(const QRect& row, bool paste, const QFont& font);
    static listing_paint::FittedText fittedTitle(const QString& title, const QFont& font,
                                                 int width);
    // The height of an entry's row.
    static int entryHeight(const TransferRow& row, const QFont& font);
    // The controls' places in a row's rectangle, top to bottom.
    static std::vector<std::pair<Control, QRect>> controlRects(const TransferRow& row,
                                                               const QRect& rect);

Q_SIGNALS:
    void controlPressed(int row, TransferRowDelegate::Control control);
    void rowPressed(int row);

private:
    // The file-type icon of a name, drawn once per badge, size, colour and pixel ratio.
    const QPixmap& fileIcon(const QString& name, int size,
                            const QStyleOptionViewItem& option) const;
    // Painting shapes a row's title once per title and width.
    mutable listing_paint::CellTextCache titles_;
    mutable QHash<QString, QPixmap> icons_;
};

// The error of a row: its title in bold in the error colour, its message below in small text
// at 70 % opacity, then a small gap.
struct ActionExceptionDisplay {
    static int height(const QFont& font);
    static void paint(QPainter* painter, const QRect& box, const ActionException& error,
                      const QFont& font);
};

// A small icon control of a row, in the surface's text colour.
struct DrawerAction {
    static constexpr int kSize = 24;
    static QChar glyph(TransferRowDelegate::Control control);
    static void paint(QPainter* painter, const QRect& place, TransferRowDelegate::Control control,
                      const QColor& color);
};

// The part of a paste row below its error: the panel of a local folder's upload that lists the
// failed items, each with its error.
struct PasteActionItemProgress {
    static constexpr const char* kFailedTitle = "Failed Items:";
    static int failedItemsHeight(const TransferRow& row, const QFont& font);
    static void paintFailedItems(QPainter* painter, const QRect& box, const TransferRow& row,
                                 const QFont& font, const QColor& color);
};

// What the list's controls act through.
struct TransferListActions {
    ActionsQueueCubit& queue;
    UploadFileCubit& uploads;
    DownloadFileCubit& downloads;
    // The panel's open flag; null on the narrow layout (no close button).
    ActionsViewCubit* view = nullptr;
    // Opens the place of the entry (its folder in a tab); none: rows do nothing when pressed.
    std::function<void(const QueuedActionPtr&)> openDestination;
};

// The transfer list: header, sections of running, failed and finished transfers, and the
// counters below.
class FileUploadList : public QWidget {
    Q_OBJECT
public:
    FileUploadList(TransferListActions actions, bool narrow, QWidget* parent = nullptr);
    TransferListModel* model() const { return model_; }
    QListView* view() const { return view_; }
    QLabel* statusBar() const { return status_; }
    void pressControl(int row, TransferRowDelegate::Control control);

    // Brings the lines up to the queue now (changes are otherwise taken together, once per
    // turn of the event loop).
    void rebuild();

private:
    void scheduleRebuild();
    bool rebuildPending_ = false;
    TransferListActions actions_;
    TransferListModel* model_ = nullptr;
    QListView* view_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace corvanta

namespace corvanta {

// Calls `onGrow` whenever the queue holds more failed entries than at its previous change.
void watchFailureGrowth(ActionsQueueCubit& queue, QObject* owner, std::function<void()> onGrow);

// The transfer list in a drawer over the right edge of its parent (the narrow layout). It opens
// by itself when a transfer fails. With the app-wide drawer widths it takes the right drawer's
// width and carries the handle that resizes it on its left edge.
class FileUploadDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    FileUploadDrawer(TransferListActions actions, QWidget* parent,
                     DrawerResizeCubit* widths = nullptr);
    FileUploadList* list() const { return list_; }
    DrawerResizeHandle* resizeHandle() const { return handle_; }
    void open();
    void close();
    bool isOpen() const { return open_; }
    // A transfer failed: shown while the layout is narrow, through the page frame that holds it
    // (with its shade, which closes it). On a wide window the side panel beside the tabs shows
    // the failure; the drawer would lie over the toolbar and under the window's own buttons.
    void openForFailure();
    int preferredWidth() const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    FileUploadList* list_ = nullptr;
    DrawerResizeCubit* widths_ = nullptr;
    DrawerResizeHandle* handle_ = nullptr;
    bool open_ = false;
};

}  // namespace corvanta
