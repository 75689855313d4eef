#include "features/transfers/widget/file_upload/file_upload_dialog.h"

#include <qcoro/qcorosignal.h>

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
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
constexpr int kUploadDialogMaxWidth = 600;

}  // namespace

FileUploadDialog::FileUploadDialog(FileUploadTargets targets, std::shared_ptr<FileManagerCubit> tab,
                                   QStringList paths, std::function<void()> onUploaded,
                                   QWidget* parent)
    : QDialog(parent), targets_(targets), tab_(std::move(tab)), onUploaded_(std::move(onUploaded)) {
    const QString title = plural(QStringLiteral("file_manager.file_upload.title"), paths.size());
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    // As wide as the window it opens over, but at most 600 pixels.
    QWidget* window = parent ? parent->window() : nullptr;
    const int windowWidth = window ? window->width() : kUploadDialogMaxWidth;
    setFixedWidth(
        std::clamp(windowWidth - 2 * dialogWindowMargin(windowWidth), 200, kUploadDialogMaxWidth));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(18);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        Row row;
        row.path = paths[i];
        row.folder = info.isDir();
        const QString name = info.fileName();
        row.extension = row.folder ? QString() : nameExtension(name);
        auto* line = new QHBoxLayout();
        // A folder's icon, else the icon of the file's type, 30 high.
        QWidget* icon = nullptr;
        if (row.folder) {
            auto* folderIcon = new QLabel(this);
            QFont glyph(QStringLiteral("Material Icons"));
            glyph.setPixelSize(30);
            folderIcon->setFont(glyph);
            folderIcon->setText(QString(QChar(0xe2c7)));
            icon = folderIcon;
        } else {
            icon = IconReader::instance().loadIcon(name, {std::nullopt, false, 30}, this);
        }
        icon->setAccessibleName(name);
        row.field = new QLineEdit(row.folder ? name : nameStem(name), this);
        row.field->setObjectName(QStringLiteral("file_%1").arg(i));
        row.field->setAccessibleName(name);
        row.field->setEnabled(!row.folder);
        auto* suffix = new QLabel(row.extension, this);
        suffix->setTextFormat(Qt::PlainText);
        line->addWidget(icon);
        line->addWidget(row.field, 1);
        line->addWidget(suffix);
        layout->addLayout(line);
        row.error = new QLabel(this);
        row.error->setTextFormat(Qt::PlainText);
        row.error->setStyleSheet(QStringLiteral("color: #d32f2f"));
        row.error->hide();
        layout->addWidget(row.error);
        rows_.push_back(row);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.cancel"), this);
    cancel->setAccessibleName(corvanta::tr("common.cancel"));
    auto* upload = new CVButton(CVButtonVariant::solid, corvanta::tr("common.upload"), this);
    upload->setAccessibleName(corvanta::tr("common.upload"));
    buttons->addWidget(cancel);
    buttons->addWidget(upload);
    layout->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(upload, &QAbstractButton::clicked, this, [this] { submit(); });
}

bool FileUploadDialog::submit() {
    bool ok = true;
    for (Row& row : rows_) {
        if (row.folder) continue;
        const QString typed = row.field->text();
        // The typed part is checked on its own as well: "." or ".." before an extension would
        // still make a name that climbs or hides.
        std::optional<QString> problem = typed.trimmed().isEmpty()
                                             ? std::optional(QStringLiteral("common.required"))
                                             : itemNameProblem(typed, typed, kMaxNameLength);
        if (!problem) problem = itemNameProblem(typed, typed + row.extension, kMaxNameLength);
        row.error->setText(problem ? corvanta::tr(*problem) : QString());
        row.error->setVisible(problem.has_value());
        ok = ok && !problem;
    }
    if (!ok || !tab_ || !tab_->state().dir()) return false;
    const FileManagerDirectory folder = tab_->state().dir()->withoutChildren();
    const QString batch = targets_.fileExists.registerNewBatch(rows_.size() > 1);
    for (const Row& row : rows_) {
        if (row.folder) {
            targets_.copyAction.copyLocalDirectory(tab_, row.path, folder.id);
            continue;
        }
        UploadRequest request;
        request.filename = row.field->text() + row.extension;
        request.localPath = row.path;
        request.repository = tab_->repositoryPtr();
        request.directory = folder;
        request.uploadBatchId = batch;
        request.waitUntilFinished = false;
        targets_.uploads.uploadFile(std::move(request));
    }
    accept();
    if (onUploaded_) onUploaded_();
    return true;
}

QCoro::Task<void> showFileUploadDialog(FileUploadTargets targets,
                                       std::shared_ptr<FileManagerCubit> tab, QStringList paths,
                                       std::function<void()> onUploaded, QWidget* parent) {
    QPointer<FileUploadDialog> dialog = new FileUploadDialog(
        targets, std::move(tab), std::move(paths), std::move(onUploaded), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
}

}  // namespace corvanta
