#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "corvanta_ui/list_change.h"
#include "corvanta_ui/list_change_model.h"
#include "features/file_manager/cubit/file_manager_state.h"

namespace corvanta {

// One row of the listing: a shown folder or file, read in place from the holder's state.
struct ListingRow {
    const FileManagerItem* item = nullptr;
    bool folder = false;
    const FileManagerDirectory& directory() const {
        return *static_cast<const FileManagerDirectory*>(item);
    }
    const FileManagerFile& file() const { return *static_cast<const FileManagerFile*>(item); }
};

// The rows of a listing state: folders, then files, each in the state's sorted order, without
// hidden items unless they are shown. Holds the folder, so the rows stay valid after the state
// that gave them is replaced.
struct ListingRows {
    std::shared_ptr<const void> owner;
    const FileManagerDirectory* folder = nullptr;
    std::optional<SortColumnDetails> column;
    bool showHidden = false;
    std::vector<ListingRow> rows;
};

ListingRows listingRows(const FileManagerState& state, bool showHidden);
// How a view follows from `shown` to `next`: nothing for the same rows, a reset for another
// folder, sort column or hidden-items choice (or moved rows), else one inserted or removed block
// and the rows whose item changed.
cv::ListChange listingRowsChange(const ListingRows& shown, const ListingRows& next);

// A date as the listing shows it, in local time.
QString listingDateText(const DateTime& value);

// The list view's table over one tab's listing: its twelve columns are the grid keys, its rows
// those of `listingRows`. Follows the state in range signals.
class FileManagerDataSource : public cv::ListChangeModel {
    Q_OBJECT
public:
    enum Column {
        idColumn,
        selectColumn,
        typeColumn,
        nameColumn,
        sizeColumn,
        lastModifiedColumn,
        createdByColumn,
        deletedByColumn,
        deletedDateColumn,
        modifiedByColumn,
        fillerColumn,
        canWriteColumn,
        kColumnCount
    };
    // The grid key of each column ("" for the filler).
    static QString columnKey(int column);
    static int columnOf(const QString& key);
    static bool isSortable(int column);
    // The text a row shows in a text column (size, dates, users, deleting user).
    static QString cellText(const ListingRow& row, int column);

    explicit FileManagerDataSource(QObject* parent = nullptr);

    // Shows the state's listing; `showHidden` from the app settings.
    void apply(const FileManagerState& state, bool showHidden);
    const ListingRows& rows() const { return shown_; }
    const ListingRow& rowAt(int row) const { return shown_.rows[std::size_t(row)]; }
    // The row of an item id, -1 when it is not shown.
    int rowOf(const QString& id, bool folder) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A header tap: reported, the holder sorts and the next state brings the new order.
    void sort(int column, Qt::SortOrder order) override;

    // The row marked while its context menu is open (-1: none).
    void setMarked(const QString& id, int row);
    void resetMarkedId();
    const QString& markedId() const { return markedId_; }

Q_SIGNALS:
    void sortRequested(const QString& columnKey, Qt::SortOrder order);

private:
    ListingRows shown_;
    QString markedId_;
    int markedRow_ = -1;
};

}  // namespace corvanta
