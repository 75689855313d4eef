/*
 * Shows the tabs of the selected connection, and can also start from the address of one library
 * and lead into that same area. The selected workspace id in the libraries state drives the area:
 * each new id reaches follow, which retires the old toolbar and tabs view and builds new ones. The
 * stand-alone page runs init as a coroutine from its constructor; it registers and selects the
 * library and prepares its tab before it creates the area, so the area finds everything in place.
 * Both share one toolbar holder and the tabs and listings singletons.
 */
#include "features/file_manager/pages/file_manager_page.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/tabs_manager_cubit.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/tabs/tabs_manager_view.h"
#include "features/theme/theme_cubit.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {
namespace {

// Walks a tab's listing down the named folders; a folder that is not there leaves the tab where
// the walk stopped.
QCoro::Task<void> openFolder(std::shared_ptr<FileManagerCubit> holder, QStringList names) {
    // The holder is a by-value parameter, so the coroutine's own frame keeps the cubit alive until
    // the walk ends, even if its tab is closed meanwhile. The error ends here because init does
    // not await this task and so could not catch it.
    try {
        co_await holder->navigateToByPath(std::move(names));
    } catch (const std::exception&) {
    }
}

}  // namespace

// ---- the area

FileManagerTabPage::FileManagerTabPage(FileManagerAreaServices services,
                                       file_manager::ToolbarCubit* toolbar, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("FileManagerTabPage"));
    setAccessibleName(corvanta::tr("file_manager_screens.area"));
    // toolbar_ is the pointer used from here on in both cases; ownToolbar_ is filled only when the
    // area has to delete the holder itself.
    if (!toolbar) {
        ownToolbar_ = std::make_unique<file_manager::ToolbarCubit>();
        toolbar = ownToolbar_.get();
    }
    toolbar_ = toolbar;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bodyRow_ = new QHBoxLayout;
    bodyRow_->setContentsMargins(0, 0, 0, 0);
    bodyRow_->setSpacing(0);
    layout->addLayout(bodyRow_, 1);
    if (services_.transfersPanel) {
        // The side panel belongs to the wide layout; narrow windows keep the transfers in the
        // home page's end drawer. The panel shows and hides itself inside its box.
        panelBox_ = new QWidget(this);
        panelBox_->setObjectName(QStringLiteral("transfersPanelBox"));
        panelBox_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        auto* boxLayout = new QHBoxLayout(panelBox_);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        if (QWidget* panel = services_.transfersPanel(panelBox_)) boxLayout->addWidget(panel);
        bodyRow_->addWidget(panelBox_);
        panelBox_->setVisible(!checkIsMobile(parent ? parent : this));
        new BreakpointListener(this, [this](bool narrow) { panelBox_->setVisible(!narrow); });
    }
    // The binding also hands over the value present now, so a connection that is already selected
    // gets its tabs during construction. toolbar_, bodyRow_ and the panel box therefore have to
    // exist before this call.
    cv::bindField(services_.libraries, this, &DocumentLibrariesState::selectedWorkspaceId,
                  [this](const std::optional<QString>& selected) { follow(selected); });
}

// The QWidget base would delete these children only after the members are gone, and they work with
// members such as ownToolbar_ and drag_, so they are deleted by hand here. A retired widget that
// the event loop has already deleted reads as null in its QPointer, and deleting null does
// nothing.
FileManagerTabPage::~FileManagerTabPage() {
    // The tabs view closes its holders while the toolbar it reads still lives.
    delete toolbarView_;
    delete view_;
    for (const QPointer<QWidget>& widget : std::as_const(retired_)) delete widget.data();
}

void FileManagerTabPage::retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    // The toolbar sits in the outer layout and the tabs view in bodyRow_. The widget is taken out
    // of both, since removing it from a layout that does not hold it has no effect.
    layout()->removeWidget(widget);
    bodyRow_->removeWidget(widget);
    widget->deleteLater();
    // Entries whose widget has been deleted in the meantime read as null; dropping them keeps the
    // list from growing with each switch of connection.
    retired_.removeAll(nullptr);
    retired_.append(widget);
}

void FileManagerTabPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    setAccessibleName(corvanta::tr("file_manager_screens.area"));
    // The toolbar is made anew in the new language; the tabs view keeps its listings.
    if (!toolbarView_ || !view_ || !services_.toolbar) return;
    // The language may have been chosen in the toolbar's own user menu.
    retire(toolbarView_);
    // The builder is asked with the current connection id, so the new toolbar works on the tabs
    // that are already shown.
    toolbarView_ =
        services_.toolbar(*toolbar_, services_.tabs.getTabsManagerCubit(connectionId_), this);
    // A builder may return null, and then the area has no toolbar. The cast holds because the
    // constructor installs a QVBoxLayout; index 0 puts the toolbar above the body row.
    if (toolbarView_) static_cast<QVBoxLayout*>(layout())->insertWidget(0, toolbarView_);
}

void FileManagerTabPage::follow(const std::optional<QString>& selected) {
    // No selection and an empty id are treated alike: the old views are retired and the area stays
    // empty.
    const QString id = selected.value_or(QString());
    // The same id is skipped only while a view exists. Going from t1 to t1 keeps the view with its
    // listings, going from t1 to t2 rebuilds it, and the first call builds even if the ids match.
    if (view_ && id == connectionId_) return;
    // The connection may change from a press inside them (a tab's chooser, the toolbar's menu):
    // the old ones go after it, the toolbar first as before.
    retire(toolbarView_);
    toolbarView_ = nullptr;
    retire(view_);
    view_ = nullptr;
    connectionId_ = id;
    if (id.isEmpty()) return;
    std::optional<TenantInfo> connection;
    // Ids are matched without regard to case. A selected id that matches no connection still gets
    // its tabs view, treated as not local and with an empty icon path.
    for (const auto& c : services_.libraries.state().connectionList())
        if (c.tenantId.compare(id, Qt::CaseInsensitive) == 0) connection = c;
    // A reference to the cubit itself, so the check handed to the tabs view below captures neither
    // the page nor a local that ends with this call.
    DocumentLibrariesCubit& libraries = services_.libraries;
    DirectoryViewContext directory{services_.settings,
                                   *toolbar_,
                                   services_.clock,
                                   services_.thumbnails,
                                   id,
                                   connection && connection->isLocalConnection(),
                                   QString(),
                                   services_.checkAuth};
    directory.actions = services_.actions;
    directory.sharingMode = libraries.appMode() == AppMode::sharing;
    directory.linkExpired = services_.linkExpired;
    directory.auth = services_.auth;
    directory.tagPressed = services_.tagPressed;
    directory.photos = services_.photos;
    if (services_.actions) {
        // Drag and drop comes only together with the item actions. A shared drag state takes
        // precedence; otherwise the area makes one on first need and keeps it when the connection
        // changes.
        if (!services_.drag && !drag_) drag_ = std::make_unique<FileDragDropCubit>();
        directory.drag = services_.drag ? services_.drag : drag_.get();
        directory.dragFolder = QDir::tempPath() + QStringLiteral("/Corvanta");
    }
    TabsManagerCubit& tabs = services_.tabs.getTabsManagerCubit(id);
    if (services_.toolbar) {
        toolbarView_ = services_.toolbar(*toolbar_, tabs, this);
        if (toolbarView_) static_cast<QVBoxLayout*>(layout())->insertWidget(0, toolbarView_);
    }
    view_ = new TabsManagerView(
        tabs,
        TabsPageContext{services_.listings, std::move(directory),
                        [&libraries](const QString& libraryId) {
                            return libraries.checkExistingTenant(libraryId);
                        },
                        services_.libraryChooser, connection ? connection->iconPath() : QString(),
                        services_.favorites},
        this);
    // Index 0 keeps the tabs to the left of the transfers box, and the stretch of 1 gives them the
    // width the box does not take.
    bodyRow_->insertWidget(0, view_, 1);
}

// ---- the stand-alone entry

FileManagerPageArgs FileManagerPageArgs::fromQuery(const QUrlQuery& query) {
    // Values are decoded before the path is split, so "%2FReports%2F2024" and "/Reports/2024" give
    // the same names, and an encoded slash separates names as well.
    const auto value = [&](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    FileManagerPageArgs args;
    // "/Reports/2024": the text before the first slash is dropped, empty names too.
    QStringList names = value("path").split(QLatin1Char('/'));
    // "//Reports//x/" splits into six parts, five of which remain after the first is dropped;
    // removing the empty ones leaves Reports and x. A path without a leading slash loses its first
    // name: "Reports/2024" gives only 2024.
    if (!names.isEmpty()) names.removeFirst();
    names.removeAll(QString());
    args.folderNames = names;
    args.driveId = value("driveId");
    args.siteId = value("siteId");
    args.upn = value("upn");
    // queryItemValue gives an empty text for a missing key too, so hasQueryItem is asked to tell a
    // missing themeMode from an empty one.
    args.themeMode = themeModeFromQuery(query.hasQueryItem(QStringLiteral("themeMode"))
                                            ? std::optional(value("themeMode"))
                                            : std::nullopt);
    return args;
}

// error_ and back_ are made as children of errorView_, so errorView_ must stay declared before
// them in the class: members are initialised in declaration order, not in the order of this list.
FileManagerPage::FileManagerPage(FileManagerPageArgs args, FileManagerPageServices services,
                                 QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      services_(std::move(services)),
      toolbar_(std::make_unique<file_manager::ToolbarCubit>()),
      stack_(new QStackedLayout(this)),
      loadingView_(new QWidget(this)),
      errorView_(new QWidget(this)),
      error_(new QLabel(errorView_)),
      back_(new CVButton(CVButtonVariant::solid, corvanta::tr("file_manager_screens.back"),
                         errorView_)) {
    setObjectName(QStringLiteral("FileManagerPage"));
    setAccessibleName(corvanta::tr("file_manager_screens.opening_library"));
    // Logo, progress, centred.
    auto* column = new QVBoxLayout(loadingView_);
    column->addStretch(1);
    auto* logo = new CorvantaLogo(loadingView_);
    logo->setFixedHeight(200);
    logo->setAccessibleName(corvanta::tr("file_manager_screens.logo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(50);
    auto* progress = new CircularProgress(36, 4, loadingView_);
    progress->setAccessibleName(corvanta::tr("file_manager_screens.loading"));
    column->addWidget(progress, 0, Qt::AlignHCenter);
    column->addSpacing(50);
    column->addStretch(1);
    loadingView_->setAccessibleName(corvanta::tr("file_manager_screens.loading"));

    auto* errorColumn = new QVBoxLayout(errorView_);
    errorColumn->addStretch(1);
    error_->setTextFormat(Qt::PlainText);  // server messages are shown as they are
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setAccessibleName(corvanta::tr("file_manager_screens.open_failed"));
    errorColumn->addWidget(error_);
    back_->setAccessibleName(corvanta::tr("file_manager_screens.back"));
    errorColumn->addWidget(back_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    errorView_->setAccessibleName(corvanta::tr("file_manager_screens.open_failed"));
    // back_ is declared as a plain QWidget but is always made as a CVButton above, which is what
    // the cast relies on. Without a leave callback a press does nothing.
    connect(static_cast<CVButton*>(back_), &QAbstractButton::clicked, this, [this] {
        if (services_.leave) services_.leave();
    });

    stack_->addWidget(loadingView_);
    stack_->addWidget(errorView_);
    stack_->setCurrentWidget(loadingView_);

    // The theme first, then the start without waiting for it.
    if (services_.setTheme) services_.setTheme(args_.themeMode);
    // The task starts at once and runs on without its handle being kept. With an empty driveId it
    // fails inside this constructor, so finished can be emitted before a caller is able to
    // connect; loading() and errorText() tell the outcome in that case.
    init();
}

FileManagerPage::~FileManagerPage() {
    // toolbar_ is a member and would be gone by the time the QWidget base deletes its children, so
    // the area that uses it goes first.
    delete area_;
    area_ = nullptr;
}

QString FileManagerPage::errorText() const {
    return stack_->currentWidget() == errorView_ ? error_->text() : QString();
}

void FileManagerPage::fail(const QString& message) {
    // The state, the text and the shown view are all set before the signal, so a handler reads the
    // final result. init returns right after this call and touches nothing of the page once the
    // handlers have run.
    loading_ = false;
    error_->setText(message);
    stack_->setCurrentWidget(errorView_);
    Q_EMIT finished(false);
}

QCoro::Task<void> FileManagerPage::init() {
    // The page can be deleted while the coroutine waits. self then reads null, and the check after
    // each await in this function returns before a member is used.
    QPointer<FileManagerPage> self(this);
    if (args_.driveId.isEmpty() || args_.siteId.isEmpty()) {
        fail(corvanta::tr("file_manager_screens.library_address_incomplete"));
        co_return;
    }
    // Sign-in.
    QString problem;
    // The error text is carried out of the handler in a local, so the page is known to be alive
    // before the message is shown on it.
    try {
        // Not a conditional inside the awaited call: the compiler destroys such a temporary
        // twice in a coroutine.
        std::optional<QString> hint;
        if (!args_.upn.isEmpty()) hint = args_.upn;
        co_await services_.signIn(std::move(hint));
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    DocumentLibrariesCubit& libraries = services_.area.libraries;
    const std::optional<TenantInfo> primary = libraries.getPrimaryTenant();
    // A sign-in that ends without an error but leaves no primary connection counts as failed too,
    // with the general message alone. A thrown text follows on a second line, such as "the browser
    // was closed".
    if (!problem.isEmpty() || !primary) {
        fail(corvanta::tr("file_manager_screens.sign_in_failed") +
             (problem.isEmpty() ? QString() : QStringLiteral("\n") + problem));
        co_return;
    }
    // The library's description.
    std::optional<DocumentLibraryInfo> found;
    try {
        found = co_await services_.lookUp(args_.driveId, args_.siteId);
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    // A description with an empty library id is handled like no library at all. problem can only
    // hold the look-up's error here, since a sign-in error has already ended the start.
    if (!found || found->lib.id.isEmpty()) {
        fail(corvanta::tr("file_manager_screens.library_not_found") +
             (problem.isEmpty() ? QString() : QStringLiteral("\n") + problem));
        co_return;
    }
    DocumentLibraryInfo library = *found;
    // The look-up ran with the primary connection's sign-in, so a library that names no tenant is
    // taken to belong to that connection.
    if (!library.tenantId) library.tenantId = primary->tenantId;
    std::optional<TenantInfo> connection;
    // The library's own tenant decides, which need not be the primary one. Without a matching
    // connection there is no repository, and the start ends below with nothing registered.
    for (const auto& c : libraries.state().connectionList())
        if (c.tenantId.compare(library.tenantIdText(), Qt::CaseInsensitive) == 0) connection = c;
    auto repository = connection ? services_.repositories.fromConfig(library, *connection)
                                 : std::shared_ptr<IFileManagerRepository>();
    if (!repository) {
        fail(corvanta::tr("file_manager_screens.library_not_found"));
        co_return;
    }
    // From here on the library is registered, selected and opened in a tab of its own.
    FileManagerSingleton& listings = services_.area.listings;
    listings.setRepository(library, repository);
    libraries.addNewLibrary(library);
    // connection is set at this point, because a repository was made only if one matched.
    libraries.setSelectedWorkspace(*connection);
    // With no pane or one pane a new pane is opened; with two, 2 - 1 = 1 is the index of the pane
    // that gets the tab.
    TabsManagerCubit& tabs = services_.area.tabs.getTabsManagerCubit(connection->tenantId);
    // A connection keeps at most two panes: with two, the library's tab joins the second.
    const FileManagerTab opened = tabs.state().tabViews.size() < 2
                                      ? tabs.openNewTabView()
                                      : tabs.openNewTab(int(tabs.state().tabViews.size()) - 1);
    // The tab just made gets the library, not whichever tab pane 0 had open.
    const std::optional<FileManagerTab> tab = tabs.setTabConfig(opened, library);
    // The holder is built on the repository that the listings return for this id. If that or the
    // configured tab is absent, the start still ends with an error.
    const auto registered = listings.getRepository(library.lib.id);
    if (!tab || !registered) {
        fail(corvanta::tr("file_manager_screens.library_not_found"));
        co_return;
    }
    holder_ = std::make_shared<FileManagerCubit>(registered, tab->id, listings.environment());
    // The holder is registered under the tab's id before the area is built, so the tabs view takes
    // this one for the tab and the folder walk below shows in it.
    listings.setCubit(holder_);
    // Not awaited: the area appears while the walk is still going on, and a missing folder does
    // not fail the start.
    if (!args_.folderNames.isEmpty()) openFolder(holder_, args_.folderNames);
    toolbar_->setSelectedFileManagerId(tab->id, connection->tenantId);
    loading_ = false;
    area_ = new FileManagerTabPage(services_.area, toolbar_.get(), this);
    stack_->addWidget(area_);
    stack_->setCurrentWidget(area_);
    Q_EMIT finished(true);
}

}  // namespace corvanta
