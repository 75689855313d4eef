#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

#include "features/file_manager/widget/list_view/file_manager_data_source.h"
#include "features/file_manager/widget/list_view/listing_painter.h"

class QPushButton;

namespace corvanta {

class CVButton;
class CVDropdownButton;
class FileManagerCubit;
class SortDirectionSelect;
class ThumbnailsCache;

// The file manager's sort choice bound to a tab: nothing while the tab has no sort column;
// otherwise the column ("name", "size", "lastModified", "createdBy", "modifiedBy") and the
// direction, each choice sorting the tab.
class FileManagerTabSortSelect : public QWidget {
public:
    explicit FileManagerTabSortSelect(FileManagerCubit& tab, QWidget* parent = nullptr);
    CVDropdownButton* columnButton() const { return column_; }
    SortDirectionSelect* directionButton() const { return direction_; }

private:
    CVDropdownButton* column_;
    SortDirectionSelect* direction_;
};

// The caption under a tile, by the sort column: none for "name", the size, the date, or the
// user's initials and name ("-" without one).
QString tileCaption(const ListingRow& row, const std::optional<SortColumnDetails>& column);

// Paints a tile: the picture (thumbnail or type icon), the name on up to two lines, the caption.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(const FileManagerDataSource& source, FileManagerCubit& cubit,
                 ThumbnailsCache* thumbnails, QObject* parent);
    void setExtent(int extent) { extent_ = extent; }
    // While a context menu opened on the selection shows, the selected tiles take the primary
    // colour (the marked tile of a menu for one item always does).
    void setMenuOnSelection(bool on) { menuOnSelection_ = on; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const FileManagerDataSource& source_;
    FileManagerCubit& cubit_;
    ThumbnailsCache* thumbnails_;
    int extent_ = 125;
    bool menuOnSelection_ = false;
    // A tile's name split into its two lines, and its caption, made once per text and width.
    mutable listing_paint::CellTextCache texts_;
    mutable listing_paint::FontCache fonts_;
};

// The bar over the tiles: the tab's sort choice, select all or deselect in select mode, and the
// select-mode switch.
class TileViewHeader : public QWidget {
public:
    explicit TileViewHeader(FileManagerCubit& cubit, QWidget* parent = nullptr);
    FileManagerTabSortSelect* sortSelect() const { return sort_; }
    CVButton* selectAllButton() const { return selectAll_; }
    CVButton* modeButton() const { return mode_; }

private:
    FileManagerTabSortSelect* sort_;
    CVButton* selectAll_;
    CVButton* mode_;
};

// A tab's listing as tiles: folders, then files, hidden ones included; placeholder tiles while
// loading. A click opens the item, or toggles it in select mode.
class DirectoryTileView : public QWidget {
    Q_OBJECT
public:
    // A tab without sort column takes `defaultSort` (the user's default), as the list does.
    DirectoryTileView(FileManagerCubit& cubit, ThumbnailsCache* thumbnails,
                      QWidget* parent = nullptr,
                      std::optional<SortColumnDetails> defaultSort = std::nullopt);
    ~DirectoryTileView() override;
    QListView* grid() const { return grid_; }
    FileManagerDataSource* source() const { return source_; }
    TileDelegate* delegate() const { return delegate_; }
    TileViewHeader* header() const { return header_; }
    int columns() const { return columns_; }
    // Cells the grid shows, placeholders included.
    int cellCount() const;

Q_SIGNALS:
    void fileOpened(int sortedIndex, const FileManagerFile& file);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyState();
    void relayout();
    void clicked(const QModelIndex& index);
    // `scrolled`: asked by the user's scroll, which also asks while unknown whether more follow.
    void maybeLoadMore(bool scrolled);
    FileManagerCubit& cubit_;
    FileManagerDataSource* source_;
    TileDelegate* delegate_;
    TileViewHeader* header_;
    QListView* grid_;
    int columns_ = 1;
    int extent_ = 125;
};

}  // namespace corvanta
