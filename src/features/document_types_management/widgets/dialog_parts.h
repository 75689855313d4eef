#pragma once

// Pieces the dialogs of document types and tags share.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <memory>

#include "corvanta_ui/dialog.h"

class QAbstractButton;
class QWidget;

namespace corvanta {

// Where a dialog's actions find their dialog once it is made.
using DialogSlot = std::shared_ptr<QPointer<CorvantaDialog>>;

// An action that closes the dialog with `code`.
CorvantaDialogAction closingAction(const QString& title, ButtonType type, const QString& key,
                                   DialogSlot shown, int code = CorvantaDialog::declined);
// A title row with a close button (cross, tooltip "common.close") that closes the dialog.
QWidget* titleWithClose(const QString& heading, DialogSlot shown);
// A check box or radio button with an information mark carrying `tooltip` (none when empty).
QWidget* infoCheckRow(QAbstractButton* box, const QString& tooltip, QWidget* parent);
// Opens the dialog modally over `context` (deleted when closed) and completes with its code.
QCoro::Task<int> openModal(QWidget* context, CorvantaDialog* dialog);

}  // namespace corvanta
