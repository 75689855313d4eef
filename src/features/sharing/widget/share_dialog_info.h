#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

#include "features/sharing/cubit/share_dialog_info/share_dialog_info_cubit.h"

class QLabel;
class QTabWidget;
class QVBoxLayout;

namespace corvanta {

class CorvantaDialog;
class InAppNotificationUtils;

// The tooltip of a link with invited people: its last day ("yyyy-MM-dd") and a line break when
// it has one, then the addresses, one a line. Empty without invited people.
QString linkTooltip(const ShareableLink& link);
// A link's address in the delete question: whole up to 50 characters, else its first 50 and
// "...".
QString shortLinkText(const QString& url);

// One link of the links tab: copy, the address (two lines or whole), expand and delete.
class ShareLinkRow : public QWidget {
    Q_OBJECT
public:
    ShareLinkRow(ShareableLink link, bool deletable, InAppNotificationUtils* notifications,
                 QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    bool copying() const { return copying_; }
    // Copies the address, waits 500 ms and confirms.
    QCoro::Task<void> copy();

Q_SIGNALS:
    void deleteRequested(const ShareableLink& link);

private:
    void showExpanded();
    ShareableLink link_;
    InAppNotificationUtils* notifications_;
    QLabel* address_;
    QWidget* copyButton_;
    bool expanded_ = false;
    bool copying_ = false;
};

// The sharing-information dialog's content: the item line and the tabs the service offers.
class ShareDialogInfo : public QWidget {
    Q_OBJECT
public:
    ShareDialogInfo(ShareDialogInfoCubit& cubit, InAppNotificationUtils* notifications,
                    QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }
    // Asks before deleting the link and deletes it.
    QCoro::Task<void> confirmDelete(ShareableLink link);
    // Opens the share-link dialog, then lists the links again.
    QCoro::Task<void> newLink();

private:
    void showPeople(const ShareDialogInfoState& s);
    void showGroups(const ShareDialogInfoState& s);
    void showLinks(const ShareDialogInfoState& s);

    ShareDialogInfoCubit& cubit_;
    InAppNotificationUtils* notifications_;
    QTabWidget* tabs_;
    QVBoxLayout* people_ = nullptr;
    QVBoxLayout* groups_ = nullptr;
    QVBoxLayout* links_ = nullptr;
};

// The dialog, built hidden, with its holder; the loads have started.
CorvantaDialog* makeShareDialogInfo(QWidget* context, AnyItem item,
                                    std::shared_ptr<IFileManagerRepository> repository,
                                    InAppNotificationUtils* notifications);
// Opens the sharing information of a file or folder; completes when it is closed.
QCoro::Task<void> showShareDialogInfo(QWidget* context, AnyItem item,
                                      std::shared_ptr<IFileManagerRepository> repository,
                                      InAppNotificationUtils* notifications);

}  // namespace corvanta
