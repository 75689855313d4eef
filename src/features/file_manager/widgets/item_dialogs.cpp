/*
 * Builds the dialogs for renaming an item, creating a folder and deleting items. Each has a form
 * widget with the input, the messages and the work, a make function that frames it with two
 * buttons, and a show function that opens it and awaits the answer. The forms know nothing of the
 * frame: they emit signals, which the make and show functions turn into button states and the
 * dialog's result code. Loading and submitting are coroutines that may outlive their widget, so
 * they hold a QPointer to it and test it after each wait before touching a member. A failed step
 * is shown as text under the field or list, and the form stays open for another try where one is
 * possible.
 */
#include "features/file_manager/widgets/item_dialogs.h"

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/listing_error.h"
#include "features/file_manager/utils/item_names.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {
namespace {

// The upper limit for a dialog, and the width assumed when there is no window to measure.
constexpr int kDialogWidth = 600;

// A filled name field without outline, with rounded corners.
QLineEdit* nameField(const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("name"));
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setFont(cvFont(CVTextStyle::mediumBody));
    const CVThemeData& theme = cvThemeOf(parent);
    QColor fill = theme.colorScheme.onSurface;
    fill.setAlphaF(0.06);
    // The colour is written as HexArgb because the plain form of name() would drop the alpha of
    // 0.06 and paint a solid background.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: "
                                        "10px; padding: 10px; color: %2; }")
                             .arg(fill.name(QColor::HexArgb), theme.text.name()));
    field->setMinimumHeight(42);
    return field;
}

// The line under a field that shows its message, as plain text.
QLabel* messageLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("fieldError"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(cvFont(CVTextStyle::smallBody));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, cvThemeOf(parent).colorScheme.error);
    label->setPalette(palette);
    // Stays hidden until setMessage gives it a text, so an empty message takes no room in the
    // layout.
    label->hide();
    return label;
}

// The height of 42 equals the minimum height of the name field, so a glyph placed beside it is
// centred on the same line.
QLabel* glyphLabel(char16_t glyph, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(cv::materialIcon(glyph, size, color));
    label->setFixedSize(size, 42);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Created without a parent, since frame() hands it to the dialog. Plain text keeps markup in a
// title from being rendered.
QLabel* titleLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Awaits `task`: the error's text when it failed, else empty.
QCoro::Task<QString> failureOf(QCoro::Task<void> task) {
    // Turns an exception into a return value, so callers can await a load without a try block of
    // their own.
    QString text;
    try {
        co_await std::move(task);
    } catch (...) {
        text = describeListingError(std::current_exception()).message;
        // Callers take an empty string for success, so an error without a message must still yield
        // some text.
        if (text.isEmpty()) text = corvanta::tr("common.unknow_error");
    }
    co_return text;
}

// Text and visibility change together: an empty text clears the line and hides it.
void setMessage(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The width of the item dialogs: the window's, at most 600 pixels.
int dialogWidth(QWidget* parent) {
    QWidget* window = parent ? parent->window() : nullptr;
    // The margin is taken off both sides of the window, and 28 more pixels come off after
    // clamping. With 450 pixels available the content is 422 wide, without a window it is 600 - 28
    // = 572, and it never goes below 200 - 28 = 172.
    const int available =
        window ? window->width() - 2 * dialogWindowMargin(window->width()) : kDialogWidth;
    return std::clamp(available, 200, kDialogWidth) - 28;
}

// The actions keep their order, on which the make functions rely when they take button 0 as close
// and button 1 as confirm. The dialog belongs to the parent's window, not to the parent itself.
CorvantaDialog* frame(QWidget* parent, const QString& title, QWidget* content,
                      std::vector<CorvantaDialogAction> actions) {
    content->setFixedWidth(dialogWidth(parent));
    auto* dialog = new CorvantaDialog(titleLabel(title), content, std::move(actions), {},
                                      parent ? parent->window() : nullptr);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    return dialog;
}

// An empty onPressed is allowed. The close buttons are made that way and connected once the dialog
// exists.
CorvantaDialogAction action(const QString& title, ButtonType type, QString key,
                            std::function<void()> onPressed) {
    CorvantaDialogAction a;
    a.title = title;
    a.type = type;
    a.key = std::move(key);
    a.onPressed = std::move(onPressed);
    return a;
}

// The value comes back only if the dialog ended with the confirmed code. It lives in a shared
// pointer, filled by a signal handler before done() is called, because the dialog deletes itself
// on closing and can't be asked afterwards.
template <class T>
QCoro::Task<std::optional<T>> openAndWait(CorvantaDialog* dialog, std::shared_ptr<T> result) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality blocks only the parent's window, so a dialog without a parent has to block
    // the whole application instead.
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    const int code = co_await dialogFinished(dialog);
    if (code == CorvantaDialog::confirmed && result) co_return *result;
    co_return std::nullopt;
}

}  // namespace

// Builds both pages first and calls start() last, since that runs at once up to its first wait and
// uses the field, the labels and the stack. Signals emitted during this call reach nobody outside,
// so the creator has to read the state afterwards.
RenameDialog::RenameDialog(ItemDialogServices services, ItemActionScope scope, bool isDirectory,
                           QString id, QWidget* parent)
    : QWidget(parent), rename_(services.actions, std::move(scope), isDirectory, std::move(id)) {
    stack_ = new QStackedLayout(this);
    auto* loading = new CorvantaLoading(100, this);
    loading->setAccessibleName(corvanta::tr("common.loading"));
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    row_ = new QHBoxLayout;
    auto* row = row_;
    row->setSpacing(8);
    field_ = nameField(title(), form);
    suffix_ = new QLabel(form);
    suffix_->setObjectName(QStringLiteral("extension"));
    suffix_->setTextFormat(Qt::PlainText);
    suffix_->setFont(cvFont(CVTextStyle::mediumBody));
    row->addWidget(field_, 1);
    row->addWidget(suffix_);
    column->addLayout(row);
    error_ = messageLabel(form);
    column->addWidget(error_);
    // The order of adding fixes the page numbers that start() switches between: 0 is the form and
    // 1 the loading sign.
    stack_->addWidget(form);
    stack_->addWidget(loading);
    // Reports only the change between empty and filled. Typing "a" and then "ab" emits at most
    // once, and clearing the field emits again.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() == empty_) return;
        empty_ = text.isEmpty();
        Q_EMIT emptyChanged(empty_);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    start();
}

QString RenameDialog::title() const {
    return corvanta::tr(rename_.isDirectory() ? "file_manager.rename.rename_folder"
                                              : "file_manager.rename.rename_file");
}

QString RenameDialog::errorText() const {
    // isVisible() is false as long as the dialog itself is not shown, so the text is tested as
    // well and a message can be read before opening.
    return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString();
}

QCoro::Task<void> RenameDialog::start() {
    // The dialog may be closed and deleted during the wait, after which no member may be touched.
    QPointer<RenameDialog> self(this);
    // An item that needs no loading skips the wait, and its form is filled before the constructor
    // returns.
    if (rename_.needsLoading()) {
        loading_ = true;
        stack_->setCurrentIndex(1);
        const QString failure = co_await failureOf(rename_.load());
        if (!self) co_return;
        loading_ = false;
        stack_->setCurrentIndex(0);
        if (!failure.isEmpty()) {
            // The name cannot be read: say so instead of waiting for ever.
            logger().w(QStringLiteral("Loading the file to rename failed"), failure);
            // The disabled field also makes submit() return early, so Enter can't rename an item
            // whose name was never read. The signal below turns the confirm button off.
            field_->setEnabled(false);
            showError(failure);
            Q_EMIT emptyChanged(true);
            co_return;
        }
    }
    showForm();
}

void RenameDialog::showForm() {
    const QString name = rename_.currentName();
    if (icon_) delete icon_;
    if (rename_.isDirectory())
        icon_ =
            glyphLabel(icons::folder, 30, cvThemeOf(this).primaryColor(), field_->parentWidget());
    else
        icon_ =
            IconReaderDefault().loadIcon(name, {std::nullopt, false, 30}, field_->parentWidget());
    // Placed at the front of the row, before the field and the extension that the constructor
    // added.
    row_->insertWidget(0, icon_);
    // The extension is shown in its own label behind the field, so selecting all and typing
    // replaces only the editable part.
    field_->setText(rename_.fieldText());
    field_->setPlaceholderText(rename_.fieldText());
    suffix_->setText(rename_.extension());
    suffix_->setVisible(!rename_.extension().isEmpty());
    field_->setFocus();
    field_->selectAll();
}

void RenameDialog::showError(const QString& text) {
    setMessage(error_, text);
}

QCoro::Task<void> RenameDialog::submit() {
    // Enter and the button both lead here, so a second press during a running rename, or one while
    // the name still loads, is dropped.
    if (loading_ || busy_ || !field_->isEnabled()) co_return;
    QPointer<RenameDialog> self(this);
    busy_ = true;
    const ItemRename::Outcome outcome = co_await rename_.submit(field_->text());
    if (!self) co_return;
    busy_ = false;
    // A new name means success. Otherwise the error is shown and, with busy_ cleared, the user can
    // correct the name and submit again.
    if (outcome.newName) {
        showError({});
        Q_EMIT renamed(*outcome.newName, outcome.newId);
    } else {
        showError(outcome.error);
    }
}

DirectoryCreationDialog::DirectoryCreationDialog(std::shared_ptr<FileManagerCubit> holder,
                                                 QString info, QWidget* parent)
    : QWidget(parent), holder_(std::move(holder)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(glyphLabel(icons::folder, 30, cvThemeOf(this).primaryColor(), this));
    field_ = nameField(corvanta::tr("file_manager.directoy.new_directory"), this);
    row->addWidget(field_, 1);
    column->addLayout(row);
    error_ = messageLabel(this);
    column->addWidget(error_);
    // The note is built only when there is a text for it. Background and text use the theme, and
    // the text is shown without interpreting markup.
    if (!info.isEmpty()) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("info"));
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, cvThemeOf(this).colorScheme.surface);
        box->setPalette(palette);
        auto* line = new QHBoxLayout(box);
        line->addWidget(glyphLabel(icons::info, 20, cvThemeOf(this).onSurface(), box));
        auto* text = new QLabel(info, box);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addWidget(box);
    }
    // Enter goes through the same check as the create button.
    connect(field_, &QLineEdit::returnPressed, this, &DirectoryCreationDialog::submit);
    field_->setFocus();
}

QString DirectoryCreationDialog::errorText() const {
    return error_->text();
}

void DirectoryCreationDialog::submit() {
    // The check receives both the raw and the trimmed text, but only the trimmed name is used for
    // the folder. A problem comes back as a translation key, and the length limit fills the
    // placeholder in its message.
    const QString name = field_->text().trimmed();
    if (auto key = itemNameProblem(field_->text(), name, kMaxLength)) {
        setMessage(error_, corvanta::tr(*key, {QString::number(kMaxLength)}));
        return;
    }
    setMessage(error_, {});
    // The tab lists the new folder first, or shows why it could not be made.
    if (holder_ && !holder_->isClosed()) holder_->createDirectory(name);
    // Emitted without waiting for the folder to be made, so the dialog can close at once.
    Q_EMIT created(name);
}

// A scope with a holder means that the deletion runs through an open tab, which decides later when
// the dialog closes. That must be read before the scope is moved into deletion_, so throughTab_
// has to be declared ahead of it in the class.
DeleteDialog::DeleteDialog(ItemDialogServices services, ItemActionScope scope, IdList directoryIds,
                           IdList fileIds, QWidget* parent)
    : QWidget(parent),
      services_(services),
      throughTab_(scope.holder != nullptr),
      deletion_(services.actions, std::move(scope), std::move(directoryIds), std::move(fileIds)) {
    stack_ = new QStackedLayout(this);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("deleteList"));
    list_->setAccessibleName(corvanta::tr("file_manager.delete.delete_items"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(2);
    list_->setIconSize(QSize(30, 30));
    list_->setFont(cvFont(CVTextStyle::smallBody));
    // All rows have the same height, which showItems() relies on when it measures only the first.
    list_->setUniformItemSizes(true);
    // The list only shows what will be deleted, so it takes neither a selection nor the focus.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    QColor tint = cvThemeOf(this).primaryColor();
    tint.setAlphaF(0.1);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } "
                                        "QListWidget::item { background: %1; border-radius: 10px; "
                                        "padding: 4px; color: %2; }")
                             .arg(tint.name(QColor::HexArgb), cvThemeOf(this).text.name()));
    column->addWidget(list_);
    error_ = messageLabel(body);
    column->addWidget(error_);
    stack_->addWidget(body);
    stack_->addWidget(new CorvantaLoading(100, this));
    start();
}

QString DeleteDialog::errorText() const {
    return error_->text();
}

QCoro::Task<void> DeleteDialog::start() {
    QPointer<DeleteDialog> self(this);
    // The loading page appears only when something has to be fetched, but load() is awaited in
    // both cases.
    loading_ = deletion_.needsLoading();
    if (loading_) stack_->setCurrentIndex(1);
    const QString failure = co_await failureOf(deletion_.load());
    if (!self) co_return;
    loading_ = false;
    stack_->setCurrentIndex(0);
    // The items are listed even after a failed load, so whatever names are known appear above the
    // message.
    showItems();
    if (!failure.isEmpty())
        showError(failure);
    else if (deletion_.empty())
        showError(corvanta::tr("file_manager.delete.nothing_found"));
    // Sent on each way through, because the confirm button follows this signal after the first
    // reading of its state.
    Q_EMIT canDeleteChanged(canDelete());
}

void DeleteDialog::showItems() {
    list_->clear();
    const QColor folderColor = cvThemeOf(this).primaryColor();
    const QIcon folderIcon = cv::materialQIcon(icons::folder, 30, folderColor);
    // Names are item data, which the list shows as plain text.
    for (const auto& d : deletion_.directories())
        list_->addItem(new QListWidgetItem(folderIcon, d.name));
    for (const auto& f : deletion_.files()) {
        // The icon is a widget, so it is given its preferred size, painted into a picture for the
        // list and then freed by the unique_ptr. Without the resize it would be grabbed at a
        // default size, as no layout ever arranges it.
        std::unique_ptr<CustomFileIcon> icon(
            IconReaderDefault().loadIcon(f.name, {std::nullopt, false, 30}));
        icon->resize(icon->sizeHint());
        list_->addItem(new QListWidgetItem(QIcon(icon->grab()), f.name));
    }
    const int rows = list_->count();
    // The list is as high as its rows, up to 400 pixels, and scrolls beyond that. With a row hint
    // of 38 and a spacing of 2 a row counts 42, so 3 rows give 130 and 10 rows give 424, cut to
    // 400. An empty list keeps 4 pixels and never asks for row 0.
    const int rowHeight = rows ? list_->sizeHintForRow(0) + 2 * list_->spacing() : 0;
    list_->setFixedHeight(std::min(rows * rowHeight + 4, 400));
}

void DeleteDialog::showError(const QString& text) {
    setMessage(error_, text);
}

// Works in one of two ways. Through a tab, the dialog closes as soon as the deletion has started
// and failures go to a notification. Otherwise it stays open until the outcome is known and shows
// failures itself.
QCoro::Task<void> DeleteDialog::submit() {
    if (!canDelete()) co_return;
    busy_ = true;
    Q_EMIT canDeleteChanged(false);
    QPointer<DeleteDialog> self(this);
    // The deletion owns what it needs once the dialog has gone.
    auto deletion = std::make_shared<ItemDeletion>(deletion_);
    // Copied out now because services_ is gone if the dialog is deleted during the wait.
    InAppNotificationUtils* notifications = services_.notifications;
    // The task starts running here and is awaited only further down, so the tab can change its
    // listing before the dialog closes.
    QCoro::Task<ItemDeletion::Outcome> running = deletion->submit();
    if (throughTab_) {
        // The tab has taken the items out of its listing already.
        Q_EMIT deleted();
    }
    const ItemDeletion::Outcome outcome = co_await std::move(running);
    if (outcome.failed()) {
        // Names the failed items, folders first, by matching the returned ids against the lists
        // kept in the shared deletion.
        QStringList names;
        for (const auto& d : deletion->directories())
            if (outcome.failedDirectories.contains(d.id)) names << d.name;
        for (const auto& f : deletion->files())
            if (outcome.failedFiles.contains(f.id)) names << f.name;
        const QString text = corvanta::tr("file_manager.delete.failed", {names.join(", ")}) +
                             QStringLiteral("\n") + outcome.message;
        // The open dialog takes the message and becomes usable again, so the user can retry or
        // close it.
        if (self && !throughTab_) {
            busy_ = false;
            showError(text);
            Q_EMIT canDeleteChanged(canDelete());
            co_return;
        }
        // Reached when the dialog has already closed, either through the tab or during the wait.
        if (notifications) notifications->showFlushbarError(text);
        co_return;
    }
    // With a tab the signal was sent before the wait, so it must not be sent twice.
    if (self && !throughTab_) Q_EMIT deleted();
}

CorvantaDialog* makeRenameDialog(QWidget* parent, ItemDialogServices services,
                                 ItemActionScope scope, bool isDirectory, QString id) {
    auto* form = new RenameDialog(services, std::move(scope), isDirectory, std::move(id));
    // The button's callback holds a guarded pointer, so a press after the form has gone does
    // nothing.
    QPointer<RenameDialog> content(form);
    CorvantaDialog* dialog =
        frame(parent, form->title(), form,
              {action(corvanta::tr("common.close"), ButtonType::outlined,
                      QStringLiteral("dialogClose"), {}),
               action(corvanta::tr("file_manager.rename.submit"), ButtonType::elevated,
                      QStringLiteral("dialogConfirm"), [content] {
                          if (content) content->submit();
                      })});
    QWidget* close = dialog->actionWidgets().value(0);
    // This action was given no callback, so its button is enabled and connected by hand. Rejecting
    // ends the dialog without a result.
    close->setEnabled(true);
    QObject::connect(static_cast<CVButton*>(close), &CVButton::clicked, dialog, &QDialog::reject);
    QWidget* confirm = dialog->actionWidgets().value(1);
    QObject::connect(form, &RenameDialog::emptyChanged, confirm,
                     [confirm](bool empty) { confirm->setEnabled(!empty); });
    // The form started inside its constructor, before the connection above existed, so a failed
    // load may already have gone unheard and the state is read once here. During loading the
    // button stays on, and submit() ignores a press.
    confirm->setEnabled(form->isLoading() || form->field()->isEnabled());
    return dialog;
}

// The create button is never switched off for an empty name. The check in submit() reports the
// problem under the field instead.
CorvantaDialog* makeDirectoryCreationDialog(QWidget* parent,
                                            std::shared_ptr<FileManagerCubit> holder,
                                            QString info) {
    auto* form = new DirectoryCreationDialog(std::move(holder), std::move(info));
    QPointer<DirectoryCreationDialog> content(form);
    CorvantaDialog* dialog =
        frame(parent, corvanta::tr("file_manager.directoy.create_directory"), form,
              {action(corvanta::tr("common.close"), ButtonType::outlined,
                      QStringLiteral("dialogClose"), {}),
               action(corvanta::tr("common.create"), ButtonType::elevated,
                      QStringLiteral("dialogConfirm"), [content] {
                          if (content) content->submit();
                      })});
    QWidget* close = dialog->actionWidgets().value(0);
    close->setEnabled(true);
    QObject::connect(static_cast<CVButton*>(close), &CVButton::clicked, dialog, &QDialog::reject);
    return dialog;
}

CorvantaDialog* makeDeleteDialog(QWidget* parent, ItemDialogServices services,
                                 ItemActionScope scope, IdList directoryIds, IdList fileIds) {
    auto* form =
        new DeleteDialog(services, std::move(scope), std::move(directoryIds), std::move(fileIds));
    QPointer<DeleteDialog> content(form);
    CorvantaDialog* dialog = nullptr;
    dialog = frame(parent, corvanta::tr("file_manager.delete.delete_items"), form,
                   {action(corvanta::tr("common.close"), ButtonType::outlined,
                           QStringLiteral("dialogClose"), {}),
                    action(corvanta::tr("common.delete"), ButtonType::elevated,
                           QStringLiteral("dialogConfirm"), [content] {
                               if (content) content->submit();
                           })});
    QWidget* close = dialog->actionWidgets().value(0);
    close->setEnabled(true);
    // Closing by this button gives the declined code, which showDeleteDialog tells apart from a
    // dialog dismissed in another way.
    QObject::connect(static_cast<CVButton*>(close), &CVButton::clicked, dialog,
                     [dialog] { dialog->done(CorvantaDialog::declined); });
    QWidget* confirm = dialog->actionWidgets().value(1);
    // Reads the present state, since the form may have sent its first signal before anyone was
    // connected. Later changes arrive through the connection below.
    confirm->setEnabled(form->canDelete());
    QObject::connect(form, &DeleteDialog::canDeleteChanged, confirm, &QWidget::setEnabled);
    QObject::connect(form, &DeleteDialog::deleted, dialog,
                     [dialog] { dialog->done(CorvantaDialog::confirmed); });
    return dialog;
}

QCoro::Task<std::optional<RenamedItem>> showRenameDialog(QWidget* context,
                                                         ItemDialogServices services,
                                                         ItemActionScope scope, bool isDirectory,
                                                         QString id) {
    CorvantaDialog* dialog =
        makeRenameDialog(context, services, std::move(scope), isDirectory, std::move(id));
    auto result = std::make_shared<RenamedItem>();
    auto* form = dialog->findChild<RenameDialog*>();
    // The result must be stored before done() is called, because finishing the dialog is what lets
    // the waiting coroutine go on and read it. The signal carries the name first, while
    // RenamedItem takes the id first.
    QObject::connect(form, &RenameDialog::renamed, dialog,
                     [dialog, result](QString name, QString renamedId) {
                         *result = RenamedItem{std::move(renamedId), std::move(name)};
                         dialog->done(CorvantaDialog::confirmed);
                     });
    co_return co_await openAndWait(dialog, result);
}

QCoro::Task<std::optional<QString>> showDirectoryCreationDialog(
    QWidget* context, std::shared_ptr<FileManagerCubit> holder, QString info) {
    CorvantaDialog* dialog =
        makeDirectoryCreationDialog(context, std::move(holder), std::move(info));
    auto result = std::make_shared<QString>();
    auto* form = dialog->findChild<DirectoryCreationDialog*>();
    // Only a name that passed the check arrives here, already trimmed, and it becomes the result
    // of the awaited call.
    QObject::connect(form, &DirectoryCreationDialog::created, dialog,
                     [dialog, result](QString name) {
                         *result = std::move(name);
                         dialog->done(CorvantaDialog::confirmed);
                     });
    co_return co_await openAndWait(dialog, result);
}

// Has three answers, so it reads the code itself and doesn't use openAndWait: true for a deletion,
// false for the close button and nothing for any other way of closing. With a tab, true only means
// that the deletion was started, as the dialog closes before the outcome is known.
QCoro::Task<std::optional<bool>> showDeleteDialog(QWidget* context, ItemDialogServices services,
                                                  ItemActionScope scope, IdList directoryIds,
                                                  IdList fileIds) {
    CorvantaDialog* dialog = makeDeleteDialog(context, services, std::move(scope),
                                              std::move(directoryIds), std::move(fileIds));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    const int code = co_await dialogFinished(dialog);
    if (code == CorvantaDialog::confirmed) co_return true;
    if (code == CorvantaDialog::declined) co_return false;
    co_return std::nullopt;
}

}  // namespace corvanta
