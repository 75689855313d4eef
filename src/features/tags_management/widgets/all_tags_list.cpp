/*
 * Shows backend records in a searchable list and builds the list of all tags on top of it. Rows
 * sit in a flat model, a proxy filters them by title, and the delegate paints each from a cached
 * picture of a library tile. Choices are reported as rows of the source model, not of the filtered
 * one. The tag list keeps its loaded tags in the same order as its rows, so a reported number
 * indexes both. Loading, tapping and creating are coroutines that check after a wait whether the
 * widget still exists, and a counter lets only the newest load fill the list.
 */
#include "features/tags_management/widgets/all_tags_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_types_management/widgets/document_types_services.h"
#include "features/tags_management/widgets/edit_tag/edit_tag_dialog.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"
#include "utils/model_rows.h"

namespace corvanta {

// ---- rows ----

void RecordRowsModel::setRows(std::vector<RecordRow> rows) {
    // The reset makes every index held from before invalid. The proxy passes it on, which is how
    // RecordListView gets to decide anew about its empty text.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int RecordRowsModel::rowCount(const QModelIndex& parent) const {
    // Only the invalid root index has rows; a row that claimed children would turn the flat list
    // into a tree.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant RecordRowsModel::data(const QModelIndex& index, int role) const {
    // An index beyond the end yields an empty value instead of reading past the vector.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const RecordRow& r = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return r.title;
        case Qt::ToolTipRole:
            return r.subtitle;
        case subtitleRole:
            return r.subtitle;
        case thirdRole:
            return r.third;
        case iconRole:
            return r.iconPath;
        case globeRole:
            return r.globe;
        case disabledRole:
            return r.disabled;
        case tintedRole:
            return r.tinted;
        case indexRole:
            // The row in this model, also when asked through the proxy, where the same record may
            // stand elsewhere.
            return index.row();
        default:
            return {};
    }
}

Qt::ItemFlags RecordRowsModel::flags(const QModelIndex& index) const {
    // Tested first, because the row number indexes rows_ right below. The slots that emit `chosen`
    // test disabledRole themselves and do not lean on these flags.
    if (!heldRow(index)) return Qt::NoItemFlags;
    // A disabled row is shown and cannot be chosen.
    return rows_[index.row()].disabled
               ? Qt::ItemNeverHasChildren
               : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

namespace {

constexpr int kRecordRowHeight = 62;
constexpr int kRecordIcon = 36;

// A row as its library row (DocLibListTile) draws it, made once per content and width: the
// list stays one view over its model, without a widget per row.
QPixmap recordTile(const QModelIndex& index, const QSize& size, std::optional<char16_t> action,
                   const QWidget* view) {
    // Shared by all record lists, so the key has to hold whatever changes the picture. A new input
    // to the drawing must join the key as well, or rows keep showing an old picture.
    static QHash<QString, QPixmap> cache;
    const bool disabled = index.data(RecordRowsModel::disabledRole).toBool();
    const bool tinted = index.data(RecordRowsModel::tintedRole).toBool();
    const bool globe = index.data(RecordRowsModel::globeRole).toBool();
    const CVThemeData& theme = cvThemeOf(view);
    const qreal ratio = view ? view->devicePixelRatioF() : 1.0;
    // The three flags share one number: globe adds 1, disabled 2 and tinted 4, so a disabled and
    // tinted row without a globe gives 6. A row without a button counts as glyph 0.
    const QStringList parts = {index.data().toString(),
                               index.data(RecordRowsModel::subtitleRole).toString(),
                               index.data(RecordRowsModel::thirdRole).toString(),
                               index.data(RecordRowsModel::iconRole).toString(),
                               QString::number(int(globe) | int(disabled) << 1 | int(tinted) << 2),
                               QString::number(action.value_or(0)),
                               QString::number(size.width()),
                               QString::number(size.height()),
                               QString::number(ratio),
                               QString::number(theme.isDark())};
    // The separator keeps neighbouring texts apart: "ab" with "c" and "a" with "bc" would
    // otherwise share a key.
    const QString key = parts.join(QChar(0x1F));
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    // A plain bound instead of an eviction order. The test comes before the insert, so the cache
    // peaks at 513 pictures and starts over on the next miss; visible rows are then drawn again as
    // they are painted.
    if (cache.size() > 512) cache.clear();

    DocLibListTile::Options o;
    o.title = parts[0];
    o.subtitle = parts[1];
    o.info = parts[2];
    o.iconPath = parts[3];
    o.isTenantItem = globe;
    o.iconSize = kRecordIcon;
    o.iconPadding = 4;
    // Disabled wins over tinted when a row is both.
    o.color = disabled ? theme.disabled
              : tinted ? QColor(179, 38, 30, 40)
                       : QColor(Qt::transparent);
    if (action) {
        auto* glyph = new QLabel(QString(QChar(*action)));
        QFont glyphs(QStringLiteral("Material Icons"));
        glyphs.setPixelSize(22);
        glyph->setFont(glyphs);
        glyph->setAlignment(Qt::AlignCenter);
        // Only a picture of a button: presses are matched by position in onRowAction, whose 40 px
        // zone has to keep covering this width.
        glyph->setFixedWidth(36);
        o.trailing = glyph;
    }
    // The tile is never shown and has no parent, so the view's theme is handed to it explicitly.
    DocLibListTile tile(o);
    setCvTheme(&tile, &theme);
    tile.resize(size);
    // The pixmap is made in device pixels: a row of 300 x 62 at ratio 2 takes 600 x 124, and the
    // ratio set next maps it back to 300 x 62 when drawn.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would cover the highlight that
    // paint() puts beneath.
    tile.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return *cache.insert(key, pixmap);
}

}  // namespace

void RecordRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!heldRow(index)) return;
    painter->save();
    const QRect r = option.rect;
    // The highlight goes first, as the picture is see-through where the tile draws nothing.
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(r, option.palette.color(QPalette::Highlight).lighter(170));
    painter->drawPixmap(r.topLeft(), recordTile(index, r.size(), action, option.widget));
    painter->restore();
}

QSize RecordRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // As wide as the list shows: a row neither reaches under the scroll bar nor asks for a
    // sideways one once the list grows one.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Without an item view as the widget, the option's own rectangle gives the width.
    return {view ? view->viewport()->width() : option.rect.width(), kRecordRowHeight};
}

RecordListView::RecordListView(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(corvanta::tr("common.search"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    progress_ = new QProgressBar(this);
    // A range from 0 to 0 turns the bar into a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setMaximumHeight(4);
    progress_->setTextVisible(false);
    progress_->hide();
    column->addWidget(progress_);
    const RetryRow errorRow = makeRetryRow(this);
    error_ = errorRow.message;
    retry_ = errorRow.retry;
    connect(retry_, &CVButton::clicked, this, &RecordListView::retryRequested);
    column->addLayout(errorRow.layout);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("recordListEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->hide();
    column->addWidget(empty_);
    model_ = new RecordRowsModel(this);
    // The proxy filters on the display role by default, and the model answers that role with the
    // title; subtitle and third line are not searched.
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    view_ = new QListView(this);
    view_->setModel(proxy_);
    delegate_ = new RecordRowDelegate(view_);
    view_->setItemDelegate(delegate_);
    // Mouse and tooltip events of an item view arrive at its viewport, so the filter sits there
    // and not on the view.
    view_->viewport()->installEventFilter(this);
    // Rows follow the list's width (a vertical scroll bar takes some of it); nothing scrolls
    // sideways.
    view_->setResizeMode(QListView::Adjust);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Moves without a pressed button must reach the view for the hover highlight.
    view_->setMouseTracking(true);
    view_->setAccessibleName(accessibleName);
    view_->setMinimumHeight(240);
    column->addWidget(view_, 1);
    // A fixed string is matched literally, so a typed dot or star has no pattern meaning.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { proxy_->setFilterFixedString(text); });
    // Each of these signals can mean that the number of shown rows changed, by a new load or by
    // the filter.
    connect(proxy_, &QAbstractItemModel::modelReset, this, &RecordListView::showEmpty);
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, &RecordListView::showEmpty);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, &RecordListView::showEmpty);
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, &RecordListView::showEmpty);
    // The signal carries no position, so the cursor's place tells whether the row's button was
    // meant.
    connect(view_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (onRowAction(view_->viewport()->mapFromGlobal(QCursor::pos()))) return;
        // With rows A, B and C and a filter that leaves only C, the proxy's row 0 becomes source
        // row 2.
        const QModelIndex source = proxy_->mapToSource(index);
        if (source.isValid() && !source.data(RecordRowsModel::disabledRole).toBool())
            Q_EMIT chosen(source.row());
    });
    // Where the style activates on a single click, `activated` reports the same click; leaving
    // here keeps one click from choosing twice.
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Single clicks choose, as a tap does; activation on double clicks comes through too.
        if (style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick)) return;
        const QModelIndex source = proxy_->mapToSource(index);
        if (source.isValid() && !source.data(RecordRowsModel::disabledRole).toBool())
            Q_EMIT chosen(source.row());
    });
}

void RecordListView::setRowAction(char16_t glyph, const QString& tooltip) {
    delegate_->action = glyph;
    actionTooltip_ = tooltip;
    // The glyph is part of the picture's key, so a repaint is enough to show it on all rows.
    view_->viewport()->update();
}

bool RecordListView::onRowAction(const QPoint& viewportPos) const {
    // In a viewport 400 px wide the button zone starts at x = 360. Without an action, or below the
    // last row, no point counts as a button.
    return delegate_->action && view_->indexAt(viewportPos).isValid() &&
           viewportPos.x() >= view_->viewport()->width() - 40;
}

bool RecordListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && onRowAction(at)) {
            const QModelIndex source = proxy_->mapToSource(view_->indexAt(at));
            // Reported after the view's own handling of the release.
            const int row = source.row();
            // The row number is copied now, and with this as context the queued call is dropped
            // should the list be destroyed first.
            QMetaObject::invokeMethod(
                this, [this, row] { Q_EMIT rowAction(row); }, Qt::QueuedConnection);
            // The view does not get this release, so it reports no click and the row is not chosen
            // as well.
            return true;
        }
    }
    if (watched == view_->viewport() && event->type() == QEvent::ToolTip && delegate_->action) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (onRowAction(help->pos())) {
            QToolTip::showText(help->globalPos(), actionTooltip_, view_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<int> RecordListView::shownRows() const {
    std::vector<int> rows;
    for (int i = 0; i < proxy_->rowCount(); ++i)
        rows.push_back(proxy_->mapToSource(proxy_->index(i, 0)).row());
    return rows;
}

void RecordListView::setLoading(bool loading) {
    progress_->setVisible(loading);
    // Set before showEmpty reads it, so that a list still waiting for its rows does not claim to
    // be empty.
    loading_ = loading;
    showEmpty();
}

void RecordListView::setEmptyText(const QString& text) {
    emptyText_ = text;
    showEmpty();
}

// Counts the proxy's rows, not the model's, so a search without a match shows the text too. It
// must run after every change of the text, the error, the loading flag or the rows.
void RecordListView::showEmpty() {
    // Not beside an error: the error says why nothing is listed.
    const bool shown =
        !emptyText_.isEmpty() && !loading_ && proxy_->rowCount() == 0 && error_->text().isEmpty();
    empty_->setText(emptyText_);
    empty_->setAccessibleName(emptyText_);
    empty_->setVisible(shown);
}

void RecordListView::setError(const QString& text) {
    // The label's text doubles as the error state that showEmpty reads, so it is set before that
    // call.
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    retry_->setVisible(!text.isEmpty());
    showEmpty();
}

RecordRow tagRow(const BackEndcustomFieldResult& tag, const DocumentLibrariesState* registry,
                 bool disabled) {
    RecordRow row;
    row.title = tag.customFieldName;
    row.disabled = disabled;
    row.globe = !tag.docLibId;
    if (tag.docLibId) {
        if (registry)
            row.subtitle = registry->getLibraryDescription(*tag.docLibId).value_or(QString());
    } else {
        row.subtitle = QStringLiteral("Global");
    }
    if (registry) {
        // The library leads to the connection first. Without a registry the third line and the
        // icon stay empty, rather than calling the tag unavailable.
        std::optional<TenantInfo> connection;
        if (tag.docLibId)
            if (const auto library = registry->getLibrary(*tag.docLibId))
                connection = registry->tryTenantOf(*library);
        // The tag's own tenant is the fallback, for global tags and for libraries that led to no
        // connection. Ids are compared without regard to case.
        if (!connection && tag.tenantId)
            for (const TenantInfo& c : registry->connectionList())
                if (c.tenantId.compare(*tag.tenantId, Qt::CaseInsensitive) == 0) connection = c;
        if (connection) {
            row.third = connection->customName.value_or(connection->displayName);
            row.iconPath = connection->iconPath();
        } else {
            // The connection of this tag is no longer connected.
            row.third = corvanta::tr("file_manager.tags_management.tag_not_available");
        }
    }
    return row;
}

// ---- the list ----

AllTagsList::AllTagsList(const DocumentTypesServices& services, AllTagsOptions options,
                         Tapped onTapped, Created onCreated, QWidget* parent)
    : QWidget(parent),
      services_(std::make_unique<DocumentTypesServices>(services)),
      options_(std::move(options)),
      onTapped_(std::move(onTapped)),
      onCreated_(std::move(onCreated)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new RecordListView(corvanta::tr("file_manager.tags_management.title"), this);
    list_->setEmptyText(corvanta::tr("file_manager.tags_management.no_tags"));
    column->addWidget(list_, 1);
    create_ = new CVButton(CVButtonVariant::solid,
                           corvanta::tr("file_manager.tags_management.create"), this);
    create_->setAccessibleName(create_->text());
    column->addWidget(create_);
    // QCoro tasks start at once and run on when the returned object is dropped, so these slots
    // need not await them.
    connect(list_, &RecordListView::chosen, this, [this](int row) { tap(row); });
    connect(list_, &RecordListView::retryRequested, this, [this] { load(); });
    connect(create_, &CVButton::clicked, this, [this] { create(); });
    list_->search()->setFocus();
    // Runs up to its first wait inside the constructor, so list_ and the services must be set by
    // now.
    load();
}

// Defined here because the unique_ptr member needs the complete type to delete it.
AllTagsList::~AllTagsList() = default;

QCoro::Task<void> AllTagsList::load() {
    // If load 1 still waits when a second call makes the counter 2, its answer finds 1 != 2 and is
    // dropped; load 2 then ends the loading state.
    const int generation = ++generation_;
    loading_ = true;
    list_->setLoading(true);
    QPointer<AllTagsList> self(this);
    BackendClient::AllCustomFields answer;
    QString error;
    // A missing backend and a failed call end alike, with a text in `error`. It is shown only
    // after the check below, since this list may be gone.
    try {
        if (!services_->backend) throw std::runtime_error("No backend");
        answer = co_await services_->backend->loadAllCustomFields(
            !options_.selectMode, options_.selectedDriveIds, options_.selectedTenantId);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // A closed list, or a newer load, takes nothing of this answer.
    if (!self || generation != generation_) co_return;
    // A connection that refuses leaves the others' tags listed; the note names it.
    if (error.isEmpty() && !answer.failedTenants.isEmpty()) {
        QStringList names;
        for (const QString& tenant : answer.failedTenants) {
            // The bare id stands in for the name when no connection matches it.
            QString name = tenant;
            if (services_->libraries)
                for (const TenantInfo& c : services_->libraries->state().connectionList())
                    if (c.tenantId.compare(tenant, Qt::CaseInsensitive) == 0)
                        name = c.customName.value_or(c.displayName);
            names << name;
        }
        error = corvanta::tr("file_manager.tags_management.load_failed_for",
                             {names.join(QStringLiteral(", "))});
    }
    // Stable, so tags whose names differ only in case keep the order in which they came.
    std::stable_sort(answer.fields.begin(), answer.fields.end(), [](const auto& a, const auto& b) {
        return a.customFieldName.toLower() < b.customFieldName.toLower();
    });
    // Sorted before the rows are built, so row i describes tags_[i], which tap() relies on. After
    // a failed call the answer is empty and the earlier tags go.
    tags_ = std::move(answer.fields);
    const DocumentLibrariesState* registry =
        services_->libraries ? &services_->libraries->state() : nullptr;
    std::vector<RecordRow> rows;
    rows.reserve(tags_.size());
    for (const auto& tag : tags_) {
        // A tag without an id cannot be on the disabled list and stays choosable.
        const bool disabled =
            tag.customFieldId && std::find(options_.disabledIds.begin(), options_.disabledIds.end(),
                                           *tag.customFieldId) != options_.disabledIds.end();
        rows.push_back(tagRow(tag, registry, disabled));
    }
    // Rows and error are set while the list still counts as loading, so the empty text is decided
    // last, with both known.
    list_->model()->setRows(std::move(rows));
    list_->setError(error);
    loading_ = false;
    list_->setLoading(false);
}

QCoro::Task<void> AllTagsList::tap(int row) {
    if (row < 0 || row >= static_cast<int>(tags_.size())) co_return;
    // An unavailable tag cannot be chosen.
    if (list_->model()->rows()[row].disabled) co_return;
    // A copy, because a load during the wait replaces tags_.
    const BackEndcustomFieldResult tag = tags_[row];
    QPointer<AllTagsList> self(this);
    // The handler may change the tag or close the dialog around this list: hence the reload, and
    // the test before it.
    if (onTapped_) co_await onTapped_(tag);
    if (self) co_await load();
}

QCoro::Task<void> AllTagsList::create() {
    EditTagDialogOptions options;
    // The first chosen library is the new tag's starting place; without one the driveId stays
    // unset.
    if (!options_.selectedDriveIds.isEmpty()) options.driveId = options_.selectedDriveIds.first();
    options.tenantId = options_.selectedTenantId;
    // A tag made while picking one for a document type belongs to the type's library.
    options.lockLibrary = options_.selectMode;
    QPointer<AllTagsList> self(this);
    const auto created = co_await showEditTagDialog(this, *services_, std::move(options));
    if (!self) co_return;
    // Reloads after a cancelled dialog too. The created tag is reported after that, and only if
    // this list outlived the wait.
    co_await load();
    if (self && created && onCreated_) onCreated_(*created);
}

}  // namespace corvanta
