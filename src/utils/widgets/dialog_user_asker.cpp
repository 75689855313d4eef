#include "utils/widgets/dialog_user_asker.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "utils/localization.h"

namespace corvanta {

DialogUserAsker::DialogUserAsker(std::function<QWidget*()> window) : window_(std::move(window)) {}

QCoro::Task<bool> DialogUserAsker::confirmProgramStart(QString path) {
    QWidget* window = window_ ? window_() : QApplication::activeWindow();
    QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Warning, tr("file_manager.open_executable.title"),
        tr("file_manager.open_executable.message"), QMessageBox::Yes | QMessageBox::No, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QFileInfo(path).fileName());
    // The file name comes from outside: never read as rich text.
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setAccessibleName(tr("file_manager.open_executable.title"));

    bool yes = false;
    // Fires on the turn after the box is gone, whether answered, dismissed or closed with its
    // window; the box itself cannot carry the wake-up, its queued signals die with it.
    QTimer gone;
    gone.setSingleShot(true);
    QObject::connect(box, &QMessageBox::finished, &gone, [&yes, box] {
        yes = box && box->clickedButton() == box->button(QMessageBox::Yes);
    });
    QObject::connect(box, &QObject::destroyed, &gone, [&gone] { gone.start(0); });
    box->open();
    co_await qCoro(&gone, &QTimer::timeout);
    co_return yes;
}

}  // namespace corvanta
