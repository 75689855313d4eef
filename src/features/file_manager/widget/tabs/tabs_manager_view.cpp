#include "features/file_manager/widget/tabs/tabs_manager_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/list_view/listing_painter.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr int kTabGap = 6;

QColor tinted(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

}  // namespace

// ---- a tab

FileManagerTabWidget::FileManagerTabWidget(const FileManagerTab& tab, bool open, QWidget* parent)
    : QWidget(parent),
      open_(open),
      label_(new QLabel(this)),
      close_(new CVButton(CVButtonVariant::text, this)) {
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_Hover);
    const QString text = tab.name && !tab.name->isEmpty() ? listing_paint::singleLine(*tab.name)
                                                          : corvanta::tr("common.new");
    label_->setTextFormat(Qt::PlainText);
    label_->setText(text);
    QFont f = label_->font();
    f.setBold(open);
    label_->setFont(f);
    label_->setMinimumWidth(0);
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(text);
    setToolTip(text);
    close_->setChildGlyph(icons::close);
    close_->setGlyphSize(open ? 18 : 14);
    close_->setAccessibleName(corvanta::tr("file_manager_screens.close_tab"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(open ? 8 : 6, 0, 4, 0);
    row->setSpacing(6);
    row->addSpacing(open ? 28 : 22);  // the drive icon, painted
    row->addWidget(label_, 1);
    row->addWidget(close_);
    connect(close_, &QAbstractButton::clicked, this, &FileManagerTabWidget::closeRequested);
}

QString FileManagerTabWidget::label() const {
    return label_->text();
}

void FileManagerTabWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT openRequested();
    QWidget::mousePressEvent(event);
}

void FileManagerTabWidget::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void FileManagerTabWidget::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void FileManagerTabWidget::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A tab that is neither open nor hovered sits inset by 6 at top and bottom.
    const int inset = open_ || hovered_ ? 0 : 6;
    QRectF r = QRectF(rect()).adjusted(0.5, inset + 0.5, -0.5, -inset - 0.5);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, theme.card);
    if (open_) p.fillPath(path, tinted(theme.primaryColor(), 0.2));
    p.setPen(QPen(theme.hint, 1));
    p.drawPath(path);
    // The drive icon's square.
    const int side = open_ ? 28 : 22;
    const QRect icon(open_ ? 8 : 6, (height() - side) / 2, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.highlight);
    p.drawRoundedRect(icon, 10, 10);
}

// ---- panes

struct TabsManagerView::Pane {
    QWidget* column = nullptr;
    QWidget* stripBox = nullptr;
    QHBoxLayout* strip = nullptr;
    QScrollArea* scroll = nullptr;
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
    mobile_ = parent && parent->width() < kMobileWidth;
    // A connection without stored tabs starts with one pane holding one new tab.
    if (tabs_.state().openTabs.empty()) tabs_.openNewTabView();
    cv::bind(tabs_, this, [this](const TabsManagerState&) { rebuild(); });
    cv::bind(context_.directory.toolbar, this,
             [this](const file_manager::ToolbarState&) { update(); });
}

TabsManagerView::~TabsManagerView() {
    for (auto& pane : panes_) dropContent(*pane);
}

void TabsManagerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool mobile = width() < kMobileWidth;
    if (mobile != mobile_) {
        mobile_ = mobile;
        rebuild();
    }
}

void TabsManagerView::dropContent(Pane& pane) {
    if (pane.content) {
        pane.contentLayout->removeWidget(pane.content);
        delete pane.content;
        pane.content = nullptr;
    }
    // The view owned the tab's holder: it closes with it; its state stays stored.
    if (pane.holder) {
        pane.holder->close();
        pane.holder.reset();
    }
    pane.hasContent = false;
}

void TabsManagerView::fillStrip(Pane& pane, int index, const TabPane& tabs, const QString& openId) {
    for (auto* t : pane.tabs) {
        pane.strip->removeWidget(t);
        t->deleteLater();
    }
    pane.tabs.clear();
    int openPosition = 0;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const FileManagerTab tab = tabs[i];
        const bool open = tab.id == openId;
        if (open) openPosition = int(i);
        auto* w = new FileManagerTabWidget(tab, open, pane.stripBox);
        pane.strip->insertWidget(int(i), w);
        pane.tabs << w;
        connect(w, &FileManagerTabWidget::openRequested, this, [this, tab, open] {
            auto& toolbar = context_.directory.toolbar;
            if (open && toolbar.state().selectedTabId == tab.id) return;
            toolbar.setSelectedFileManagerId(tab.id, context_.directory.connectionId);
            tabs_.focusTab(tab);
        });
        connect(w, &FileManagerTabWidget::closeRequested, this,
                [this, tab] { QTimer::singleShot(0, this, [this, tab] { tabs_.closeTab(tab); }); });
    }
    Q_UNUSED(index);
    pane.scroll->horizontalScrollBar()->setValue(openPosition *
                                                 (FileManagerTabWidget::kWidth + kTabGap));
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
    auto* view = new FileManagerView(*holder, context_.directory, pane.contentBox);
    pane.content = view;
    pane.contentLayout->addWidget(view);
    // The tab's label follows the shown folder.
    cv::bindField(
        *holder, view,
        [](const FileManagerState& s) {
            return s.dir() ? std::optional(s.dir()->name) : std::nullopt;
        },
        [this, tab](const std::optional<QString>& name) {
            if (tab.name != name) tabs_.setTabName(tab, name);
        });
}

void TabsManagerView::rebuild() {
    const TabsManagerState& s = tabs_.state();
    const int count = mobile_ ? std::min<int>(1, int(s.tabViews.size())) : int(s.tabViews.size());
    while (int(panes_.size()) > count) {
        dropContent(*panes_.back());
        delete panes_.back()->column;
        panes_.pop_back();
    }
    while (int(panes_.size()) < count) {
        auto pane = std::make_unique<Pane>();
        const int index = int(panes_.size());
        pane->column = new QWidget(this);
        pane->column->setAccessibleName(corvanta::tr("file_manager_screens.tabs"));
        auto* column = new QVBoxLayout(pane->column);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* stripRow = new QWidget(pane->column);
        stripRow->setFixedHeight(kStripHeight);
        auto* stripLayout = new QHBoxLayout(stripRow);
        stripLayout->setContentsMargins(0, 0, 0, 0);
        pane->scroll = new QScrollArea(stripRow);
        pane->scroll->setAccessibleName(corvanta::tr("file_manager_screens.tabs"));
        pane->scroll->setFrameShape(QFrame::NoFrame);
        pane->scroll->setWidgetResizable(true);
        pane->scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->stripBox = new QWidget;
        pane->strip = new QHBoxLayout(pane->stripBox);
        pane->strip->setContentsMargins(0, 0, 0, 0);
        pane->strip->setSpacing(kTabGap);
        pane->strip->addStretch(1);
        pane->scroll->setWidget(pane->stripBox);
        pane->add = new CVButton(CVButtonVariant::text, stripRow);
        pane->add->setChildGlyph(icons::add);
        pane->add->setToolTip(corvanta::tr("file_manager.toolbar.create_tab"));
        pane->add->setAccessibleName(corvanta::tr("file_manager.toolbar.create_tab"));
        connect(pane->add, &QAbstractButton::clicked, this,
                [this, index] { tabs_.openNewTab(index); });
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
