#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

#include "features/file_manager/cubit/actions_queue/transfer_list.h"

class QLabel;
class QListView;

namespace corvanta {

class ActionsViewCubit;
class CVButton;
class DownloadFileCubit;
class UploadFileCubit;

// The lines of the transfer list over the actions queue.
class TransferListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LineKindRole = Qt::UserRole + 1, RowRole };

    // `retryable` tells whether a download can be run again now.
    explicit TransferListModel(std::function<bool(const QString&)> retryable,
                               QObject* parent = nullptr);
    void apply(const ActionsQueueState& queue);
    const TransferList& list() const { return list_; }
    TransferRow rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TransferList list_;
    std::function<bool(const QString&)> retryable_;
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
    // The controls' places in a row's rectangle, top to bottom.
    static std::vector<std::pair<Control, QRect>> controlRects(const TransferRow& row,
                                                               const QRect& rect);

Q_SIGNALS:
    void controlPressed(int row, TransferRowDelegate::Control control);
    void rowPressed(int row);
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

private:
    void rebuild();
    TransferListActions actions_;
    TransferListModel* model_ = nullptr;
    QListView* view_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace corvanta
