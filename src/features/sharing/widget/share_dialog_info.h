#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>
#include <optional>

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

// A link's address, broken where it must (an address has no blanks to break at): at most two
// lines, the second ending in "…" when the address goes on, or the whole address when expanded.
class LinkAddress : public QWidget {
    Q_OBJECT
public:
    explicit LinkAddress(QString address, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    bool expanded() const { return expanded_; }
    // The address needs more than two lines at the current width.
    bool cut() const { return lines(width()).size() > 2; }
    // What each shown line holds at the current width, "…" included.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The address starts or stops being cut, as the width changes.
    void cutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The address's lines at `width`: start and length of each.
    std::vector<std::pair<int, int>> lines(int width) const;
    QString address_;
    bool expanded_ = false;
    // Whether it was cut when that was last told.
    std::optional<bool> toldCut_;
};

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
    LinkAddress* address_;
    QWidget* copyButton_;
    QWidget* expand_;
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
    // Opens the share-link dialog, then lists the links, people and groups again.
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
