#pragma once

#include <QPointer>
#include <QWidget>

#include "features/file_manager/utils/file_picker.h"

namespace corvanta {

// The folder a file dialog starts in: the one the user went to last in a file dialog, else, for
// saving, the user's downloads folder when there is one, else their home; never the folder the
// program was started from (a dialog told nothing opens there).
QString fileDialogStartFolder(bool saving);

// The platform's file dialogs, shown window-modal over `parent` without a nested event loop.
class FileDialogPicker : public FilePicker {
public:
    explicit FileDialogPicker(QWidget* parent) : parent_(parent) {}

    QCoro::Task<QStringList> pickFiles(bool multiple) override;
    QCoro::Task<std::optional<QString>> pickFolder() override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QString extension) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace corvanta
