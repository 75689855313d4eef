/*
 * Lets the user rename chosen local files before they are uploaded into a tab's folder. The rows
 * are built first and passed to the private constructor, which keeps pointers to their fields and
 * error labels and sizes the dialog around them. Submitting works in two passes over the same
 * rows: the first checks the names and shows the problems, and the second, reached only if no name
 * was refused, hands files to the upload cubit and folders to the copy cubit. The awaitable at the
 * end only opens the dialog and waits for it to finish.
 */
#include "features/transfers/widget/file_upload/file_upload_dialog.h"

#include <qcoro/qcorosignal.h>

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/utils/item_names.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr int kMaxNameLength = 255;

// Made without a parent because it is built before the dialog exists.
QLabel* uploadTitle(const QString& title) {
    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    return heading;
}

// A divider and one row per path: the folder's or the file type's icon (30 high), the name field
// and the extension; the rows scroll inside the dialog.
FileUploadDialog::Body uploadBody(const QStringList& paths) {
    FileUploadDialog::Body body;
    body.content = new QWidget;
    auto* column = new QVBoxLayout(body.content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(body.content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    body.scroll = new QScrollArea(body.content);
    body.scroll->setObjectName(QStringLiteral("uploadRows"));
    body.scroll->setAccessibleName(
        plural(QStringLiteral("file_manager.file_upload.title"), paths.size()));
    body.scroll->setFrameShape(QFrame::NoFrame);
    // Lets the rows take the width of the viewport, which is needed here because horizontal
    // scrolling is switched off.
    body.scroll->setWidgetResizable(true);
    body.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(body.scroll);
    rows->setAutoFillBackground(false);
    body.scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 4, 4, 4);
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        FileUploadDialog::Row row;
        row.path = paths[i];
        // Decided once, when the dialog is built. Submitting relies on this flag and does not look
        // at the disk again.
        row.folder = info.isDir();
        const QString name = info.fileName();
        // The extension is cut off here, shown beside the field and joined to the typed name again
        // in `submit()`, so the user cannot change it.
        row.extension = row.folder ? QString() : nameExtension(name);
        auto* line = new QHBoxLayout();
        // A folder's icon, else the icon of the file's type, 30 high.
        QWidget* icon = nullptr;
        if (row.folder) {
            auto* folderIcon = new QLabel(rows);
            QFont glyph(QStringLiteral("Material Icons"));
            glyph.setPixelSize(30);
            folderIcon->setFont(glyph);
            // The icon is a character of the icon font, so the pixel size of the font sets its
            // height.
            folderIcon->setText(QString(QChar(icons::folder)));
            icon = folderIcon;
        } else {
            icon = IconReader::instance().loadIcon(name, {std::nullopt, false, 30}, rows);
        }
        icon->setAccessibleName(name);
        row.field = new QLineEdit(row.folder ? name : nameStem(name), rows);
        row.field->setObjectName(QStringLiteral("file_%1").arg(i));
        row.field->setAccessibleName(name);
        // A folder is copied by its path alone, so its name is shown but cannot be edited.
        row.field->setEnabled(!row.folder);
        auto* suffix = new QLabel(row.extension, rows);
        suffix->setTextFormat(Qt::PlainText);
        line->addWidget(icon);
        line->addWidget(row.field, 1);
        line->addWidget(suffix);
        layout->addLayout(line);
        // A hidden widget takes no room in a layout, so the row grows only when there is a message
        // to show.
        row.error = new QLabel(rows);
        row.error->setTextFormat(Qt::PlainText);
        row.error->setStyleSheet(QStringLiteral("color: #d32f2f"));
        row.error->hide();
        layout->addWidget(row.error);
        body.rows.push_back(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    layout->addStretch(1);
    // The scroll area takes ownership of the widget. Qt asks for the widget's layout to be in
    // place before this call, so it comes after the rows are added.
    body.scroll->setWidget(rows);
    column->addWidget(body.scroll, 1);
    return body;
}

CorvantaDialogOptions uploadDialogOptions() {
    CorvantaDialogOptions options;
    // The names are the dialog's only content: it ends through its buttons.
    options.dismissible = false;
    return options;
}

}  // namespace

FileUploadDialog::FileUploadDialog(FileUploadTargets targets, std::shared_ptr<FileManagerCubit> tab,
                                   QStringList paths, std::function<void()> onUploaded,
                                   QWidget* parent)
    : FileUploadDialog(targets, std::move(tab),
                       plural(QStringLiteral("file_manager.file_upload.title"), paths.size()),
                       uploadBody(paths), std::move(onUploaded), parent) {}

// The base class and the members are initialized from `body` in turn: the content and the scroll
// area are read, and the rows are moved out last. The upload action ignores the result of
// `submit()`, because that method closes the dialog itself and a refusal simply leaves it open.
FileUploadDialog::FileUploadDialog(FileUploadTargets targets, std::shared_ptr<FileManagerCubit> tab,
                                   const QString& title, Body body,
                                   std::function<void()> onUploaded, QWidget* parent)
    : CorvantaDialog(uploadTitle(title), body.content,
                     {CorvantaDialogAction{corvanta::tr("common.cancel"),
                                           std::nullopt,
                                           ButtonType::outlined,
                                           [this] { reject(); },
                                           {},
                                           std::nullopt,
                                           QString(),
                                           QStringLiteral("uploadCancel")},
                      CorvantaDialogAction{corvanta::tr("common.upload"),
                                           std::nullopt,
                                           ButtonType::elevated,
                                           [this] { submit(); },
                                           {},
                                           std::nullopt,
                                           QString(),
                                           QStringLiteral("uploadSubmit")}},
                     uploadDialogOptions(), parent),
      targets_(targets),
      tab_(std::move(tab)),
      onUploaded_(std::move(onUploaded)),
      scroll_(body.scroll),
      rows_(std::move(body.rows)) {
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    // As wide as the window it opens over, but at most 600 pixels; as high as its rows, but
    // never more than the window has room for (the rows scroll then).
    QWidget* window = dialogHost(parent);
    const int windowWidth = window ? window->width() : kMaxWidth;
    // If the margin were 20, a window 500 wide would give 460 and one 1000 wide would give 960,
    // cut to 600. Without a window the calculation starts from 600.
    setFixedWidth(std::clamp(windowWidth - 2 * dialogWindowMargin(windowWidth), 200, kMaxWidth));
    // Asks the rows widget itself, since a scroll area limits its own size hint and would report
    // too little for a long list.
    const int rowsHeight = scroll_->widget()->sizeHint().height();
    // What the dialog needs besides the rows, such as the title and the buttons: its full hint
    // less the share of the scroll area.
    const int chrome = sizeHint().height() - scroll_->sizeHint().height();
    const int room = window ? window->height() - 2 * dialogWindowMargin(windowWidth) : 600;
    // With room for 500, a wanted height of 900 becomes 500 and one of 120 becomes 200. Taking min
    // and max keeps the lower bound from exceeding the upper one, which `std::clamp` requires.
    resize(width(), std::clamp(chrome + rowsHeight, std::min(room, 200), std::max(room, 200)));
}

// Looks the button up by the object name given to the upload action; null if there is no such
// child.
QAbstractButton* FileUploadDialog::uploadButton() const {
    return findChild<QAbstractButton*>(QStringLiteral("uploadSubmit"));
}

// Checks every file before anything is queued, so a refused name in the last row does not leave
// the earlier files already uploading.
bool FileUploadDialog::submit() {
    bool ok = true;
    for (Row& row : rows_) {
        // Folder names cannot be edited here and are not checked.
        if (row.folder) continue;
        const QString typed = row.field->text();
        // The typed part is checked on its own as well: "." or ".." before an extension would
        // still make a name that climbs or hides.
        std::optional<QString> problem = typed.trimmed().isEmpty()
                                             ? std::optional(QStringLiteral("common.required"))
                                             : itemNameProblem(typed, typed, kMaxNameLength);
        // The full name is checked only if the typed part passed, so the first problem found is
        // the one shown.
        if (!problem) problem = itemNameProblem(typed, typed + row.extension, kMaxNameLength);
        // Runs for good names too, which clears a message left by an earlier attempt.
        row.error->setText(problem ? corvanta::tr(*problem) : QString());
        row.error->setVisible(problem.has_value());
        // No early exit: the loop goes on so that each refused row shows its own message.
        ok = ok && !problem;
    }
    // The lines below dereference the tab and its current directory, so both must exist even when
    // the names are fine.
    if (!ok || !tab_ || !tab_->state().dir()) return false;
    // The folder is read now and not when the dialog was opened. One copy is used for the whole
    // loop, so all rows go to the same place.
    const FileManagerDirectory folder = tab_->state().dir()->withoutChildren();
    // Registered once, before the loop, so that the files of this upload share one batch id.
    const QString batch = targets_.fileExists.registerNewBatch(rows_.size() > 1);
    for (const Row& row : rows_) {
        if (row.folder) {
            targets_.copyAction.copyLocalDirectory(tab_, row.path, folder.id);
            continue;
        }
        UploadRequest request;
        request.filename = row.field->text() + row.extension;
        // The source stays the original path; only the name at the destination follows the field.
        request.localPath = row.path;
        request.repository = tab_->repositoryPtr();
        request.directory = folder;
        request.uploadBatchId = batch;
        request.waitUntilFinished = false;
        targets_.uploads.uploadFile(std::move(request));
    }
    accept();
    // The callback comes last, when each row has been handed over and the dialog accepted;
    // cancelling does not call it.
    if (onUploaded_) onUploaded_();
    return true;
}

// The arguments are taken by value and moved into the dialog before the first suspension.
// Completion does not tell whether the user uploaded or cancelled; only `onUploaded` does.
QCoro::Task<void> showFileUploadDialog(FileUploadTargets targets,
                                       std::shared_ptr<FileManagerCubit> tab, QStringList paths,
                                       std::function<void()> onUploaded, QWidget* parent) {
    QPointer<FileUploadDialog> dialog = new FileUploadDialog(
        targets, std::move(tab), std::move(paths), std::move(onUploaded), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // `open()` returns immediately, so the event loop keeps running while the coroutine waits
    // here.
    co_await qCoro(dialog.data(), &QDialog::finished);
}

}  // namespace corvanta
