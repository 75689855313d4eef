#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "features/file_manager/widget/list_view/file_manager_data_source.h"
#include "features/file_manager/widget/list_view/listing_painter.h"

class QCheckBox;

namespace corvanta {

class AppSettingsCubit;
class AvatarPhotoCache;
class IFileManagerRepository;
class FileManagerCubit;
class ResizeColumnCubit;
class ThumbnailsCache;
struct CVThemeData;

// Paints every cell of the listing table from the data source's rows.
class ListingDelegate : public QStyledItemDelegate {
public:
    ListingDelegate(const FileManagerDataSource& source, ThumbnailsCache* thumbnails,
                    std::shared_ptr<IFileManagerRepository> repository, QObject* parent);
    void setTheme(const CVThemeData* theme) { theme_ = theme; }
    void setCompactTags(bool compact) { compactTags_ = compact; }
    // Users' photos for the people columns, asked for the library of `libraryId`; null: initials.
    void setPhotos(AvatarPhotoCache* photos, std::function<QString()> libraryId) {
        photos_ = photos;
        libraryId_ = std::move(libraryId);
    }
    // While a context menu opened on the selection shows, selected rows take the primary colour.
    void setMenuOnSelection(bool on) { menuOnSelection_ = on; }
    bool menuOnSelection() const { return menuOnSelection_; }
    bool compactTags() const { return compactTags_; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The area of a row's name text in its cell: a click there opens the item.
    QRect nameArea(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The tag chip of a row's name cell at `at`, as drawn: its tag's position among the file's
    // tags and its text.
    std::optional<std::pair<std::size_t, QString>> tagChipAt(const QStyleOptionViewItem& option,
                                                             const QModelIndex& index,
                                                             QPoint at) const;
    // The chip row below the name in a name cell's rectangle.
    static QRect chipArea(const QRect& cell);
    // The chips of a row; none for a folder, a file without tags or while tags are compact.
    std::vector<listing_paint::TagChip> chipsOf(const ListingRow& row) const;
    // Keeps each row's sideways offset of its chips; null: the chips are not scrolled.
    void setChipScroller(const ChipRowScroller* scroller) { chips_ = scroller; }
    const listing_paint::CellTextCache& texts() const { return texts_; }

private:
    // The row's name fitted into the name cell's text area.
    const listing_paint::FittedText& nameText(const ListingRow& row, const QRect& area,
                                              const QFont& font) const;
    const FileManagerDataSource& source_;
    ThumbnailsCache* thumbnails_;
    std::shared_ptr<IFileManagerRepository> repository_;
    AvatarPhotoCache* photos_ = nullptr;
    std::function<QString()> libraryId_;
    const CVThemeData* theme_ = nullptr;
    const ChipRowScroller* chips_ = nullptr;
    bool compactTags_ = false;
    bool menuOnSelection_ = false;
    // Painting shapes a cell's text once per text and width, and makes no font.
    mutable listing_paint::CellTextCache texts_;
    mutable listing_paint::FontCache fonts_;
    // Avatars and type icons, drawn once per look.
    mutable QHash<QString, QPixmap> avatars_;
};

// The table of the list view: a row click toggles the row in the selection, a click on a name
// opens the item, keys without Ctrl or Meta do nothing.
class ListingTable : public QTableView {
    Q_OBJECT
public:
    explicit ListingTable(QWidget* parent = nullptr);
    void setListingDelegate(ListingDelegate* delegate) { delegate_ = delegate; }

Q_SIGNALS:
    void nameClicked(int row);
    // A tag chip in a name cell was pressed: the tag's position among the file's tags, the text.
    void tagChipPressed(int row, int tag, const QString& text);
    void copyRequested(bool cut);
    void pasteRequested();
    void contextMenuRequested(int row, QPoint globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ListingDelegate* delegate_ = nullptr;
};

// A tab's listing as a table (folders, then files), following the tab's holder: header taps
// sort, resizes go to the column widths, the selection goes to the holder, paging at the end.
class DirectoryListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 40;
    static constexpr int kRowHeight = 49;
    static constexpr int kTaggedRowHeight = 60;
    static constexpr int kNarrowWidth = 600;

    DirectoryListView(FileManagerCubit& cubit, AppSettingsCubit& settings,
                      ResizeColumnCubit& widths, ThumbnailsCache* thumbnails, bool localConnection,
                      QWidget* parent = nullptr);
    ~DirectoryListView() override;

    ListingTable* table() const { return table_; }
    ListingDelegate* delegate() const { return delegate_; }
    ChipRowScroller* chipScroller() const { return chipScroller_; }
    // The header's box that selects every row; ticked while every row is selected.
    QCheckBox* selectAllBox() const { return selectAll_; }
    FileManagerDataSource* source() const { return source_; }
    bool isNarrow() const { return width() <= kNarrowWidth; }
    // The people columns show users' photos from `photos` once they arrive, asked only for the
    // rows painted; until then, and without one, the initials.
    void setPhotos(AvatarPhotoCache* photos);

    // Opens the item of a row by its id, as it is in the holder's newest state: a folder is
    // navigated to, a file reported; nothing when the item has gone.
    void openItem(bool folder, const QString& id);

Q_SIGNALS:
    // A file's name was clicked: its position among the sorted files, and the file.
    void fileOpened(int sortedIndex, const FileManagerFile& file);
    void copyRequested(bool cut);
    void pasteRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyState();
    void applyWidths();
    void selectionToHolder();
    void setTaggedRowHeights(int first, int last);
    void maybeLoadMore();
    // Places the select-all box over the header of the checkbox column.
    void placeSelectAll();

    FileManagerCubit& cubit_;
    AppSettingsCubit& settings_;
    ResizeColumnCubit& widths_;
    ThumbnailsCache* thumbnails_;
    bool local_;
    FileManagerDataSource* source_;
    ListingTable* table_;
    ListingDelegate* delegate_;
    ChipRowScroller* chipScroller_;
    QWidget* loadingRows_;
    QWidget* moreFooter_;
    QCheckBox* selectAll_;
    bool syncing_ = false;
    bool loadingMore_ = false;
};

// Placeholder rows drawn while a listing loads.
class LoadingRows : public QWidget {
public:
    LoadingRows(int count, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
};

}  // namespace corvanta
