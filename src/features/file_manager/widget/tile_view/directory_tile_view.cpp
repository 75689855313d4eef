/*
 * Shows a folder as a grid of tiles under a header with sorting and selection controls. The
 * cubit's state is the one source of truth: the view feeds it to a row model, a delegate paints
 * each tile from the row and the state, and the header sets its controls from it. Clicks, sort
 * choices and scrolling go back to the cubit, and the state that follows updates the widgets. Tile
 * size and column count are worked out together, so the grid and the placeholder tiles painted
 * during loading use the same measures. The cubit is held by reference throughout and has to
 * outlive these widgets.
 */
#include "features/file_manager/widget/tile_view/directory_tile_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/app_settings/app_settings_state.h"
#include "features/app_settings/widgets/settings_controls.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/utils/file_size_format.h"
#include "features/file_manager/widget/directory_view/directory_view_rules.h"
#include "features/file_manager/widget/list_view/listing_painter.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {
namespace {

constexpr int kSpacing = 4;

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// Folders and files keep separate id lists in the state, so the row's kind decides which one to
// search. A list that is not set means nothing of that kind is selected.
bool isSelected(const FileManagerState& s, const ListingRow& row) {
    const auto& ids = row.folder ? s.selectedDirectories : s.selectedFiles;
    return ids && ids->contains(row.item->id);
}

// A tile's name on two lines (joined by a line break): as much as fits on the first, the rest
// cut with an ellipsis on the second. Found by halving, as names may be very long.
listing_paint::FittedText tileNameLines(const QString& fullName, const QFontMetrics& m, int width) {
    const QString name = listing_paint::singleLine(fullName);
    if (m.horizontalAdvance(name) <= width) return {name, QFont(), 0, {}};
    // Through the loop, fits characters go on the first line and over characters are known to be
    // too wide; it ends when the two are neighbours. For 10 characters of which 6 fit: mid 5 fits,
    // 7 is too wide, 6 fits, and it stops at 6 and 7. Starting at 1 puts at least one character on
    // the first line even if the width is too small for it.
    int fits = 1;
    int over = int(name.size());
    while (over - fits > 1) {
        const int mid = (fits + over) / 2;
        if (m.horizontalAdvance(name.left(mid)) > width)
            over = mid;
        else
            fits = mid;
    }
    return {
        name.left(fits) + QLatin1Char('\n') + m.elidedText(name.mid(fits), Qt::ElideRight, width),
        QFont(),
        0,
        {}};
}

}  // namespace

// The caption repeats the value the folder is sorted by. It is empty without a sort column and for
// columns not handled here, such as the name, which the tile shows anyway; a user column without a
// user gives "-".
QString tileCaption(const ListingRow& row, const std::optional<SortColumnDetails>& column) {
    if (!column) return {};
    const QString& name = column->name;
    const FileManagerItem& item = *row.item;
    if (name == QLatin1String("size")) return formatFileSize(item.size);
    if (name == QLatin1String("lastModified")) return listingDateText(item.lastModified);
    if (name == QLatin1String("createdBy") || name == QLatin1String("modifiedBy")) {
        const auto& user =
            name == QLatin1String("createdBy") ? item.createdBy : item.lastModifiedBy;
        return user ? listing_paint::singleLine(user->displayName) : QStringLiteral("-");
    }
    return {};
}

// thumbnails may be null, and then no tile asks for a picture. parent should be a widget, since
// paint() takes the theme from it.
TileDelegate::TileDelegate(const FileManagerDataSource& source, FileManagerCubit& cubit,
                           ThumbnailsCache* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), source_(source), cubit_(cubit), thumbnails_(thumbnails) {}

// The same square for every index, which is what the grid's uniform item sizes depend on; it
// changes only through extent_.
QSize TileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {extent_, extent_};
}

void TileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // This check has to come before rowAt(), so that a row is fetched only for an index that
    // passes it.
    if (!heldRow(index)) return;
    const CVThemeData& theme = cvThemeOf(qobject_cast<QWidget*>(parent()));
    const ListingRow& row = source_.rowAt(index.row());
    const FileManagerState& state = cubit_.state();
    // Insets the tile by half the spacing, 2 pixels, on each side, so the backgrounds of
    // neighbouring tiles do not touch.
    const QRect r = option.rect.adjusted(kSpacing / 2, kSpacing / 2, -kSpacing / 2, -kSpacing / 2);
    const bool selected = isSelected(state, row);
    // The tile whose context menu shows, or the selection a menu acts on.
    const bool menu = source_.markedId() == row.item->id || (menuOnSelection_ && selected);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // At most one background is drawn: the menu mark wins over selection, and selection over
    // hover.
    if (menu) {
        p->setPen(Qt::NoPen);
        p->setBrush(alpha(theme.primaryColor(), 0.5));
        p->drawRoundedRect(r, 10, 10);
    } else if (selected) {
        p->setPen(Qt::NoPen);
        p->setBrush(alpha(theme.onSurface(), 0.12));
        p->drawRoundedRect(r, 10, 10);
    } else if (option.state & QStyle::State_MouseOver) {
        p->setPen(Qt::NoPen);
        p->setBrush(alpha(theme.onSurface(), 0.05));
        p->drawRoundedRect(r, 10, 10);
    }
    const bool hasCaption = state.sortColumnDetails && state.sortColumnDetails->name != "name";
    // Takes the room for the margins and the name off the tile, and 20 pixels more for a caption:
    // an extent of 160 leaves 82 with a caption and 102 without. The floor of 16 keeps the height
    // positive for very small tiles.
    const int pictureHeight = std::max(16, extent_ - (hasCaption ? 78 : 58));
    const QRect picture(r.left() + 8, r.top() + 8, r.width() - 16, pictureHeight);
    std::optional<Thumbnail> thumb;
    if (!row.folder && thumbnails_) {
        thumb = thumbnails_->get(row.item->id, cubit_.repository());
        // The picture is only requested here, so this paint goes on with a null thumbnail; each
        // later paint asks again until the cache has one.
        if (!thumb) thumbnails_->request(row.item->id, cubit_.repositoryPtr());
    }
    listing_paint::drawPreview(
        *p, fonts_, picture, row.folder, row.item->name, thumb ? &thumb->picture : nullptr, true,
        {theme.primaryColor(), theme.colorScheme.onPrimary, theme.onSurface(), false});
    QRect nameRect(r.left() + 6, picture.bottom() + 4, r.width() - 12, 34);
    const QFont& f = fonts_.font(12);
    const QFontMetrics& m = fonts_.metrics(12);
    p->setFont(f);
    p->setPen(theme.onSurface());
    if (state.selectMode) {
        const int side = 14;
        const QRect mark(nameRect.left(), nameRect.top() + 2, side, side);
        if (selected) {
            p->drawPixmap(mark, cv::materialIcon(icons::checkCircle, side, theme.primaryColor()));
        } else {
            p->setPen(QPen(alpha(theme.onSurface(), 0.5), 1.5));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(mark.adjusted(1, 1, -1, -1));
            p->setPen(theme.onSurface());
        }
        // Moves the name clear of the mark, by 14 + 4 = 18 pixels. The narrower width is also
        // passed to the text cache below, so the name is split anew for select mode.
        nameRect.setLeft(nameRect.left() + side + 4);
    }
    // Two lines at most, the rest cut with an ellipsis; split once per name and width.
    const auto& lines =
        texts_.get(row.item->id, 0, row.item->name, row.folder, nameRect.width(), f,
                   [&] { return tileNameLines(row.item->name, m, nameRect.width()); });
    // A name that fits whole has no line break and gives one part, so the second line is drawn
    // only when there are two.
    const QStringList split = lines.text.split(QLatin1Char('\n'));
    p->drawText(QRect(nameRect.left(), nameRect.top(), nameRect.width(), m.height()),
                Qt::AlignHCenter | Qt::TextSingleLine, split.value(0));
    if (split.size() > 1)
        p->drawText(
            QRect(nameRect.left(), nameRect.top() + m.height(), nameRect.width(), m.height()),
            Qt::AlignHCenter | Qt::TextSingleLine, split.value(1));
    if (hasCaption) {
        const QFont& c = fonts_.font(10);
        const QRect captionRect(r.left() + 6, r.bottom() - 18, r.width() - 12, 14);
        // What the caption shows from: the column with the size and date, or the user's name.
        const QString& key = state.sortColumnDetails->name;
        // For the size and date columns this picks a user as well, but byUser is false then and it
        // goes unused.
        const BoxedOptional<FileUser>& user =
            key == QLatin1String("createdBy") ? row.item->createdBy : row.item->lastModifiedBy;
        const bool byUser = key == QLatin1String("createdBy") || key == QLatin1String("modifiedBy");
        const QString& source = byUser && user ? user->displayName : key;
        // Together with source this tells the cache when a caption is out of date. Doubling the
        // time frees the lowest bit for byUser, so a time of 1000 gives 2000 for the date column
        // and 2001 for a user column.
        const qint64 stamp = key == QLatin1String("size")
                                 ? row.item->size
                                 : row.item->lastModified.microsecondsSinceEpoch() * 2 + byUser;
        const auto& caption =
            texts_.get(row.item->id, 1, source, stamp, captionRect.width(), c, [&] {
                return listing_paint::fitText(tileCaption(row, state.sortColumnDetails), c,
                                              captionRect.width());
            });
        if (!caption.text.isEmpty())
            listing_paint::drawFitted(*p, captionRect, caption, theme.hint, Qt::AlignCenter);
    }
    p->restore();
}

// Shows the current sort as a column choice and a direction, and hides itself while the state has
// no sort. A choice in either control goes to the cubit, and the binding brings the resulting
// state back to both.
FileManagerTabSortSelect::FileManagerTabSortSelect(FileManagerCubit& tab, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(corvanta::tr("common.sorted_by"));
    std::vector<CVDropdownButton::Entry> entries;
    for (const SortableColumn& column : fileManagerSortableColumns())
        entries.push_back({column.key, corvanta::tr(column.label), std::nullopt});
    // Starts without a value; the binding below sets it from the state.
    column_ = new CVDropdownButton(std::move(entries), QVariant(), CVButtonVariant::text, this);
    column_->setAccessibleName(corvanta::tr("common.sort"));
    // The direction as its arrow and "ASC"/"DESC", as in the settings; the header scrolls
    // sideways when a narrow pane has no room for it.
    direction_ = new SortDirectionSelect(SortDirection::ascending, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(column_);
    row->addWidget(direction_);
    cv::bindField(tab, this, &FileManagerState::sortColumnDetails,
                  [this](const std::optional<SortColumnDetails>& sort) {
                      setVisible(sort.has_value());
                      if (!sort) return;
                      column_->setValue(sort->name);
                      direction_->setDirection(sort->sortDirection);
                  });
    connect(column_, &CVDropdownButton::valueChosen, this, [&tab](const QVariant& value) {
        const auto& current = tab.state().sortColumnDetails;
        if (!current) return;
        // A new column keeps the present direction, as the direction control keeps the column. The
        // new value is complete before setSorting() runs, so it does not depend on the reference
        // into the old state.
        tab.setSorting(SortColumnDetails{value.toString(), current->sortDirection});
    });
    connect(direction_, &SortDirectionSelect::directionChosen, this, [&tab](SortDirection chosen) {
        const auto& current = tab.state().sortColumnDetails;
        if (current) tab.setSorting(SortColumnDetails{current->name, chosen});
    });
}

// Holds the sort choice, a select-all button that shows only in select mode, and a button that
// switches that mode on and off. The labels are set from the state, not by the click handlers.
TileViewHeader::TileViewHeader(FileManagerCubit& cubit, QWidget* parent)
    : QWidget(parent),
      sort_(new FileManagerTabSortSelect(cubit, this)),
      selectAll_(new CVButton(CVButtonVariant::text, corvanta::tr("common.select_all"), this)),
      mode_(new CVButton(CVButtonVariant::text, corvanta::tr("common.select"), this)) {
    setAccessibleName(corvanta::tr("common.select"));
    setFixedHeight(40);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("TileViewHeader { background: %1; }")
                      .arg(alpha(cvThemeOf(this).primaryColor(), 0.2).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    // The sort choice takes the free width and scrolls sideways when it is too narrow; the
    // selection buttons keep theirs.
    auto* sortArea = new QScrollArea(this);
    sortArea->setFrameShape(QFrame::NoFrame);
    sortArea->setWidgetResizable(true);
    sortArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sortArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sortArea->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    auto* sortBox = new QWidget;
    auto* sortRow = new QHBoxLayout(sortBox);
    sortRow->setContentsMargins(0, 0, 0, 0);
    sortRow->addWidget(sort_);
    sortRow->addStretch(1);
    sortArea->setWidget(sortBox);
    sortArea->setMinimumWidth(0);
    row->addWidget(sortArea, 1);
    row->addWidget(selectAll_);
    row->addWidget(mode_);
    // Compares counts, not ids: with 3 folders and 5 files, it takes 3 and 5 selected ones. That
    // holds as long as the selection has only items of the open folder. Without a folder the
    // answer is false; an empty one gives true, as 0 equals 0.
    auto allSelected = [&cubit] {
        const FileManagerState& s = cubit.state();
        const FileManagerDirectory* d = s.dir();
        if (!d) return false;
        const std::size_t folders = s.selectedDirectories ? s.selectedDirectories->size() : 0;
        const std::size_t files = s.selectedFiles ? s.selectedFiles->size() : 0;
        return folders == d->directories.size() && files == d->files.size();
    };
    connect(selectAll_, &QAbstractButton::clicked, this, [&cubit, allSelected] {
        // The same button clears the selection once everything is selected, matching its label.
        if (allSelected()) return cubit.setSelected({}, {});
        IdList folders, files;
        if (const FileManagerDirectory* d = cubit.state().dir()) {
            for (const auto& f : d->directories) folders.push_back(f.id);
            for (const auto& f : d->files) files.push_back(f.id);
        }
        cubit.setSelected(std::move(folders), std::move(files));
    });
    connect(mode_, &QAbstractButton::clicked, this, [&cubit] {
        // Read into a copy first, as the next call can change the state. Leaving select mode drops
        // the selection, so none stays behind when the marks are gone.
        const bool on = cubit.state().selectMode;
        if (on) cubit.setSelected({}, {});
        cubit.setSelectMode(!on);
    });
    cv::bind(cubit, this, [this, allSelected](const FileManagerState& s) {
        selectAll_->setVisible(s.selectMode);
        const QString label = corvanta::tr(allSelected() ? "common.deselect" : "common.select_all");
        selectAll_->setText(label);
        selectAll_->setAccessibleName(label);
        const QString modeLabel = corvanta::tr(s.selectMode ? "common.done" : "common.select");
        mode_->setText(modeLabel);
        mode_->setAccessibleName(modeLabel);
    });
}

// Builds the grid over the row model and ties it to the cubit. source_ must be built before
// delegate_, which is given a reference to it. defaultSort may be left out.
DirectoryTileView::DirectoryTileView(FileManagerCubit& cubit, ThumbnailsCache* thumbnails,
                                     QWidget* parent, std::optional<SortColumnDetails> defaultSort)
    : QWidget(parent),
      cubit_(cubit),
      source_(new FileManagerDataSource(this)),
      delegate_(new TileDelegate(*source_, cubit, thumbnails, this)),
      header_(new TileViewHeader(cubit, this)),
      grid_(new QListView(this)) {
    setAccessibleName(corvanta::tr("file_manager.views.tile"));
    grid_->setAccessibleName(corvanta::tr("file_manager.views.tile"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setUniformItemSizes(true);
    // Selection lives in the cubit's state and is painted by the delegate; a selection kept by the
    // view as well could drift from it.
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setMouseTracking(true);
    grid_->setModel(source_);
    grid_->setModelColumn(FileManagerDataSource::nameColumn);
    grid_->setItemDelegate(delegate_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(grid_, 1);
    connect(grid_, &QListView::clicked, this, &DirectoryTileView::clicked);
    // Uses the same handler as the view's clicked signal, so both ways follow select mode alike.
    makeRowsPressable(grid_, [this](const QModelIndex& index) { clicked(index); });
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Reports the scroll value with the row count, then checks whether the end has been
        // reached.
        cubit_.setPosition(value, source_->rowCount());
        maybeLoadMore(true);
    });
    QPointer<QListView> grid(grid_);
    // The cubit keeps this function, so it holds the grid by a QPointer, not by a plain pointer.
    // The jump waits for a later turn of the event loop because a scroll bar clamps a value to the
    // range it has at that moment, and rows just added may not be laid out yet.
    cubit_.setJumpToOffset([grid](double offset) {
        QTimer::singleShot(0, grid, [grid, offset] {
            if (grid) grid->verticalScrollBar()->setValue(int(offset));
        });
    });
    cv::bind(cubit_, this, [this](const FileManagerState&) { applyState(); });
    // Applies only when the cubit has no sort yet, so one already chosen is kept when the view is
    // built again.
    if (!cubit_.state().sortColumnDetails && defaultSort) cubit_.setSorting(defaultSort);
}

// Takes back the jump function, so the cubit does not keep one for a grid that is gone.
DirectoryTileView::~DirectoryTileView() {
    cubit_.setJumpToOffset({});
}

// While the folder loads, the model's rows count as 0, so the number comes from the columns and
// the loading flags alone.
int DirectoryTileView::cellCount() const {
    const FileManagerState& s = cubit_.state();
    const int items = s.loading ? 0 : source_->rowCount();
    return tileCellCount(items, columns_, s.loading, s.loadingMore);
}

// Runs on state changes. The model is updated first, so the layout and the check for more rows
// work on the new rows.
void DirectoryTileView::applyState() {
    const FileManagerState& s = cubit_.state();
    // Tiles show hidden items as well.
    source_->apply(s, true);
    const int extent = tileExtent(s.viewMode);
    // Many state changes leave the tile size alone, so the layout is redone only when the view
    // mode gives another extent.
    if (extent != extent_) {
        extent_ = extent;
        relayout();
    }
    // The hidden grid leaves its area free for the placeholders that paintEvent() draws on this
    // widget.
    grid_->setVisible(!s.loading);
    // Selection, marks and captions are read from the state while painting, so the tiles need a
    // repaint even when the model has not changed.
    grid_->viewport()->update();
    update();
    // Waits a turn so that the grid can lay out the new rows first; before that, the scroll range
    // may be out of date and look like the end.
    if (!s.loading) QTimer::singleShot(0, this, [this] { maybeLoadMore(false); });
}

// Fits the columns to the width and shares the free space among the cells. With a viewport of 800
// the usable width is 792; at 4 columns and an extent of 160 a cell is 198 wide and 164 high.
// columns_ is a divisor here and in paintEvent(), so it must be at least 1. The delegate gets the
// extent before the grid size changes, so its size hint already matches.
void DirectoryTileView::relayout() {
    const int width = grid_->viewport()->width() - 2 * kSpacing;
    columns_ = tileColumns(width, extent_);
    delegate_->setExtent(extent_);
    grid_->setSpacing(0);
    grid_->setGridSize(QSize(std::max(extent_, width / columns_), extent_ + kSpacing));
}

// The column count depends on the width, so a resize needs a new layout even though the extent
// stays the same.
void DirectoryTileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void DirectoryTileView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!cubit_.state().loading || cubit_.state().hasError) return;
    // Placeholder tiles while the folder loads: one and a half rows.
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int width = (this->width() - 2 * kSpacing) / columns_;
    for (int i = 0; i < cellCount(); ++i) {
        // Cells fill row by row: with 4 columns, i = 5 is column 1 of row 1, counted from 0. The
        // header's height is added because this paints on the whole widget, not in the grid.
        const QRect cell(kSpacing + (i % columns_) * width,
                         header_->height() + kSpacing + (i / columns_) * (extent_ + kSpacing),
                         width - kSpacing, extent_);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.card);
        // The card ends 30 pixels above the cell's bottom and the bar for the name starts 24 above
        // it, which leaves a gap between them.
        p.drawRoundedRect(cell.adjusted(8, 8, -8, -30), 10, 10);
        p.setBrush(alpha(theme.primaryColor(), 0.5));
        p.drawRoundedRect(QRect(cell.left() + 8, cell.bottom() - 24, cell.width() - 16, 20), 10,
                          10);
    }
}

// In select mode a click toggles the item; otherwise it enters a folder or reports a file as
// opened. An item no longer found in the state by its id is ignored.
void DirectoryTileView::clicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    const ListingRow& row = source_->rowAt(index.row());
    // Id and kind are copied because row refers into the model, whose rows may be replaced when a
    // cubit call changes the state.
    const QString id = row.item->id;
    const bool folder = row.folder;
    if (cubit_.state().selectMode) return cubit_.toogleSelectItem(folder, id);
    const FileManagerState& s = cubit_.state();
    if (!s.dir()) return;
    if (folder) {
        for (const auto& d : s.dir()->directories)
            if (d.id == id) return void(cubit_.navigateTo(d));
        return;
    }
    const auto& files = s.sortedFiles();
    // The index sent is the position among the sorted files alone, not the grid row, since folders
    // take up rows too.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].id == id) return Q_EMIT fileOpened(int(i), files[i]);
}

void DirectoryTileView::maybeLoadMore(bool scrolled) {
    const FileManagerState& s = cubit_.state();
    // Unknown until a page was asked for (a listing does not tell whether more follow): asked
    // when the user scrolls to the end; a known next page also fills a view not yet full.
    if (s.loading || s.loadingMore || s.directoryHasMoreItems == false) return;
    if (!scrolled && s.directoryHasMoreItems != true) return;
    auto* bar = grid_->verticalScrollBar();
    // A bar at 300 of 900 stops here, one at 900 goes on. When all rows fit, value and maximum are
    // equal and count as the end, so a known next page is loaded; the state change that follows
    // leads back here through applyState() until the view is full or nothing more follows.
    if (bar->value() < bar->maximum()) return;
    cubit_.handleLoadMoreRows();
}

}  // namespace corvanta
