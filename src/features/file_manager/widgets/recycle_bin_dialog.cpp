/*
 * Shows the recycle bin of a file manager tab as a searchable, sortable table and brings deleted
 * items back through the tab's repository. The dialog keeps the whole bin as loaded and hands the
 * model all of it or the part that matches the search; the model turns that into flat entries and
 * puts them in the chosen order. A click in the actions column starts a restore: the model marks
 * the entry's id busy, the delegate draws the mark, and on success the bin is loaded again.
 * Loading and restoring are coroutines that check after a wait whether the dialog still exists.
 */
#include "features/file_manager/widgets/recycle_bin_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/listing_error.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "models/document_library_info.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// Draws the restore action, or a busy mark while the restore runs, without a widget per row.
class RestoreDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Other columns go to the base class. The actions column is painted here alone, with the busy
    // state read from the model through Qt::UserRole.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != RecycleBinModel::actions) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        const QColor color = cvThemeOf(view).onSurface();
        const bool busy = index.data(Qt::UserRole).toBool();
        const int side = busy ? 18 : 22;
        // Centres the square in the cell: the 22 pixel icon starts 11 pixels left of and above the
        // centre, the 18 pixel busy mark 9.
        const QRect box(option.rect.center() - QPoint(side / 2, side / 2), QSize(side, side));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (busy) {
            painter->setPen(QPen(color, 2));
            // Qt counts arc angles in sixteenths of a degree and a negative span runs clockwise,
            // so this draws three quarters of a circle from twelve o'clock round to nine.
            painter->drawArc(box, 90 * 16, -270 * 16);
        } else {
            painter->drawPixmap(box, cv::materialIcon(icons::restoreFromTrash, side, color));
        }
        painter->restore();
    }
};

}  // namespace

RecycleBinModel::RecycleBinModel(QObject* parent)
    : QAbstractTableModel(parent), source_(new FileManagerDataSource(this)) {}

// Replaces all rows inside a model reset, so views drop their old indexes. Busy marks are kept by
// id and not by row, so they stay with their items when a search or a reload changes the rows.
void RecycleBinModel::setBin(const FileManagerDirectory& bin) {
    beginResetModel();
    // The bin as a listing of the file manager's data source, in its own order, hidden items
    // included; its rows give the entries.
    FileManagerState listing = FileManagerState::initial({std::nullopt});
    listing.directory = bin;
    // Presents the bin as a listing that has finished loading.
    listing.loading = false;
    source_->apply(listing, true);
    entries_.clear();
    entries_.reserve(std::size_t(source_->rowCount()));
    for (int row = 0; row < source_->rowCount(); ++row) {
        const ListingRow& shown = source_->rowAt(row);
        const FileManagerItem& item = *shown.item;
        Entry e;
        e.folder = shown.folder;
        e.id = item.id;
        e.name = item.name;
        e.parentId = shown.folder ? shown.directory().parentId : shown.file().parentId;
        // Takes the text from the data source's own column, so the bin shows the same name for the
        // deleting person as the file listing does.
        e.deletedBy =
            FileManagerDataSource::cellText(shown, FileManagerDataSource::deletedByColumn);
        // An item without a recycling date keeps an invalid QDateTime, which data() shows as an
        // empty cell.
        if (item.recyclingDate) e.deletedAt = item.recyclingDate->toQDateTime();
        entries_.push_back(std::move(e));
    }
    // Applies the order the user chose earlier, so it survives filtering and reloading; before the
    // first choice the data source's order stays.
    applySort();
    endResetModel();
}

bool RecycleBinModel::sortable(int column) {
    return column == name || column == deletedBy || column == deletedAt;
}

// Columns that cannot be sorted are ignored and leave the remembered order untouched.
void RecycleBinModel::sort(int column, Qt::SortOrder order) {
    if (!sortable(column)) return;
    sortedBy_ = std::pair{column, order};
    Q_EMIT layoutAboutToBeChanged();
    applySort();
    Q_EMIT layoutChanged();
}

void RecycleBinModel::applySort() {
    if (!sortedBy_) return;
    const auto [column, order] = *sortedBy_;
    const auto before = [column](const Entry& a, const Entry& b) {
        switch (column) {
            case deletedAt:
                return a.deletedAt < b.deletedAt;
            case deletedBy:
                return a.deletedBy.compare(b.deletedBy, Qt::CaseInsensitive) < 0;
            default:
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        }
    };
    // Folders stay before files in both directions, because that test does not look at `order`.
    // Descending swaps the arguments instead of negating the result: negation would call equal
    // entries "before" each other, which std::stable_sort does not allow. Equal entries keep the
    // order they had.
    std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        return order == Qt::AscendingOrder ? before(a, b) : before(b, a);
    });
}

// Updates the set even when no row shows the id, which happens when a search hides the item during
// its restore. Only the actions cell of a matching row is announced as changed, as nothing else
// depends on the busy state.
void RecycleBinModel::setBusy(const QString& id, bool busy) {
    if (busy)
        busy_.insert(id);
    else
        busy_.remove(id);
    for (std::size_t row = 0; row < entries_.size(); ++row)
        if (entries_[row].id == id) {
            const QModelIndex at = index(int(row), actions);
            Q_EMIT dataChanged(at, at);
        }
}

int RecycleBinModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent yields zero; columnCount() follows the same
    // rule.
    return parent.isValid() ? 0 : int(entries_.size());
}

int RecycleBinModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

// Answers by column first and then by role; a role that a column does not handle falls through to
// an empty QVariant.
QVariant RecycleBinModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& e = entries_[std::size_t(index.row())];
    switch (index.column()) {
        case type:
            if (role == Qt::DecorationRole)
                return cv::materialQIcon(e.folder ? icons::folder : icons::insertDriveFile, 24,
                                         QColor(0x60, 0x60, 0x60));
            // The cell shows just an icon, so assistive tools get the item's name instead.
            if (role == Qt::AccessibleTextRole) return e.name;
            break;
        case name:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return e.name;
            break;
        case deletedBy:
            if (role == Qt::DisplayRole) return e.deletedBy;
            break;
        case deletedAt:
            // The date is turned into local time for display; the role below gives the date itself
            // rather than text.
            if (role == Qt::DisplayRole)
                return e.deletedAt.isValid()
                           ? e.deletedAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                           : QString();
            if (role == Qt::UserRole + 1) return e.deletedAt;
            break;
        case actions:
            // Read by the delegate to choose between the restore icon and the busy mark.
            if (role == Qt::UserRole) return busy_.contains(e.id);
            if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
                return corvanta::tr("common.restore");
            break;
        default:
            break;
    }
    return {};
}

QVariant RecycleBinModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (section) {
            case name:
                return corvanta::tr("file_manager.grid.name");
            case deletedBy:
                return corvanta::tr("file_manager.grid.deleted_by");
            case deletedAt:
                return corvanta::tr("file_manager.grid.deleted_at");
            default:
                // The type and actions columns have no title.
                return QString();
        }
    }
    if (role == Qt::FontRole) {
        QFont bold = cvFont(CVTextStyle::smallBody);
        bold.setBold(true);
        return bold;
    }
    return {};
}

// Builds the search field, the error label and the table, connects them and starts loading at
// once. The load is not awaited: it runs up to its first suspension inside the constructor, so
// everything it touches, such as the model and the error label, must be made before.
RecycleBinDialog::RecycleBinDialog(ItemDialogServices services,
                                   std::shared_ptr<FileManagerCubit> holder, QWidget* parent)
    : QWidget(parent),
      services_(services),
      holder_(std::move(holder)),
      debounce_(services.clock ? services.clock->createTimer() : SystemClock().createTimer()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(corvanta::tr("common.search"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    // Qt shows a field's icon as a button, which must bear a name.
    search_
        ->addAction(cv::materialQIcon(icons::search, 20, cvThemeOf(this).onSurface()),
                    QLineEdit::LeadingPosition)
        ->setText(corvanta::tr("common.search"));
    QColor fill = cvThemeOf(this).onSurface();
    fill.setAlphaF(0.06);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; "
                                          "border-radius: 10px; padding: 8px; color: %2; }")
                               .arg(fill.name(QColor::HexArgb), cvThemeOf(this).text.name()));
    column->addWidget(search_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("fieldError"));
    // The message can contain text from the service, which must not be read as markup.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);
    model_ = new RecycleBinModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("recycleBin"));
    table_->setAccessibleName(corvanta::tr("file_manager.toolbar.trash"));
    table_->setModel(model_);
    table_->setItemDelegate(new RestoreDelegate(table_));
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(36);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(RecycleBinModel::name, QHeaderView::Stretch);
    header->resizeSection(RecycleBinModel::type, 66);
    header->resizeSection(RecycleBinModel::deletedBy, 150);
    header->resizeSection(RecycleBinModel::deletedAt, 150);
    header->resizeSection(RecycleBinModel::actions, 60);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A press on a sortable header orders the bin by it (a second press the other way); the
    // other headers keep the order and its mark.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Starts without a sort mark, matching a model that has no order yet. It is set before the
    // connection below, so it does not reach the handler.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this, header](int section, Qt::SortOrder order) {
                if (!RecycleBinModel::sortable(section)) {
                    // Qt has already moved the mark to the pressed header when this runs. Putting
                    // it back would emit the same signal again and sort once more, so the header
                    // is silenced meanwhile.
                    const QSignalBlocker quiet(header);
                    header->setSortIndicator(sortedBy_.first, sortedBy_.second);
                    return;
                }
                sortedBy_ = {section, order};
                model_->sort(section, order);
            });
    QColor headerTint = cvThemeOf(this).primaryColor();
    headerTint.setAlphaF(0.2);
    table_->setStyleSheet(
        QStringLiteral("QTableView { border: none; color: %2; } QTableView::item { "
                       "border-bottom: 1px solid %3; } QHeaderView::section { background: %1; "
                       "border: none; padding: 6px; color: %2; }")
            .arg(headerTint.name(QColor::HexArgb), cvThemeOf(this).text.name(),
                 cvThemeOf(this).disabled.name()));
    column->addWidget(table_, 1);
    setMinimumSize(800, 420);
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == RecycleBinModel::actions) restore(index.row());
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The text is stored at once, but the filter runs after the delay and reads the stored
        // value then, so it works with the latest text. Lower case is what the filter is given,
        // which lets "Rep" find "report.pdf".
        searchText_ = text.toLower();
        debounce_->start(std::chrono::milliseconds(kSearchDelayMs), false,
                         [this] { applyFilter(); });
    });
    search_->setFocus();
    loadBin();
}

RecycleBinDialog::~RecycleBinDialog() = default;

QString RecycleBinDialog::errorText() const {
    return error_->text();
}

// Fetches the bin and shows it whole, also after a restore, when a search had hidden some entries.
// On failure the message appears and the rows shown before stay. `binShown` is emitted in both
// cases, but not when there is no holder or the dialog was destroyed during the wait.
QCoro::Task<void> RecycleBinDialog::loadBin() {
    if (!holder_) co_return;
    QPointer<RecycleBinDialog> self(this);
    // The local shared pointer keeps the repository alive during the wait, even if the dialog and
    // its holder go away.
    const std::shared_ptr<IFileManagerRepository> repository = holder_->repositoryPtr();
    const DocumentLibraryInfo& info = repository->info();
    // Uses the library's separate root id when it has one, otherwise the library's own id.
    const QString rootId = info.lib.rootId.value_or(info.lib.id);
    try {
        FileManagerDirectory bin = co_await repository->getRecycleBin(rootId);
        if (!self) co_return;
        error_->clear();
        error_->hide();
        bin_ = std::move(bin);
        model_->setBin(*bin_);
    } catch (...) {
        // The text is fetched and logged before the check for the dialog, so a failure is logged
        // even when nobody is there to see it.
        const QString text = describeListingError(std::current_exception()).message;
        logger().w(QStringLiteral("Loading the recycle bin failed"), text);
        if (!self) co_return;
        error_->setText(text.isEmpty() ? corvanta::tr("common.unknow_error") : text);
        error_->show();
    }
    Q_EMIT binShown();
}

void RecycleBinDialog::applyFilter() {
    // Text typed before the first load has nothing to filter yet.
    if (!bin_) return;
    // Filters the stored bin and not the rows shown, so a shorter or empty text brings entries
    // back without asking the service again.
    model_->setBin(filterRecycleBin(*bin_, searchText_));
    Q_EMIT binShown();
}

// Takes a row of the table as shown now. A row out of range, or one whose restore is still
// running, is ignored, so a second click does not send the request twice.
QCoro::Task<void> RecycleBinDialog::restore(int row) {
    if (!holder_ || row < 0 || row >= model_->rowCount()) co_return;
    // A copy, because the rows can be replaced by a search or a reload during the waits below;
    // from here on the item is known by its id and not by its row.
    const RecycleBinModel::Entry entry = model_->entry(row);
    if (model_->isBusy(entry.id)) co_return;
    QPointer<RecycleBinDialog> self(this);
    // Local copies for use after the waits; the shared pointer keeps the holder alive even if the
    // dialog is destroyed meanwhile.
    const std::shared_ptr<FileManagerCubit> holder = holder_;
    InAppNotificationUtils* notifications = services_.notifications;
    model_->setBusy(entry.id, true);
    // Stays 0 when the service throws, which then ends in the general error notice, as a code such
    // as 500 does; 409 gives the conflict notice.
    int code = 0;
    try {
        code = co_await holder->repositoryPtr()->restoreObject(entry.id);
    } catch (...) {
        // A raising service counts as a refused restore; the action must not stay busy.
        logger().w(QStringLiteral("Restoring from the recycle bin failed"),
                   describeListingError(std::current_exception()).message);
    }
    if (!self) co_return;
    // Cleared before the result is looked at, so a refused entry can be tried again.
    model_->setBusy(entry.id, false);
    const RestoreResult result = restoreResultOf(code);
    if (result == RestoreResult::restored) {
        co_await loadBin();
        if (!self) co_return;
        const FileManagerDirectory* shown = holder->state().dir();
        // The tab is listed again only if it still shows the folder the item went back to. An item
        // restored to "Reports" while the tab shows the root changes nothing on screen and costs
        // no reload.
        if (entry.parentId && shown && shown->id == *entry.parentId && !holder->isClosed())
            co_await holder->reload(false);
    } else if (notifications) {
        notifications->showFlushbarError(corvanta::tr(
            result == RestoreResult::conflict ? "alerts.restore_from_trash_error_conflict"
                                              : "alerts.restore_from_trash_error"));
    }
    // Reports the end of accepted and refused restores alike, after the reloads are done. It is
    // left out when the dialog has gone.
    if (self) Q_EMIT restoreEnded(entry.id, int(result));
}

// Builds the dialog hidden; the caller shows it and decides when it is deleted. The dialog is
// parented to the top-level window of `parent`, or to nothing when `parent` is null.
CorvantaDialog* makeRecycleBinDialog(QWidget* parent, ItemDialogServices services,
                                     std::shared_ptr<FileManagerCubit> holder) {
    auto* content = new RecycleBinDialog(services, std::move(holder));
    auto* title = new QLabel(corvanta::tr("file_manager.toolbar.trash"));
    title->setTextFormat(Qt::PlainText);
    CorvantaDialogOptions options;
    options.showClose = true;
    auto* dialog =
        new CorvantaDialog(title, content, {}, options, parent ? parent->window() : nullptr);
    // The title inside the dialog is a label of its own, so the window and the accessible name are
    // given the same text separately.
    dialog->setWindowTitle(title->text());
    dialog->setAccessibleName(title->text());
    return dialog;
}

QCoro::Task<void> showRecycleBinDialog(QWidget* context, ItemDialogServices services,
                                       std::shared_ptr<FileManagerCubit> holder) {
    CorvantaDialog* dialog = makeRecycleBinDialog(context, services, std::move(holder));
    // The dialog deletes itself on closing, so `dialog` must not be used after the wait below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
