#include "features/notifications/widget/notifications_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/icon_cache.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/notifications/cubit/notifications_cubit.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr char16_t kBellGlyph = 0xe7f4;
constexpr char16_t kMarkChatReadGlyph = 0xf18b;
constexpr char16_t kCloseGlyph = 0xe5cd;
constexpr int kLoadMoreDistance = 100;
constexpr int kContentWidth = 800;
// The dialog's height where the window has it: several cards at once.
constexpr int kNotificationsDialogHeight = 640;

QString chipStyle(const QWidget* w) {
    QColor c = cvThemeOf(w).onSurface();
    c.setAlphaF(0.15);
    return QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 10px; padding: 6px;")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

}  // namespace

QString notificationMessageHtml(const QString& content, const QString& ownLogin,
                                const QColor& mark) {
    const QString mention = QStringLiteral("@") + ownLogin;
    QString out;
    qsizetype from = 0;
    while (!ownLogin.isEmpty()) {
        const qsizetype at = content.indexOf(mention, from);
        if (at < 0) break;
        out += content.mid(from, at - from).toHtmlEscaped();
        out += QStringLiteral("<span style=\"color:%1\">%2</span>")
                   .arg(mark.name(), mention.toHtmlEscaped());
        from = at + mention.size();
    }
    out += content.mid(from).toHtmlEscaped();
    out.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
    return out;
}

QString notificationTypeText(const BackEndUserNotification& n) {
    if (n.isMention()) return corvanta::tr("notifications.mentioned_by", {n.upnSender}) + ":";
    return corvanta::tr("notifications.comment_subscribed_document") + ":";
}

NotificationTile::NotificationTile(const BackEndUserNotification& n,
                                   const NotificationsDialogServices& services, QWidget* parent)
    : QWidget(parent) {
    const CVThemeData& theme = cvThemeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    open_ = new CVButton(CVButtonVariant::soft, this);
    if (n.read) open_->setColor(theme.onSurface());
    auto* body = new QWidget(open_);
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inner = new QHBoxLayout(body);
    inner->setContentsMargins(8, 8, 8, 8);
    FileUser sender;
    sender.email = n.upnSender;
    sender.id = n.externalIdSender.isEmpty() ? n.upnSender : n.externalIdSender;
    sender.displayName = n.usernameSender.isEmpty() ? n.upnSender : n.usernameSender;
    const QString libraryId = n.document ? n.document->documentLibraryGuid : QString();
    inner->addWidget(makeUserAvatar(sender, false, 12, libraryId, services.photos, body), 0,
                     Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* title = new QHBoxLayout;
    const QString site =
        n.document && n.document->library ? n.document->library->siteName : QString();
    auto* chip = new QLabel(site, body);
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(chipStyle(this));
    title->addWidget(chip);
    auto* arrow = new QLabel(body);
    arrow->setPixmap(cv::materialIcon(0xe5c8, 12, theme.onSurface()));
    title->addWidget(arrow);
    auto* name = new QLabel(body);
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    const QString documentName = n.document ? n.document->documentName : QString();
    name->setText(name->fontMetrics().elidedText(documentName, Qt::ElideRight, 420));
    title->addWidget(name, 1);
    column->addLayout(title);
    column->addSpacing(4);
    auto* type = new QLabel(body);
    type->setFont(cvFont(CVTextStyle::smallBody));
    type->setTextFormat(Qt::RichText);
    QString typeHtml = notificationTypeText(n).toHtmlEscaped();
    if (n.isMention() && !n.upnSender.isEmpty())
        typeHtml.replace(n.upnSender.toHtmlEscaped(),
                         QStringLiteral("<span style=\"color:%1\">%2</span>")
                             .arg(theme.primaryColor().name(), n.upnSender.toHtmlEscaped()));
    type->setText(typeHtml);
    column->addWidget(type);
    column->addSpacing(14);
    message_ = new QLabel(body);
    message_->setTextFormat(Qt::RichText);
    message_->setWordWrap(true);
    message_->setText(notificationMessageHtml(n.content, services.ownLogin, theme.primaryColor()));
    message_->setStyleSheet(chipStyle(this));
    column->addWidget(message_);
    inner->addLayout(column, 1);
    open_->setChildWidget(body);
    open_->setAccessibleName(documentName.isEmpty() ? notificationTypeText(n) : documentName);
    row->addWidget(open_, 1);
    connect(open_, &CVButton::clicked, this, &NotificationTile::openRequested);
    if (!n.read) {
        auto* dot = new QWidget(open_);
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 4px;").arg(theme.primaryColor().name()));
        dot->move(4, 4);
        dot->setObjectName(QStringLiteral("unreadDot"));
        row->addSpacing(10);
        mark_ = new CVButton(CVButtonVariant::text, this);
        mark_->setChildGlyph(kMarkChatReadGlyph);
        mark_->setAccessibleName(corvanta::tr("notifications.mark_as_read_all"));
        row->addWidget(mark_);
        connect(mark_, &CVButton::clicked, this, &NotificationTile::markRequested);
    }
    setAccessibleName(open_->accessibleName());
}

NotificationsDialog::NotificationsDialog(std::shared_ptr<NotificationListCubit> list,
                                         NotificationsDialogServices services, QWidget* parent)
    : QWidget(parent), list_(std::move(list)), services_(std::move(services)) {
    setAccessibleName(corvanta::tr("common.notifications"));
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* bell = new QLabel(this);
    bell->setPixmap(cv::materialIcon(kBellGlyph, 24, cvThemeOf(this).onSurface()));
    header->addWidget(bell);
    header->addWidget(new QLabel(corvanta::tr("common.notifications"), this));
    header->addStretch(1);
    readAll_ =
        new CVButton(CVButtonVariant::text, corvanta::tr("notifications.mark_as_read_all"), this);
    readAll_->setLeadingGlyph(kMarkChatReadGlyph);
    readAll_->setAccessibleName(readAll_->text());
    header->addWidget(readAll_);
    auto* close = new CVButton(CVButtonVariant::text, corvanta::tr("common.close"), this);
    close->setLeadingGlyph(kCloseGlyph);
    close->setAccessibleName(close->text());
    header->addWidget(close);
    column->addLayout(header);
    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->setStyleSheet(
        QStringLiteral("color: %1;").arg(cvThemeOf(this).colorScheme.error.name()));
    error_->hide();
    column->addWidget(error_);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAccessibleName(corvanta::tr("common.notifications"));
    auto* content = new QWidget(scroll_);
    rows_ = new QVBoxLayout(content);
    rows_->setSpacing(10);
    rows_->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);
    empty_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty_);
    auto* bigBell = new QLabel(empty_);
    bigBell->setPixmap(cv::materialIcon(kBellGlyph, 80, cvThemeOf(this).onSurface()));
    bigBell->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(bigBell);
    auto* info = new QLabel(corvanta::tr("notifications.notification_info"), empty_);
    QFont bold = info->font();
    bold.setBold(true);
    info->setFont(bold);
    info->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(info);
    column->addWidget(empty_, 1);
    actions_ = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addStretch(1);
    readAllAction_ = new CVButton(CVButtonVariant::outlined,
                                  corvanta::tr("notifications.mark_as_read_all"), actions_);
    readAllAction_->setLeadingGlyph(kMarkChatReadGlyph);
    readAllAction_->setAccessibleName(readAllAction_->text());
    actionRow->addWidget(readAllAction_);
    column->addWidget(actions_);

    connect(close, &CVButton::clicked, this, &NotificationsDialog::closeRequested);
    connect(readAll_, &CVButton::clicked, this, [this] { list_->markAllRead(); });
    connect(readAllAction_, &CVButton::clicked, this, [this] { list_->markAllRead(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= scroll_->verticalScrollBar()->maximum() - kLoadMoreDistance && !shown_.empty())
            list_->loadMore();
    });
    connect(list_.get(), &CubitBase::changed, this, [this] { rebuild(); });
    setMobile(false);
}

void NotificationsDialog::setMobile(bool mobile) {
    mobile_ = mobile;
    // The list is 800 wide where the window has room for it.
    scroll_->setMinimumWidth(mobile ? 0 : kContentWidth);
    empty_->setMinimumWidth(mobile ? 0 : kContentWidth);
    rebuild();
}

QList<NotificationTile*> NotificationsDialog::tiles() const {
    return scroll_->widget()->findChildren<NotificationTile*>(Qt::FindDirectChildrenOnly);
}

void NotificationsDialog::rebuild() {
    const NotificationListState& s = list_->state();
    for (CVButton* b : {readAll_, readAllAction_}) {
        b->setEnabled(!s.readAllRunning);
        b->setLeadingGlyph(s.readAllRunning ? std::optional<char16_t>(0xe863)  // autorenew
                                            : std::optional<char16_t>(kMarkChatReadGlyph));
    }
    readAll_->setVisible(!mobile_ && !s.notifications.empty());
    actions_->setVisible(mobile_ && !s.notifications.empty());
    error_->setVisible(s.error.has_value());
    error_->setText(s.error.value_or(QString()));
    const bool none = s.notifications.empty() && !s.loading;
    empty_->setVisible(none);
    scroll_->setVisible(!none);
    if (s.notifications == shown_) return;
    shown_ = s.notifications;
    // Later: a tile's own click may be what changed the list.
    for (NotificationTile* t : tiles()) {
        t->hide();
        t->setParent(nullptr);
        t->deleteLater();
    }
    for (const auto& n : shown_) {
        auto* tile = new NotificationTile(n, services_, scroll_->widget());
        rows_->insertWidget(rows_->count() - 1, tile);
        const qint64 id = n.id;
        connect(tile, &NotificationTile::openRequested, this, [this, id] { open(id); });
        connect(tile, &NotificationTile::markRequested, this, [this, id] { list_->markRead(id); });
    }
}

QCoro::Task<void> NotificationsDialog::open(qint64 id) {
    std::optional<BackEndUserNotification> chosen;
    for (const auto& n : list_->state().notifications)
        if (n.id == id) chosen = n;
    // Without a document there is nothing to open.
    if (!chosen || !chosen->document || !services_.openDocument) co_return;
    QPointer<NotificationsDialog> self(this);
    const std::shared_ptr<NotificationListCubit> list = list_;
    bool opened = false;
    try {
        opened = co_await services_.openDocument(*chosen);
    } catch (const std::exception&) {
        if (!self) co_return;
        error_->setText(corvanta::tr("notifications.open_failed"));
        error_->show();
        co_return;
    }
    if (!opened) co_return;
    list->markReadQuietly(id);
    // The document is open over the window: the list makes way instead of waiting behind it.
    if (self) Q_EMIT self->closeRequested();
}

NotificationsIcon::NotificationsIcon(NotificationsCubit& news, QWidget* parent)
    : QWidget(parent), news_(news) {
    setAccessibleName(corvanta::tr("common.notifications"));
    // The count known when the bell is made (a page's toolbar made later) is told at once.
    setAccessibleDescription(badgeText());
    setFixedSize(sizeHint());
    connect(&news_, &CubitBase::changed, this, [this] {
        setAccessibleDescription(badgeText());
        update();
    });
}

QString NotificationsIcon::badgeText() const {
    return news_.state().showsBadge() ? QString::number(*news_.state().newsCounter) : QString();
}

void NotificationsIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(
        2, 2, cv::materialIcon(kBellGlyph, 24, cvThemeOf(this).onSurface(), devicePixelRatioF()));
    const QString text = badgeText();
    if (text.isEmpty()) return;
    QFont f = font();
    f.setPixelSize(8);
    const int w = std::max(12, QFontMetrics(f).horizontalAdvance(text) + 4);
    const QRectF badge(width() - w, 0, w, 12);
    QPainterPath path;
    path.addRoundedRect(badge, 6, 6);
    p.fillPath(path, QColor(Qt::red));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);
}

void showNotificationsDialog(QWidget* context, UserNotificationsSource& source,
                             NotificationsCubit* news, NotificationsDialogServices services,
                             std::function<void()> afterReload) {
    QPointer<NotificationsCubit> counter(news);
    auto list = std::make_shared<NotificationListCubit>(source, std::move(afterReload), [counter] {
        if (counter) counter->loadNewsCounter();
    });
    auto* form = new NotificationsDialog(list, std::move(services));
    form->setMobile(checkIsMobile(context));
    auto* dialog = new CorvantaDialog(nullptr, form, {}, {}, context ? context->window() : nullptr);
    if (context) {
        // The window's width, not the dialog's, decides the layout; the listener ends with the
        // dialog.
        QPointer<NotificationsDialog> shown(form);
        auto* breakpoint = new BreakpointListener(context->window(), [shown](bool mobile) {
            if (shown) shown->setMobile(mobile);
        });
        QObject::connect(dialog, &QObject::destroyed, breakpoint, &QObject::deleteLater);
    }
    dialog->setAccessibleName(form->accessibleName());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* window = context ? context->window() : nullptr) {
        // Room for the cards: the list's width where the window has it, and most of its height.
        const int margin = dialogWindowMargin(window->width());
        const int width = std::min(window->width() - 2 * margin, kContentWidth + 2 * 48);
        const int height = std::min(window->height() - 2 * margin, kNotificationsDialogHeight);
        dialog->resize(std::max(width, dialog->minimumSizeHint().width()),
                       std::max(height, dialog->minimumSizeHint().height()));
    }
    QObject::connect(form, &NotificationsDialog::closeRequested, dialog, &QDialog::reject);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    list->reload();
}

}  // namespace corvanta
