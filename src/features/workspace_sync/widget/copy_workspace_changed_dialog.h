#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <optional>

namespace corvanta {

// Asks whether another device's workspace replaces this one's: true adopts, false keeps the
// current one, none when the dialog was closed without a choice.
class CopyWorkspaceChangedDialog : public QDialog {
    Q_OBJECT
public:
    explicit CopyWorkspaceChangedDialog(QWidget* parent = nullptr);
    std::optional<bool> answer() const { return answer_; }

    // Shows the dialog over `parent` without blocking the event loop and answers when it goes.
    static QCoro::Task<std::optional<bool>> ask(QWidget* parent);

private:
    std::optional<bool> answer_;
};

}  // namespace corvanta
