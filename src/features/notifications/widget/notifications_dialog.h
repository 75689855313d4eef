#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/notifications/cubit/notification_list.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvanta {

class AvatarPhotoCache;
class CVButton;
class NotificationsCubit;

// The text of a message with every "@" + the user's own login marked; everything else is
// escaped, so the message stays plain text.
QString notificationMessageHtml(const QString& content, const QString& ownLogin,
                                const QColor& mark);

// The type line: the mention with its sender, or the comment line.
QString notificationTypeText(const BackEndUserNotification& n);

struct NotificationsDialogServices {
    // The login of the primary connection, whose mentions are marked.
    QString ownLogin;
    AvatarPhotoCache* photos = nullptr;
    // Opens the document of a notification (its properties with the chat) and completes when
    // that closes; false when its library is not connected here (the check-account dialog was
    // shown instead). Errors raised are shown in the dialog.
    std::function<QCoro::Task<bool>(BackEndUserNotification)> openDocument;
};

// One notification: sender, document, type line and message; the mark button while unread.
class NotificationTile : public QWidget {
    Q_OBJECT
public:
    NotificationTile(const BackEndUserNotification& notification,
                     const NotificationsDialogServices& services, QWidget* parent = nullptr);
    CVButton* openButton() const { return open_; }
    CVButton* markButton() const { return mark_; }
    QLabel* messageLabel() const { return message_; }

Q_SIGNALS:
    void openRequested();
    void markRequested();

private:
    CVButton* open_;
    CVButton* mark_ = nullptr;
    QLabel* message_ = nullptr;
};

// The notifications of all cloud connections: loads on opening, pages at the end of the list,
// marks one or all read and opens a notification's document.
class NotificationsDialog : public QWidget {
    Q_OBJECT
public:
    NotificationsDialog(std::shared_ptr<NotificationListCubit> list,
                        NotificationsDialogServices services, QWidget* parent = nullptr);
    NotificationListCubit& list() const { return *list_; }
    // The narrow layout moves the read-all control from the title row to the actions below.
    void setMobile(bool mobile);
    bool isMobile() const { return mobile_; }
    // The read-all control of the title row (wide layout) and of the actions (narrow layout).
    CVButton* readAllButton() const { return readAll_; }
    CVButton* readAllAction() const { return readAllAction_; }
    QLabel* errorLabel() const { return error_; }
    QList<NotificationTile*> tiles() const;
    QScrollArea* scrollArea() const { return scroll_; }
    QCoro::Task<void> open(qint64 id);

Q_SIGNALS:
    void closeRequested();

private:
    void rebuild();
    std::shared_ptr<NotificationListCubit> list_;
    NotificationsDialogServices services_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
    QWidget* empty_;
    CVButton* readAll_;
    QWidget* actions_;
    CVButton* readAllAction_;
    bool mobile_ = false;
    QLabel* error_;
    std::vector<BackEndUserNotification> shown_;
};

// The bell with the count of new notifications.
class NotificationsIcon : public QWidget {
public:
    explicit NotificationsIcon(NotificationsCubit& news, QWidget* parent = nullptr);
    QString badgeText() const;
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NotificationsCubit& news_;
};

// Opens the dialog over `context`; the list loads at once. The layout follows the width of
// `context`'s window: narrow at most 768 wide when it opens, then at each crossing of 768.
void showNotificationsDialog(QWidget* context, UserNotificationsSource& source,
                             NotificationsCubit* news, NotificationsDialogServices services,
                             std::function<void()> afterReload);

}  // namespace corvanta
