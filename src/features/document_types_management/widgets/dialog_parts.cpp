/*
 * Builds shared dialog pieces and opens dialogs modally. The close button and closing actions
 * reach their dialog through a slot that the caller can fill after making the dialog, and both end
 * it with done, whose code openModal hands to its awaiter.
 */
#include "features/document_types_management/widgets/dialog_parts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "utils/localization.h"

namespace corvanta {

CorvantaDialogAction closingAction(const QString& title, ButtonType type, const QString& key,
                                   DialogSlot shown, int code) {
    CorvantaDialogAction action;
    action.title = title;
    action.type = type;
    action.key = key;
    // The slot is read at the press, not here: it may still be empty when the action is built, and
    // is null again once the dialog is destroyed.
    action.onPressed = [shown, code] {
        if (*shown) (*shown)->done(code);
    };
    return action;
}

QWidget* titleWithClose(const QString& heading, DialogSlot shown) {
    auto* title = new QWidget;
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(heading, title);
    // Keeps a heading with markup characters from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    auto* close = new CVButton(CVButtonVariant::text, title);
    close->setChildGlyph(icons::close);
    close->setToolTip(corvanta::tr("common.close"));
    close->setAccessibleName(corvanta::tr("common.close"));
    row->addWidget(close);
    QObject::connect(close, &CVButton::clicked, title, [shown] {
        if (*shown) (*shown)->done(CorvantaDialog::declined);
    });
    return title;
}

QWidget* infoCheckRow(QAbstractButton* box, const QString& tooltip, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row becomes the owner of the box, so the box is destroyed with it.
    box->setParent(row);
    box->setAccessibleName(box->text());
    layout->addWidget(box);
    if (!tooltip.isEmpty()) {
        auto* mark = new QLabel(QString(QChar(icons::infoOutline)), row);
        mark->setFont(QFont(QStringLiteral("Material Icons")));
        mark->setToolTip(tooltip);
        mark->setAccessibleName(tooltip);
        layout->addWidget(mark);
    }
    layout->addStretch();
    return row;
}

QCoro::Task<int> openModal(QWidget* context, CorvantaDialog* dialog) {
    // The dialog deletes itself on close, so callers must not use the pointer after awaiting this.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_return co_await dialogFinished(dialog);
}

}  // namespace corvanta
