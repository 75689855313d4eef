/*
 * Builds the dialog that shows who can reach a file or folder: people, groups and links, each in a
 * tab that appears if the repository supports it. Every state of the cubit clears and refills the
 * lists, so rows are short-lived and hold no state that has to survive a refresh. A link row
 * copies its address by itself but passes a delete request up to the dialog, which asks for
 * confirmation and then calls the cubit. Coroutines that wait for a dialog or a request keep
 * guarded pointers and check them on resuming, since the widgets may be gone by then.
 */
#include "features/sharing/widget/share_dialog_info.h"

#include <qcoro/qcorotimer.h>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/sharing/widget/share_dialog.h"
#include "features/sharing/widget/share_widgets.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

namespace infoGlyph {
constexpr char16_t expandMore = 0xe5cf;
constexpr char16_t expandLess = 0xe5ce;
}  // namespace infoGlyph

// The colour is set on this label's own palette, taken from the parent's theme when the label is
// built.
QWidget* infoHint(const QString& text, QWidget* parent) {
    QLabel* label = shareText(text, CVTextStyle::smallBody, parent);
    label->setObjectName(QStringLiteral("shareInfoHint"));
    label->setAlignment(Qt::AlignCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, cvThemeOf(parent).hint);
    label->setPalette(p);
    return label;
}

// Unlike the hint, an error text wraps, so a long message grows downwards instead of widening the
// list.
QWidget* infoError(const QString& text, QWidget* parent) {
    QLabel* label = shareText(text, CVTextStyle::smallBody, parent);
    label->setObjectName(QStringLiteral("shareInfoError"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, cvThemeOf(parent).colorScheme.error);
    label->setPalette(p);
    return label;
}

QLabel* infoIcon(char16_t glyph, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(cv::materialIcon(glyph, 22, cvThemeOf(parent).onSurface()));
    return label;
}

// Empties the list down to the last item. takeAt() hands over the layout item but not the widget
// in it, so the two are disposed of separately: the item here, the widget through the event loop.
// It handles widgets placed directly in the list, which is how the show methods fill it.
void clearInfoList(QVBoxLayout* list) {
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once; deleted later, as this may run inside one of its handlers.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

// A permission row: icon, name (and e-mail), the roles at the end.
QWidget* permissionRow(const QString& name, const QString& email, const QStringList& roles,
                       QWidget* parent) {
    QWidget* row = framedRow(parent);
    row->setAccessibleName(name);
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(infoIcon(icons::person, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(shareText(name, CVTextStyle::mediumBody, row));
    // Groups pass an empty e-mail and get a single line of text.
    if (!email.isEmpty()) texts->addWidget(shareText(email, CVTextStyle::smallBody, row));
    // The stretch gives the texts the spare width and so pushes the roles to the right edge.
    layout->addLayout(texts, 1);
    for (const QString& role : roles)
        layout->addWidget(shareText(role, CVTextStyle::smallBody, row));
    return row;
}

// Returns the scroll area without a parent, for addTab() to take over, and hands the list layout
// back through the pointer. The list is nested in the body's layout, so its parentWidget() is the
// body; the show methods rely on that to find the parent for new rows.
QScrollArea* infoTab(QVBoxLayout** list) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    *list = new QVBoxLayout;
    (*list)->setSpacing(6);
    outer->addLayout(*list);
    // Takes up the free height below the list, so a few rows stay at the top instead of spreading
    // out.
    outer->addStretch(1);
    scroll->setWidget(body);
    scroll->setMinimumHeight(220);
    return scroll;
}

}  // namespace

// Gives the expiry date, if there is one, and then one invited address per line: a date and two
// people make three lines. A link without invited people gets an empty text even when it expires.
QString linkTooltip(const ShareableLink& link) {
    if (!link.invitedEmails || link.invitedEmails->isEmpty()) return {};
    QString text;
    if (link.expiresAt)
        text = link.expiresAt->toQDateTime().toString(QStringLiteral("yyyy-MM-dd")) +
               QLatin1Char('\n');
    return text + link.invitedEmails->join(QLatin1Char('\n'));
}

// Exactly 50 characters pass unchanged; 51 become the first 50 plus three dots, 53 in all.
QString shortLinkText(const QString& url) {
    return url.size() <= 50 ? url : url.left(50) + QStringLiteral("...");
}

// ---- link address ----

LinkAddress::LinkAddress(QString address, QWidget* parent)
    : QWidget(parent), address_(std::move(address)) {
    setObjectName(QStringLiteral("shareLinkAddress"));
    // The text is painted by hand, so assistive tools would find none without this name.
    setAccessibleName(address_);
    setFont(cvFont(CVTextStyle::smallBody));
    // The ignored horizontal policy keeps a long address from widening the dialog: the width hint
    // doesn't count and the widget takes what the row leaves. The height-for-width flag makes the
    // layout ask heightForWidth() for the height the wrapped text needs.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Wraps the address at the given width and returns the start and length of each line. Height and
// painted text both come from here, so they agree on where the lines break.
std::vector<std::pair<int, int>> LinkAddress::lines(int width) const {
    std::vector<std::pair<int, int>> out;
    QTextLayout layout(address_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Lines can be created only between beginLayout() and endLayout(), and each needs its width
    // before the next is made, because the next starts where this one ended. An invalid line marks
    // the end of the text.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A widget that has no width yet still wraps at one pixel rather than at zero.
        line.setLineWidth(std::max(1, width));
        out.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

// Folded, an address of two wrapped lines is shown whole. With five lines, the first stays as it
// is and the second is built from everything after it, shortened to the width; the other three are
// dropped.
QStringList LinkAddress::shownLines() const {
    const auto all = lines(width());
    QStringList out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!expanded_ && i == 1 && all.size() > 2) {
            // The rest of the address on the second line, cut with "…".
            out << fontMetrics().elidedText(address_.mid(all[i].first), Qt::ElideRight, width());
            break;
        }
        out << address_.mid(all[i].first, all[i].second);
    }
    return out;
}

// Counts at least one line, and at most two while folded. With five wrapped lines and a spacing of
// 16, that is 32 folded and 80 expanded. The cap of two must match the number of lines
// shownLines() returns.
int LinkAddress::heightForWidth(int width) const {
    const int count = int(lines(width).size());
    return fontMetrics().lineSpacing() * std::max(1, expanded_ ? count : std::min(count, 2));
}

QSize LinkAddress::sizeHint() const {
    return {fontMetrics().horizontalAdvance(address_), heightForWidth(std::max(width(), 1))};
}

// Lets the row shrink almost to nothing in width; the text then wraps or is cut.
QSize LinkAddress::minimumSizeHint() const {
    return {1, fontMetrics().lineSpacing()};
}

void LinkAddress::setExpanded(bool expanded) {
    // showExpanded() also calls this with an unchanged value, and then no new layout is needed.
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    // The height for the same width has changed, so the layout has to ask again; repainting alone
    // would leave the old height.
    updateGeometry();
    update();
}

// Announces a change of cut() once, not on every resize. toldCut_ holds the answer last announced
// and is updated before the signal, so a resize caused by a listener doesn't report the same
// change again.
void LinkAddress::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool now = cut();
    if (toldCut_ == now) return;
    toldCut_ = now;
    updateGeometry();
    Q_EMIT cutChanged();
}

void LinkAddress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The same spacing as in heightForWidth(), so the painted lines fill the height that was asked
    // for.
    const int spacing = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

// ---- link row ----

ShareLinkRow::ShareLinkRow(ShareableLink link, bool deletable,
                           InAppNotificationUtils* notifications, QWidget* parent)
    : QWidget(parent), link_(std::move(link)), notifications_(notifications) {
    setObjectName(QStringLiteral("shareLinkRow"));
    setAccessibleName(link_.url);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* frame = framedRow(this);
    outer->addWidget(frame);
    auto* layout = new QHBoxLayout(frame);
    auto* copyButton = new CVButton(CVButtonVariant::text, frame);
    copyButton->setObjectName(QStringLiteral("shareLinkCopy"));
    copyButton->setChildGlyph(icons::link);
    copyButton->setAccessibleName(corvanta::tr("common.copy_link"));
    connect(copyButton, &CVButton::clicked, this, [this] { copy(); });
    copyButton_ = copyButton;
    layout->addWidget(copyButton);
    address_ = new LinkAddress(link_.url, frame);
    layout->addWidget(address_, 1);
    auto* expand = new CVButton(CVButtonVariant::text, frame);
    expand->setObjectName(QStringLiteral("shareLinkExpand"));
    expand->setChildGlyph(infoGlyph::expandMore);
    expand->setAccessibleName(QStringLiteral("expand"));
    connect(expand, &CVButton::clicked, this, [this, expand] {
        expanded_ = !expanded_;
        expand->setChildGlyph(expanded_ ? infoGlyph::expandLess : infoGlyph::expandMore);
        showExpanded();
    });
    expand_ = expand;
    // When a new width changes whether the address is cut, the row applies its own expanded_
    // again; the row, not the address, owns that choice.
    connect(address_, &LinkAddress::cutChanged, this, [this] { showExpanded(); });
    layout->addWidget(expand);
    if (deletable) {
        auto* remove = new CVButton(CVButtonVariant::text, frame);
        remove->setObjectName(QStringLiteral("shareLinkDelete"));
        remove->setChildGlyph(icons::deleteIcon);
        remove->setAccessibleName(corvanta::tr("show_dialog_info.delete_link"));
        // The row deletes nothing itself. It sends its link along, and the dialog decides.
        connect(remove, &CVButton::clicked, this, [this] { Q_EMIT deleteRequested(link_); });
        layout->addWidget(remove);
    }
    setToolTip(linkTooltip(link_));
    showExpanded();
}

void ShareLinkRow::showExpanded() {
    // The arrow always answers: it turns, and a cut address shows whole or folds back.
    address_->setExpanded(expanded_);
}

// The address is on the clipboard at once; the half-second wait delays just the notice and the
// button. Until then copying_ and the disabled button turn further presses away.
QCoro::Task<void> ShareLinkRow::copy() {
    if (copying_) co_return;
    copying_ = true;
    copyButton_->setEnabled(false);
    QApplication::clipboard()->setText(link_.url);
    QPointer<ShareLinkRow> self(this);
    // Copied out of the row because the row may be destroyed during the wait, and its members
    // can't be read after that.
    InAppNotificationUtils* notifications = notifications_;
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(500);
    co_await wait;
    // The dialog may have closed meanwhile: the notice still tells the user.
    if (notifications) notifications->showFlushbar(corvanta::tr("show_dialog_info.copy_success"));
    if (!self) co_return;
    copying_ = false;
    copyButton_->setEnabled(true);
}

// ---- dialog ----

ShareDialogInfo::ShareDialogInfo(ShareDialogInfoCubit& cubit, InAppNotificationUtils* notifications,
                                 QWidget* parent)
    : QWidget(parent), cubit_(cubit), notifications_(notifications) {
    setObjectName(QStringLiteral("shareDialogInfo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const bool folder = cubit.isFolder();
    // The item is a variant, and each of its alternatives has a name.
    const QString name = std::visit([](const auto& i) { return i.name; }, cubit.item());
    QLabel* line = shareText(corvanta::tr(folder ? "show_dialog_info.selected_directory"
                                                 : "show_dialog_info.selected_file") +
                                 QStringLiteral(": \"") + name + QLatin1Char('"'),
                             CVTextStyle::mediumBody, this);
    line->setObjectName(QStringLiteral("shareInfoItem"));
    // A long name would otherwise force the dialog to be at least as wide as the text.
    line->setMinimumWidth(1);
    column->addWidget(line);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("shareInfoTabs"));
    tabs_->setAccessibleName(corvanta::tr("show_dialog_info.dialog_title"));
    // Each supported tab fills its list pointer while it is being added. The handler below tests
    // these pointers, so a tab that was left out is skipped.
    const IFileManagerRepository& repo = cubit.repository();
    if (repo.peopleTabSupported())
        tabs_->addTab(infoTab(&people_), corvanta::tr("show_dialog_info.people_tab"));
    if (repo.groupsTabSupported())
        tabs_->addTab(infoTab(&groups_), corvanta::tr("show_dialog_info.groups_tab"));
    if (repo.linksTabSupported())
        tabs_->addTab(infoTab(&links_), corvanta::tr("show_dialog_info.links_tab"));
    column->addWidget(tabs_, 1);
    // Bound after the tabs are built, since the handler writes into their lists.
    cv::bind(cubit, this, [this](const ShareDialogInfoState& s) {
        if (people_) showPeople(s);
        if (groups_) showGroups(s);
        if (links_) showLinks(s);
    });
}

// An error comes before the loading sign, and that before the "nobody" hint.
void ShareDialogInfo::showPeople(const ShareDialogInfoState& s) {
    clearInfoList(people_);
    QWidget* body = people_->parentWidget();
    if (s.peopleError)
        people_->addWidget(infoError(*s.peopleError, body));
    else if (!s.peopleLoaded)
        people_->addWidget(new CorvantaLoading(60, body));
    else if (s.userPermissionInfoList.empty())
        people_->addWidget(infoHint(corvanta::tr("show_dialog_info.no_people"), body));
    // Runs after each of the cases above, not just when all went well: if a reload fails while
    // three people are still in the state, the error stands on top and the three rows stay below
    // it.
    for (const UserPermissionInfo& u : s.userPermissionInfoList)
        people_->addWidget(permissionRow(u.displayName, u.email, u.roles, body));
}

void ShareDialogInfo::showGroups(const ShareDialogInfoState& s) {
    clearInfoList(groups_);
    QWidget* body = groups_->parentWidget();
    if (s.groupsError)
        groups_->addWidget(infoError(*s.groupsError, body));
    else if (!s.groupsLoaded)
        groups_->addWidget(new CorvantaLoading(60, body));
    else if (s.groupPermissionInfoList.empty())
        groups_->addWidget(infoHint(corvanta::tr("show_dialog_info.no_groups"), body));
    // As with the people, groups already in the state stay visible below an error or a loading
    // sign.
    for (const GroupPermissionInfo& g : s.groupPermissionInfoList)
        groups_->addWidget(permissionRow(g.name, {}, g.roles, body));
}

// Unlike the other two lists, link rows are shown only when loading is over and there is no error.
// A failed deletion is reported above whatever else is shown, so the links stay in view.
void ShareDialogInfo::showLinks(const ShareDialogInfoState& s) {
    clearInfoList(links_);
    QWidget* body = links_->parentWidget();
    const bool multiple = cubit_.repository().multipleLinksSupported();
    if (s.deleteError) links_->addWidget(infoError(*s.deleteError, body));
    if (s.linksError) {
        links_->addWidget(infoError(*s.linksError, body));
    } else if (!s.linksLoaded || s.loadingList) {
        // One placeholder per link already known, so the list keeps roughly its length on a
        // reload: three links give three placeholders, an empty list gives one.
        for (std::size_t i = 0; i < std::max<std::size_t>(1, s.linkList.size()); ++i)
            links_->addWidget(new CorvantaLoading(40, body));
    } else if (s.linkList.empty()) {
        links_->addWidget(infoHint(corvanta::tr("show_dialog_info.no_links"), body));
    } else {
        for (const ShareableLink& link : s.linkList) {
            // Passing multiple as the row's second argument means links can be deleted here only
            // where the service keeps several of them.
            auto* row = new ShareLinkRow(link, multiple, notifications_, body);
            connect(row, &ShareLinkRow::deleteRequested, this,
                    [this](const ShareableLink& l) { confirmDelete(l); });
            links_->addWidget(row);
        }
    }
    // A new link only where the service keeps several, or where there is none yet; not before
    // the list is known.
    if (s.linksLoaded && !s.loadingList && !s.linksError && (multiple || s.linkList.empty())) {
        auto* add =
            new CVButton(CVButtonVariant::solid, corvanta::tr("show_dialog_info.new_link"), body);
        add->setObjectName(QStringLiteral("shareInfoNewLink"));
        add->setAccessibleName(corvanta::tr("show_dialog_info.new_link"));
        connect(add, &CVButton::clicked, this, [this] { newLink(); });
        links_->addWidget(add, 0, Qt::AlignLeft);
    }
}

// Takes the link by value: the row that sent it may be removed by a new state while the question
// is open.
QCoro::Task<void> ShareDialogInfo::confirmDelete(ShareableLink link) {
    QPointer<ShareDialogInfo> self(this);
    ConfirmOptions options;
    options.cancelText = corvanta::tr("show_dialog_info.no_button");
    options.confirmText = corvanta::tr("show_dialog_info.yes_button");
    // 60 percent of the window less 80, but at least 300: a window 1000 wide gives 520, while one
    // 600 wide gives 280 and so 300.
    options.width = std::max(300, int(window()->width() * 0.6) - 80);
    const std::optional<bool> answer = co_await showConfirmDialog(
        this, shortLinkText(link.url), corvanta::tr("show_dialog_info.delete_link"), options);
    // An empty answer also differs from true, so anything but an explicit yes leaves the link
    // alone. self is tested first because cubit_ is reached through this object.
    if (!self || answer != true) co_return;
    co_await cubit_.deleteLink(std::move(link));
}

// Opens the dialog for a new link and then reloads all three lists, whether or not a link was
// made, because the awaited call returns no result.
QCoro::Task<void> ShareDialogInfo::newLink() {
    QPointer<ShareDialogInfo> self(this);
    QPointer<ShareDialogInfoCubit> cubit(&cubit_);
    std::shared_ptr<IFileManagerRepository> repository = cubit_.repositoryPtr();
    co_await showShareDialog(this, cubit_.item(), repository, notifications_);
    if (!self || !cubit) co_return;
    // A link for specific people gives them access: they are listed with the new link.
    cubit->getAllPeople();
    cubit->getAllGroups();
    // Set before the links are requested and cleared once they have arrived. The requests for
    // people and groups aren't awaited and run alongside.
    cubit->triggerLoadingList(true);
    co_await cubit->getAllLinks();
    // The dialog, and the cubit with it, may have been destroyed during the request.
    if (!cubit) co_return;
    cubit->triggerLoadingList(false);
}

CorvantaDialog* makeShareDialogInfo(QWidget* context, AnyItem item,
                                    std::shared_ptr<IFileManagerRepository> repository,
                                    InAppNotificationUtils* notifications) {
    auto* cubit = new ShareDialogInfoCubit(std::move(repository), std::move(item));
    auto* content = new ShareDialogInfo(*cubit, notifications);
    // The content holds a reference to the cubit, so the cubit is made first and then becomes the
    // content's child, which ties their lifetimes together.
    cubit->setParent(content);
    content->setMinimumSize(480, 320);
    auto* title =
        shareText(corvanta::tr("show_dialog_info.dialog_title"), CVTextStyle::largeTitle, nullptr);
    CorvantaDialogAction close;
    close.title = corvanta::tr("show_dialog_info.cancle_button");
    close.type = ButtonType::outlined;
    close.key = QStringLiteral("shareInfoClose");
    auto* dialog =
        new CorvantaDialog(title, content, {close}, {}, context ? context->window() : nullptr);
    dialog->setWindowTitle(title->text());
    dialog->setAccessibleName(title->text());
    // The dialog was given a single action, so the first widget is the close button. The cast
    // below requires that widget to be a CVButton.
    QWidget* button = dialog->actionWidgets().value(0);
    button->setEnabled(true);
    button->setAccessibleName(close.title);
    QObject::connect(static_cast<CVButton*>(button), &CVButton::clicked, dialog, &QDialog::reject);
    // Started last, when the content is bound to the cubit and the dialog is complete, so loading
    // begins before the dialog is shown.
    cubit->getAllLinks();
    cubit->getAllPeople();
    cubit->getAllGroups();
    return dialog;
}

QCoro::Task<void> showShareDialogInfo(QWidget* context, AnyItem item,
                                      std::shared_ptr<IFileManagerRepository> repository,
                                      InAppNotificationUtils* notifications) {
    CorvantaDialog* dialog =
        makeShareDialogInfo(context, std::move(item), std::move(repository), notifications);
    // The dialog deletes itself on closing, so its pointer must not be used after the wait below.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
