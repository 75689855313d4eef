/*
 * Shows search hits in a table with painted cells, turns mouse input on them into cubit calls or
 * service callbacks, and lays an error, empty or loading cover over the table. The cubit's state
 * reaches apply(), which fills the model that the delegate and the header paint from; a press
 * changes the cubit or runs a service, and a changed result comes back along the same path. Chips
 * and crumbs are painted, not widgets, so hit testing has to compute the very geometry that
 * painting uses. Actions found on a mouse release are queued until that event is over.
 */
#include "features/smart_search/widgets/search_grid/search_grid.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/icon_cache.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/thumbnails_cache.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/file_manager/widget/list_view/listing_painter.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/widgets/search_glyphs.h"
#include "layout_utils/layout_utils.h"
#include "models/file_user.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/model_rows.h"
#include "utils/user_photos.h"

namespace corvanta {

namespace {

using smart_search::GridCell;

// Used for the table's row sections and for the delegate's size hint alike. It has to hold what
// the name cell draws: the name from 8 to 28 below the row's top, the path from 28 to 46 and the
// chips from 50 on.
constexpr int kRowHeight = 76;
// The name cell: the name, the path below it, the chips below that.
constexpr int kChipsTop = 50;

// Built on first use and not at program start, because fonts need the application object to exist.
// All painting and measuring of text cells here goes through this one cache, so widths measured
// for crumbs match the drawn text.
listing_paint::FontCache& fonts() {
    static listing_paint::FontCache cache(cvFont(CVTextStyle::mediumBody));
    return cache;
}

// Joins the drawn path and also gives the gap between crumb boxes, so the two stay in step when it
// changes.
const QString kCrumbGap = QStringLiteral(" › ");

// The folders of a hit's path below its library's root, from the top. The hit's own name ending
// the path is no folder of it: services that write it there (the individual storage) would show
// it twice, under itself.
QStringList hitFolders(const BackEndExternalDocumentResult& hit) {
    // For the path drives/x/root:/Docs/Plans/a.txt and the name a.txt, the text after "root:"
    // splits into Docs, Plans and a.txt, and the last is dropped, which leaves Docs and Plans. A
    // path without "root:" is split whole, and a missing path gives no folders.
    const QString path = hit.externalPath.value_or(QString());
    const qsizetype root = path.indexOf(QLatin1String("root:"));
    QStringList folders =
        (root < 0 ? path : path.mid(root + 5))
            .split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    // Just one entry is taken off, so a file named Plans in a folder named Plans keeps its folder:
    // Docs, Plans, Plans becomes Docs, Plans.
    if (!folders.isEmpty() && hit.documentName && folders.last() == *hit.documentName)
        folders.removeLast();
    return folders;
}

// An empty site name counts as none; otherwise the path would begin with a bare separator.
bool hasSite(const BackEndExternalDocumentResult& hit) {
    return hit.siteName && !hit.siteName->isEmpty();
}

// The site comes first, then the folders, the order in which crumbRects() lays its boxes: site
// Sales with Docs and Plans reads "Sales › Docs › Plans". Change one and the other has to follow.
QString pathText(const BackEndExternalDocumentResult& hit) {
    QStringList parts;
    if (hasSite(hit)) parts << *hit.siteName;
    parts << hitFolders(hit);
    return listing_paint::singleLine(parts.join(kCrumbGap));
}

// One chip per entry of a tags field (none without entries), else one with the chip's text.
QStringList chipTexts(const BackEndQuickResult& chip) {
    // pressChip() makes the same test, so that for a tags field the text returned here is the item
    // toggled there.
    const bool tagsField =
        chip.customField && chip.customField->typeNumber == int(AutoFormFieldType::tags);
    if (!tagsField) return {chip.text};
    if (!chip.multiTagItems) return {};
    return QStringList(chip.multiTagItems->begin(), chip.multiTagItems->end());
}

}  // namespace

// ---- delegate -----------------------------------------------------------------------------

SearchGridDelegate::SearchGridDelegate(const SearchGridModel& model,
                                       const SmartSearchScreenServices& services, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), services_(services) {}

namespace {

// Null when there is no listings service, and the preview is then drawn without a picture. The
// tenant is passed on only if the hit carries its library.
std::shared_ptr<IFileManagerRepository> repositoryOfHit(const SmartSearchScreenServices& services,
                                                        const BackEndExternalDocumentResult& hit) {
    if (!services.listings) return nullptr;
    const std::optional<QString> tenant =
        hit.library ? std::optional<QString>(hit.library->tenantId) : std::nullopt;
    return services.listings->getRepositoryForExternalFile(hit.documentLibraryGuid, tenant);
}

}  // namespace

SearchGridHeader::SearchGridHeader(const SearchGridModel& model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), model_(model) {}

void SearchGridHeader::paintSection(QPainter* painter, const QRect& rect, int section) const {
    // The base leaves the painter clipped to nothing: its state goes back before the icons.
    painter->save();
    QHeaderView::paintSection(painter, rect, section);
    painter->restore();
    // A section without a column keeps just the base's drawing; indexing columns() with it would
    // read outside the list.
    if (section < 0 || section >= int(model_.columns().size())) return;
    const auto& column = model_.columns()[std::size_t(section)];
    const CVThemeData& theme = cvThemeOf(this);
    painter->save();
    painter->setClipRect(rect);
    if (column.cell == GridCell::number || column.cell == GridCell::preview) {
        // Limited by the height of the section: a header 14 pixels high gets an icon of 14, not
        // one of 18 cut off by the clip.
        const int side = std::min(18, rect.height());
        const QPixmap icon =
            cv::materialIcon(column.cell == GridCell::number ? search_glyphs::numbers
                                                             : search_glyphs::insertDriveFile,
                             side, theme.text, devicePixelRatioF());
        painter->drawPixmap(
            QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), icon);
    }
    // Same pen and same right edge as in the delegate's paint(), and both flags are set together
    // in layoutColumns(), so the header's line continues into the rows.
    if (dividers_ && column.divider) {
        painter->setPen(QPen(withOpacity(theme.hint, 0.5), 1));
        painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    painter->restore();
}

// Only the width is the base's. The height is fixed because the base knows nothing of the path and
// chips painted below the name.
QSize SearchGridDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
}

// Gives one NameChip for each drawn text, not for each result chip: a tags field with three items
// yields three, which share the chip and its colour and differ in text. Painting, hit testing and
// the scroller refer to chips by their place in this list, so all of them must build it here.
// Compact mode returns an empty list, which removes the chips from painting and from pressing at
// once.
std::vector<SearchGridDelegate::NameChip> SearchGridDelegate::nameChips(
    const BackEndExternalDocumentResult& hit) const {
    std::vector<NameChip> out;
    if (compact_) return out;
    for (const auto& chip : smart_search::nameCellChips(hit)) {
        // fromRgba() keeps the alpha part of the value, which the QColor constructor taking a QRgb
        // ignores.
        const QColor colour = QColor::fromRgba(chip.color());
        for (const QString& text : chipTexts(chip))
            out.push_back({chip, text, {listing_paint::singleLine(text), colour}});
    }
    return out;
}

// A cell at left 100 with a width of 300 gives an area from 109 with a width of 287, so it ends at
// 396, 4 pixels before the cell does. Painting, hit testing and scrolling all take the area from
// here.
QRect SearchGridDelegate::chipArea(const QRect& cell) {
    // From the name column's padding less the chips' own margin, to the cell's end.
    return QRect(cell.left() + 12 - 3, cell.top() + kChipsTop, cell.width() - 12 - 4 + 3,
                 chip_row::kHeight);
}

namespace {

// Keeps the part that chip_row draws, one for one and in order, so a chip number coming back from
// chip_row is also an index into the NameChip list.
std::vector<chip_row::Chip> shownChips(const std::vector<SearchGridDelegate::NameChip>& chips) {
    std::vector<chip_row::Chip> out;
    out.reserve(chips.size());
    for (const auto& c : chips) out.push_back(c.shown);
    return out;
}

}  // namespace

// Gives the boxes of the chips at the row's present scroll offset, each with its unshortened text.
// Other parts of the row are skipped, and without a scroller the offset is 0.
std::vector<std::pair<QRect, QString>> SearchGridDelegate::chipRects(
    const QRect& cell, const BackEndExternalDocumentResult& hit) const {
    std::vector<std::pair<QRect, QString>> out;
    const auto chips = nameChips(hit);
    if (chips.empty()) return out;
    for (const auto& part : chip_row::shown(chipArea(cell), shownChips(chips),
                                            chips_ ? chips_->offset(hit.documentGuid) : 0))
        if (part.kind == chip_row::Hit::Kind::chip)
            out.push_back({part.box, chips[std::size_t(part.chip)].text});
    return out;
}

// Uses the area, chips and offset that paint() uses, so in a scrolled row the answer is the chip
// seen at that point. Nothing is returned for a point on any other part of the row, and the
// release handler then goes on to the crumbs and the row itself.
std::optional<SearchGridDelegate::NameChip> SearchGridDelegate::chipAt(
    const QRect& cell, const BackEndExternalDocumentResult& hit, QPoint at) const {
    const auto chips = nameChips(hit);
    if (chips.empty()) return std::nullopt;
    const auto found = chip_row::hitAt(chipArea(cell), shownChips(chips),
                                       chips_ ? chips_->offset(hit.documentGuid) : 0, at);
    if (found.kind != chip_row::Hit::Kind::chip) return std::nullopt;
    return chips[std::size_t(found.chip)];
}

// Each box carries the folders from the top down to its own: for site Sales and path Docs/Plans
// the three boxes carry an empty list, then Docs, then Docs and Plans. The caller passes that list
// on as the place to open.
std::vector<std::pair<QRect, QStringList>> SearchGridDelegate::crumbRects(
    const QRect& cell, const BackEndExternalDocumentResult& hit) const {
    std::vector<std::pair<QRect, QStringList>> out;
    const QFontMetrics& metrics = fonts().metrics(11);
    // A path cut short in its middle names no folder where it is drawn: no crumbs then.
    if (metrics.horizontalAdvance(pathText(hit)) > cell.width() - 16) return out;
    // The left of 12, top of 28, height of 18 and font size of 11 repeat how paint() draws the
    // path line. If they differ, presses land beside the words.
    int x = cell.left() + 12;
    const int y = cell.top() + 28;
    const int gap = metrics.horizontalAdvance(kCrumbGap);
    // Lays one box and moves on by its width and the gap. In a cell at left 0, texts 40 and 30
    // wide with a gap of 10 start at 12 and 62. The separators belong to no box, so a press on one
    // opens the row instead.
    const auto place = [&](const QString& text, QStringList folders) {
        const int w = metrics.horizontalAdvance(listing_paint::singleLine(text));
        out.push_back({QRect(x, y, w, 18), std::move(folders)});
        x += w + gap;
    };
    if (hasSite(hit)) place(*hit.siteName, {});
    const QStringList folders = hitFolders(hit);
    for (qsizetype i = 0; i < folders.size(); ++i) place(folders[i], folders.first(i + 1));
    return out;
}

void SearchGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // apply() hides rows without a hit, yet the pointer is still tested here before anything is
    // read through it.
    const auto* hit = model_.hitAt(index.row());
    if (!hit || !heldRow(index)) return;
    const auto& column = model_.columns()[std::size_t(index.column())];
    const CVThemeData& theme = cvThemeOf(option.widget);
    painter->save();
    const QRect r = option.rect;
    // Tried before the hover tint, so the row whose menu is open keeps its stronger colour with
    // the pointer over it. An empty highlighted_ equals no row.
    if (highlighted_ == index.row()) {
        QColor tint = theme.primaryColor();
        tint.setAlphaF(0.18);
        painter->fillRect(r, tint);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor tint = theme.onSurface();
        tint.setAlphaF(0.05);
        painter->fillRect(r, tint);
    }
    const QRect inner = r.adjusted(int(column.padding), 0, -4, 0);
    painter->setPen(theme.text);
    switch (column.cell) {
        case GridCell::number: {
            QFont font = fonts().font(13);
            const QString text = QString::number(model_.absoluteIndex(index.row()) + 1);
            // Shrunk to fit the column.
            int size = 13;
            // Goes down one pixel at a time and stops at 8, so a number too wide even then is
            // drawn at 8. In a column 40 wide the text may take 32. The font is a local copy,
            // which leaves the cached one at 13.
            while (size > 8 && QFontMetrics(font).horizontalAdvance(text) > r.width() - 8)
                font.setPixelSize(--size);
            painter->setFont(font);
            painter->drawText(r, Qt::AlignCenter, text);
            break;
        }
        case GridCell::preview: {
            if (hit->isFolder) {
                painter->setFont(search_glyphs::glyphFont(34));
                painter->setPen(theme.primaryColor());
                painter->drawText(r, Qt::AlignCenter,
                                  search_glyphs::glyphText(search_glyphs::folder));
            } else {
                listing_paint::PreviewStyle style;
                style.primary = theme.primaryColor();
                style.onPrimary = theme.colorScheme.onPrimary;
                style.onSurface = theme.onSurface();
                // Compact mode draws no chips in the name cell, so the preview's badge tells that
                // the hit has some.
                style.tagBadge = compact_ && !smart_search::hitChips(*hit).empty();
                const QRect box(r.center().x() - 20, r.center().y() - 20, 40, 40);
                // The file manager's preview of the file, asked only for rows on screen.
                std::optional<Thumbnail> thumb;
                if (services_.thumbnails)
                    if (auto repository = repositoryOfHit(services_, *hit)) {
                        // Painting cannot wait for a picture. On a miss it is requested and this
                        // pass draws the preview without it; the loaded signal, connected in the
                        // grid's constructor, then repaints the viewport and the next pass finds
                        // it. The local thumb also keeps the picture alive while drawPreview()
                        // uses the pointer to it.
                        thumb = services_.thumbnails->get(hit->documentGuid, *repository);
                        if (!thumb) services_.thumbnails->request(hit->documentGuid, repository);
                    }
                listing_paint::drawPreview(*painter, fonts(), box, false,
                                           hit->documentName.value_or(QString()),
                                           thumb ? &thumb->picture : nullptr, true, style);
            }
            break;
        }
        case GridCell::name: {
            painter->setFont(fonts().font(13, true));
            const QString name = listing_paint::singleLine(hit->documentName.value_or(QString()));
            painter->drawText(
                QRect(inner.left(), r.top() + 8, inner.width(), 20),
                Qt::AlignLeft | Qt::AlignVCenter,
                fonts().metrics(13, true).elidedText(name, Qt::ElideRight, inner.width()));
            painter->setFont(fonts().font(11));
            painter->setPen(theme.hint);
            // Cut in the middle, so the top of the path and the nearest folder both stay readable.
            // crumbRects() offers no boxes for a path too wide for the cell.
            painter->drawText(
                QRect(inner.left(), r.top() + 28, inner.width(), 18),
                Qt::AlignLeft | Qt::AlignVCenter,
                fonts().metrics(11).elidedText(pathText(*hit), Qt::ElideMiddle, inner.width()));
            const auto chips = nameChips(*hit);
            if (!chips.empty()) {
                const QRect area = chipArea(r);
                const int offset = chips_ ? chips_->offset(hit->documentGuid) : 0;
                chip_row::paint(*painter, area, shownChips(chips), offset, theme.card,
                                theme.onSurface());
                // The row's scroll bar shows while it scrolls.
                if (chips_ && chips_->scrolling(hit->documentGuid))
                    chip_row::paintBar(*painter, area, shownChips(chips), offset,
                                       withOpacity(theme.hint, 0.8));
            }
            break;
        }
        case GridCell::tagsEditedBy: {
            // Leaves the switch and not the function, so the divider is still drawn and the
            // painter's saved state is restored. A display name alone is not enough here, since
            // the photo is looked up by this field.
            if (!hit->tagLastEditedByUserUPN) break;
            FileUser user;
            user.email = *hit->tagLastEditedByUserUPN;
            user.displayName = hit->tagLastEditedByUser.value_or(QString());
            const QRectF box(r.center().x() - 15, r.center().y() - 15, 30, 30);
            // The person's photo where the service has one, asked on the hit's library.
            const QImage* photo =
                services_.photos ? services_.photos->photo(
                                       *hit->tagLastEditedByUserUPN, hit->documentLibraryGuid,
                                       hit->library ? std::optional<QString>(hit->library->tenantId)
                                                    : std::nullopt)
                                 : nullptr;
            paintAvatarCircle(*painter, box, listing_paint::initialsOf(&user), photo, theme);
            break;
        }
        default: {
            painter->setFont(fonts().font(12));
            const QString text = index.data(Qt::DisplayRole).toString();
            painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                              fonts().metrics(12).elidedText(listing_paint::singleLine(text),
                                                             Qt::ElideRight, inner.width()));
            break;
        }
    }
    if (dividers_ && column.divider) {
        painter->setPen(QPen(withOpacity(theme.hint, 0.5), 1));
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    painter->restore();
}

// ---- indexing badge -----------------------------------------------------------------------

IndexingIndicator::IndexingIndicator(std::function<QCoro::Task<QStringList>()> indexing,
                                     Clock& clock, QWidget* parent)
    : QWidget(parent), indexing_(std::move(indexing)), next_(clock.createTimer()) {
    setObjectName(QStringLiteral("indexingIndicator"));
    setAccessibleName(corvanta::tr("search.indexing"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    auto* ring = new SpinningIcon(search_glyphs::refresh, true, this, &clock);
    auto* text = new QLabel(corvanta::tr("search.indexing"), this);
    text->setTextFormat(Qt::PlainText);
    auto* info = new QLabel(search_glyphs::glyphText(search_glyphs::info), this);
    info->setFont(search_glyphs::glyphFont(16));
    row->addWidget(ring);
    row->addWidget(text);
    row->addWidget(info);
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // sets, and the white text would stand on the bare table.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#indexingIndicator { background: %1; border-radius: 12px; } "
                                 "QLabel { color: white; }")
                      .arg(cvThemeOf(this).primaryColor().name()));
    // An explicit hide() keeps the badge from appearing together with its parent. check() starts
    // in the constructor but shows the badge only once an answer names at least one drive.
    hide();
    if (indexing_) check();
}

IndexingIndicator::~IndexingIndicator() = default;

// One turn of an endless chain: ask, show or hide, then set the timer for the next turn. Since the
// timer starts only after the answer, two checks of one chain do not overlap. The badge can be
// destroyed during the wait, so no member may be touched after the co_await before self has been
// tested.
QCoro::Task<void> IndexingIndicator::check() {
    QPointer<IndexingIndicator> self(this);
    QStringList drives;
    try {
        drives = co_await indexing_();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error while checking indexing status: ") +
                                  QString::fromUtf8(e.what());
        // A failed check counts as nothing being indexed: the badge hides and the chain goes on,
        // so the next good answer can show it again.
        drives.clear();
    }
    if (!self) co_return;
    ++checks_;
    visible_ = !drives.isEmpty();
    setVisible(visible_);
    if (visible_) {
        adjustSize();
        raise();
    }
    // The next check 20 seconds after this one ended; the chain ends with the badge.
    next_->start(kInterval, false, [self] {
        if (self) self->check();
    });
}

// ---- grid ---------------------------------------------------------------------------------

SearchGrid::SearchGrid(const SmartSearchScreenServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("searchGrid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Made before the delegate and the header, as both take a reference to it.
    model_ = new SearchGridModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("searchGridTable"));
    table_->setAccessibleName(corvanta::tr("common.search"));
    table_->setModel(model_);
    delegate_ = new SearchGridDelegate(*model_, services_, table_);
    table_->setItemDelegate(delegate_);
    header_ = new SearchGridHeader(*model_, table_);
    table_->setHorizontalHeader(header_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setMouseTracking(true);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setAccessibleName(corvanta::tr("common.sort"));
    // A table's mouse events go to its viewport and not to the table itself, so the filter has to
    // sit there.
    table_->viewport()->installEventFilter(this);
    new CorvantaScrollController(table_);
    // A hit's chips scroll sideways in their row; a screen reader presses them as a click does.
    chipScroller_ =
        new ChipRowScroller(*table_, [this](QPoint at) -> std::optional<ChipRowScroller::Row> {
            // Tells the scroller which chip row belongs to a point. Any column of the row will do,
            // since the name cell is searched for among the columns and its rectangle taken from
            // there. No row, no hit or no chips gives nothing. The hit's documentGuid is the key,
            // the same one the delegate uses to ask for the offset, so a scroll position belongs
            // to the hit and not to a row number.
            const QModelIndex index = table_->indexAt(at);
            const auto* hit = index.isValid() ? model_->hitAt(index.row()) : nullptr;
            if (!hit) return std::nullopt;
            const auto& columns = model_->columns();
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (columns[c].cell != GridCell::name) continue;
                const auto chips = delegate_->nameChips(*hit);
                if (chips.empty()) return std::nullopt;
                const QRect cell = table_->visualRect(model_->index(index.row(), int(c)));
                return ChipRowScroller::Row{hit->documentGuid, SearchGridDelegate::chipArea(cell),
                                            shownChips(chips), model_->index(index.row(), int(c))};
            }
            return std::nullopt;
        });
    delegate_->setChipScroller(chipScroller_);
    connect(chipScroller_, &ChipRowScroller::chipPressed, this,
            [this](const QString& key, int chip) {
                // The press arrives with a key and a chip number but no row, so the hit is looked
                // up again, and nothing happens if it has gone. The number is checked against a
                // newly built list, which may be shorter by now, for example empty in compact
                // mode.
                for (int row = 0; row < model_->rowCount(); ++row) {
                    const auto* hit = model_->hitAt(row);
                    if (!hit || hit->documentGuid != key) continue;
                    const auto chips = delegate_->nameChips(*hit);
                    if (chip >= 0 && std::size_t(chip) < chips.size())
                        pressChip(chips[std::size_t(chip)].chip, chips[std::size_t(chip)].text);
                    return;
                }
            });
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { pressHeader(section); });
    column->addWidget(table_, 1);

    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("searchGridFooter"));
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(12, 6, 12, 6);
    count_ = new QLabel(footer_);
    count_->setObjectName(QStringLiteral("searchCount"));
    count_->setTextFormat(Qt::PlainText);
    pagination_ = new Pagination(0, 1, footer_);
    pagination_->setObjectName(QStringLiteral("searchPagination"));
    pagination_->setAccessibleName(corvanta::tr("smart_search_screens.pages"));
    connect(pagination_, &Pagination::pageChanged, this,
            [this](int page) { services_.search.changePage(page); });
    footerRow->addWidget(count_, 1);
    footerRow->addWidget(pagination_);
    column->addWidget(footer_);

    // The overlays over the table.
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("searchLoading"));
    loading_->setAccessibleName(corvanta::tr("common.loading"));
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingIcon_ = new SpinningIcon(search_glyphs::search, true, loading_, &services_.clock);
    loadingIcon_->setFixedSize(48, 48);
    loadingColumn->addWidget(loadingIcon_, 0, Qt::AlignCenter);
    // This cover and the empty one let the mouse through to the table. The error cover does not
    // have the attribute, because its retry button must take clicks.
    loading_->setAttribute(Qt::WA_TransparentForMouseEvents);

    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("searchEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty_);
    auto* emptyIcon = new QLabel(search_glyphs::glyphText(search_glyphs::searchOff), empty_);
    emptyIcon->setFont(search_glyphs::glyphFont(48));
    auto* emptyText = new QLabel(corvanta::tr("common.no_items_found"), empty_);
    emptyText->setObjectName(QStringLiteral("searchEmptyText"));
    emptyText->setTextFormat(Qt::PlainText);
    empty_->setAccessibleName(emptyText->text());
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignCenter);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // A failed page request shows why, with a retry, instead of loading for ever.
    error_ = new QWidget(this);
    error_->setObjectName(QStringLiteral("searchError"));
    auto* errorColumn = new QVBoxLayout(error_);
    errorText_ = new QLabel(error_);
    errorText_->setObjectName(QStringLiteral("searchErrorText"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    retry_ =
        new CVButton(CVButtonVariant::outlined, corvanta::tr("smart_search_screens.retry"), error_);
    retry_->setObjectName(QStringLiteral("searchRetry"));
    retry_->setAccessibleName(corvanta::tr("smart_search_screens.retry"));
    connect(retry_, &QAbstractButton::clicked, this, [this] { services_.search.refresh(); });
    errorColumn->addStretch(1);
    errorColumn->addWidget(errorText_, 0, Qt::AlignCenter);
    errorColumn->addWidget(retry_, 0, Qt::AlignCenter);
    errorColumn->addStretch(1);

    if (services_.indexingDrives)
        indexing_ = new IndexingIndicator(services_.indexingDrives, services_.clock, this);

    // apply() reads these three parts of the state, so any further part it comes to depend on
    // belongs in this tuple too.
    cv::bindField(
        services_.search, this,
        [](const SmartSearchState& s) {
            return std::make_tuple(s.searchResult, s.activeSearchView, s.searchError);
        },
        [this](const auto&) { apply(); });
    cv::bindField(services_.settings, this, &AppSettingsState::tagsCompactMode,
                  [this](TagsCompactMode mode) {
                      // Chips and the tag badge are decided while painting, so the flag and a
                      // repaint are enough and the model stays as it is.
                      delegate_->setCompact(smart_search::compactTags(mode));
                      table_->viewport()->update();
                  });
    // Pictures and photos that arrive draw their rows again.
    if (services_.thumbnails)
        connect(services_.thumbnails, &ThumbnailsCache::loaded, this,
                [this] { table_->viewport()->update(); });
    if (services_.photos)
        connect(services_.photos, &UserPhotos::photoReady, this,
                [this] { table_->viewport()->update(); });
    longPress_ = services_.clock.createTimer();
    if (services_.resizeHolder && services_.resizing)
        connect(services_.resizeHolder, &CubitBase::changed, this, [this] {
            // The attribute covers the table's children as well, so no hover or press reaches the
            // rows while resizing() is true.
            table_->setAttribute(Qt::WA_TransparentForMouseEvents, services_.resizing());
        });
}

SearchGrid::~SearchGrid() = default;

// Brings the whole grid in line with the cubit's state. The model goes first, because the hidden
// rows, the sort arrow and the column widths are all worked out from its new contents.
void SearchGrid::apply() {
    const SmartSearchState& s = services_.search.state();
    const SearchModel& result = s.searchResult;
    model_->apply(result, s.activeSearchView);
    // Set in both directions, so a row hidden while its slot had no hit shows again once the hit
    // is there.
    for (int row = 0; row < model_->rowCount(); ++row)
        table_->setRowHidden(row, model_->hitAt(row) == nullptr);
    // The sort arrow of the table sort's column.
    const auto& columns = model_->columns();
    auto* header = table_->horizontalHeader();
    // Switched off first, so that no sort, or a sort by a key that none of the columns has, leaves
    // no arrow behind. The arrow is display only: the order of the hits comes from the cubit, not
    // from the table.
    header->setSortIndicatorShown(false);
    if (const auto& sort = s.activeSearchView.tableSortOperation) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].key == sort->keyName) {
                header->setSortIndicatorShown(true);
                header->setSortIndicator(int(i),
                                         sort->desc ? Qt::DescendingOrder : Qt::AscendingOrder);
            }
    }
    // pressHeader() tests the same two conditions itself, so keep both places alike.
    header->setSectionsClickable(!result.loading && result.slotCount > 0);
    // Footer: count and pages.
    footer_->setVisible(result.slotCount > 0);
    // The table's text holds the count ("{} items found", "1 item found").
    count_->setText(corvanta::tr(result.totalItems == 1
                                     ? QStringLiteral("common.elements_found.one")
                                     : QStringLiteral("common.elements_found.other"),
                                 QStringList{smart_search::footerCountText(result.totalItems)}));
    count_->setAccessibleName(count_->text());
    pagination_->setPages(result.curPage, result.pageCount());
    pagination_->setVisible(result.pageCount() > 1);
    // Overlays: an error, else no hits, else loading.
    const bool failed = s.searchError.has_value() && result.curPageLoading();
    // Each flag excludes the ones before it, so at most one cover shows. With no error, loading
    // set and 0 slots, emptyResult is false and the loading cover shows, so a search still running
    // does not claim to have found nothing. With loading over and 0 slots the empty cover takes
    // its place. An error counts only while the current page is still missing.
    const bool emptyResult = !failed && !result.loading && result.slotCount == 0;
    const bool loading = !failed && !emptyResult && (result.loading || result.curPageLoading());
    errorText_->setText(s.searchError.value_or(QString()));
    error_->setAccessibleName(errorText_->text());
    error_->setVisible(failed);
    empty_->setVisible(emptyResult);
    loading_->setVisible(loading);
    loadingIcon_->setSpinning(loading);
    // These come last because they read what was just set: the columns decide whether the table
    // scrolls, and the covers are raised according to their visibility.
    layoutColumns();
    placeOverlays();
}

// Chooses between two layouts. If the columns' total is 900, a viewport of 900 or less scrolls and
// each column keeps its own width; from 901 on, the columns with a flex stretch over the spare
// room and the others stay fixed. A stretched section is sized by the header, so resizeSection()
// is left to the fixed ones.
void SearchGrid::layoutColumns() {
    const auto& columns = model_->columns();
    auto* header = table_->horizontalHeader();
    const double total = smart_search::searchGridWidth(columns);
    scrolling_ = table_->viewport()->width() <= total;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool stretch = !scrolling_ && columns[i].flex.has_value();
        header->setSectionResizeMode(int(i), stretch ? QHeaderView::Stretch : QHeaderView::Fixed);
        if (!stretch) header->resizeSection(int(i), int(columns[i].width));
    }
    table_->setHorizontalScrollBarPolicy(scrolling_ ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    // The divider lines belong to the fitting layout, while hits are shown.
    const SearchModel& result = services_.search.state().searchResult;
    const bool dividers = !scrolling_ && !result.loading && !result.curPageLoading();
    delegate_->setDividers(dividers);
    header_->setDividers(dividers);
    header_->viewport()->update();
}

// The covers and the badge are in no layout, so their places are set by hand after each change of
// size or state. Hidden covers get the geometry too, but only visible ones are raised. The badge
// comes last and so lies above a cover.
void SearchGrid::placeOverlays() {
    const QRect area = table_->geometry();
    for (QWidget* overlay : {loading_, empty_, error_}) {
        overlay->setGeometry(area);
        if (overlay->isVisible()) overlay->raise();
    }
    if (indexing_ && indexing_->isVisible()) {
        indexing_->adjustSize();
        const QSize size = indexing_->sizeHint();
        // Keeps 12 pixels from the table's lower right corner: with right() 999, bottom() 699 and
        // a badge of 120 by 30, it starts at 867, 657.
        indexing_->setGeometry(area.right() - size.width() - 12, area.bottom() - size.height() - 12,
                               size.width(), size.height());
        indexing_->raise();
    }
}

// Whether the columns fit depends on the width, and the covers follow the table, so both are
// worked out again.
void SearchGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
    placeOverlays();
}

// Joins the first and last cells, in viewport coordinates. The result moves with the scroll
// position, and its left edge is negative once the table is scrolled sideways.
QRect SearchGrid::rowRect(int row) const {
    const QModelIndex first = model_->index(row, 0);
    const QModelIndex last = model_->index(row, model_->columnCount() - 1);
    return table_->visualRect(first).united(table_->visualRect(last));
}

void SearchGrid::pressHeader(int section) {
    const auto& columns = model_->columns();
    if (section < 0 || section >= int(columns.size())) return;
    const SearchModel& result = services_.search.state().searchResult;
    if (result.loading || result.slotCount == 0) return;
    const auto& column = columns[std::size_t(section)];
    // The outcome depends on the column and the sort now in force. Any kind other than sort or
    // clear leaves the order alone. column.key is read without a test in the sort case, so
    // headerPress() may answer sort only for a column that has a key.
    const auto press = smart_search::headerPress(
        column, services_.search.state().activeSearchView.tableSortOperation);
    if (press.kind == smart_search::SortPress::Kind::sort)
        services_.search.setSorting(press.desc, *column.key, column.type.value_or(0));
    else if (press.kind == smart_search::SortPress::Kind::clear)
        services_.search.clearSorting();
}

void SearchGrid::openRow(int row) {
    const auto* hit = model_->hitAt(row);
    if (!hit) return;
    SearchHitCall call{*hit, model_->absoluteIndex(row), this};
    // Folders go to a plain callback and documents to a coroutine that refreshes the search
    // afterwards. Either callback may be unset, and the press then does nothing.
    if (hit->isFolder) {
        if (services_.openFolder) services_.openFolder(std::move(call));
        return;
    }
    runOpen(std::move(call));
}

QCoro::Task<void> SearchGrid::runOpen(SearchHitCall call) {
    if (!services_.openDocument) co_return;
    // The grid may be destroyed while the document is open, so self is tested after the wait and
    // before the cubit is used. openRow() does not wait for this task.
    QPointer<SearchGrid> self(this);
    SmartSearchCubit* search = &services_.search;
    co_await services_.openDocument(std::move(call));
    // Changed metadata shows without the loading cover.
    if (self) search->refresh(true);
}

// Reached from a queued right click and from the long press timer. The hit is looked up at that
// moment, so a row that has lost its hit opens nothing, and folders have no menu.
void SearchGrid::openRowMenu(int row, QPoint globalPos) {
    const auto* hit = model_->hitAt(row);
    if (!hit || hit->isFolder || !services_.openMenu) return;
    runMenu(SearchHitCall{*hit, model_->absoluteIndex(row), this}, globalPos, row);
}

QCoro::Task<void> SearchGrid::runMenu(SearchHitCall call, QPoint at, int row) {
    QPointer<SearchGrid> self(this);
    // The row stays tinted for as long as the menu is open. The delegate is no widget and the tint
    // is only state in it, so the viewport has to be repainted after setting it and again after
    // clearing it.
    delegate_->setHighlightedRow(row);
    table_->viewport()->update();
    co_await services_.openMenu(std::move(call), at);
    if (!self) co_return;
    delegate_->setHighlightedRow(std::nullopt);
    table_->viewport()->update();
}

// The item matters only for a tags field, where one result chip stands for several texts and the
// pressed one must be named. Any other chip is toggled as a whole and the item is ignored.
void SearchGrid::pressChip(const BackEndQuickResult& chip, const QString& item) {
    const bool tagsField =
        chip.customField && chip.customField->typeNumber == int(AutoFormFieldType::tags);
    if (tagsField)
        services_.search.toggleMultiTagSelection(chip, item);
    else
        services_.search.toggleTagSelection(chip);
}

// Follows one press through its events. pressedRow_ is set on press and cleared by a drag, a long
// press or the release, so at most one of these acts on it; longPressed_ tells the release that
// the press has been used up. Returning true keeps an event from the table, false lets the table
// handle it too, which is why the press itself is passed on.
bool SearchGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched != table_->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = table_->indexAt(mouse->position().toPoint());
            // Remembered for every button, because a right click is matched on release as well.
            // The timer, though, runs for the left button only.
            pressedRow_ = index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
            pressedAt_ = mouse->position().toPoint();
            longPressed_ = false;
            longPress_->stop();
            if (pressedRow_ && mouse->button() == Qt::LeftButton) {
                const int row = *pressedRow_;
                const QPoint global = mouse->globalPosition().toPoint();
                QPointer<SearchGrid> self(this);
                longPress_->start(kLongPress, false, [self, row, global] {
                    // The timer may fire after the grid has gone, or when pressedRow_ has been
                    // cleared or holds another row; in these cases nothing opens.
                    if (!self || self->pressedRow_ != row) return;
                    // Both are set before the menu opens, so that the release ending this press is
                    // swallowed whenever it arrives and does not open the row as well.
                    self->longPressed_ = true;
                    self->pressedRow_.reset();
                    self->openRowMenu(row, global);
                });
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & Qt::LeftButton) || !pressedRow_) return false;
            // The distance is the sum of both directions. With a start distance of 10, a move of 6
            // across and 3 down is still a click, while 6 and 4 begins a drag.
            if ((mouse->position().toPoint() - pressedAt_).manhattanLength() <
                QApplication::startDragDistance())
                return false;
            longPress_->stop();
            const int row = *pressedRow_;
            // Cleared before the drag starts, so the drag is reported once and the release after
            // it opens nothing. This holds for a folder too, which is not dragged but whose press
            // is spent all the same.
            pressedRow_.reset();
            const auto* hit = model_->hitAt(row);
            if (hit && !hit->isFolder && services_.dragHit)
                services_.dragHit(SearchHitCall{*hit, model_->absoluteIndex(row), this});
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = table_->indexAt(at);
            // Worked out before pressedRow_ is cleared on the next line. A press in one row
            // released in another counts as no click.
            const bool same = pressedRow_ && index.isValid() && index.row() == *pressedRow_;
            pressedRow_.reset();
            longPress_->stop();
            // Swallows the one release that ends a long press and resets the flag in the same
            // step.
            if (std::exchange(longPressed_, false)) return true;
            if (!same) return false;
            const int row = index.row();
            if (mouse->button() == Qt::RightButton) {
                // Opened after this event: the menu must not run inside the view's handler.
                const QPoint global = mouse->globalPosition().toPoint();
                QMetaObject::invokeMethod(
                    this, [this, row, global] { openRowMenu(row, global); }, Qt::QueuedConnection);
                return true;
            }
            if (mouse->button() != Qt::LeftButton) return false;
            if (const auto* hit = model_->hitAt(row);
                hit && model_->columns()[std::size_t(index.column())].cell == GridCell::name) {
                const QRect cell = table_->visualRect(index);
                // Chips are tried first, then crumbs, then the row as a whole, and the first match
                // ends the search. Without this order a press on a chip would open the document.
                if (const auto chip = delegate_->chipAt(cell, *hit, at)) {
                    // Held by value for the queued call, since chip ends with this block and the
                    // model may have other hits by the time the call runs.
                    const BackEndQuickResult pressed = chip->chip;
                    const QString item = chip->text;
                    QMetaObject::invokeMethod(
                        this, [this, pressed, item] { pressChip(pressed, item); },
                        Qt::QueuedConnection);
                    return true;
                }
            }
            if (const auto* hit = model_->hitAt(row);
                hit && services_.openCrumb &&
                model_->columns()[std::size_t(index.column())].cell == GridCell::name) {
                const QRect cell = table_->visualRect(index);
                for (const auto& [box, folders] : delegate_->crumbRects(cell, *hit)) {
                    if (!box.contains(at)) continue;
                    SearchHitCall call{*hit, model_->absoluteIndex(row), this};
                    // folders refers into the list this loop runs over, which is gone before the
                    // queued call runs, so the call gets its own copy.
                    const QStringList place = folders;
                    QMetaObject::invokeMethod(
                        this, [this, call, place] { services_.openCrumb(call, place); },
                        Qt::QueuedConnection);
                    return true;
                }
            }
            // Reached by a left click within one row that met neither chip nor crumb. As with the
            // other queued calls, this is the context object, so the call is dropped if the grid
            // is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, row] { openRow(row); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace corvanta
