#include "features/file_manager/widget/file_dialog_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

#include "corvanta_ui/dialog.h"
#include "features/file_manager/utils/file_manager_extensions.h"

#include "utils/localization.h"

namespace corvanta {
namespace {

// Shows the dialog and completes with the chosen paths (empty when cancelled). The paths are
// taken as the dialog hands them over: it deletes itself on closing, before a queued wait on its
// own signals would run.
QCoro::Task<QStringList> chosen(QFileDialog* dialog) {
    auto paths = std::make_shared<QStringList>();
    QObject::connect(dialog, &QFileDialog::filesSelected,
                     [paths](const QStringList& selected) { *paths = selected; });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QCoro::Task<int> finishing = dialogFinished(dialog);
    const int result = co_await std::move(finishing);
    if (result != QDialog::Accepted) co_return QStringList{};
    co_return *paths;
}

}  // namespace

QString fileDialogStartFolder(bool saving) {
    // A dialog told nothing opens in the folder the user went to last, else in the working one.
    const QString remembered = QFileDialog().directory().absolutePath();
    if (QDir(remembered) != QDir::current() && QFileInfo(remembered).isDir()) return remembered;
    if (saving) {
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads;
    }
    return QDir::homePath();
}

QCoro::Task<QStringList> FileDialogPicker::pickFiles(bool multiple) {
    auto* dialog = new QFileDialog(parent_, QString(), fileDialogStartFolder(false));
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAccessibleName(corvanta::tr("common.upload"));
    QCoro::Task<QStringList> choosing = chosen(dialog);
    co_return co_await std::move(choosing);
}

QCoro::Task<std::optional<QString>> FileDialogPicker::pickFolder() {
    auto* dialog = new QFileDialog(parent_, QString(), fileDialogStartFolder(true));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAccessibleName(corvanta::tr("action_status.download"));
    QCoro::Task<QStringList> choosing = chosen(dialog);
    const QStringList paths = co_await std::move(choosing);
    if (paths.isEmpty()) co_return std::nullopt;
    co_return paths.front();
}

QCoro::Task<std::optional<QString>> FileDialogPicker::saveFile(QString suggestedName,
                                                               QString extension) {
    // The picker may go while the dialog is open.
    const QPointer<QWidget> parent = parent_;
    auto* dialog = new QFileDialog(parent, QString(), fileDialogStartFolder(true));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name from a service could move the dialog elsewhere ("../", "~/", an absolute path), and
    // a folder or link of that name would be entered by "Save": only a plain name is proposed.
    const QString openedIn = dialog->directory().absolutePath();
    dialog->selectFile(plainSaveName(openedIn, proposedSaveName(suggestedName)));
    if (!extension.isEmpty()) {
        dialog->setNameFilter(QStringLiteral("*%1").arg(extension));
        dialog->setDefaultSuffix(extension.mid(1));
    }
    dialog->setAccessibleName(corvanta::tr("action_status.download"));
    QCoro::Task<QStringList> choosing = chosen(dialog);
    const QStringList paths = co_await std::move(choosing);
    if (paths.isEmpty()) co_return std::nullopt;
    // A link below the folder the dialog opened in, entered by a first "Save", would have the
    // second write the file where it leads.
    if (leavesFolderThroughLink(paths.front(), openedIn)) {
        QCoro::Task<void> telling =
            showAlertDialog(parent, corvanta::tr("in_app_notification.save_through_link"),
                            corvanta::tr("action_status.download"));
        co_await std::move(telling);
        co_return std::nullopt;
    }
    co_return paths.front();
}

}  // namespace corvanta
