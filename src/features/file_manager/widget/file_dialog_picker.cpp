#include "features/file_manager/widget/file_dialog_picker.h"

#include <qcoro/qcorosignal.h>

#include <QFileDialog>

#include "utils/localization.h"

namespace corvanta {
namespace {

// Shows the dialog and completes with the chosen paths (empty when cancelled).
QCoro::Task<QStringList> chosen(QFileDialog* dialog) {
    QPointer<QFileDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard || result != QDialog::Accepted) co_return QStringList{};
    co_return guard->selectedFiles();
}

}  // namespace

QCoro::Task<QStringList> FileDialogPicker::pickFiles(bool multiple) {
    auto* dialog = new QFileDialog(parent_);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAccessibleName(corvanta::tr("common.upload"));
    co_return co_await chosen(dialog);
}

QCoro::Task<std::optional<QString>> FileDialogPicker::pickFolder() {
    auto* dialog = new QFileDialog(parent_);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAccessibleName(corvanta::tr("action_status.download"));
    const QStringList paths = co_await chosen(dialog);
    if (paths.isEmpty()) co_return std::nullopt;
    co_return paths.front();
}

QCoro::Task<std::optional<QString>> FileDialogPicker::saveFile(QString suggestedName,
                                                               QString extension) {
    auto* dialog = new QFileDialog(parent_);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(suggestedName);
    if (!extension.isEmpty()) {
        dialog->setNameFilter(QStringLiteral("*%1").arg(extension));
        dialog->setDefaultSuffix(extension.mid(1));
    }
    dialog->setAccessibleName(corvanta::tr("action_status.download"));
    const QStringList paths = co_await chosen(dialog);
    if (paths.isEmpty()) co_return std::nullopt;
    co_return paths.front();
}

}  // namespace corvanta
