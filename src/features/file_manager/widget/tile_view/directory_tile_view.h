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
class FileManagerCubit;
class ThumbnailsCache;

// The caption under a tile, by the sort column: none for "name", the size, the date, or the
// user's initials and name ("-" without one).
QString tileCaption(const ListingRow& row, const std::optional<SortColumnDetails>& column);

// Paints a tile: the picture (thumbnail or type icon), the name on up to two lines, the caption.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(const FileManagerDataSource& source, FileManagerCubit& cubit,
                 ThumbnailsCache* thumbnails, QObject* parent);
    void setExtent(int extent) { extent_ = extent; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const FileManagerDataSource& source_;
    FileManagerCubit& cubit_;
    ThumbnailsCache* thumbnails_;
    int extent_ = 125;
    // A tile's name split into its two lines, and its caption, made once per text and width.
    mutable listing_paint::CellTextCache texts_;
    mutable listing_paint::FontCache fonts_;
};

// The bar over the tiles: select all or deselect in select mode, and the select-mode switch.
class TileViewHeader : public QWidget {
public:
    explicit TileViewHeader(FileManagerCubit& cubit, QWidget* parent = nullptr);
    CVButton* selectAllButton() const { return selectAll_; }
    CVButton* modeButton() const { return mode_; }

private:
    CVButton* selectAll_;
    CVButton* mode_;
};

// A tab's listing as tiles: folders, then files, hidden ones included; placeholder tiles while
// loading. A click opens the item, or toggles it in select mode.
class DirectoryTileView : public QWidget {
    Q_OBJECT
public:
    DirectoryTileView(FileManagerCubit& cubit, ThumbnailsCache* thumbnails,
                      QWidget* parent = nullptr);
    ~DirectoryTileView() override;
    QListView* grid() const { return grid_; }
    FileManagerDataSource* source() const { return source_; }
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
