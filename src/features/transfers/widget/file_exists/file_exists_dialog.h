#pragma once

#include <QDialog>
#include <functional>

#include "features/transfers/cubit/file_exists/file_exists_cubit.h"

class QCheckBox;
class QPushButton;

namespace corvanta {

// `text` as rich text in which every occurrence of each name is bold; everything else,
// names included, is escaped, so no character of a name has a meaning.
QString boldNamesIn(const QString& text, const QStringList& names);

// The name-conflict question: the file, the sentence naming folder and file, one button per
// answer (the holder's highlighted option checked) and, for a batch of several files, the
// apply-to-all box. Confirm closes it with the answer; any other close is no answer.
class FileExistsDialog : public QDialog {
    Q_OBJECT
public:
    FileExistsDialog(FileExistsCubit& holder, const FileExistsPromptText& text,
                     QWidget* parent = nullptr);

    FileExistsAnswer answer() const;
    QPushButton* optionButton(FileExistsOption option) const;
    QCheckBox* applyToAll() const { return applyToAll_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    void showSelection();

    FileExistsCubit& holder_;
    QPushButton* buttons_[3] = {};
    QCheckBox* applyToAll_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Puts conflict questions to the user in a FileExistsDialog that does not block the event
// loop.
class FileExistsDialogPrompt : public FileExistsPrompt {
public:
    // `window` gives the window a question belongs to; without it, the active window.
    explicit FileExistsDialogPrompt(std::function<QWidget*()> window = {});
    QCoro::Task<std::optional<FileExistsAnswer>> ask(FileExistsCubit& holder,
                                                     FileExistsPromptText text) override;

private:
    std::function<QWidget*()> window_;
};

}  // namespace corvanta
