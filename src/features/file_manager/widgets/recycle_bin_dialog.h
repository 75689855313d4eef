#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractTableModel>
#include <QDateTime>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "features/file_manager/widget/list_view/file_manager_data_source.h"
#include "features/file_manager/widgets/item_dialogs.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace corvanta {

class Timer;

// The rows of the recycle bin: type, name, deleted by, deleted at and the restore action. The
// rows and their texts come from the file manager's data source (`source()`) over the bin's
// listing, without its drag and drop and name actions; the restore action is the column this
// model adds.
class RecycleBinModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { type, name, deletedBy, deletedAt, actions, columnCount_ };
    struct Entry {
        bool folder = false;
        QString id, name;
        std::optional<QString> parentId;
        QString deletedBy;
        QDateTime deletedAt;
    };
    explicit RecycleBinModel(QObject* parent = nullptr);

    void setBin(const FileManagerDirectory& bin);
    const Entry& entry(int row) const { return entries_[std::size_t(row)]; }
    void setBusy(const QString& id, bool busy);
    bool isBusy(const QString& id) const { return busy_.contains(id); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A header press on the name, deleted-by or deleted-at column orders the rows by it, folders
    // first; the order stays for a new bin or filter. Other columns do not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    static bool sortable(int column);
    const FileManagerDataSource& source() const { return *source_; }

private:
    void applySort();
    FileManagerDataSource* source_;
    std::vector<Entry> entries_;
    QSet<QString> busy_;
    std::optional<std::pair<int, Qt::SortOrder>> sortedBy_;
};

// The deleted items of the tab's library, filtered by name, each with a restore action.
class RecycleBinDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 200;
    RecycleBinDialog(ItemDialogServices services, std::shared_ptr<FileManagerCubit> holder,
                     QWidget* parent = nullptr);
    ~RecycleBinDialog() override;

    QLineEdit* searchField() const { return search_; }
    QTableView* table() const { return table_; }
    RecycleBinModel* model() const { return model_; }
    QString errorText() const;
    bool isLoaded() const { return bin_.has_value(); }
    // Loads the bin again and shows it whole.
    QCoro::Task<void> loadBin();
    // Restores the row's item; on success the bin is loaded again and the tab lists the item
    // when it came back into the folder the tab shows.
    QCoro::Task<void> restore(int row);

Q_SIGNALS:
    void binShown();
    void restoreEnded(QString id, int result);

private:
    void applyFilter();

    ItemDialogServices services_;
    std::shared_ptr<FileManagerCubit> holder_;
    std::optional<FileManagerDirectory> bin_;
    QString searchText_;
    std::unique_ptr<Timer> debounce_;
    QLineEdit* search_;
    QTableView* table_;
    RecycleBinModel* model_;
    QLabel* error_;
    // The header that orders the rows, and how (-1: none).
    std::pair<int, Qt::SortOrder> sortedBy_{-1, Qt::AscendingOrder};
};

CorvantaDialog* makeRecycleBinDialog(QWidget* parent, ItemDialogServices services,
                                     std::shared_ptr<FileManagerCubit> holder);
QCoro::Task<void> showRecycleBinDialog(QWidget* context, ItemDialogServices services,
                                       std::shared_ptr<FileManagerCubit> holder);

}  // namespace corvanta
