#pragma once

#include <QDialog>
#include <functional>

#include "corvanta_ui/dialog.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"

class QAbstractButton;
class QCheckBox;

namespace corvanta {

// `text` as rich text in which every occurrence of each name is bold; everything else,
// names included, is escaped, so no character of a name has a meaning.
QString boldNamesIn(const QString& text, const QStringList& names);

// The name-conflict question, a CorvantaDialog 400 wide: the file's type icon and name, the
// sentence naming folder and file, one button per answer (the holder's highlighted option
// lightly filled with a check mark) and, for a batch of several files, the apply-to-all box.
// Confirm closes it with the answer; Escape or the window's close end it with no answer, a
// press beside it does not end it.
class FileExistsDialog : public CorvantaDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    FileExistsDialog(FileExistsCubit& holder, const FileExistsPromptText& text,
                     QWidget* parent = nullptr);

    FileExistsAnswer answer() const;
    QAbstractButton* optionButton(FileExistsOption option) const;
    QCheckBox* applyToAll() const { return body_.applyToAll; }
    QAbstractButton* confirmButton() const;

    // The dialog's body and the controls in it.
    struct Body {
        QWidget* content = nullptr;
        CVButton* buttons[3] = {};
        QCheckBox* applyToAll = nullptr;
    };

private:
    FileExistsDialog(FileExistsCubit& holder, Body body, QWidget* parent);
    void showSelection();

    FileExistsCubit& holder_;
    Body body_;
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
