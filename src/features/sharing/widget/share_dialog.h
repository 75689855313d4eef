#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "features/sharing/cubit/share_dialog/share_dialog_cubit.h"
#include "utils/request_slot.h"

class QLabel;
class QLineEdit;
#include <QListWidget>
class QVBoxLayout;

namespace corvanta {

class CVButton;
class CorvantaDialog;
class InAppNotificationUtils;

// Whether an invited address has the form of an e-mail address (local part, "@", domain with a
// top-level name of at least two letters or a bracketed IPv4 address), at most 254 characters.
bool isValidShareEmail(const QString& text);

// The height of the suggestion list: 50 a row, at most 200.
int suggestionListHeight(int rows);

// The item's icon and name above the dialog.
class ShareDialogHeader : public QWidget {
public:
    explicit ShareDialogHeader(ShareDialogCubit& cubit, QWidget* parent = nullptr);
};

// The three audiences of a link; those the service does not offer are disabled with a tooltip.
class ShareAccessSelect : public QWidget {
public:
    explicit ShareAccessSelect(ShareDialogCubit& cubit, QWidget* parent = nullptr);
    CVButton* option(AccessibilityOption option) const;

private:
    std::vector<CVButton*> buttons_;
};

// The invited people: chips, the address input and the suggestions of the service's people.
class ShareEmailPeaker : public QWidget {
    Q_OBJECT
public:
    explicit ShareEmailPeaker(ShareDialogCubit& cubit, QWidget* parent = nullptr);
    ~ShareEmailPeaker() override;
    QLineEdit* input() const { return input_; }
    QListWidget* suggestionList() const { return list_; }
    bool invalid() const { return invalid_; }
    const std::vector<FileUser>& suggestions() const { return suggestions_; }
    // Runs the user search for the field's text; only the newest text's answer is shown.
    QCoro::Task<void> searchUsers();
    // Adds the suggestion at `row` (an entry without e-mail adds nothing).
    void chooseSuggestion(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submit();
    void showChips(const ShareDialogState& state);
    void showSuggestions();
    void placeSuggestions();
    void setInvalid(bool invalid);

    ShareDialogCubit& cubit_;
    QWidget* chips_;
    QLineEdit* input_;
    QLabel* error_;
    QPointer<QListWidget> list_;
    std::vector<FileUser> suggestions_;
    RequestSlot search_{this};
    bool invalid_ = false;
};

// The content of the share-link dialog: audience, role, password or people, expiry and the
// error of a failed copy.
class ShareDialog : public QWidget {
    Q_OBJECT
public:
    ShareDialog(ShareDialogCubit& cubit, InAppNotificationUtils* notifications,
                QWidget* parent = nullptr);
    ShareAccessSelect* accessSelect() const { return access_; }
    ShareEmailPeaker* emailPeaker() const { return peaker_; }
    QString errorText() const;
    bool copying() const { return copying_; }
    // Creates the link and copies it. Pressing again while a link is made does nothing.
    QCoro::Task<void> copy();

protected:
    // A press on the read-only date field opens the calendar.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // The dialog is done (link copied or invitation sent).
    void finished();
    void copyEnabledChanged(bool enabled);

private:
    void showState(const ShareDialogState& state);
    void setError(const QString& text);
    bool copyEnabled() const;
    QCoro::Task<void> pickDate();

    ShareDialogCubit& cubit_;
    InAppNotificationUtils* notifications_;
    ShareAccessSelect* access_;
    ShareEmailPeaker* peaker_;
    QWidget* section_;
    QWidget* passwordBlock_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* date_ = nullptr;
    CVButton* clearDate_ = nullptr;
    QWidget* errorBox_;
    QLabel* error_;
    bool copying_ = false;
};

// The share-link dialog for a file or folder, built hidden; the holder lives with it.
CorvantaDialog* makeShareDialog(QWidget* context, std::optional<AnyItem> item,
                                std::shared_ptr<IFileManagerRepository> repository,
                                InAppNotificationUtils* notifications);
// Opens the share-link dialog and completes when it is closed.
QCoro::Task<void> showShareDialog(QWidget* context, std::optional<AnyItem> item,
                                  std::shared_ptr<IFileManagerRepository> repository,
                                  InAppNotificationUtils* notifications);

}  // namespace corvanta
