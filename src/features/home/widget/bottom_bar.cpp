/*
 * Builds the navigation for narrow windows: a bar with the connection, the sections and an add
 * button, and the sheets that open over the page. The bar keeps no selection of its own; it is
 * rebuilt from the active tab index and the connections when the connections change, and a tap on
 * another section writes back to both. Work beyond navigation goes through hooks, and an empty
 * hook is skipped. HomeBottomSheet covers its host and frames a content widget, while the two
 * content widgets get a close function from their creator.
 */
#include "features/home/widget/bottom_bar.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui_auto_tabs_scaffold/auto_tabs_scaffold.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/home/widget/navigation_drawer.h"
#include "utils/localization.h"

namespace corvanta {

namespace {
constexpr int kSheetPadding = 10;

// The index is not checked, so it must lie between 0 and 3, the range of the route table;
// rebuild() asks for 1 to 3.
QString tabRoute(int tab) {
    return QString::fromLatin1(kHomeTabRoutes[tab]);
}

// Falls back to the last selected connection because tap() deselects the current one on leaving
// the files tab. The bar can then still name it, and selectShownAndShowFiles() can select it
// again.
std::optional<TenantInfo> shownConnection(const DocumentLibrariesCubit& libraries) {
    if (auto selected = libraries.state().selectedConnection()) return selected;
    return libraries.state().lastSelectedConnection();
}

// A sheet button: runs its action and then closes the sheet.
CVButton* sheetButton(const QString& text, char16_t glyph, std::function<void()> action,
                      std::function<void()> close, QWidget* parent) {
    auto* button = new CVButton(CVButtonVariant::text, text, parent);
    button->setLeadingGlyph(glyph);
    button->setAccessibleName(text);
    button->setMinimumHeight(45);
    button->setEnabled(static_cast<bool>(action));
    if (!action) button->setToolTip(text);
    // The functions are moved into the handler last, after the checks above have read whether an
    // action exists. With the parent as receiver, the connection ends when either the button or
    // the parent is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, parent,
                     [action = std::move(action), close = std::move(close)] {
                         if (action) action();
                         if (close) close();
                     });
    return button;
}

// A group title drawn like a button that takes no input.
QWidget* groupTitle(QWidget* icon, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 4, 0, 4);
    row->setSpacing(10);
    // The icon may be null. Otherwise it is handed over without a parent, and the box becomes its
    // owner here.
    if (icon) {
        icon->setParent(box);
        row->addWidget(icon);
    }
    auto* label = new QLabel(text, box);
    // By default a QLabel guesses whether its text is rich text; plain text shows any markup
    // characters as they are.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    row->addWidget(label, 1);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setAccessibleName(text);
    auto* opacity = new QGraphicsOpacityEffect(box);
    opacity->setOpacity(0.7);
    // The box takes ownership of the effect, which fades the icon and the label together.
    box->setGraphicsEffect(opacity);
    return box;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(8);
    return line;
}
}  // namespace

// ---- BottomBar

BottomBar::BottomBar(const HomeContext& context, TabsRouter& tabs, BottomBarActions actions,
                     QWidget* parent)
    : QWidget(parent), context_(context), tabs_(tabs), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("bottomBar"));
    setAccessibleName(corvanta::tr("home.navigation"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(5);
    // Runs after the layout is installed, because rebuild() fetches that layout and fills it.
    rebuild();
    connect(&context_.libraries, &CubitBase::changed, this, [this] { rebuild(); });
    // The star comes with the first favourite and goes with the last.
    if (context_.favorites)
        connect(context_.favorites, &CubitBase::changed, this, [this] {
            const bool wanted = context_.hasFavorites && context_.hasFavorites();
            // Rebuilds only when the answer and the star disagree: going from no favourites to one
            // does, going from two to three does not.
            if (wanted != (star_ != nullptr)) rebuild();
        });
}

// Throws away the star and the bar and creates them anew from the current state, so nothing
// outside may keep a pointer to them across a change of the connections.
void BottomBar::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        // A tap can change the connections and so lead here while the old bar is still emitting
        // its signal, hence the delayed deletion. The layout item does not own its widget and is
        // deleted separately.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    star_ = nullptr;
    if (context_.hasFavorites && context_.hasFavorites()) {
        auto* star = new CVButton(CVButtonVariant::text, this);
        star->setObjectName(QStringLiteral("favoritesStar"));
        star->setChildGlyph(icons::star);
        star->setAccessibleName(corvanta::tr("home.favorites"));
        connect(star, &QAbstractButton::clicked, this, [this] {
            if (context_.openFavoritesSheet) context_.openFavoritesSheet();
        });
        row->addWidget(star);
        star_ = star;
    }
    const int active = tabs_.activeIndex();
    const auto shown = shownConnection(context_.libraries);
    std::vector<CVBottomNavigationBar::Item> items;
    // The connection keeps position 0 even when none is shown, so positions stay tab indexes.
    items.push_back(
        {shown ? shown->shownName() : QString(), icons::folder,
         active == 0 && shown ? std::optional<char16_t>(icons::arrowDropDown) : std::nullopt,
         [this, active] {
             if (active == 0 && actions_.openConnectionsSheet) actions_.openConnectionsSheet();
         },
         shown ? shown->shownName() : corvanta::tr("common.file_manager")});
    const char16_t glyphs[] = {icons::search, icons::viewKanban, home_glyphs::chat};
    const char* names[] = {"common.global_search", "task_board.titel", "smart_chat.title"};
    for (int tab = 1; tab <= 3; ++tab) {
        items.push_back({QString(), glyphs[tab - 1], std::nullopt,
                         [this, tab, active] {
                             // tap() ignores the active position, so this callback covers it:
                             // pressing the section that is already active leads back to the files
                             // of the shown connection. The active index is copied when the bar is
                             // built.
                             if (active == tab) selectShownAndShowFiles();
                         },
                         corvanta::tr(names[tab - 1])});
    }
    // This entry has position 4, which is no tab. tap() returns for it without changing the active
    // tab, and the callback opens the sheet.
    items.push_back({QString(), icons::add, std::nullopt,
                     [this] {
                         if (actions_.openUploadSheet) actions_.openUploadSheet();
                     },
                     corvanta::tr("file_manager.toolbar.upload_desc")});
    bar_ = new CVBottomNavigationBar(std::move(items), active, this);
    bar_->setObjectName(QStringLiteral("bottomNavigationBar"));
    if (!shown) bar_->button(0)->setEnabled(false);
    for (int tab = 1; tab <= 3; ++tab) {
        // Without the hook no section counts as having a page, so all three are dimmed.
        const bool enabled = context_.hasTabPage && context_.hasTabPage(tabRoute(tab));
        if (CVButton* button = bar_->button(tab)) {
            button->setEnabled(enabled);
            button->setToolTip(corvanta::tr(names[tab - 1]));
        }
    }
    connect(bar_, &CVBottomNavigationBar::tapped, this, [this](int position) { tap(position); });
    row->addWidget(bar_, 1);
}

void BottomBar::selectShownAndShowFiles() {
    // The value is a copy, so it stays valid while the call changes the state it was read from.
    // Without a shown connection only the tab changes.
    if (const auto shown = shownConnection(context_.libraries))
        context_.libraries.setSelectedWorkspace(*shown);
    tabs_.setActiveIndex(0);
}

// Switches to another section. Position 0 selects the connection again, positions 1 to 3 give up
// the selection, and any other position is ignored.
void BottomBar::tap(int position) {
    const int active = tabs_.activeIndex();
    if (position == active) return;
    switch (position) {
        case 0:
            selectShownAndShowFiles();
            return;
        case 1:
            if (actions_.startEmptySearch) actions_.startEmptySearch();
            break;
        case 2:
        case 3:
            break;
        default:
            return;
    }
    // The index is set before the connection is deselected, because a change of the connections
    // rebuilds the bar and the rebuild reads the active index.
    tabs_.setActiveIndex(position);
    if (actions_.clearSelectedFileManager) actions_.clearSelectedFileManager();
    context_.libraries.deselectSelectedWorkspace();
}

// ---- HomeBottomSheet

HomeBottomSheet::HomeBottomSheet(QWidget* host, QWidget* content)
    : QWidget(host), content_(content) {
    setObjectName(QStringLiteral("homeBottomSheet"));
    setAccessibleName(content->accessibleName());
    setFocusPolicy(Qt::StrongFocus);
    content_->setParent(this);
    content_->setAutoFillBackground(true);
    // The sheet is a child of the host but not in its layout, so it follows the host's size
    // through this filter.
    host->installEventFilter(this);
    place();
    show();
    raise();
    // Escape reaches keyPressEvent() only while the sheet or a child that passes the key on has
    // the focus.
    setFocus();
}

void HomeBottomSheet::close() {
    hide();
    // Deletion waits for the event loop because close() is called from the sheet's own mouse and
    // key handlers.
    deleteLater();
}

void HomeBottomSheet::place() {
    QWidget* host = parentWidget();
    setGeometry(host->rect());
    // Content taller than the host is cut to its height. Content of 300 in a host of 800 starts at
    // 500; content of 900 in a host of 600 fills it from 0.
    const int height = std::min(content_->sizeHint().height(), host->height());
    content_->setGeometry(0, host->height() - height, host->width(), height);
}

bool HomeBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // The event is only observed; returning false lets the host handle its resize as usual.
    return false;
}

void HomeBottomSheet::mousePressEvent(QMouseEvent*) {
    close();
}

void HomeBottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return close();
    QWidget::keyPressEvent(event);
}

void HomeBottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black at 90 of 255, about 35 percent, leaves the page visible behind the content.
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

// ---- ConnectionsBottomSheet

ConnectionsBottomSheet::ConnectionsBottomSheet(const HomeContext& context, TabsRouter& tabs,
                                               std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("connectionsBottomSheet"));
    setAccessibleName(corvanta::tr("file_manager.workspace.title"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
    list_ = new ConnectionsList(context, tabs, close, true, this);
    column->addWidget(list_);
    auto* add = new CVButton(CVButtonVariant::text, this);
    add->setObjectName(QStringLiteral("addConnectionButton"));
    add->setChildGlyph(icons::add);
    add->setAccessibleName(corvanta::tr("file_manager.workspace.create"));
    add->setToolTip(corvanta::tr("file_manager.workspace.create"));
    add->setEnabled(static_cast<bool>(context.addConnection));
    // The context is held by reference and must outlive the sheet. The hook is read again at the
    // click, and this button does not call the close function itself.
    connect(add, &QAbstractButton::clicked, this, [&context] {
        if (context.addConnection) context.addConnection();
    });
    column->addWidget(add, 0, Qt::AlignLeft);
}

// ---- UplaodBottomSheet

UplaodBottomSheet::UplaodBottomSheet(bool openedFromSearch, Actions actions,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("uploadBottomSheet"));
    setAccessibleName(corvanta::tr("file_manager.toolbar.upload_desc"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
    column->setSpacing(0);
    auto* sparkle = new QLabel(QString(home_glyphs::autoAwesome));
    sparkle->setObjectName(QStringLiteral("materialIcon"));
    // The icon is created without a parent because groupTitle() adopts it.
    column->addWidget(groupTitle(sparkle, corvanta::tr("file_manager.toolbar.smartUpload"), this));
    column->addWidget(divider(this));
    // The close function is passed by copy, since the buttons further down need it too.
    auto* smart = sheetButton(corvanta::tr("file_manager.smart_upload.upload_document"),
                              home_glyphs::description, actions.smartUpload, close, this);
    smart->setObjectName(QStringLiteral("smartUploadDocument"));
    column->addWidget(smart);
    // The second group acts on the selected file manager, so it is left out when there is none or
    // when the sheet was opened from the search. The smart upload above stays in either case.
    if (!openedFromSearch && actions.hasSelectedFileManager) {
        auto* cloud = new CorvantaLogoCloud;
        cloud->setFixedHeight(13);
        column->addWidget(groupTitle(cloud, corvanta::tr("common.file_manager"), this));
        column->addWidget(divider(this));
        auto* folder = sheetButton(corvanta::tr("file_manager.toolbar.new_dictionary"),
                                   home_glyphs::createNewFolder, actions.newFolder, close, this);
        folder->setObjectName(QStringLiteral("newFolder"));
        column->addWidget(folder);
        auto* upload = sheetButton(corvanta::tr("file_manager.smart_upload.upload_document"),
                                   home_glyphs::description, actions.uploadDocument, close, this);
        upload->setObjectName(QStringLiteral("uploadDocument"));
        column->addWidget(upload);
        column->addSpacing(20);
    }
}

}  // namespace corvanta
