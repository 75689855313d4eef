#include "features/file_manager/widget/tabs/tabs_manager_view.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/motion.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_favorites.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/list_view/listing_painter.h"
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"
#include "layout_utils/layout_utils.h"
#include "models/library_description.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr int kTabGap = 6;

// The frame round the active pane of a split view; every press goes through it.
class ActivePaneOutline : public QWidget {
public:
    explicit ActivePaneOutline(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("activePaneOutline"));
        setAccessibleName(corvanta::tr("file_manager_screens.active_pane"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(cvThemeOf(this).primaryColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

// Runs `pressed` at a mouse press anywhere inside `area` (a press on any of its controls).
class PressInsideWatcher : public QObject {
public:
    PressInsideWatcher(QWidget* area, std::function<void()> pressed)
        : QObject(area), area_(area), pressed_(std::move(pressed)) {
        qApp->installEventFilter(this);
    }
    ~PressInsideWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == area_ || area_->isAncestorOf(widget)) pressed_();
        }
        return false;
    }

private:
    QWidget* area_;
    std::function<void()> pressed_;
};

// A tab's title on one line; a title too long for the tab fades out at its end, and the whole
// title is its tooltip.
class TabTitle : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        const QRect r = contentsRect();
        if (r.isEmpty()) return;
        const qreal ratio = devicePixelRatioF();
        QPixmap line(r.size() * ratio);
        line.setDevicePixelRatio(ratio);
        line.fill(Qt::transparent);
        {
            QPainter p(&line);
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(QPoint(0, 0), r.size()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
            if (QFontMetrics(font()).horizontalAdvance(text()) > r.width()) {
                // The end of a title that does not fit fades out over 24 pixels.
                const int fade = std::min(24, r.width());
                QLinearGradient g(r.width() - fade, 0, r.width(), 0);
                g.setColorAt(0, Qt::transparent);
                g.setColorAt(1, Qt::black);
                p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                p.fillRect(QRect(r.width() - fade, 0, fade, r.height()), g);
            }
        }
        QPainter(this).drawPixmap(r.topLeft(), line);
    }
};

QColor tinted(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

}  // namespace

// ---- a tab

TabDriveIcon::TabDriveIcon(bool open, const QString& iconPath, bool favorite, QWidget* parent)
    : QWidget(parent), favorite_(favorite) {
    setAccessibleName(corvanta::tr("file_manager_screens.drive_icon"));
    setLook(open, iconPath, favorite);
}

void TabDriveIcon::setLook(bool open, const QString& iconPath, bool favorite) {
    if (picture_.isNull() || iconPath != iconPath_) {
        iconPath_ = iconPath;
        picture_ = ListTileDriveIcon::bundledIcon(iconPath);
    }
    favorite_ = favorite;
    const int side = open ? 28 : 22;
    setFixedSize(side, side);
    update();
}

void TabDriveIcon::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(favorite_ ? theme.primaryColor() : theme.highlight);
    p.drawRoundedRect(rect(), 10, 10);
    if (!picture_.isNull()) p.drawPixmap(rect().adjusted(4, 4, -4, -4), picture_);
}

TabFavIcon::TabFavIcon(bool open, bool favorite, QWidget* parent)
    : CVButton(CVButtonVariant::soft, parent), favorite_(favorite) {
    setLook(open, favorite);
}

void TabFavIcon::setLook(bool open, bool favorite) {
    favorite_ = favorite;
    const int side = open ? 28 : 22;
    setFixedSize(side, side);
    setChildGlyph(favorite ? icons::star : icons::starBorder);
    setGlyphSize(side - 8);
    setColor(favorite ? std::optional(cvThemeOf(this).primaryColor()) : std::nullopt);
    const QString name = corvanta::tr(favorite ? "file_manager_screens.remove_favorite"
                                               : "file_manager_screens.add_favorite");
    setAccessibleName(name);
    setToolTip(name);
}

FileManagerTabWidget::FileManagerTabWidget(const FileManagerTab& tab, bool open, int pane,
                                           TabLook look, QWidget* parent)
    : QWidget(parent),
      tabId_(tab.id),
      pane_(pane),
      open_(open),
      folderKnown_(look.folderKnown),
      inset_(open ? 0 : kInset),
      tint_(open ? kOpenTint : 0),
      label_(new TabTitle(this)),
      icon_(new TabDriveIcon(open, look.iconPath, look.favorite, this)),
      fav_(new TabFavIcon(open, look.favorite, this)),
      close_(new CVButton(CVButtonVariant::text, this)) {
    makePressable(this, QAccessible::PageTab, [this] { Q_EMIT openRequested(); });
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_Hover);
    label_->setTextFormat(Qt::PlainText);
    label_->setMinimumWidth(0);
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    close_->setChildGlyph(icons::close);
    close_->setAccessibleName(corvanta::tr("file_manager_screens.close_tab"));
    fav_->hide();
    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    row->addWidget(icon_);
    row->addWidget(fav_);
    row->addWidget(label_, 1);
    row->addWidget(close_);
    connect(close_, &QAbstractButton::clicked, this, &FileManagerTabWidget::shrinkOut);
    connect(fav_, &QAbstractButton::clicked, this, &FileManagerTabWidget::favoriteToggled);
    setTab(tab, open, pane, std::move(look));
}

void FileManagerTabWidget::setTab(const FileManagerTab& tab, bool open, int pane, TabLook look) {
    pane_ = pane;
    open_ = open;
    folderKnown_ = look.folderKnown;
    const QString text = tab.name && !tab.name->isEmpty() ? listing_paint::singleLine(*tab.name)
                                                          : corvanta::tr("common.new");
    label_->setText(text);
    QFont f = label_->font();
    f.setBold(open);
    label_->setFont(f);
    setAccessibleName(text);
    setToolTip(text);
    label_->setToolTip(text);
    layout()->setContentsMargins(open ? 8 : 6, 0, 4, 0);
    icon_->setLook(open, look.iconPath, look.favorite);
    fav_->setLook(open, look.favorite);
    setHovered(hovered_);
}

void FileManagerTabWidget::growIn() {
    if (widthMove_) widthMove_->stop();
    setFixedWidth(motion::enabled() ? 0 : kWidth);
    widthMove_ = motion::animateValue(this, 0, kWidth, motion::kTabResize, QEasingCurve::OutCubic,
                                      [this](const QVariant& v) { setFixedWidth(v.toInt()); });
}

void FileManagerTabWidget::shrinkOut() {
    if (closing_) return;
    closing_ = true;
    if (widthMove_) widthMove_->stop();
    widthMove_ = motion::animateValue(this, width(), 0, motion::kTabResize, QEasingCurve::OutCubic,
                                      [this](const QVariant& v) { setFixedWidth(v.toInt()); });
    if (!widthMove_) {
        Q_EMIT closeRequested();
        return;
    }
    connect(widthMove_, &QAbstractAnimation::finished, this, [this] { Q_EMIT closeRequested(); });
}

void FileManagerTabWidget::animate(double& value, QPointer<QVariantAnimation>& running,
                                   double target) {
    if (running) running->stop();
    if (value == target) return;
    running = motion::animateValue(this, value, target, motion::kTabResize,
                                   QEasingCurve::InOutBounce, [this, &value](const QVariant& v) {
                                       value = v.toDouble();
                                       update();
                                   });
}

void FileManagerTabWidget::settleLook() {
    const bool raised = open_ || hovered_ || dragOver_;
    animate(inset_, insetMove_, raised ? 0.0 : double(kInset));
    animate(tint_, tintMove_, dragOver_ ? kDragTint : open_ ? kOpenTint : 0.0);
    // The close button is larger, further in, on an open or hovered tab.
    const bool large = open_ || hovered_;
    const double side = large ? 8 : 4;
    close_->setGlyphSize(large ? 18 : 14);
    close_->setButtonStyle(
        CVButtonStyle::icon(CornerRadii::all(0), QMarginsF(), QMarginsF(side, 0, side, 0)));
}

void FileManagerTabWidget::setDragOver(bool on) {
    if (dragOver_ == on) return;
    dragOver_ = on;
    settleLook();
    update();
}

QString FileManagerTabWidget::label() const {
    return label_->text();
}

void FileManagerTabWidget::setHovered(bool hovered) {
    hovered_ = hovered;
    // The star stands in for the icon while the pointer is over a tab whose folder is known.
    const bool star = hovered_ && folderKnown_;
    fav_->setVisible(star);
    icon_->setVisible(!star);
    settleLook();
    update();
}

void FileManagerTabWidget::mousePressEvent(QMouseEvent* event) {
    // A press counts as hovering, also where no enter came before it (a touch).
    if (!hovered_) setHovered(true);
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->position().toPoint();
        Q_EMIT openRequested();
    }
    QWidget::mousePressEvent(event);
}

void FileManagerTabWidget::mouseMoveEvent(QMouseEvent* event) {
    // Dragged sideways at once: the tab moves within its strip.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() <
            QApplication::startDragDistance())
        return QWidget::mouseMoveEvent(event);
    auto* data = new QMimeData;
    data->setData(QLatin1String(kDragFormat),
                  (QString::number(pane_) + QLatin1Char('\n') + tabId_).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->setHotSpot(pressedAt_);
    drag->exec(Qt::MoveAction);
}

void FileManagerTabWidget::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void FileManagerTabWidget::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void FileManagerTabWidget::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A tab that is neither open, hovered nor a drag's target sits inset at top and bottom; the
    // open one is tinted with the primary colour, a drag's target more strongly. Both move there
    // smoothly.
    QRectF r = QRectF(rect()).adjusted(0.5, inset_ + 0.5, -0.5, -inset_ - 0.5);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, theme.card);
    if (tint_ > 0) p.fillPath(path, tinted(theme.primaryColor(), std::clamp(tint_, 0.0, 1.0)));
    p.setPen(QPen(theme.hint, 1));
    p.drawPath(path);
}

// ---- panes

struct TabsManagerView::Pane {
    QWidget* column = nullptr;
    QWidget* stripBox = nullptr;
    QHBoxLayout* strip = nullptr;
    QScrollArea* scroll = nullptr;
    // The offset the strip opens at (its open tab's), until it is reached or the user scrolls.
    std::shared_ptr<std::optional<int>> openingScroll = std::make_shared<std::optional<int>>();
    bool filled = false;
    CVButton* add = nullptr;
    QList<FileManagerTabWidget*> tabs;
    QWidget* contentBox = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QWidget* content = nullptr;
    QString contentTabId;
    std::optional<DocumentLibraryInfo> contentConfig;
    bool hasContent = false;
    std::shared_ptr<FileManagerCubit> holder;
};

TabsManagerView::TabsManagerView(TabsManagerCubit& tabs, TabsPageContext context, QWidget* parent)
    : QWidget(parent), tabs_(tabs), context_(std::move(context)), row_(new QHBoxLayout(this)) {
    setAccessibleName(corvanta::tr("file_manager_screens.panes"));
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    // The window decides, as for every screen: the drawer and the transfers panel beside the
    // tabs never make a split view narrow.
    mobile_ = checkIsMobile(parent ? parent : this);
    outline_ = new ActivePaneOutline(this);
    // A connection without stored tabs starts with one pane holding one new tab.
    if (tabs_.state().openTabs.empty()) tabs_.openNewTabView();
    cv::bind(tabs_, this, [this](const TabsManagerState&) { rebuild(); });
    // A favourite added or removed elsewhere (the drawer, another tab) redraws the stars.
    if (CubitBase* favorites = context_.favorites ? context_.favorites->changeSource() : nullptr)
        connect(favorites, &CubitBase::changed, this,
                [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
    cv::bind(context_.directory.toolbar, this,
             [this](const file_manager::ToolbarState&) { placeOutline(); });
    new BreakpointListener(this, [this](bool mobile) {
        if (mobile == mobile_) return;
        mobile_ = mobile;
        rebuild();
    });
}

void TabsManagerView::placeOutline() {
    const auto& selected = context_.directory.toolbar.state().selectedTabId;
    QWidget* active = nullptr;
    if (selected)
        for (std::size_t i = 0; i < panes_.size(); ++i)
            if (panes_[i]->hasContent && panes_[i]->contentTabId == *selected) {
                selectedPane_ = int(i);
                if (panes_.size() > 1) active = panes_[i]->column;
            }
    outline_->setVisible(active != nullptr);
    if (!active) return;
    outline_->setGeometry(active->geometry());
    outline_->raise();
}

bool TabsManagerView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move) {
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this)
            placeOutline();
        return QWidget::eventFilter(watched, event);
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        if (panes_[i]->stripBox != watched) continue;
        auto* drop = static_cast<QDropEvent*>(event);
        const QByteArray data =
            drop->mimeData()->data(QLatin1String(FileManagerTabWidget::kDragFormat));
        const QStringList parts = QString::fromUtf8(data).split(QLatin1Char('\n'));
        // Only a tab of this very strip moves here.
        if (parts.size() != 2 || parts[0] != QString::number(i)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        if (type == QEvent::Drop) moveDroppedTab(int(i), parts[1], drop->position().toPoint().x());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TabsManagerView::moveDroppedTab(int pane, const QString& tabId, int x) {
    const TabsManagerState& s = tabs_.state();
    if (pane < 0 || pane >= int(s.tabViews.size())) return;
    const TabPane& tabs = s.tabViews[std::size_t(pane)];
    int oldIndex = -1;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].id == tabId) oldIndex = int(i);
    if (oldIndex < 0) return;
    // The position among the tabs before the move: how many tab middles lie left of the drop.
    const int step = FileManagerTabWidget::kWidth + kTabGap;
    const int newIndex = std::clamp((x + step / 2) / step, 0, int(tabs.size()));
    if (newIndex == oldIndex || newIndex == oldIndex + 1) return;
    tabs_.moveTab(newIndex, oldIndex, pane);
}

TabsManagerView::~TabsManagerView() {
    for (auto& pane : panes_) dropContent(*pane);
}

void TabsManagerView::dropContent(Pane& pane) {
    // The content goes after the event that replaced it, which may be its own (a click on a
    // library of the chooser, a row that closes the tab); hidden at once, and its holder kept
    // alive until then.
    if (pane.content) {
        pane.contentLayout->removeWidget(pane.content);
        pane.content->hide();
        if (pane.holder) connect(pane.content, &QObject::destroyed, [keep = pane.holder] {});
        pane.content->deleteLater();
        pane.content = nullptr;
    }
    // The view owned the tab's holder: it closes with it; its state stays stored.
    if (pane.holder) {
        pane.holder->close();
        pane.holder.reset();
    }
    pane.hasContent = false;
}

std::optional<FileManagerTab> TabsManagerView::tabById(const QString& id) const {
    for (const TabPane& pane : tabs_.state().tabViews)
        for (const FileManagerTab& tab : pane)
            if (tab.id == id) return tab;
    return std::nullopt;
}

void TabsManagerView::connectTab(FileManagerTabWidget* w) {
    const QString id = w->tabId();
    connect(w, &FileManagerTabWidget::favoriteToggled, this, [this, id] {
        auto* favorites = context_.favorites;
        const auto tab = tabById(id);
        const auto holder = context_.listings.getCubit(id);
        if (!favorites || !tab || !tab->config || !holder || !holder->state().dir()) return;
        const FileManagerDirectory folder = *holder->state().dir();
        if (const auto favorite = favorites->getFileManagerFavorite(*tab->config, folder))
            favorites->removeFavorite(*favorite);
        else
            favorites->addFileManagerFavorite(*tab->config, folder);
        // The tabs show the new state (after this press has ended).
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    // A drag of the program's items resting on a tab that is not its pane's open one opens it;
    // over the open tab no drop is possible. A tab that closes meanwhile takes its region with
    // it.
    if (context_.directory.drag)
        new FileLongHoverRegion(
            *w, [w] { Q_EMIT w->openRequested(); }, context_.directory.clock,
            FileLongHoverRegion::kDelay, [w] { return !w->isOpen() && !w->isClosing(); },
            [w](bool on) { w->setDragOver(on); });
    connect(w, &FileManagerTabWidget::openRequested, this, [this, w, id] {
        const auto tab = tabById(id);
        if (!tab || w->isClosing()) return;
        auto& toolbar = context_.directory.toolbar;
        if (w->isOpen() && toolbar.state().selectedTabId == id) return;
        toolbar.setSelectedFileManagerId(id, context_.directory.connectionId);
        tabs_.focusTab(*tab);
    });
    connect(w, &FileManagerTabWidget::closeRequested, this, [this, id] {
        QTimer::singleShot(0, this, [this, id] {
            if (const auto tab = tabById(id)) tabs_.closeTab(*tab);
        });
    });
}

void TabsManagerView::fillStrip(Pane& pane, int index, const TabPane& tabs, const QString& openId) {
    // Tabs that stay keep their widgets; closed ones go, new ones are made.
    QHash<QString, FileManagerTabWidget*> kept;
    for (auto* t : pane.tabs) kept.insert(t->tabId(), t);
    QList<FileManagerTabWidget*> shown;
    int openPosition = 0;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const FileManagerTab& tab = tabs[i];
        const bool open = tab.id == openId;
        if (open) openPosition = int(i);
        // The tab's shown folder, as its listing has it now, and whether it is a favourite.
        TabLook look{context_.driveIconPath, false, false};
        if (auto holder = context_.listings.getCubit(tab.id);
            holder && holder->state().dir() && tab.config && context_.favorites) {
            look.folderKnown = true;
            look.favorite =
                context_.favorites->getFileManagerFavorite(*tab.config, *holder->state().dir())
                    .has_value();
        }
        FileManagerTabWidget* w = kept.take(tab.id);
        if (w) {
            w->setTab(tab, open, index, look);
        } else {
            w = new FileManagerTabWidget(tab, open, index, look, pane.stripBox);
            connectTab(w);
            // The last tab of a pane grows in as it first shows.
            if (i + 1 == tabs.size()) w->growIn();
        }
        shown << w;
    }
    for (auto* gone : std::as_const(kept)) {
        pane.strip->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    for (int i = 0; i < shown.size(); ++i) {
        if (pane.strip->indexOf(shown[i]) == i) continue;
        pane.strip->removeWidget(shown[i]);
        pane.strip->insertWidget(i, shown[i]);
    }
    pane.tabs = shown;
    if (!pane.filled) {
        pane.filled = true;
        // The strip opens scrolled to its open tab, once its tabs are laid out (a value set
        // now would be clamped to the empty strip's range).
        if (openPosition > 0)
            *pane.openingScroll = openPosition * (FileManagerTabWidget::kWidth + kTabGap);
    }
}

void TabsManagerView::scrollNewTabIntoSight(int index) {
    if (index < 0 || index >= shownPanes()) return;
    QPointer<QScrollArea> strip = panes_[std::size_t(index)]->scroll;
    // After the new tab has grown in.
    QTimer::singleShot(motion::duration(motion::kTabResize), this, [strip] {
        if (!strip || !strip->isVisible()) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar* bar = strip->horizontalScrollBar();
        motion::animateValue(bar, bar->value(), bar->maximum(), motion::kTabStripScroll,
                             QEasingCurve::InOutCubic,
                             [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    });
}

void TabsManagerView::showContent(Pane& pane, const FileManagerTab* open) {
    const QString id = open ? open->id : QString();
    const auto config = open ? open->config : std::nullopt;
    if (pane.hasContent && pane.contentTabId == id && pane.contentConfig == config) return;
    dropContent(pane);
    pane.hasContent = true;
    pane.contentTabId = id;
    pane.contentConfig = config;
    if (!open) return;
    const FileManagerTab tab = *open;
    const auto closeLater = [this, tab] {
        QTimer::singleShot(0, this, [this, tab] { tabs_.closeTab(tab); });
    };
    if (!tab.config) {
        auto* card = context_.libraryChooser ? context_.libraryChooser(tab, pane.contentBox)
                                             : new QWidget(pane.contentBox);
        if (card->accessibleName().isEmpty())
            card->setAccessibleName(corvanta::tr("file_manager_screens.tab_content"));
        // A press on the card makes its tab the active one, as a press in a listing does.
        new PressInsideWatcher(card, [this, tab] {
            auto& toolbar = context_.directory.toolbar;
            if (toolbar.state().selectedTabId == tab.id) return;
            toolbar.setSelectedFileManagerId(tab.id, context_.directory.connectionId);
            tabs_.focusTab(tab);
        });
        pane.content = card;
        pane.contentLayout->addWidget(card);
        return;
    }
    const QString libraryId = tab.config->lib.id;
    if (context_.libraryConnected && !context_.libraryConnected(libraryId)) {
        // The library left the connection: the tab closes itself after this frame.
        closeLater();
        return;
    }
    std::shared_ptr<FileManagerCubit> holder = context_.listings.getCubit(tab.id);
    if (!holder || holder->isClosed()) {
        auto repository = context_.listings.getRepository(libraryId);
        if (!repository) {
            // Damaged stored state: a library without repository cannot be listed.
            closeLater();
            return;
        }
        holder =
            std::make_shared<FileManagerCubit>(repository, tab.id, context_.listings.environment());
    }
    context_.listings.setCubit(holder);
    pane.holder = holder;
    // The root crumb names the tab's site and library unless the page gives one label for all.
    DirectoryViewContext directory = context_.directory;
    if (directory.rootLabel.isEmpty())
        directory.rootLabel = tab.config->site.displayName.isEmpty()
                                  ? tab.config->lib.name
                                  : libraryDescription(*tab.config, directory.localConnection);
    auto* view = new FileManagerView(*holder, directory, pane.contentBox);
    pane.content = view;
    pane.contentLayout->addWidget(view);
    // The tab's label follows the shown folder. The name is set from the event loop, never
    // inside the rebuild that builds this content (a listing known already gives its name at
    // once), where the change would not reach the strip. The tab is looked up by its id as it is
    // then: its name changes with every folder, and the tabs' operations find a tab by its whole
    // value.
    cv::bindField(
        *holder, view,
        [](const FileManagerState& s) {
            return s.dir() ? std::optional(s.dir()->name) : std::nullopt;
        },
        [this, id = tab.id](const std::optional<QString>& name) {
            QTimer::singleShot(0, this, [this, id, name] {
                for (const TabPane& pane : tabs_.state().tabViews)
                    for (const FileManagerTab& current : pane)
                        if (current.id == id && current.name != name) {
                            tabs_.setTabName(current, name);
                            return;
                        }
            });
        });
}

void TabsManagerView::rebuild() {
    const TabsManagerState& s = tabs_.state();
    const int count = mobile_ ? std::min<int>(1, int(s.tabViews.size())) : int(s.tabViews.size());
    while (int(panes_.size()) > count) {
        dropContent(*panes_.back());
        // The pane's own close may be what removed it.
        panes_.back()->column->hide();
        panes_.back()->column->deleteLater();
        panes_.pop_back();
    }
    while (int(panes_.size()) < count) {
        auto pane = std::make_unique<Pane>();
        const int index = int(panes_.size());
        pane->column = new QWidget(this);
        pane->column->installEventFilter(this);
        pane->column->setAccessibleName(corvanta::tr("file_manager_screens.tabs"));
        auto* column = new QVBoxLayout(pane->column);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* stripRow = new QWidget(pane->column);
        stripRow->setFixedHeight(kStripHeight);
        auto* stripLayout = new QHBoxLayout(stripRow);
        stripLayout->setContentsMargins(0, 0, 0, 0);
        pane->stripBox = new QWidget;
        pane->stripBox->setAcceptDrops(true);
        pane->stripBox->installEventFilter(this);
        pane->strip = new QHBoxLayout(pane->stripBox);
        pane->strip->setContentsMargins(0, 0, 0, 0);
        pane->strip->setSpacing(kTabGap);
        pane->strip->addStretch(1);
        pane->scroll = new AdaptivHorizontalScroll(pane->stripBox, stripRow);
        pane->scroll->setAccessibleName(corvanta::tr("file_manager_screens.tabs"));
        {
            // The opening offset is kept until the laid-out strip reaches it; the user's own
            // scrolling ends the wait.
            QScrollBar* bar = pane->scroll->horizontalScrollBar();
            auto opening = pane->openingScroll;
            auto applying = std::make_shared<bool>(false);
            connect(bar, &QScrollBar::rangeChanged, pane->scroll, [bar, opening, applying] {
                if (!*opening) return;
                *applying = true;
                bar->setValue(**opening);
                *applying = false;
                if (bar->value() == **opening) opening->reset();
            });
            connect(bar, &QScrollBar::valueChanged, pane->scroll, [opening, applying] {
                if (!*applying) opening->reset();
            });
        }
        pane->add = new CVButton(CVButtonVariant::text, stripRow);
        pane->add->setChildGlyph(icons::add);
        pane->add->setColor(cvThemeOf(this).onSurface());
        pane->add->setButtonStyle(CVButtonStyle::icon());
        pane->add->setToolTip(corvanta::tr("file_manager.toolbar.create_tab"));
        pane->add->setAccessibleName(corvanta::tr("file_manager.toolbar.create_tab"));
        connect(pane->add, &QAbstractButton::clicked, this, [this, index] {
            tabs_.openNewTab(index);
            scrollNewTabIntoSight(index);
        });
        stripLayout->addWidget(pane->scroll, 1);
        stripLayout->addWidget(pane->add);
        pane->contentBox = new QWidget(pane->column);
        pane->contentBox->setAccessibleName(corvanta::tr("file_manager_screens.tab_content"));
        pane->contentLayout = new QVBoxLayout(pane->contentBox);
        pane->contentLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(stripRow);
        column->addWidget(pane->contentBox, 1);
        row_->addWidget(pane->column, 1);
        panes_.push_back(std::move(pane));
    }
    for (int i = 0; i < count; ++i) {
        Pane& pane = *panes_[std::size_t(i)];
        const TabPane& tabs = s.tabViews[std::size_t(i)];
        auto openIt = s.openTabs.find(i);
        const QString openId = openIt == s.openTabs.end() ? QString() : openIt->second;
        fillStrip(pane, i, tabs, openId);
        const FileManagerTab* open = nullptr;
        for (const auto& t : tabs)
            if (t.id == openId) open = &t;
        // A pane whose open-tab entry names none of its tabs shows its first tab.
        if (!open && !tabs.empty()) open = &tabs.front();
        showContent(pane, open);
    }
    keepToolbarOnShownTab();
    placeOutline();
}

void TabsManagerView::keepToolbarOnShownTab() {
    auto& toolbar = context_.directory.toolbar;
    const auto& selected = toolbar.state().selectedTabId;
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (selected && panes_[i]->hasContent && panes_[i]->contentTabId == *selected) {
            selectedPane_ = int(i);
            return;
        }
    if (panes_.empty()) return;
    Pane& pane = *panes_[std::size_t(std::clamp(selectedPane_, 0, int(panes_.size()) - 1))];
    if (!pane.hasContent || pane.contentTabId.isEmpty()) return;
    if (pane.holder && !pane.holder->isClosed())
        toolbar.setSelectedFileManager(pane.holder.get(), context_.directory.connectionId);
    else
        toolbar.setSelectedFileManagerId(pane.contentTabId, context_.directory.connectionId);
}

QList<FileManagerTabWidget*> TabsManagerView::tabsOf(int pane) const {
    return pane < shownPanes() ? panes_[std::size_t(pane)]->tabs : QList<FileManagerTabWidget*>{};
}

CVButton* TabsManagerView::addButton(int pane) const {
    return pane < shownPanes() ? panes_[std::size_t(pane)]->add : nullptr;
}

QWidget* TabsManagerView::contentOf(int pane) const {
    return pane < shownPanes() ? panes_[std::size_t(pane)]->content : nullptr;
}

FileManagerCubit* TabsManagerView::holderOf(int pane) const {
    return pane < shownPanes() ? panes_[std::size_t(pane)]->holder.get() : nullptr;
}

}  // namespace corvanta
