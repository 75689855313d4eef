/*
 * Asks a window-modal question with two buttons and hands the choice back as an awaitable value.
 * The buttons record the choice in answer_, which exists only as long as the dialog does. The
 * static ask() therefore copies it when the dialog finishes, waits until the dialog is destroyed
 * and only then resumes its caller.
 */
#include "features/workspace_sync/widget/copy_workspace_changed_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "utils/localization.h"

namespace corvanta {

CopyWorkspaceChangedDialog::CopyWorkspaceChangedDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("copyWorkspaceChangedDialog"));
    const QString title = QStringLiteral("Corvanta Connections");
    setWindowTitle(title);
    setAccessibleName(title);
    setFixedWidth(500);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAccessibleName(title);
    auto* text = new QLabel(corvanta::tr("setup.connection_changed"), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAccessibleName(corvanta::tr("setup.connection_changed"));
    auto* apply = new QPushButton(corvanta::tr("setup.apply_configuration"), this);
    apply->setObjectName(QStringLiteral("applyConfiguration"));
    apply->setAccessibleName(apply->text());
    auto* keep = new QPushButton(corvanta::tr("setup.keep_current_configuration"), this);
    keep->setObjectName(QStringLiteral("keepCurrentConfiguration"));
    keep->setAccessibleName(keep->text());
    // Both buttons end in accept(), so the dialog's result code does not tell them apart. answer_
    // must be set first, because accept() emits finished and the handler in ask() reads it there.
    connect(apply, &QPushButton::clicked, this, [this] {
        answer_ = true;
        accept();
    });
    connect(keep, &QPushButton::clicked, this, [this] {
        answer_ = false;
        accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(keep);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

QCoro::Task<std::optional<bool>> CopyWorkspaceChangedDialog::ask(QWidget* parent) {
    QPointer<CopyWorkspaceChangedDialog> dialog = new CopyWorkspaceChangedDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    std::optional<bool> answer;
    // Fires on the turn after the dialog is gone, however it went.
    QTimer gone;
    gone.setSingleShot(true);
    QObject::connect(dialog, &QDialog::finished, &gone,
                     [&answer, dialog] { answer = dialog ? dialog->answer() : std::nullopt; });
    // destroyed also covers a dialog deleted together with its parent; without a finished signal
    // the answer stays none. The zero timer lets the destructor end before the coroutine goes on.
    QObject::connect(dialog, &QObject::destroyed, &gone, [&gone] { gone.start(0); });
    dialog->open();
    co_await qCoro(&gone, &QTimer::timeout);
    co_return answer;
}

}  // namespace corvanta
