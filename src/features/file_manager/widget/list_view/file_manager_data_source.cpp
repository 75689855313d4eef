/*
 * Turns a folder's state into flat table rows, works out how one set of rows became the next, and
 * answers a Qt view's questions about them. apply() drives this: it skips states that leave the
 * rows alone, builds new rows with listingRows(), compares them through listingRowsChange() and
 * swaps them in as part of the model change. Rows are pointers into the folder, so they are stored
 * and replaced together with the owner that keeps it alive. A header tap only leaves as a signal;
 * the new order comes back with a later state.
 */
#include "features/file_manager/widget/list_view/file_manager_data_source.h"

#include "features/file_manager/models/file_manager_grid_fields.h"
#include "features/file_manager/utils/file_size_format.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Indexed by the Column enum, so the order here must match it: columnKey(5) is "lastModified"
// because lastModifiedColumn is 5.
constexpr std::array<const char*, FileManagerDataSource::kColumnCount> kColumnKeys = {
    "id",        "select",    "type",        "name",       "size", "lastModified",
    "createdBy", "deletedBy", "deletedDate", "modifiedBy", "",     "canWrite"};

// Null marks a column without a heading, which headerData() relies on to choose its fallback.
const char* headerKey(int column) {
    switch (column) {
        case FileManagerDataSource::nameColumn:
            return "file_manager.grid.name";
        case FileManagerDataSource::sizeColumn:
            return "file_manager.grid.size";
        case FileManagerDataSource::lastModifiedColumn:
            return "file_manager.grid.last_modified";
        case FileManagerDataSource::createdByColumn:
            return "file_manager.grid.creator";
        case FileManagerDataSource::deletedByColumn:
            return "file_manager.grid.deleted_by";
        case FileManagerDataSource::deletedDateColumn:
            return "file_manager.grid.deleted_at";
        case FileManagerDataSource::modifiedByColumn:
            return "file_manager.grid.edited_by";
        default:
            return nullptr;
    }
}

QString userText(const BoxedOptional<FileUser>& user) {
    return user ? user->displayName : QString();
}

// Stores the address of each item, so iterating `view` must yield references to items that outlive
// the rows, not temporaries.
template <class View>
void appendRows(std::vector<ListingRow>& rows, const View& view, bool folder, bool showHidden) {
    for (const auto& item : view)
        if (showHidden || !item.hidden) rows.push_back({&item, folder});
}

// A row's identity: folder or file, and its id.
struct RowKey {
    bool folder;
    // Borrowed from the row's item and compared by value; a key is usable only while the rows it
    // came from are alive.
    const QString* id;
    bool operator==(const RowKey& o) const { return folder == o.folder && *id == *o.id; }
};

bool sameItem(const ListingRow& a, const ListingRow& b) {
    // The same object in both row sets needs no field-by-field comparison.
    if (a.item == b.item) return true;
    // Must come before the casts below, which trust that both rows are of the same kind.
    if (a.folder != b.folder) return false;
    // Folders compare without their children: a shown subfolder has none.
    if (a.folder)
        return static_cast<const FileManagerItem&>(a.directory()) ==
               static_cast<const FileManagerItem&>(b.directory());
    return a.file() == b.file();
}

}  // namespace

QString listingDateText(const DateTime& value) {
    return value.toQDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// The column and hidden choice are filled in even without a folder, so apply() can recognise a
// repeated empty state. The reserved size counts hidden items too and is therefore an upper bound.
ListingRows listingRows(const FileManagerState& state, bool showHidden) {
    ListingRows out;
    out.column = state.sortColumnDetails;
    out.showHidden = showHidden;
    const FileManagerDirectory* folder = state.dir();
    if (!folder) return out;
    // Shares ownership of the folder that the row pointers lead into; without it they would dangle
    // once the state is replaced.
    out.owner = state.directory->share();
    out.folder = folder;
    const auto& folders = state.sortedDirectories();
    const auto& files = state.sortedFiles();
    out.rows.reserve(folders.size() + files.size());
    appendRows(out.rows, folders, true, showHidden);
    appendRows(out.rows, files, false, showHidden);
    return out;
}

cv::ListChange listingRowsChange(const ListingRows& shown, const ListingRows& next) {
    // An equal address proves an unchanged folder only because `shown` keeps its folder alive, so
    // a new one cannot reuse that address.
    if (shown.folder == next.folder && shown.column == next.column &&
        shown.showHidden == next.showHidden)
        return {};
    // Rows of different folders or orders are not matched up: a single default step stands for a
    // reset, and two empty listings need no step at all.
    if (!shown.folder || !next.folder || shown.folder->id != next.folder->id ||
        shown.column != next.column || shown.showHidden != next.showHidden)
        return shown.rows.empty() && next.rows.empty() ? cv::ListChange{}
                                                       : cv::ListChange{cv::ListStep{}};
    static const QList<int> kRoles = {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole};
    return cv::listChange(
        shown.rows, next.rows,
        [](const ListingRow& r) {
            // The kind is part of the key, so a folder and a file with the same id stay two
            // different rows.
            return RowKey{r.folder, &r.item->id};
        },
        [](const ListingRow& a, const ListingRow& b) {
            return sameItem(a, b) ? QList<int>{} : kRoles;
        });
}

QString FileManagerDataSource::columnKey(int column) {
    return column >= 0 && column < kColumnCount
               ? QString::fromLatin1(kColumnKeys[std::size_t(column)])
               : QString();
}

// Case is ignored: "lastmodified" also finds lastModifiedColumn. An unknown key gives -1.
int FileManagerDataSource::columnOf(const QString& key) {
    for (int c = 0; c < kColumnCount; ++c)
        if (key.compare(QLatin1String(kColumnKeys[std::size_t(c)]), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool FileManagerDataSource::isSortable(int column) {
    switch (column) {
        case nameColumn:
        case sizeColumn:
        case lastModifiedColumn:
        case createdByColumn:
        case deletedByColumn:
        case deletedDateColumn:
        case modifiedByColumn:
            return true;
        default:
            return false;
    }
}

QString FileManagerDataSource::cellText(const ListingRow& row, int column) {
    const FileManagerItem& item = *row.item;
    switch (column) {
        // Only folders go blank at zero; an empty file still shows "0 B".
        case sizeColumn:
            // Folders of most services report no size of their content.
            return row.folder && item.size == 0 ? QString() : formatFileSize(item.size);
        case lastModifiedColumn:
            return listingDateText(item.lastModified);
        case createdByColumn:
            return userText(item.createdBy);
        case deletedByColumn:
            return item.recycledBy.value_or(QString());
        case deletedDateColumn:
            return item.recyclingDate ? listingDateText(*item.recyclingDate) : QString();
        case modifiedByColumn:
            return userText(item.lastModifiedBy);
        default:
            return {};
    }
}

FileManagerDataSource::FileManagerDataSource(QObject* parent) : cv::ListChangeModel(parent) {}

// The steps are worked out before the callback moves `next` away, since the comparison reads both
// row sets. The mark is checked last, against the new rows: if row 3 is marked and a folder is
// inserted at row 1, the marked item is now at row 4, row 3 holds another id, and the mark is
// dropped.
void FileManagerDataSource::apply(const FileManagerState& state, bool showHidden) {
    // Nothing the rows show changed (a selection, a flag): no row is rebuilt.
    if (shown_.folder == state.dir() && shown_.column == state.sortColumnDetails &&
        shown_.showHidden == showHidden)
        return;
    ListingRows next = listingRows(state, showHidden);
    const cv::ListChange steps = listingRowsChange(shown_, next);
    applyChange(steps, [&] { shown_ = std::move(next); });
    // A marked row that moved or left keeps no mark.
    if (!markedId_.isEmpty() &&
        (markedRow_ < 0 || markedRow_ >= rowCount() || rowAt(markedRow_).item->id != markedId_))
        resetMarkedId();
}

// A linear search that needs the kind as well as the id, because the two together identify a row.
int FileManagerDataSource::rowOf(const QString& id, bool folder) const {
    for (std::size_t i = 0; i < shown_.rows.size(); ++i)
        if (shown_.rows[i].folder == folder && shown_.rows[i].item->id == id) return int(i);
    return -1;
}

// A valid parent has no children, as Qt expects of a flat table.
int FileManagerDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.rows.size());
}

int FileManagerDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(kColumnCount);
}

QVariant FileManagerDataSource::data(const QModelIndex& index, int role) const {
    // rowAt() does no range check, so a stale index past the end has to stop here.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ListingRow& row = rowAt(index.row());
    const FileManagerItem& item = *row.item;
    if (role == Qt::ToolTipRole) {
        if (index.column() == nameColumn) return item.name;
        if (index.column() == typeColumn && !item.canWrite)
            return corvanta::tr("file_manager.read_only");
        // The people columns show a badge of initials or a photo: the tooltip names the person.
        if (index.column() == createdByColumn || index.column() == modifiedByColumn) {
            const auto& user =
                index.column() == createdByColumn ? item.createdBy : item.lastModifiedBy;
            if (user) return avatarTextOf(*user).tooltip;
        }
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
        case idColumn:
            return item.id;
        case typeColumn:
            // Answers a bool, true for a folder, rather than a text.
            return row.folder;
        case nameColumn:
            return item.name;
        case sizeColumn:
        case lastModifiedColumn:
        case createdByColumn:
        case deletedByColumn:
        case deletedDateColumn:
        case modifiedByColumn:
            return cellText(row, index.column());
        case canWriteColumn:
            return item.canWrite;
        default:
            return {};
    }
}

QVariant FileManagerDataSource::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        if (const char* key = headerKey(section)) return corvanta::tr(key);
        // The checkbox column has no heading key, so screen readers get a name for it here while
        // the visible header stays empty.
        if (role == Qt::AccessibleTextRole && section == selectColumn)
            return corvanta::tr("common.selected");
        return QString();
    }
    return {};
}

void FileManagerDataSource::sort(int column, Qt::SortOrder order) {
    // Also drops column -1, which Qt uses for "no sort column".
    if (!isSortable(column)) return;
    Q_EMIT sortRequested(columnKey(column), order);
}

// The old row is read before the fields are overwritten, and the signals go out after, so a view
// repainting in response already sees the new mark. data() answers nothing for the background
// role; the signal only prompts a repaint, and the mark itself is read through markedId(). A row
// out of range is stored but signals nothing.
void FileManagerDataSource::setMarked(const QString& id, int row) {
    const bool other = !markedId_.isEmpty() && markedId_ != id;
    const int before = markedRow_;
    markedId_ = id;
    markedRow_ = row;
    if (other && before >= 0 && before < rowCount())
        Q_EMIT dataChanged(index(before, 0), index(before, kColumnCount - 1), {Qt::BackgroundRole});
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1), {Qt::BackgroundRole});
}

void FileManagerDataSource::resetMarkedId() {
    if (markedId_.isEmpty()) return;
    // Kept aside because the fields are cleared before the signal, so the repaint finds no mark.
    const int row = markedRow_;
    markedId_.clear();
    markedRow_ = -1;
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1), {Qt::BackgroundRole});
}

}  // namespace corvanta
