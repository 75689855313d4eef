/*
 * Shows a file's history in two switchable views: a table of versions that can be downloaded, and
 * a list of property changes grouped by revision. The `HistoryDialog` constructor builds both
 * views and starts two independent loads, which may finish in either order. Versions are sorted
 * and handed to `VersionHistory`, whose callback brings a chosen version back to the dialog for
 * download. Property changes go to `MetaHistory`, which builds its widgets page by page as the
 * list's end comes near. The loads can outlast the dialog, so they check that it still exists
 * after each wait.
 */
#include "features/history/widget/history_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableWidget>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/toggle_buttons.h"
#include "features/file_manager/cubit/listing_error.h"
#include "features/file_manager/utils/file_manager_extensions.h"
#include "features/file_manager/utils/file_size_format.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/sharing/widget/share_widgets.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr char16_t kHistoryDownloadGlyph = 0xf090;
const QString kHistoryTimePattern = QStringLiteral("dd.MM.yyyy HH:mm");

QLabel* historyBold(const QString& text, QWidget* parent) {
    QLabel* label = shareText(text, CVTextStyle::smallBody, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

// ---- versions ----

VersionHistory::VersionHistory(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("versionTable"));
    table_->setAccessibleName(corvanta::tr("file_manager.history.version_history"));
    table_->setMinimumWidth(300);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Serves both mouse clicks and keyboard activation. Only the last column reacts, because
    // `setVersions` puts the download cell there, and a disabled cell is ignored. The row is
    // checked since it indexes `versions_`, which must stay in the same order as the table's rows.
    const auto downloadAt = [this](int row, int col) {
        if (col != table_->columnCount() - 1 || row < 0 || row >= int(versions_.size())) return;
        const QTableWidgetItem* cell = table_->item(row, col);
        if (cell && (cell->flags() & Qt::ItemIsEnabled) && onDownload)
            onDownload(versions_[std::size_t(row)]);
    };
    connect(table_, &QTableWidget::cellClicked, this, downloadAt);
    connect(table_, &QTableWidget::cellActivated, this, downloadAt);
    column->addWidget(table_);
}

// Headers and cells are added in the same order under the same `has` flags, so a new optional
// column must be added in both places. If versions have times and sizes but no editor, the columns
// are version 0, time 1, size 2 and download 3.
void VersionHistory::setVersions(std::vector<FileHistory> versions,
                                 std::optional<FileManagerFile> file) {
    versions_ = std::move(versions);
    const VersionColumns has = versionColumnsOf(versions_);
    QStringList headers{corvanta::tr("file_manager.history.version_history")};
    if (has.modifiedAt) headers << corvanta::tr("file_manager.history.last_modified");
    if (has.updatedBy) headers << corvanta::tr("file_manager.history.modified_by");
    if (has.size) headers << corvanta::tr("file_manager.history.size");
    headers << corvanta::tr("file_manager.toolbar.download");
    table_->clear();
    // The count comes before the labels because Qt labels only columns that already exist.
    table_->setColumnCount(int(headers.size()));
    table_->setHorizontalHeaderLabels(headers);
    table_->setRowCount(int(versions_.size()));
    for (int row = 0; row < int(versions_.size()); ++row) {
        const FileHistory& v = versions_[std::size_t(row)];
        int col = 0;
        table_->setItem(row, col++, new QTableWidgetItem(v.version));
        // `has` speaks for the whole table, so a single row may still lack the value; it then gets
        // an empty cell, which keeps the later columns aligned.
        if (has.modifiedAt)
            table_->setItem(row, col++,
                            new QTableWidgetItem(
                                v.modifiedAt ? v.modifiedAt->toQDateTime().toLocalTime().toString(
                                                   kHistoryTimePattern)
                                             : QString()));
        if (has.updatedBy) table_->setItem(row, col++, new QTableWidgetItem(v.updatedBy));
        if (has.size)
            table_->setItem(row, col++,
                            new QTableWidgetItem(v.size ? formatFileSize(*v.size) : QString()));
        // A cell of its own rather than a button over it: the accessibility tree lists cells,
        // so the download is reachable there too; a click or Enter on it downloads.
        auto* download = new QTableWidgetItem(
            cv::materialQIcon(kHistoryDownloadGlyph, 20, cvThemeOf(this).onSurface()),
            corvanta::tr("file_manager.toolbar.download"));
        download->setTextAlignment(Qt::AlignCenter);
        download->setToolTip(corvanta::tr("file_manager.toolbar.download") + QLatin1Char(' ') +
                             v.version);
        // `download` needs the file and returns at once without it, so the cell is greyed out and
        // `downloadAt` skips it.
        if (!file) download->setFlags(download->flags() & ~Qt::ItemIsEnabled);
        table_->setItem(row, col, download);
    }
}

// ---- metadata ----

QString PathComparison::lineHtml(const std::vector<PathPart>& parts, const QColor& grey) {
    QString html;
    const QString slash = QStringLiteral("<span style=\"color:%1\">/</span>").arg(grey.name());
    for (const PathPart& part : parts) {
        html += slash;
        // Folder names may hold "<" or "&", which a rich text label would otherwise read as
        // markup.
        const QString text = part.text.toHtmlEscaped();
        switch (part.look) {
            case PathPart::Look::same:
                // Both values go into one `arg` call, so a folder name that contains "%1" or "%2"
                // is not itself taken for a placeholder.
                html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(grey.name(), text);
                break;
            case PathPart::Look::removed:
                html += QStringLiteral("<s>%1</s>").arg(text);
                break;
            case PathPart::Look::added:
                html += text;
                break;
        }
    }
    return html;
}

PathComparison::PathComparison(const QString& oldPath, const QString& newPath, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PathLines lines = comparePaths(oldPath, newPath);
    const QColor grey(Qt::gray);
    for (const auto* line : {&lines.oldLine, &lines.newLine}) {
        auto* label = new QLabel(this);
        // Rich text built here from escaped parts only.
        label->setTextFormat(Qt::RichText);
        label->setText(lineHtml(*line, grey));
        label->setFont(cvFont(CVTextStyle::smallBody));
        column->addWidget(label);
    }
}

// Adds a row just for what changed, and `row` advances only when one is added, so a pure move has
// its path in row 0. For "a.pdf -> b.pdf\n/X/Y -> /X/Z" there are two rows: the old name struck
// out above the new one, then "X/Y/" compared with "X/Z/".
NameDifDisplay::NameDifDisplay(const BackEndTagHistory& entry, QWidget* parent)
    : QWidget(parent), dif_(parseNameDif(entry.value)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 0, 0, 0);
    int row = 0;
    if (dif_.initialName != dif_.newName) {
        grid->addWidget(historyBold(corvanta::tr("common.name"), this), row, 0, Qt::AlignTop);
        auto* names = new QVBoxLayout;
        QLabel* old = shareText(dif_.initialName, CVTextStyle::smallBody, this);
        QFont struck = old->font();
        struck.setStrikeOut(true);
        old->setFont(struck);
        names->addWidget(old);
        names->addWidget(shareText(dif_.newName, CVTextStyle::smallBody, this));
        grid->addLayout(names, row++, 1);
    }
    if (dif_.initialDir != dif_.newDir) {
        grid->addWidget(historyBold(corvanta::tr("common.path"), this), row, 0, Qt::AlignTop);
        grid->addWidget(new PathComparison(dif_.initialDir, dif_.newDir, this), row++, 1);
    }
    grid->setColumnStretch(1, 1);
}

MetaHistory::MetaHistory(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("metaHistory"));
    scroll_->setAccessibleName(corvanta::tr("common.properties"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setMinimumWidth(600);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 0);
    // Pages go into a layout of their own, so they can simply be appended while the stretch after
    // it keeps a short list at the top.
    list_ = new QVBoxLayout;
    column->addLayout(list_);
    column->addStretch(1);
    scroll_->setWidget(body);
    outer->addWidget(scroll_);
    // Both signals are needed: scrolling changes the value, while a resize or a new page can
    // change the range and leave the value as it was.
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Queued: the range changes while the list is laid out.
    connect(bar, &QScrollBar::valueChanged, this, [this] { fillToEnd(); });
    connect(
        bar, &QScrollBar::rangeChanged, this, [this] { fillToEnd(); }, Qt::QueuedConnection);
}

// Puts the message above any pages. `loadMetadata` calls either this or `setHistory` for a load,
// not both.
void MetaHistory::setError(const QString& text) {
    QLabel* label = shareText(text, CVTextStyle::smallBody, list_->parentWidget());
    label->setObjectName(QStringLiteral("metaHistoryError"));
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, cvThemeOf(this).colorScheme.error);
    label->setPalette(p);
    list_->insertWidget(0, label);
}

// Replaces the whole list. Deleting a page also takes it out of the layout, and the revisions are
// stored in the reverse of the order they arrive in.
void MetaHistory::setHistory(const BackendClient::TagHistory& history, const QString& driveId) {
    for (QWidget* page : pages_) delete page;
    pages_.clear();
    history_.assign(history.rbegin(), history.rend());
    // `addPage` reads the first entry of each revision, so revisions without entries have to be
    // gone before it runs.
    std::erase_if(history_, [](const auto& revision) { return revision.second.empty(); });
    driveId_ = driveId;
    // `shown_` is the index of the next revision to build, so it must be reset before the first
    // page is added.
    shown_ = 0;
    addPage();
}

// Adds a page when at most one viewport height is left below the visible part. With a viewport of
// 400 and a maximum of 1000, value 650 leaves 350 and adds a page, while value 500 leaves 500 and
// does not. A list too short to scroll has a maximum of 0, so it keeps growing until it is long
// enough or the history runs out.
void MetaHistory::fillToEnd() {
    if (shown_ >= int(history_.size())) return;
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (bar->maximum() - bar->value() <= scroll_->viewport()->height()) addPage();
}

// Builds the next revisions as one widget and moves `shown_` past them. The last page may be
// shorter: if a page held 10 revisions, 25 of them would end at 10, 20 and 25.
void MetaHistory::addPage() {
    // Built in a page not yet shown, then shown at once: widgets added under a shown parent each
    // queue their own show.
    auto* page = new QWidget(list_->parentWidget());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // Each font set once: a label's font set twice is resolved twice.
    const QFont small = cvFont(CVTextStyle::smallBody);
    QFont smallBold = small;
    smallBold.setBold(true);
    QFont mediumBold = cvFont(CVTextStyle::mediumBody);
    mediumBold.setBold(true);
    const auto label = [page](const QString& text, const QFont& font) {
        auto* l = new QLabel(page);
        // By default a label guesses the format from its text, so a property value that looks like
        // HTML would be drawn as markup.
        l->setTextFormat(Qt::PlainText);
        l->setFont(font);
        l->setText(text);
        return l;
    };
    const int end = std::min(shown_ + kRevisionsPerPage, int(history_.size()));
    for (; shown_ < end; ++shown_) {
        const auto& [revision, entries] = history_[std::size_t(shown_)];
        // The header takes its user and time from the revision's first entry; those of later
        // entries are not shown.
        const BackEndTagHistory& first = entries.front();
        auto* header = new QHBoxLayout;
        QLabel* number = label(QString::number(revision) + QLatin1Char('.'), smallBold);
        number->setFixedWidth(24);
        header->addWidget(number);
        SharePointAvatarUpn::Input avatar;
        avatar.libraryId = driveId_;
        avatar.principalName = first.changedByUserUpn;
        avatar.name = first.changedByUser;
        header->addWidget(new SharePointAvatarUpn(avatar, nullptr, page));
        auto* who = new QVBoxLayout;
        who->setSpacing(0);
        who->addWidget(label(first.changedByUser, mediumBold));
        if (!first.changedByUserUpn.isEmpty()) who->addWidget(label(first.changedByUserUpn, small));
        header->addLayout(who, 1);
        header->addWidget(
            label(first.createdTime.toLocalTime().toString(kHistoryTimePattern), small));
        column->addLayout(header);
        for (const BackEndTagHistory& entry : entries) {
            // A rename or move packs two names and two folders into one value, so it gets its own
            // display instead of a field name and value.
            if (isRenameEntry(entry)) {
                column->addWidget(new NameDifDisplay(entry, page));
                continue;
            }
            auto* line = new QHBoxLayout;
            line->setContentsMargins(24, 0, 0, 0);
            line->addWidget(label(entry.customFieldName, smallBold), 1);
            QLabel* value = label(entry.value, small);
            value->setWordWrap(true);
            line->addWidget(value, 1);
            column->addLayout(line);
        }
        // Every revision but 0 is followed by a divider, also the last one on a page, so the next
        // page joins on without a visible break.
        if (revision != 0) {
            column->addSpacing(16);
            auto* divider = new QFrame(page);
            divider->setFrameShape(QFrame::HLine);
            column->addWidget(divider);
            column->addSpacing(16);
        }
    }
    list_->addWidget(page);
    page->show();
    // Remembered so that `setHistory` can delete it.
    pages_.push_back(page);
    // Once laid out: a page that leaves the list's end in sight brings the next.
    QMetaObject::invokeMethod(
        this, [this] { fillToEnd(); }, Qt::QueuedConnection);
}

// ---- dialog ----

HistoryDialog::HistoryDialog(QString fileId, std::shared_ptr<IFileManagerRepository> repository,
                             HistoryServices services, QWidget* parent)
    : QWidget(parent),
      fileId_(std::move(fileId)),
      repository_(std::move(repository)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("historyDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    switch_ = new CVToggleButtons({{corvanta::tr("file_manager.history.version"), std::nullopt},
                                   {corvanta::tr("common.properties"), std::nullopt}},
                                  {true, false}, this);
    switch_->setObjectName(QStringLiteral("historySwitch"));
    switch_->setAccessibleName(corvanta::tr("common.history"));
    // Stays hidden until `loadVersions` has found the file.
    switch_->hide();
    connect(switch_, &CVToggleButtons::pressed, this,
            [this](int index) { setVersionsShown(index == 0); });
    stack_ = new QStackedLayout;
    versions_ = new VersionHistory(this);
    versions_->onDownload = [this](const FileHistory& v) { download(v); };
    meta_ = new MetaHistory(this);
    // The first widget added to a stacked layout is the current one, which matches the switch
    // starting on versions.
    stack_->addWidget(versions_);
    stack_->addWidget(meta_);
    column->addLayout(stack_, 1);
    setMinimumSize(640, 360);
    // Called last because a QCoro task starts running at the call and may use the widgets before
    // its first wait. It also keeps running when the returned task is dropped, as it is here.
    loadVersions();
    loadMetadata();
}

// Keeps the switch and the visible view in step; presses and a failed version load both come
// through here.
void HistoryDialog::setVersionsShown(bool shown) {
    versionsShown_ = shown;
    switch_->setSelected({shown, !shown});
    // The cast gives the two branches a common pointer type.
    stack_->setCurrentWidget(shown ? static_cast<QWidget*>(versions_) : meta_);
}

// Fetches the file before its versions, because the table needs to know whether downloads are
// possible. The repository and id are copied into the coroutine so they outlive the dialog, and
// `self` is checked after each wait before a member is used.
QCoro::Task<void> HistoryDialog::loadVersions() {
    QPointer<HistoryDialog> self(this);
    std::shared_ptr<IFileManagerRepository> repository = repository_;
    const QString id = fileId_;
    try {
        std::optional<FileManagerFile> file = co_await repository->getFile(id);
        if (!self) co_return;
        file_ = std::move(file);
        // Without a file the switch stays hidden, but the versions are still loaded and listed,
        // with their download cells disabled.
        switch_->setVisible(file_.has_value());
        std::vector<FileHistory> versions = co_await repository->loadHistory(id);
        if (!self) co_return;
        versions_->setVersions(
            sortVersionsNewestFirst(std::move(versions), QDateTime::currentDateTimeUtc()), file_);
    } catch (...) {
        // A failure falls back to the properties view. The switch stays hidden if the file could
        // not be fetched, but is already visible if only the version list failed. `loaded` is
        // emitted in both cases.
        if (self) setVersionsShown(false);
    }
    if (self) Q_EMIT loaded();
}

// Fills the properties view with either the history or an error message. When no `tagHistory`
// service is set it returns at once, without emitting `loaded`.
QCoro::Task<void> HistoryDialog::loadMetadata() {
    if (!services_.tagHistory) co_return;
    QPointer<HistoryDialog> self(this);
    const QString driveId = repository_->driveId();
    BackendClient::TagHistory history;
    QString error;
    try {
        history = co_await services_.tagHistory(fileId_, driveId, repository_->tenantId());
    } catch (...) {
        error = describeListingError(std::current_exception()).message;
    }
    // Placed after the `try` block so that one check covers success and failure, since the dialog
    // may have gone during either.
    if (!self) co_return;
    if (!error.isEmpty())
        meta_->setError(error);
    else
        meta_->setHistory(history, driveId);
    Q_EMIT loaded();
}

// `version` is taken by value because the caller passes a reference into the table's list, which
// could be replaced while this coroutine waits.
QCoro::Task<void> HistoryDialog::download(FileHistory version) {
    if (!file_ || !services_.downloads) co_return;
    // Owned by the coroutine, so the picker lives until the download has ended; without a picker
    // service the standard file dialog is used.
    std::unique_ptr<FilePicker> picker =
        services_.picker ? services_.picker(this) : std::make_unique<FileDialogPicker>(this);
    co_await downloadOneRevision(
        DownloadCommands{*services_.downloads, *picker, services_.notifications}, *file_,
        std::move(version), repository_);
}

CorvantaDialog* makeHistoryDialog(QWidget* context, QString fileId,
                                  std::shared_ptr<IFileManagerRepository> repository,
                                  HistoryServices services) {
    auto* content =
        new HistoryDialog(std::move(fileId), std::move(repository), std::move(services));
    auto* title = new QWidget;
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    // The switch moves into the title bar, but the content still shows, hides and sets it through
    // its own pointer. Title and content therefore have to live equally long, and both are handed
    // to the same dialog.
    content->viewSwitch()->setParent(title);
    row->addWidget(content->viewSwitch());
    row->addWidget(shareText(corvanta::tr("common.history"), CVTextStyle::largeTitle, title), 1);
    CorvantaDialogOptions options;
    options.showClose = true;
    auto* dialog =
        new CorvantaDialog(title, content, {}, options, context ? context->window() : nullptr);
    dialog->setWindowTitle(corvanta::tr("common.history"));
    dialog->setAccessibleName(corvanta::tr("common.history"));
    return dialog;
}

// Opens the dialog without blocking the event loop and completes when the user has finished with
// it.
QCoro::Task<void> showHistoryDialog(QWidget* context, QString fileId,
                                    std::shared_ptr<IFileManagerRepository> repository,
                                    HistoryServices services) {
    CorvantaDialog* dialog =
        makeHistoryDialog(context, std::move(fileId), std::move(repository), std::move(services));
    // The dialog deletes itself once closed, so `dialog` must not be used after the wait below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
