/*
 * Shows a folder's listing as a table and turns what the user does in it into calls on the cubit.
 * State comes in through applyState, which feeds the source model; the table shows that model and
 * ListingDelegate paints its cells. Clicks, keys, selection and scrolling go back out through
 * signals and the handlers connected in the DirectoryListView constructor. The flag syncing_ marks
 * changes the view makes itself, so that they are not reported back as the user's. Painting and
 * hit testing share the delegate's area methods, so a change to a cell's layout has to reach both.
 */
#include "features/file_manager/widget/list_view/directory_list_view.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/bind.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/widget/list_view/listing_painter.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {
namespace {

using DS = FileManagerDataSource;
// Painting, the clickable name box and the chip row all start from this inset; a different value
// in one of them would move clicks away from what is drawn.
constexpr int kCellPadding = 8;
// The floor for the name column in applyWidths, whether its width was chosen or computed, and its
// whole width in a narrow view.
constexpr int kMinNameWidth = 200;

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace

// The source is kept by reference and has to live as long as the delegate paints. Thumbnails and
// repository may be null; the type column is then drawn without pictures.
ListingDelegate::ListingDelegate(const FileManagerDataSource& source, ThumbnailsCache* thumbnails,
                                 std::shared_ptr<IFileManagerRepository> repository,
                                 QObject* parent)
    : QStyledItemDelegate(parent),
      source_(source),
      thumbnails_(thumbnails),
      repository_(std::move(repository)) {}

// The heights here have to agree with setTaggedRowHeights, which gives the rows their actual size.
// A row the source does not hold gets an invalid size.
QSize ListingDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (!heldRow(index)) return {};
    const ListingRow& row = source_.rowAt(index.row());
    const bool tagged = !row.folder && row.file().hasAnyTag();
    return {100, tagged ? DirectoryListView::kTaggedRowHeight : DirectoryListView::kRowHeight};
}

// The fitted name is looked up by item, name, folder flag, width and font. paint and nameArea pass
// the same width for the same cell, so the box that takes the click is measured on the very text
// that is drawn.
const listing_paint::FittedText& ListingDelegate::nameText(const ListingRow& row, const QRect& area,
                                                           const QFont& font) const {
    return texts_.get(row.item->id, DS::nameColumn, row.item->name, row.folder, area.width(), font,
                      [&] {
                          return listing_paint::fitText(listing_paint::singleLine(row.item->name),
                                                        font, area.width(), 12);
                      });
}

// The clickable part of a name is as wide as its text, not as the cell: in a cell 300 wide the
// padding leaves 284, and a name of 120 gives a box of 120. The rest of the cell still selects the
// row. A row that is not held gives an empty box, which contains no point.
QRect ListingDelegate::nameArea(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (!heldRow(index)) return {};
    const ListingRow& row = source_.rowAt(index.row());
    const bool chips = !compactTags_ && !row.folder && row.file().hasAnyTag();
    QRect text = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
    // The same 24 that paint takes off for the chip row, so that both work on one name rectangle.
    if (chips) text.setHeight(text.height() - 24);
    text.setWidth(std::min(text.width(), nameText(row, text, option.font).width));
    return text;
}

QRect ListingDelegate::chipArea(const QRect& cell) {
    // Below the name, from the cell's padding less the chips' own margin to its end.
    const QRect inner = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    // For a cell at 0,0 that is 300 wide and 80 high, inner runs from x 8 to 291 and its bottom is
    // 79; the row then starts at x 5, y 53 and is 287 wide, so it still ends at 291. The bottom is
    // the anchor, so a taller cell leaves the added room to the name.
    return QRect(inner.left() - 3, inner.bottom() - 24 - 2, inner.width() + 3, chip_row::kHeight);
}

// Empty in compact mode, for folders and for files without tags; callers take an empty result as
// "no chip row". The check on hasAnyTag also has to come before the tags are dereferenced.
std::vector<listing_paint::TagChip> ListingDelegate::chipsOf(const ListingRow& row) const {
    if (compactTags_ || row.folder || !row.file().hasAnyTag()) return {};
    const CVThemeData& theme = theme_ ? *theme_ : cvThemeLight();
    return listing_paint::tagChips(*row.file().tags, theme.primaryColor());
}

// Finds the chip under a point with the same area and the same offset that paint uses: in a row
// scrolled by 120, a point 10 pixels into the area lies at 130 of the row's content. The result
// carries the chip's own tag number and text, not its position in the row. An arrow gives nothing
// here, as the scroller answers those presses.
std::optional<std::pair<std::size_t, QString>> ListingDelegate::tagChipAt(
    const QStyleOptionViewItem& option, const QModelIndex& index, QPoint at) const {
    if (!heldRow(index)) return std::nullopt;
    const ListingRow& row = source_.rowAt(index.row());
    const auto chips = chipsOf(row);
    if (chips.empty()) return std::nullopt;
    const auto hit = chip_row::hitAt(chipArea(option.rect), listing_paint::chipsOf(chips),
                                     chips_ ? chips_->offset(row.item->id) : 0, at);
    if (hit.kind != chip_row::Hit::Kind::chip) return std::nullopt;
    const auto& chip = chips[std::size_t(hit.chip)];
    return std::pair<std::size_t, QString>{chip.tag, chip.chip.text};
}

// Lays down the row's tint first and the column's content over it. The base class is not called,
// so whatever a cell shows has to be drawn here. Without a theme the light one is used.
void ListingDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    if (!heldRow(index)) return;
    const CVThemeData& theme = theme_ ? *theme_ : cvThemeLight();
    const ListingRow& row = source_.rowAt(index.row());
    const FileManagerItem& item = *row.item;
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // The mark wins over the selection, so a row that is both gets one tint and not two on top of
    // each other. The test for an empty id keeps "nothing marked" from matching an item whose id
    // is empty.
    if (!source_.markedId().isEmpty() && source_.markedId() == item.id)
        p->fillRect(r, withAlpha(theme.primaryColor(), 0.5));
    else if (selected)
        p->fillRect(r, theme.focus.isValid() && !menuOnSelection_
                           ? theme.focus
                           : withAlpha(theme.primaryColor(), 0.3));
    const QColor text = theme.onSurface();
    const QRect inner = r.adjusted(kCellPadding, 0, -kCellPadding, 0);
    switch (index.column()) {
        case DS::selectColumn: {
            // The box is a picture of the row's selection, not a widget. In a column 50 wide that
            // starts at 0 it stands at x 16 to 33.
            const QRect box(r.left() + (r.width() - 18) / 2, r.center().y() - 9, 18, 18);
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(selected ? theme.primaryColor() : theme.hint, 2));
            p->setBrush(selected ? theme.primaryColor() : Qt::transparent);
            p->drawRoundedRect(box, 4, 4);
            if (selected) {
                // The tick is two strokes that share the point left of the centre, 4 above the
                // bottom edge. With the box at x 16 they run from 20 to 23 and on to 30.
                p->setPen(QPen(theme.colorScheme.onPrimary, 2));
                p->drawLine(box.left() + 4, box.center().y(), box.center().x() - 1,
                            box.bottom() - 4);
                p->drawLine(box.center().x() - 1, box.bottom() - 4, box.right() - 3, box.top() + 4);
            }
            p->restore();
            break;
        }
        case DS::typeColumn: {
            const int side = row.folder ? 42 : 38;
            const QRect area(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
            // Held by value for the whole case, since drawPreview gets a pointer to the picture
            // inside it.
            std::optional<Thumbnail> thumb;
            if (!row.folder && thumbnails_ && repository_) {
                // Asked only here, so only rows on screen load their pictures.
                thumb = thumbnails_->get(item.id, *repository_);
                // Asked again at each paint until the cache has the picture. The cache's loaded
                // signal repaints the viewport, and that paint finds it through get.
                if (!thumb) thumbnails_->request(item.id, repository_);
            }
            // The last field is true for a tagged file in compact mode, where no chip row is
            // drawn: the preview is then the place that tells of the tags.
            listing_paint::PreviewStyle style{
                theme.primaryColor(), theme.colorScheme.onPrimary, text,
                compactTags_ && !row.folder && row.file().hasAnyTag()};
            listing_paint::drawPreview(*p, fonts_, avatars_, area, row.folder, item.name,
                                       thumb ? &thumb->picture : nullptr, item.canWrite, style);
            break;
        }
        case DS::nameColumn: {
            const bool chips = !compactTags_ && !row.folder && row.file().hasAnyTag();
            QRect nameRect = inner;
            // Has to stay equal to the rectangle in nameArea; with another width the text would be
            // fitted anew and the click box would no longer match it.
            if (chips) nameRect.setHeight(nameRect.height() - 24);
            listing_paint::drawFitted(*p, nameRect, nameText(row, nameRect, option.font), text,
                                      Qt::AlignLeft | Qt::AlignVCenter);
            if (chips)
                chip_row::paint(*p, chipArea(r), listing_paint::chipsOf(chipsOf(row)),
                                chips_ ? chips_->offset(item.id) : 0, theme.card,
                                theme.onSurface());
            break;
        }
        case DS::createdByColumn:
        case DS::modifiedByColumn: {
            const auto& user =
                index.column() == DS::createdByColumn ? item.createdBy : item.lastModifiedBy;
            // Until there is a photo the case goes on to the initials below. A user without an id
            // skips the lookup and gets initials at once.
            if (user && photos_ && !user->id.isEmpty()) {
                // Asked only here, so only rows on screen ask for their photos.
                if (const QImage* photo =
                        photos_->photo(user->id, libraryId_ ? libraryId_() : QString())) {
                    listing_paint::drawAvatarPhoto(*p, avatars_, r.center(), 18, user->id, *photo);
                    // Leaves the switch, so that the initials are not painted over the photo.
                    break;
                }
            }
            if (user) {
                // Initials depend on the name alone, so width and stamp are passed as 0 and a
                // resized column reuses the entry. Of the fitted text just the string is used; its
                // font and width stay empty.
                const auto& initials =
                    texts_.get(item.id, index.column(), user->displayName, 0, 0, option.font, [&] {
                        return listing_paint::FittedText{
                            listing_paint::initialsOf(&*user), QFont(), 0, {}};
                    });
                listing_paint::drawAvatar(*p, fonts_, avatars_, r.center(), 18, initials.text,
                                          withAlpha(theme.primaryColor(), 0.3), text);
            }
            break;
        }
        case DS::sizeColumn:
        case DS::lastModifiedColumn:
        case DS::deletedByColumn:
        case DS::deletedDateColumn: {
            const Qt::Alignment align =
                index.column() == DS::deletedByColumn || index.column() == DS::deletedDateColumn
                    ? Qt::AlignLeft | Qt::AlignVCenter
                    : Qt::AlignRight | Qt::AlignVCenter;
            // Formatted and measured once per value and width, not at every paint.
            const int column = index.column();
            // The number that tells whether a cached text is still right: the size or the time
            // behind the cell. The deleted-by column has no number and is told apart by its source
            // string instead; a missing deletion date counts as 0.
            const qint64 stamp = column == DS::sizeColumn ? item.size
                                 : column == DS::lastModifiedColumn
                                     ? item.lastModified.microsecondsSinceEpoch()
                                 : column == DS::deletedDateColumn && item.recyclingDate
                                     ? item.recyclingDate->microsecondsSinceEpoch()
                                     : 0;
            // When the condition fails the reference binds to a temporary, which then lives to the
            // end of the case.
            const QString& source =
                column == DS::deletedByColumn && item.recycledBy ? *item.recycledBy : QString();
            // Doubling the stamp frees its lowest bit for the folder flag: 500 becomes 1000 for a
            // file and 1001 for a folder, so the two never share an entry.
            const auto& shown =
                texts_.get(item.id, column, source, stamp * 2 + (row.folder ? 1 : 0), inner.width(),
                           option.font, [&] {
                               return listing_paint::fitText(
                                   listing_paint::singleLine(DS::cellText(row, column)),
                                   option.font, inner.width());
                           });
            listing_paint::drawFitted(*p, inner, shown, text, align);
            break;
        }
        default:
            break;
    }
}

ListingTable::ListingTable(QWidget* parent) : QTableView(parent) {}

// Lets through keys held with Ctrl or Meta and swallows the rest. Copy and cut end here, because
// the base class answers the copy shortcut by putting the current cell's text on the clipboard,
// over whatever the signal's receiver put there. Other combinations, such as select all, go on to
// the base class.
void ListingTable::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers();
    // Alone, keys move nothing and select nothing.
    if (!(mods & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Accepted, so that the key does not travel on to the parent widget.
        event->accept();
        return;
    }
    switch (event->key()) {
        case Qt::Key_C:
            Q_EMIT copyRequested(false);
            return;
        case Qt::Key_X:
            Q_EMIT copyRequested(true);
            return;
        case Qt::Key_V:
            Q_EMIT pasteRequested();
            break;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
}

// A left press on a name or a chip is answered here and kept from the base class, which would
// toggle the row's selection. A press anywhere else in the row does reach it. Without a delegate
// the name column behaves like the others.
void ListingTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A right click opens the menu and leaves the selection as it is.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == DS::nameColumn &&
        delegate_) {
        // The option carries the view's font, which the name was measured with when painted; the
        // cell's rectangle is not part of what initViewItemOption fills in.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        const QPoint at = event->position().toPoint();
        // The name is tried before the chips, so it wins where the two boxes touch or overlap.
        if (delegate_->nameArea(option, index).contains(at)) {
            // Opening a folder can replace the rows, so index must not be read after this signal.
            Q_EMIT nameClicked(index.row());
            event->accept();
            return;
        }
        if (const auto chip = delegate_->tagChipAt(option, index, at)) {
            Q_EMIT tagChipPressed(index.row(), int(chip->first), chip->second);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

// A click below the last row or beside the columns is sent as row -1, so the receiver can tell the
// empty area from an item.
void ListingTable::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    Q_EMIT contextMenuRequested(index.isValid() ? index.row() : -1, event->globalPos());
    event->accept();
}

// Mouse events pass through to the table that the placeholders lie over.
LoadingRows::LoadingRows(int count, QWidget* parent) : QWidget(parent), count_(count) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(corvanta::tr("file_manager_screens.loading"));
}

// 46 is the distance from one placeholder to the next in paintEvent; five of them ask for 230.
QSize LoadingRows::sizeHint() const {
    return {200, count_ * 46};
}

void LoadingRows::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.card);
    QLinearGradient shimmer(0, 0, width(), 0);
    shimmer.setColorAt(0, theme.scaffoldBackground);
    shimmer.setColorAt(1, theme.highlight);
    p.setPen(Qt::NoPen);
    p.setBrush(shimmer);
    for (int i = 0; i < count_; ++i) {
        // The rows start at 12, 58, 104 and so on. With five, the last one covers 196 to 217 and
        // stays inside the hinted height of 230.
        const int y = 12 + i * 46;
        p.drawRoundedRect(QRect(12, y, 22, 22), 5, 5);
        // Starts at x 58 and stops 12 short of the right edge: a view 400 wide gives a bar of 330.
        // Below a width of 70 the bar is held at 0 instead of turning negative.
        p.drawRoundedRect(QRect(12 + 22 + 24, y, std::max(0, width() - 12 - 22 - 24 - 12), 22), 5,
                          5);
    }
}

// Builds the widgets, then the connections, then the bindings to the cubits. Members are
// initialised in the order the class declares them, and the delegate is made from *source_, so
// source_ has to be declared ahead of it. The chip scroller starts as null because it needs the
// finished table.
DirectoryListView::DirectoryListView(FileManagerCubit& cubit, AppSettingsCubit& settings,
                                     ResizeColumnCubit& widths, ThumbnailsCache* thumbnails,
                                     bool localConnection, QWidget* parent)
    : QWidget(parent),
      cubit_(cubit),
      settings_(settings),
      widths_(widths),
      thumbnails_(thumbnails),
      local_(localConnection),
      source_(new FileManagerDataSource(this)),
      table_(new ListingTable(this)),
      delegate_(new ListingDelegate(*source_, thumbnails, cubit.repositoryPtr(), this)),
      chipScroller_(nullptr),
      loadingRows_(new LoadingRows(5, this)),
      moreFooter_(new QWidget(this)),
      selectAll_(new QCheckBox(this)) {
    setAccessibleName(corvanta::tr("file_manager_screens.listing"));
    delegate_->setTheme(&cvThemeOf(this));
    table_->setAccessibleName(corvanta::tr("file_manager_screens.listing"));
    // The model is set ahead of the header calls, which address columns by number and need them to
    // exist. It also creates the selection model that is connected to further down.
    table_->setModel(source_);
    table_->setItemDelegate(delegate_);
    table_->setListingDelegate(delegate_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // In this mode a plain click toggles a row and leaves the others selected, with no modifier
    // key held.
    table_->setSelectionMode(QAbstractItemView::MultiSelection);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setFrameShape(QFrame::NoFrame);
    // The delegate tints selected rows itself; the style's own highlight would cover the tint.
    QPalette tint = table_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        tint.setColor(group, QPalette::Highlight, Qt::transparent);
    table_->setPalette(tint);
    auto* rows = table_->verticalHeader();
    rows->hide();
    // Lets setTaggedRowHeights size single rows; a mode that fits rows to their content would
    // override those heights.
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultSectionSize(kRowHeight);
    auto* header = table_->horizontalHeader();
    header->setAccessibleName(corvanta::tr("file_manager_screens.columns"));
    header->setFixedHeight(kHeaderHeight);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // The filler column may be a few pixels wide or none; the style's own minimum would widen it
    // and bring up a horizontal scroll bar.
    header->setMinimumSectionSize(0);
    for (int c = 0; c < DS::kColumnCount; ++c) header->setSectionResizeMode(c, QHeaderView::Fixed);
    // The columns the user can drag are the ones whose widths applyWidths reads from
    // ResizeColumnState.
    for (int c : {DS::nameColumn, DS::sizeColumn, DS::lastModifiedColumn})
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    header->resizeSection(DS::selectColumn, 50);
    header->resizeSection(DS::typeColumn, 66);
    header->resizeSection(DS::createdByColumn, 100);
    header->resizeSection(DS::modifiedByColumn, 120);
    for (int c : {DS::idColumn, DS::deletedByColumn, DS::deletedDateColumn, DS::canWriteColumn})
        table_->setColumnHidden(c, true);
    table_->setColumnHidden(DS::createdByColumn, local_);
    table_->setColumnHidden(DS::modifiedByColumn, local_);
    // Turning sorting on makes Qt sort by the current indicator at once. sortRequested is
    // connected further down, so this first sort does not reach the cubit as a choice of the user.
    table_->setSortingEnabled(true);
    {
        const CVThemeData& theme = cvThemeOf(this);
        // The colour is written with its alpha (0.2 becomes 33 in hex, ahead of the red); the
        // plain name would drop it and give a solid header.
        header->setStyleSheet(
            QStringLiteral("QHeaderView::section { background: %1; border: none; border-bottom: "
                           "1px solid %2; font-weight: 700; padding-left: 8px; }")
                .arg(withAlpha(theme.primaryColor(), 0.2).name(QColor::HexArgb),
                     theme.hint.name()));
    }

    moreFooter_->setFixedHeight(60);
    moreFooter_->setAccessibleName(corvanta::tr("file_manager_screens.loading_more"));
    moreFooter_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table_);
    layout->addWidget(moreFooter_);
    loadingRows_->hide();

    // Ticking the header's box selects every row, clearing it empties the selection; the rows'
    // selection reaches the holder as any other does.
    selectAll_->setAccessibleName(corvanta::tr("common.select_all"));
    selectAll_->setToolTip(corvanta::tr("common.select_all"));
    // Listens to clicked and not to toggled: applyState sets the box from the state, and that must
    // not select or clear rows.
    connect(selectAll_, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            table_->selectAll();
        else
            table_->clearSelection();
    });
    // The box is no child of the header, so it has to be moved whenever the sections change or the
    // table scrolls sideways.
    connect(header, &QHeaderView::sectionResized, this, [this] { placeSelectAll(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { placeSelectAll(); });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeSelectAll(); });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Widths set by applyWidths are not stored; otherwise a computed name width could come
        // back as one the user chose, and the column would stop following the view.
        if (syncing_) return;
        const QString key = DS::columnKey(column);
        if (ResizeColumnCubit::isResizable(key)) widths_.resizeColumnOnUpdate(key, width);
    });
    connect(source_, &DS::sortRequested, this, [this](const QString& key, Qt::SortOrder order) {
        if (syncing_) return;
        SortColumnDetails column{key, order == Qt::AscendingOrder ? SortDirection::ascending
                                                                  : SortDirection::descending};
        // Without the comparison, a request for the order already in force would set the sorting
        // again.
        if (cubit_.state().sortColumnDetails != column) cubit_.setSorting(column);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionToHolder(); });
    // Shared by the mouse and the screen reader, so both open a row in the same way.
    const auto open = [this](int row) {
        const ListingRow& r = source_->rowAt(row);
        openItem(r.folder, r.item->id);
    };
    connect(table_, &ListingTable::nameClicked, this, open);
    // A screen reader opens a row as a click on its name does.
    makeRowsPressable(
        table_, [open](const QModelIndex& index) { open(index.row()); }, DS::nameColumn);
    // A file's chips scroll sideways in their row; a screen reader presses them as a click does.
    chipScroller_ =
        new ChipRowScroller(*table_, [this](QPoint at) -> std::optional<ChipRowScroller::Row> {
            // The pointer may be over any column of the row; the chips' place is still taken from
            // the name cell. The item's id serves as the key, so a row keeps its offset when
            // sorting moves it.
            const QModelIndex index = table_->indexAt(at);
            if (!heldRow(index)) return std::nullopt;
            const ListingRow& row = source_->rowAt(index.row());
            auto chips = delegate_->chipsOf(row);
            if (chips.empty()) return std::nullopt;
            const QRect cell = table_->visualRect(source_->index(index.row(), DS::nameColumn));
            return ChipRowScroller::Row{row.item->id, ListingDelegate::chipArea(cell),
                                        listing_paint::chipsOf(chips),
                                        source_->index(index.row(), DS::nameColumn)};
        });
    // Until this is set the delegate paints and hit-tests chip rows at offset 0.
    delegate_->setChipScroller(chipScroller_);
    connect(chipScroller_, &ChipRowScroller::chipPressed, this,
            [this](const QString& id, int chip) {
                // The signal names the item by id, so its present row is looked up here, and the
                // chips are built again and the number checked against them: the item may be gone
                // or its tags changed since the buttons were placed.
                const int row = source_->rowOf(id, false);
                if (row < 0) return;
                const auto chips = delegate_->chipsOf(source_->rowAt(row));
                if (chip < 0 || std::size_t(chip) >= chips.size()) return;
                const auto& pressed = chips[std::size_t(chip)];
                Q_EMIT table_->tagChipPressed(row, int(pressed.tag), pressed.chip.text);
            });
    connect(table_, &ListingTable::copyRequested, this, &DirectoryListView::copyRequested);
    connect(table_, &ListingTable::pasteRequested, this, &DirectoryListView::pasteRequested);
    connect(source_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { setTaggedRowHeights(first, last); });
    // After the header has taken up the new rows.
    connect(
        source_, &QAbstractItemModel::modelReset, this,
        [this] { setTaggedRowHeights(0, source_->rowCount() - 1); }, Qt::QueuedConnection);
    // A change of tags can make a row taller or shorter, so heights are checked in both
    // directions.
    connect(source_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& a, const QModelIndex& b) {
                setTaggedRowHeights(a.row(), b.row());
            });
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        cubit_.setPosition(value, source_->rowCount());
        maybeLoadMore();
    });
    if (thumbnails_)
        connect(thumbnails_, &ThumbnailsCache::loaded, this,
                [this] { table_->viewport()->update(); });
    // The cubit keeps this callback, so it holds the table weakly. The jump waits for a turn of
    // the event loop because setValue is cut to the bar's range, which grows once new rows are
    // laid out.
    QPointer<QTableView> table(table_);
    cubit_.setJumpToOffset([table](double offset) {
        QTimer::singleShot(0, table, [table, offset] {
            if (table) table->verticalScrollBar()->setValue(int(offset));
        });
    });

    cv::bind(cubit_, this, [this](const FileManagerState&) { applyState(); });
    cv::bindField(settings_, this, &AppSettingsState::showHiddenElements,
                  [this](bool) { applyState(); });
    cv::bindField(settings_, this, &AppSettingsState::tagsCompactMode, [this](TagsCompactMode m) {
        // The mode is no part of the model's data, so no dataChanged follows and the repaint is
        // asked for by hand.
        delegate_->setCompactTags(m == TagsCompactMode::always);
        setTaggedRowHeights(0, source_->rowCount() - 1);
        table_->viewport()->update();
    });
    cv::bind(widths_, this, [this](const ResizeColumnState&) { applyWidths(); });
    // The free width is the table's area's: it changes also where the list keeps its size (the
    // vertical scroll bar comes or goes with the rows).
    table_->viewport()->installEventFilter(this);
    // Showing the list starts with no selected row.
    selectionToHolder();
}

// Takes back the callback given to the cubit in the constructor, which points at this view's
// table.
DirectoryListView::~DirectoryListView() {
    cubit_.setJumpToOffset({});
}

// The library id is read through a function at paint time, so a later change of library is picked
// up without another call here. Null leaves the user columns with initials.
void DirectoryListView::setPhotos(AvatarPhotoCache* photos) {
    FileManagerCubit* cubit = &cubit_;
    delegate_->setPhotos(photos, [cubit] { return cubit->libraryId(); });
    if (!photos) return;
    // A photo that arrives repaints the rows on screen; the others paint it when they show.
    connect(photos, &AvatarPhotoCache::photoReady, table_->viewport(),
            qOverload<>(&QWidget::update));
}

// Brings the table in line with the whole state, whatever part of it changed, so it can be run at
// any time and again. While syncing_ is set, the sort and selection signals these steps raise are
// ignored by the handlers that would write them back to the cubit.
void DirectoryListView::applyState() {
    const FileManagerState& state = cubit_.state();
    syncing_ = true;
    source_->apply(state, settings_.state().showHiddenElements);
    if (state.sortColumnDetails) {
        const int column = DS::columnOf(state.sortColumnDetails->name);
        const Qt::SortOrder order =
            state.sortColumnDetails->sortDirection == SortDirection::ascending
                ? Qt::AscendingOrder
                : Qt::DescendingOrder;
        auto* header = table_->horizontalHeader();
        // Setting the indicator makes the table sort, so it is done just when column or order
        // differ. A sort name without a column leaves the indicator as it is.
        if (column >= 0 &&
            (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order))
            header->setSortIndicator(column, order);
    }
    // An emptied selection is carried from the state to the table; a non-empty one is not pushed
    // into it here.
    const bool noneSelected = (!state.selectedFiles || state.selectedFiles->empty()) &&
                              (!state.selectedDirectories || state.selectedDirectories->empty());
    if (noneSelected && table_->selectionModel()->hasSelection())
        table_->selectionModel()->clearSelection();
    syncing_ = false;
    // A failed load keeps its loading mark; the error cover shows instead of placeholders.
    const bool placeholders = state.loading && !state.hasError;
    loadingRows_->setVisible(placeholders);
    if (placeholders) {
        loadingRows_->setGeometry(0, kHeaderHeight, width(), loadingRows_->sizeHint().height());
        loadingRows_->raise();
    }
    moreFooter_->setVisible(state.loadingMore);
    // Releases the latch that maybeLoadMore set, so that the next arrival at the end can ask for
    // another page.
    if (!state.loadingMore) loadingMore_ = false;
    // Every row selected, and at least one: an empty folder never counts as all selected.
    const std::size_t selected =
        (state.selectedFiles ? state.selectedFiles->size() : 0) +
        (state.selectedDirectories ? state.selectedDirectories->size() : 0);
    // With two folders and three files selected out of five rows the box is ticked; with four of
    // five it is not.
    selectAll_->setChecked(source_->rowCount() > 0 && int(selected) == source_->rowCount());
}

// Centres the box on the first section, following it sideways: in a section 50 wide a box of 20
// stands 15 from its left edge. Scrolled by 30 the section still shows 20 pixels and the box
// stays; scrolled by 50 or more, x + w is 0 or less and the box is hidden, as nothing else would
// clip it.
void DirectoryListView::placeSelectAll() {
    auto* header = table_->horizontalHeader();
    const int x = header->sectionViewportPosition(DS::selectColumn);
    const int w = header->sectionSize(DS::selectColumn);
    const QSize box = selectAll_->sizeHint();
    // Over the header, not inside the table: the table's accessible cells stay its own.
    const QPoint at = header->viewport()->mapTo(
        this, QPoint(x + (w - box.width()) / 2, (header->height() - box.height()) / 2));
    selectAll_->setGeometry(QRect(at, box));
    selectAll_->setVisible(x + w > 0);
    selectAll_->raise();
}

// Shares out the viewport's width. With 1000 in the viewport and 500 in the other columns, 500 are
// free: a chosen name width of 300 leaves 200 to the filler, and one of 600 leaves it 0 and the
// table scrolls sideways. With no chosen width the filler is hidden and the name takes all 500, or
// 200 in a narrow view.
void DirectoryListView::applyWidths() {
    const ResizeColumnState& w = widths_.state();
    auto* header = table_->horizontalHeader();
    syncing_ = true;
    header->resizeSection(DS::sizeColumn, int(w.sizeColumnWidth));
    header->resizeSection(DS::lastModifiedColumn, int(w.lastModifiedColumnWidth));
    table_->setColumnHidden(DS::fillerColumn, !w.nameColumnWidth.has_value());
    // Summed after the size and date columns got their widths above, since the sum reads them back
    // from the header.
    int others = 0;
    for (int c = 0; c < DS::kColumnCount; ++c)
        if (c != DS::nameColumn && c != DS::fillerColumn && !table_->isColumnHidden(c))
            others += header->sectionSize(c);
    const int free = table_->viewport()->width() - others;
    if (w.nameColumnWidth) {
        header->resizeSection(DS::nameColumn, std::max(kMinNameWidth, int(*w.nameColumnWidth)));
        // Reads the name's width back from the header, because the floor may have raised it: a
        // stored 150 counts as 200 here.
        header->resizeSection(DS::fillerColumn,
                              std::max(0, free - header->sectionSize(DS::nameColumn)));
    } else {
        // The name takes the free width, unless the view is narrow.
        header->resizeSection(DS::nameColumn,
                              isNarrow() ? kMinNameWidth : std::max(kMinNameWidth, free));
    }
    syncing_ = false;
}

// Only watches: the base class's answer is passed on, so the viewport still handles its own
// resize.
bool DirectoryListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) applyWidths();
    return QWidget::eventFilter(watched, event);
}

// The first pass works with the viewport as it is now. The delayed one is bound to this view, so
// it is dropped if the view goes away first.
void DirectoryListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidths();
    // Again once the table's viewport has its new width.
    QTimer::singleShot(0, this, [this] {
        applyWidths();
        placeSelectAll();
    });
    // The placeholders are in no layout, so their width has to follow the view by hand.
    if (loadingRows_->isVisible())
        loadingRows_->setGeometry(0, kHeaderHeight, width(), loadingRows_->sizeHint().height());
}

// Both ends are cut to the rows that exist, so a last of -1 from an empty model does nothing. Rows
// start at the default height, so a short row is touched just when it has another one: of 100
// fresh rows with three tagged, three are resized.
void DirectoryListView::setTaggedRowHeights(int first, int last) {
    auto* rows = table_->verticalHeader();
    for (int row = std::max(0, first); row <= last && row < source_->rowCount(); ++row) {
        const ListingRow& r = source_->rowAt(row);
        const bool tall = !r.folder && r.file().hasAnyTag();
        const int height = tall ? kTaggedRowHeight : kRowHeight;
        if (tall || rows->sectionSize(row) != kRowHeight) rows->resizeSection(row, height);
    }
}

// Sends the whole selection each time, not the difference, so the holder cannot drift from the
// table.
void DirectoryListView::selectionToHolder() {
    if (syncing_) return;
    IdList folders;
    IdList files;
    // Ranges, not single indexes: a select-all is one range.
    for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
        // A row is counted through the range that covers its column 0: rows 2 to 4 selected in
        // full are one range with left 0 and give three ids.
        if (range.left() > 0) continue;  // the other columns of the same rows
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const ListingRow& r = source_->rowAt(row);
            (r.folder ? folders : files).push_back(r.item->id);
        }
    }
    cubit_.setSelected(std::move(folders), std::move(files));
}

// Runs when the scroll bar moves and asks for a page once the bar stands at its end. Of the values
// of directoryHasMoreItems, an explicit false is the one that stops it.
void DirectoryListView::maybeLoadMore() {
    const FileManagerState& state = cubit_.state();
    auto* bar = table_->verticalScrollBar();
    // Unknown until a page was asked for: a listing does not tell whether more follow.
    if (loadingMore_ || state.loading || state.loadingMore ||
        state.directoryHasMoreItems == false || bar->value() < bar->maximum())
        return;
    // Set ahead of the call, so that further scroll events do not ask for the same page again
    // before the state says that it is loading. applyState clears it.
    loadingMore_ = true;
    moreFooter_->show();
    cubit_.handleLoadMoreRows();
}

// Looks the item up by id in the current state, and does nothing when there is no directory or the
// id is no longer in it.
void DirectoryListView::openItem(bool folder, const QString& id) {
    const FileManagerState& state = cubit_.state();
    const FileManagerDirectory* shown = state.dir();
    if (!shown) return;
    if (folder) {
        for (const auto& d : shown->directories)
            if (d.id == id) {
                // Navigating can replace the state that d and shown point into, so the loop must
                // end here.
                cubit_.navigateTo(d);
                return;
            }
        return;
    }
    const auto& files = state.sortedFiles();
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].id == id) {
            // The index counts within the sorted files alone and is not a table row: with two
            // folders listed above files a, b and c, b stands at row 3 but is sent as 1.
            Q_EMIT fileOpened(int(i), files[i]);
            return;
        }
}

}  // namespace corvanta
