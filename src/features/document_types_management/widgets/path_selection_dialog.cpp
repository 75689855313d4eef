/*
 * Lets the user walk through a repository's folders and choose a path, which may include levels
 * that do not exist there yet. Each step first changes currentPath_ and the stack navigation_
 * together, then calls navigate(), which lists the target and has redraw() show it. currentPath_
 * is the path being chosen, while navigation_ keeps the path and id by which a level is listed
 * again on the way back. New levels live only in newLevels_, keyed by the path they were added
 * under. showPathSelectionDialog() wraps the widget in a dialog and returns the confirmed path.
 */
#include "features/document_types_management/widgets/path_selection_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_types_management/utils/path_names.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/file_manager/widgets/item_dialogs.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/localization.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {

// The bottom entry of navigation_ is the starting folder and is never popped, so the user cannot
// climb above basePath. navigate() comes last because it redraws at once and needs the widgets
// made here.
PathSelectionDialog::PathSelectionDialog(std::shared_ptr<IFileManagerRepository> repository,
                                         std::optional<QString> basePath, QWidget* parent)
    : QWidget(parent),
      repository_(std::move(repository)),
      currentPath_(basePath.value_or(QString())) {
    navigation_.push_back({QStringLiteral("Root"), basePath, std::nullopt});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    back_ = new CVButton(CVButtonVariant::text, this);
    back_->setChildGlyph(icons::arrowBack);
    back_->setAccessibleName(corvanta::tr("file_manager_screens.back"));
    connect(back_, &CVButton::clicked, this, [this] { navigateBack(); });
    row->addWidget(back_);
    pathBox_ = new QLabel(this);
    pathBox_->setTextFormat(Qt::PlainText);
    pathBox_->setFrameShape(QFrame::StyledPanel);
    // A long path does not widen the dialog at the click that enters it: it is shortened to the
    // box, and read whole from its tooltip and by screen readers.
    pathBox_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pathBox_->setMinimumWidth(80);
    row->addWidget(pathBox_, 1);
    column->addLayout(row);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(corvanta::tr("common.search"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    search_
        ->addAction(cv::materialQIcon(icons::search, 18, cvThemeOf(this).hint),
                    QLineEdit::LeadingPosition)
        ->setText(corvanta::tr("common.search"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_ = text.toLower();
        redraw();
    });
    column->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setAccessibleName(corvanta::tr("common.select_directoy"));
    list_->setMinimumHeight(260);
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openEntry(list_->row(item)); });
    // A single click opens an entry as activation does. If one gesture sends both signals,
    // openEntry() ignores the second while the folder is being listed.
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openEntry(list_->row(item)); });
    column->addWidget(list_, 1);
    progress_ = new CircularProgress(32, 3, this);
    progress_->setAccessibleName(corvanta::tr("common.loading"));
    progress_->hide();
    column->addWidget(progress_, 1, Qt::AlignCenter);
    errorLabel_ = new QLabel(this);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    column->addWidget(errorLabel_);
    navigate(currentPath_, std::nullopt);
}

QStringList PathSelectionDialog::shownNames() const {
    QStringList names;
    for (int i = 0; i < list_->count(); ++i) names.append(list_->item(i)->text());
    return names;
}

// The arguments are taken by value, because callers pass currentPath_, which may change during the
// wait. The caller has already moved currentPath_ and navigation_.
QCoro::Task<void> PathSelectionDialog::navigate(QString path, std::optional<QString> id) {
    // With signals on, clearing would redraw the folders of the level just left under the new
    // path. The slot does not run, so filter_ is cleared by hand.
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    filter_.clear();
    // Set before redraw(), so that the ring replaces the list; it also holds off openEntry() and
    // navigateBack().
    loading_ = true;
    folders_.clear();
    redraw();
    // If folder A is listed as number 2 and a level is added meanwhile, that listing is number 3.
    // A's answer finds 2 != 3 and is dropped, and loading_ stays set for the newer one.
    const int generation = ++generation_;
    QPointer<PathSelectionDialog> self(this);
    std::vector<FileManagerDirectory> folders;
    QString failure;
    try {
        folders = co_await repository_->listFolderByPath(path, id);
    } catch (const std::exception& e) {
        qDebug("Exception while navigating through directory: %s", e.what());
        failure = QString::fromUtf8(e.what());
    }
    // Only the newest listing counts.
    if (!self || generation != generation_) co_return;
    // Empty after a success, which clears an earlier failure. After a failure folders is empty,
    // and only new levels can be listed.
    error_ = failure;
    // Names that would add or climb levels of the path are not offered.
    std::erase_if(folders, [](const auto& f) { return !isOfferedFolderName(f.name); });
    folders_ = std::move(folders);
    loading_ = false;
    redraw();
}

// Cut in the middle, so the start and the last folder stay readable. The room is the contents
// width less both margins and 4 pixels: 300 with a margin of 2 leaves 292. An empty path reads
// Root.
void PathSelectionDialog::showPath() {
    const QString path = currentPath_.isEmpty() ? QStringLiteral("Root") : currentPath_;
    const int room = pathBox_->contentsRect().width() - 2 * pathBox_->margin() - 4;
    pathBox_->setText(pathBox_->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
    pathBox_->setToolTip(path);
    pathBox_->setAccessibleName(path);
}

void PathSelectionDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showPath();
}

// Runs at the start and the end of each listing and at each change of the search. At the start
// error_ is still that of the previous listing, so it is hidden while loading_ is set.
void PathSelectionDialog::redraw() {
    showPath();
    back_->setEnabled(navigation_.size() > 1 && !loading_);
    list_->clear();
    errorLabel_->setText(error_.isEmpty()
                             ? QString()
                             : corvanta::tr("common.loading_failed") + QLatin1Char('\n') + error_);
    // While a folder lists, the ring stands in place of the list. What goes is hidden before
    // what comes is shown: shown together for a moment, they would raise the dialog's minimum
    // and grow it at every folder opened.
    const std::pair<QWidget*, bool> parts[] = {
        {list_, !loading_}, {progress_, loading_}, {errorLabel_, !error_.isEmpty() && !loading_}};
    for (const auto& [part, shown] : parts)
        if (!shown) part->hide();
    for (const auto& [part, shown] : parts)
        if (shown) part->show();
    if (!loading_) {
        // New levels (outlined folder) and the folders that exist (filled folder) are told
        // apart by their icons.
        const QColor tint = cvThemeOf(this).primaryColor();
        const QIcon newLevel = cv::materialQIcon(icons::folderOpen, 22, tint);
        const QIcon existing = cv::materialQIcon(icons::folder, 22, tint);
        // New levels come first and are listed even after a failed listing, so they can still be
        // entered. filter_ is already in lower case; an empty one matches every name.
        for (const Directory& level : newLevels_.value(currentPath_)) {
            if (!level.name.toLower().contains(filter_)) continue;
            auto* item = new QListWidgetItem(newLevel, level.name, list_);
            // Tells openEntry() where to look the name up, as a repository folder may have the
            // same name.
            item->setData(Qt::UserRole, QStringLiteral("new"));
            item->setToolTip(level.name);
        }
        for (const auto& folder : folders_) {
            if (!folder.name.toLower().contains(filter_)) continue;
            auto* item = new QListWidgetItem(existing, folder.name, list_);
            item->setToolTip(folder.name);
        }
    }
    Q_EMIT changed();
}

// Entries are found by name, not by row: the search hides some, so rows do not match positions in
// newLevels_ or folders_.
QCoro::Task<void> PathSelectionDialog::openEntry(int row) {
    if (loading_ || row < 0 || row >= list_->count()) co_return;
    const QString name = list_->item(row)->text();
    if (list_->item(row)->data(Qt::UserRole).toString() == QLatin1String("new")) {
        for (const Directory& level : newLevels_.value(currentPath_)) {
            if (level.name != name) continue;
            currentPath_ = level.path.value_or(QString());
            navigation_.push_back(level);
            co_await navigate(currentPath_, std::nullopt);
            co_return;
        }
        co_return;
    }
    for (const auto& folder : folders_) {
        if (folder.name != name) continue;
        // Uses the separator navigateBack() cuts at: from an empty path, Invoices gives /Invoices,
        // and 2024 inside it gives /Invoices/2024. The stack keeps the repository's own path for
        // listing again.
        currentPath_ += QLatin1Char('/') + folder.name;
        navigation_.push_back({folder.name, folder.path, folder.id});
        // navigate() empties folders_ at once, and folder dies with it. The id is copied into the
        // argument before that, and folder is not read afterwards.
        co_await navigate(currentPath_, folder.id);
        co_return;
    }
}

QCoro::Task<void> PathSelectionDialog::navigateBack() {
    if (navigation_.size() < 2 || loading_) co_return;
    // The level is left at once: a level added while the listing runs stays on top of it.
    const qsizetype cut = currentPath_.lastIndexOf(QLatin1Char('/'));
    // In /a/b the last slash is at 2, which leaves /a; in /a it is at 0, which leaves an empty
    // path.
    currentPath_ = cut >= 0 ? currentPath_.left(cut) : QString();
    navigation_.pop_back();
    const Directory target = navigation_.back();
    co_await navigate(target.path.value_or(QString()), target.id);
}

// Creates nothing in the repository; the level is only remembered and entered. It may run during a
// listing, whose answer navigate() then drops.
QCoro::Task<void> PathSelectionDialog::addLevel(QString name) {
    name = name.trimmed();
    if (!isOfferedFolderName(name)) co_return;
    const QString path = currentPath_ + QLatin1Char('/') + name;
    Directory level{name, path, std::nullopt};
    // Must come before currentPath_ moves: 2025 added in /Invoices is filed under /Invoices, and
    // is offered there again after going back.
    newLevels_[currentPath_].push_back(level);
    currentPath_ = path;
    navigation_.push_back(level);
    co_await navigate(path, std::nullopt);
}

// Cancel gives no value. An empty string is a real answer: it comes from confirming at the top
// without a base path.
QCoro::Task<std::optional<QString>> showPathSelectionDialog(
    QWidget* context, std::shared_ptr<IFileManagerRepository> repository,
    std::optional<QString> basePath) {
    auto* content = new PathSelectionDialog(std::move(repository), std::move(basePath));
    QPointer<PathSelectionDialog> view(content);
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(corvanta::tr("common.select_directoy"), title);
    heading->setTextFormat(Qt::PlainText);
    titleRow->addWidget(heading, 1);
    auto* add = new CVButton(CVButtonVariant::text, title);
    add->setChildGlyph(icons::add);
    add->setAccessibleName(corvanta::tr("file_manager.document_types_management.add_new_level"));
    titleRow->addWidget(add);
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    // The path is taken when Confirm is pressed: the dialog, and the view with it, may be
    // gone by the time the wait below ends.
    auto answer = std::make_shared<std::optional<QString>>();
    // Makes the handler of one button. The path is stored before done(), since closing deletes the
    // dialog; shown is filled only after the buttons are described.
    const auto finish = [shown, answer, view](int code) {
        return [shown, answer, view, code] {
            if (code == CorvantaDialog::confirmed && view) *answer = view->currentPath();
            if (*shown) (*shown)->done(code);
        };
    };
    auto* dialog = new CorvantaDialog(title, content,
                                      {{corvanta::tr("common.cancel"),
                                        std::nullopt,
                                        ButtonType::outlined,
                                        finish(CorvantaDialog::declined),
                                        {},
                                        {},
                                        {},
                                        QStringLiteral("cancel")},
                                       {corvanta::tr("common.confirm"),
                                        std::nullopt,
                                        ButtonType::elevated,
                                        finish(CorvantaDialog::confirmed),
                                        {},
                                        {},
                                        {},
                                        QStringLiteral("confirm")}},
                                      {}, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(corvanta::tr("common.select_directoy"));
    dialog->setMinimumWidth(500);
    QObject::connect(add, &CVButton::clicked, dialog, [view] {
        // The view is a parameter because the coroutine keeps parameters in its own frame. A
        // capture would belong to the lambda object, which is gone after this statement while the
        // coroutine still waits.
        [](QPointer<PathSelectionDialog> v) -> QCoro::Task<void> {
            if (!v) co_return;
            const auto name = co_await showDirectoryCreationDialog(
                v, nullptr,
                corvanta::tr("file_manager.document_types_management.folders_create_info"));
            if (v && name) co_await v->addLevel(*name);
        }(view);
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without a context there is no window to be modal to, so the whole application is blocked.
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    // open() returns at once, so the wait is here. The dialog deletes itself on close and is not
    // touched afterwards.
    const int code = co_await dialogFinished(dialog);
    if (code != CorvantaDialog::confirmed) co_return std::nullopt;
    co_return *answer;
}

}  // namespace corvanta
