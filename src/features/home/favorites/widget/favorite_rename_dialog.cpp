/*
 * Builds the dialog that asks for a favourite's new name and hands the answer to a waiting
 * coroutine. The body keeps the typed text and announces each edit; the frame made around it uses
 * those announcements to switch its save button, and Enter runs the same save step as that button.
 * ask() mirrors the text into a string of its own, so the answer does not depend on the body once
 * the dialog has closed.
 */
#include "features/home/favorites/widget/favorite_rename_dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "utils/localization.h"

namespace corvanta {

FavoriteRenameDialog::FavoriteRenameDialog(const FavoriteModel& favorite, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), newName_(favorite.displayName()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(corvanta::tr("common.name"), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(cvFont(CVTextStyle::smallBody));
    label->setBuddy(field_);
    column->addWidget(label);
    field_->setObjectName(QStringLiteral("name"));
    field_->setAccessibleName(corvanta::tr("common.name"));
    field_->setMinimumWidth(400);
    // The stored name, for a folder its own name rather than the custom one.
    field_->setPlaceholderText(favorite.name());
    // Filled before textChanged is connected, so the prefilled name sends no newNameChanged.
    // Whoever listens has to read newName() once for the starting value.
    field_->setText(newName_);
    field_->setMinimumHeight(40);
    column->addWidget(field_);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        newName_ = text;
        Q_EMIT newNameChanged(text);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (!newName_.isEmpty()) Q_EMIT submitted();
    });
    // Focus waits for the next turn of the event loop, as the dialog is not shown yet. With field_
    // as context the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, field_, [f = field_] { f->setFocus(); });
}

CorvantaDialog* FavoriteRenameDialog::create(const FavoriteModel& favorite, QWidget* parent) {
    auto* body = new FavoriteRenameDialog(favorite);
    auto* title = new QLabel(corvanta::tr("common.favorite_rename"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(cvFont(CVTextStyle::mediumTitle));
    // The actions are made before the dialog they close.
    auto dialog = std::make_shared<QPointer<CorvantaDialog>>();
    // The lambdas share one pointer that is still empty here and is filled once the dialog exists.
    // It turns null when the dialog is destroyed, so a late press or Enter does nothing.
    auto save = [dialog, body] {
        if (*dialog && !body->newName().isEmpty()) (*dialog)->done(CorvantaDialog::confirmed);
    };
    CorvantaDialogAction closeAction;
    closeAction.title = corvanta::tr("common.close");
    closeAction.type = ButtonType::outlined;
    closeAction.key = QStringLiteral("close");
    closeAction.onPressed = [dialog] {
        if (*dialog) (*dialog)->reject();
    };
    CorvantaDialogAction saveAction;
    saveAction.title = corvanta::tr("common.save");
    saveAction.type = ButtonType::elevated;
    saveAction.key = QStringLiteral("save");
    saveAction.onPressed = save;
    *dialog = new CorvantaDialog(title, body, {closeAction, saveAction}, {}, parent);
    CorvantaDialog* made = *dialog;
    made->setWindowTitle(corvanta::tr("common.favorite_rename"));
    made->setAccessibleName(corvanta::tr("common.favorite_rename"));
    QObject::connect(body, &FavoriteRenameDialog::submitted, made, save);
    // The button is looked up by the action's key. Its first state is set by hand, because the
    // prefilled text was never announced.
    if (auto* button = made->findChild<QAbstractButton*>(QStringLiteral("save"))) {
        button->setEnabled(!body->newName().isEmpty());
        QObject::connect(body, &FavoriteRenameDialog::newNameChanged, button,
                         [button](const QString& n) { button->setEnabled(!n.isEmpty()); });
    }
    return made;
}

QCoro::Task<std::optional<QString>> FavoriteRenameDialog::ask(FavoriteModel favorite,
                                                              QWidget* parent) {
    CorvantaDialog* dialog = create(favorite, parent);
    // The dialog deletes itself on closing, so neither it nor its body may be touched after the
    // co_await below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto name = std::make_shared<QString>();
    if (auto* body = dialog->findChild<FavoriteRenameDialog*>()) {
        *name = body->newName();
        QObject::connect(body, &FavoriteRenameDialog::newNameChanged, body,
                         [name](const QString& n) { *name = n; });
    }
    dialog->open();
    const int code = co_await dialogFinished(dialog);
    // An empty string also covers the case where no body was found and nothing was mirrored.
    if (code != CorvantaDialog::confirmed || name->isEmpty()) co_return std::nullopt;
    co_return *name;
}

}  // namespace corvanta
