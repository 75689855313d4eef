#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>
#include <optional>

#include "features/file_manager/cubit/item_actions.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedLayout;

namespace corvanta {

class Clock;

class CorvantaDialog;
class InAppNotificationUtils;

// What the item dialogs need beyond the actions: where error notices go (may be null).
struct ItemDialogServices {
    ItemActionServices actions;
    InAppNotificationUtils* notifications = nullptr;
    // The timers of the dialogs' debounces; null: the computer's time.
    Clock* clock = nullptr;
};

// The form of the rename dialog: the name field with the extension beside it, or a progress
// indicator while the name is read. Outside text is shown as plain text.
class RenameDialog : public QWidget {
    Q_OBJECT
public:
    RenameDialog(ItemDialogServices services, ItemActionScope scope, bool isDirectory, QString id,
                 QWidget* parent = nullptr);
    QString title() const;
    QLineEdit* field() const { return field_; }
    QString errorText() const;
    bool isLoading() const { return loading_; }
    // Checks and renames; emits `renamed` on success, else shows the message under the field.
    QCoro::Task<void> submit();

Q_SIGNALS:
    // The new name and the item's id after the rename (a new one where ids are paths).
    void renamed(QString name, QString id);
    // The field became empty (true) or not (false).
    void emptyChanged(bool empty);

private:
    QCoro::Task<void> start();
    void showForm();
    void showError(const QString& text);

    ItemRename rename_;
    QStackedLayout* stack_;
    QHBoxLayout* row_;
    QLineEdit* field_;
    QLabel* suffix_;
    QLabel* error_;
    QWidget* icon_ = nullptr;
    bool loading_ = false;
    bool empty_ = false;
    bool busy_ = false;
};

// The form of the new-folder dialog.
class DirectoryCreationDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 100;
    DirectoryCreationDialog(std::shared_ptr<FileManagerCubit> holder, QString info,
                            QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QString errorText() const;
    // Checks the name and, with a tab, starts creating the folder; emits `created`.
    void submit();

Q_SIGNALS:
    void created(QString name);

private:
    std::shared_ptr<FileManagerCubit> holder_;
    QLineEdit* field_;
    QLabel* error_;
};

// The delete dialog's list of the items about to be deleted, folders first.
class DeleteDialog : public QWidget {
    Q_OBJECT
public:
    DeleteDialog(ItemDialogServices services, ItemActionScope scope, IdList directoryIds,
                 IdList fileIds, QWidget* parent = nullptr);
    bool isLoading() const { return loading_; }
    // Delete is possible once the items are found and there is at least one.
    bool canDelete() const { return !loading_ && !busy_ && !deletion_.empty(); }
    QListWidget* list() const { return list_; }
    QString errorText() const;
    // Deletes the listed items. Through a tab it emits `deleted` at once (the tab shows the
    // items gone and lists failed ones again, and a notice says which failed); through the
    // repository it waits and stays open with the message when a deletion fails.
    QCoro::Task<void> submit();

Q_SIGNALS:
    void deleted();
    void canDeleteChanged(bool canDelete);

private:
    QCoro::Task<void> start();
    void showItems();
    void showError(const QString& text);

    ItemDialogServices services_;
    bool throughTab_;
    ItemDeletion deletion_;
    QStackedLayout* stack_;
    QListWidget* list_;
    QLabel* error_;
    bool loading_ = false;
    bool busy_ = false;
};

// The dialogs around the forms. Each is built hidden; the show… operations open it modally.
CorvantaDialog* makeRenameDialog(QWidget* parent, ItemDialogServices services,
                                 ItemActionScope scope, bool isDirectory, QString id);
CorvantaDialog* makeDirectoryCreationDialog(QWidget* parent,
                                            std::shared_ptr<FileManagerCubit> holder,
                                            QString info = {});
CorvantaDialog* makeDeleteDialog(QWidget* parent, ItemDialogServices services,
                                 ItemActionScope scope, IdList directoryIds, IdList fileIds);

// The item after a rename; none when closed otherwise.
QCoro::Task<std::optional<RenamedItem>> showRenameDialog(QWidget* context,
                                                         ItemDialogServices services,
                                                         ItemActionScope scope, bool isDirectory,
                                                         QString id);
// The trimmed name; none when closed.
QCoro::Task<std::optional<QString>> showDirectoryCreationDialog(
    QWidget* context, std::shared_ptr<FileManagerCubit> holder, QString info = {});
// True after a delete, false when closed with "Close", none when dismissed otherwise.
QCoro::Task<std::optional<bool>> showDeleteDialog(QWidget* context, ItemDialogServices services,
                                                  ItemActionScope scope, IdList directoryIds,
                                                  IdList fileIds);

}  // namespace corvanta
