#include "features/document_library/widget/select_document_library_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/motion.h"
#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "layout_utils/layout_utils.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class SelectDocumentLibraryViewTest : public RegistryTest {};

QStringList shownTitles(SelectDocumentLibraryView& view) {
    QStringList out;
    auto* model = view.list()->list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data(Qt::DisplayRole).toString();
    return out;
}

}  // namespace

// Opening the view connects what the provider lists for the connection; the list follows the
// registry, shows only that connection's libraries by site and name, and a tap reports the
// library as an existing one.
TEST_F(SelectDocumentLibraryViewTest, ListsTheConnectionsLibrariesAsTheyArriveAndReportsATap) {
    start();
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    const TenantInfo other = tenant(QStringLiteral("T2"), QStringLiteral("SP"));
    cubit->addNewConnection(mine);
    cubit->addNewConnection(other);
    SharePointSite finance = site(QStringLiteral("fin"));
    finance.displayName = QStringLiteral("Finance <b>");
    api->sites[QStringLiteral("T1")] = {finance};
    api->sites[QStringLiteral("T2")] = {site(QStringLiteral("x"))};
    SharePointDocLibrary invoices;
    invoices.id = QStringLiteral("inv");
    invoices.name = QStringLiteral("Invoices");
    SharePointDocLibrary contracts;
    contracts.id = QStringLiteral("con");
    contracts.name = QStringLiteral("Contracts");
    api->libraries[QStringLiteral("fin")] = {invoices, contracts};
    api->libraries[QStringLiteral("x")] = {invoices};

    std::vector<std::pair<QString, bool>> chosen;
    SelectDocumentLibraryView view(*cubit, mine, [&](DocumentLibraryInfo library, bool existing) {
        chosen.emplace_back(library.lib.id, existing);
    });
    view.resize(500, 400);
    view.show();
    EXPECT_TRUE(view.emptyText()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return view.libraries().size() == 2; }));
    EXPECT_EQ(shownTitles(view), (QStringList{QStringLiteral("Finance <b> | Contracts"),
                                              QStringLiteral("Finance <b> | Invoices")}));
    EXPECT_FALSE(view.emptyText()->isVisible());

    auto* list = view.list()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], std::make_pair(QStringLiteral("inv"), true));
}

// A connection whose provider lists nothing shows the empty text and reports nothing.
TEST_F(SelectDocumentLibraryViewTest, AConnectionWithoutLibrariesShowsTheEmptyText) {
    start();
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(mine);
    bool reported = false;
    SelectDocumentLibraryView view(*cubit, mine,
                                   [&](DocumentLibraryInfo, bool) { reported = true; });
    view.show();
    ASSERT_TRUE(waitUntil([&] { return api->calls > 0; }));
    // The provider's empty answer lands a moment after the call.
    ASSERT_TRUE(waitUntil([&] { return !view.myLibraries()->refreshing(); }));
    EXPECT_TRUE(view.libraries().empty());
    EXPECT_TRUE(view.emptyText()->isVisible());
    EXPECT_FALSE(reported);
}

namespace {

// The picker and dialogs over the registry fixture, with a confirmation answered by the test.
class LibraryScreensTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        start();
    }
    LibraryViewServices viewServices() {
        LibraryViewServices s;
        s.registry = cubit.get();
        s.connectors = api;
        s.clock = &clock;
        s.closeLibTabs = [this](const QString& connectionId, const DocumentLibraryInfo& l) {
            tabs->closeLibTabs(connectionId, l);
        };
        s.confirmRemove = [this](QWidget*) -> QCoro::Task<bool> { co_return confirmAnswer; };
        s.toast = [this](const Toast& t) { toasts.push_back(t); };
        return s;
    }
    QStringList listTexts(QListView* list) {
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->model()->index(row, 0).data().toString();
        return out;
    }
    void saveScreen(QWidget& widget, const char* name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(screensDir(QStringLiteral("document_library")) +
                                       QLatin1Char('/') + QLatin1String(name) + ".png"));
    }
    bool confirmAnswer = true;
    std::vector<Toast> toasts;
};

SharePointSite namedSite(const QString& id, const QString& name,
                         std::optional<QString> description = {}) {
    SharePointSite s = site(id);
    s.displayName = name;
    s.description = std::move(description);
    return s;
}

}  // namespace

// In manage mode a row reacts to no tap; its remove button asks first, and only a confirmation
// removes the library and closes its tabs in its own connection's holder, whichever connection
// is selected.
TEST_F(LibraryScreensTest, ManageModeRemovesOnlyAfterConfirmationAndClosesTheLibrarysTabs) {
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    const TenantInfo other = tenant(QStringLiteral("T2"), QStringLiteral("SP"), false);
    cubit->addNewConnection(mine);
    cubit->addNewConnection(other);
    cubit->addNewLibrary(library(QStringLiteral("inv"), QStringLiteral("T1")));
    cubit->addNewLibrary(library(QStringLiteral("con"), QStringLiteral("T1")));
    cubit->setSelectedWorkspace(other);
    api->sites[QStringLiteral("T1")] = {site(QStringLiteral("S1"))};
    api->libraries[QStringLiteral("S1")] = {lib(QStringLiteral("inv")), lib(QStringLiteral("con"))};

    std::vector<DocumentLibraryInfo> chosen;
    SelectDocumentLibraryView::Options options;
    options.manageMode = true;
    SelectDocumentLibraryView view(
        viewServices(), mine, [&](DocumentLibraryInfo l, bool) { chosen.push_back(l); }, options);
    view.resize(500, 500);
    view.show();
    ASSERT_FALSE(view.adding());
    ASSERT_EQ(view.libraries().size(), 2u);
    auto* list = view.list()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(chosen.empty());
    const auto buttons = view.myLibraries()->removeButtons();
    ASSERT_EQ(buttons.size(), 2);
    for (auto* b : buttons) EXPECT_FALSE(b->accessibleName().isEmpty());
    saveScreen(view, "manage_libraries_cloud");

    confirmAnswer = false;
    view.myLibraries()->remove(view.libraries()[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.libraries().size(), 2u);
    EXPECT_TRUE(tabs->closed.empty());

    confirmAnswer = true;
    const DocumentLibraryInfo removed = view.libraries()[0];
    buttons[0]->click();
    ASSERT_TRUE(waitUntil([&] { return view.libraries().size() == 1u; }));
    EXPECT_EQ(tabs->closed, (std::vector<QString>{QStringLiteral("T1|") + removed.lib.id}));
    EXPECT_TRUE(chosen.empty());
}

// Going back from the picker to the connection's libraries slides the picker out.
TEST_F(LibraryScreensTest, BackFromThePickerSlidesToTheLibraries) {
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(mine);
    cubit->addNewLibrary(library(QStringLiteral("inv"), QStringLiteral("T1")));
    api->sites[QStringLiteral("T1")] = {site(QStringLiteral("S1"))};
    api->libraries[QStringLiteral("S1")] = {lib(QStringLiteral("inv"))};
    LibraryViewServices services = viewServices();
    services.setupHasLibrary = [] { return true; };
    SelectDocumentLibraryView view(services, mine, [](DocumentLibraryInfo, bool) {}, {});
    view.resize(500, 500);
    view.show();
    ASSERT_TRUE(view.adding());
    ASSERT_TRUE(view.picker());
    ASSERT_TRUE(view.picker()->backButton()->isVisible());
    motion::setEnabled(true);
    QTest::mouseClick(view.picker()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view.adding(); }));
    EXPECT_TRUE(view.myLibraries()->isVisible());
    EXPECT_NE(view.findChild<QLabel*>("sharedAxis"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !view.findChild<QLabel*>("sharedAxis"); }));
    motion::setEnabled(std::nullopt);
}

// On the local disk the view opens on the drive list without a back arrow; a tap connects the
// drive at once and reports it as a new library.
TEST_F(LibraryScreensTest, TheLocalDiskOpensOnItsDrivesAndATapConnectsOne) {
    const auto local = cubit->state().selectedConnection();
    ASSERT_TRUE(local && local->isLocalConnection());
    api->sites[local->tenantId] = {namedSite(QStringLiteral("/"), QStringLiteral("System")),
                                   namedSite(QStringLiteral("/media/usb"), QStringLiteral("USB"))};
    std::vector<std::pair<QString, bool>> chosen;
    SelectDocumentLibraryView view(
        viewServices(), *local,
        [&](DocumentLibraryInfo l, bool existing) { chosen.emplace_back(l.lib.id, existing); }, {});
    view.resize(500, 500);
    view.show();
    ASSERT_TRUE(view.adding());
    AddDocumentLibrary* picker = view.picker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->shownSites().has_value(); }));
    EXPECT_FALSE(picker->backButton()->isVisible());
    EXPECT_FALSE(picker->connectAllButton()->isVisible());
    EXPECT_EQ(picker->title()->text(), corvanta::tr("document_library.select_drive"));
    EXPECT_EQ(listTexts(picker->list()), (QStringList{"System", "USB"}));
    saveScreen(view, "select_library_local_drives");

    auto* list = picker->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], std::make_pair(QStringLiteral("/media/usb"), false));
    EXPECT_TRUE(cubit->state().getLibrary(QStringLiteral("/media/usb")).has_value());

    // A screen reader's press on a drive connects it as the click did.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows && rows->childCount() == 2);
    EXPECT_EQ(rows->child(0)->text(QAccessible::Name), QStringLiteral("System"));
    rows->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1], std::make_pair(QStringLiteral("/"), false));
}

// A provider that lists no sites is asked once more a second later; the second answer stands.
TEST_F(LibraryScreensTest, NoSitesAreAskedForAgainASecondLaterThenTheEmptyTextShows) {
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    const int armed = clock.runningOneShots();
    AddDocumentLibrary picker(viewServices(), mine, {});
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return api->calls == 1; }));
    // The empty answer arms the second ask on the clock.
    ASSERT_TRUE(waitUntil([&] { return clock.runningOneShots() > armed; }));
    EXPECT_FALSE(picker.shownSites().has_value());
    // While the sites are not there, a placeholder row shimmers.
    EXPECT_TRUE(picker.placeholder()->isVisible());
    ASSERT_TRUE(picker.placeholder()->shimmer());
    EXPECT_TRUE(picker.placeholder()->shimmer()->loading());
    picker.grab().save(test::screensDir(QStringLiteral("document_library")) +
                       QStringLiteral("/sites_loading_shimmer.png"));

    // The second answer lists one site after all.
    api->sites[QStringLiteral("T1")] = {namedSite(QStringLiteral("S1"), QStringLiteral("Finance"))};
    clock.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitUntil([&] { return picker.shownSites().has_value(); }));
    EXPECT_EQ(api->calls, 2);
    EXPECT_EQ(picker.shownSites()->size(), 1u);
    EXPECT_FALSE(picker.emptyText()->isVisible());

    // Twice nothing: the empty text, no search field and no connect-all row.
    AddDocumentLibrary none(viewServices(), tenant(QStringLiteral("T9"), QStringLiteral("SP")), {});
    none.show();
    ASSERT_TRUE(waitUntil([&] { return api->calls == 3; }));
    ASSERT_TRUE(waitUntil([&] { return clock.runningOneShots() > armed; }));
    clock.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitUntil([&] { return none.shownSites().has_value(); }));
    EXPECT_EQ(api->calls, 4);
    EXPECT_TRUE(none.emptyText()->isVisible());
    EXPECT_FALSE(none.searchField()->isVisible());
    EXPECT_FALSE(none.connectAllButton()->isVisible());
}

// The search keeps a site whose description matches though its name does not, filters the
// libraries of a chosen site by name, and a tap on a library connects it and stays on the list.
TEST_F(LibraryScreensTest, SearchMatchesDescriptionsAndALibraryTapConnectsIt) {
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(mine);
    api->sites[QStringLiteral("T1")] = {
        namedSite(QStringLiteral("S2"), QStringLiteral("projects"), QStringLiteral("Bids")),
        namedSite(QStringLiteral("S1"), QStringLiteral("Finance"), QStringLiteral("Money <b>")),
    };
    api->libraries[QStringLiteral("S1")] = {
        lib(QStringLiteral("inv"), QStringLiteral("Invoices")),
        lib(QStringLiteral("con"), QStringLiteral("Contracts"))};
    std::vector<QString> added;
    AddDocumentLibrary::Options options;
    options.onLibraryAdded = [&](DocumentLibraryInfo l) { added.push_back(l.lib.id); };
    options.onBack = [] {};
    AddDocumentLibrary picker(viewServices(), mine, options);
    picker.resize(500, 500);
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.shownSites().has_value(); }));
    EXPECT_EQ(listTexts(picker.list()), (QStringList{"Finance", "projects"}));
    EXPECT_TRUE(picker.connectAllButton()->isVisible());
    EXPECT_TRUE(picker.backButton()->isVisible());

    picker.setQuery(QStringLiteral("MONEY"));
    EXPECT_EQ(listTexts(picker.list()), (QStringList{"Finance"}));
    picker.setQuery(QString());
    picker.tapSite(0);
    ASSERT_TRUE(picker.chosenSite().has_value());
    EXPECT_EQ(picker.title()->text(), corvanta::tr("document_library.select_share_point_library"));
    ASSERT_TRUE(waitUntil([&] { return picker.shownLibraries().has_value(); }));
    EXPECT_EQ(listTexts(picker.list()), (QStringList{"Contracts", "Invoices"}));
    picker.setQuery(QStringLiteral("voi"));
    EXPECT_EQ(listTexts(picker.list()), (QStringList{"Invoices"}));
    saveScreen(picker, "add_library_libraries");
    picker.tapLibrary(0);
    EXPECT_EQ(added, (std::vector<QString>{QStringLiteral("inv")}));
    EXPECT_TRUE(cubit->state().getLibrary(QStringLiteral("inv")).has_value());
    EXPECT_TRUE(picker.chosenSite().has_value());

    // The query filters both lists: back on the sites, none matches it.
    picker.backButton()->click();
    EXPECT_FALSE(picker.chosenSite().has_value());
    EXPECT_EQ(listTexts(picker.list()), QStringList{});
    picker.setQuery(QStringLiteral("fin"));
    EXPECT_EQ(listTexts(picker.list()), (QStringList{"Finance"}));
}

// A DRACOON data room is its own library: a tap connects it and shows its library list, which
// loads nothing.
TEST_F(LibraryScreensTest, ADracoonRoomIsConnectedItself) {
    const TenantInfo room = tenant(QStringLiteral("D1"), QStringLiteral("DRACOON"), true);
    cubit->addNewConnection(room);
    api->sites[QStringLiteral("D1")] = {namedSite(QStringLiteral("R1"), QStringLiteral("Room"))};
    std::vector<DocumentLibraryInfo> added;
    AddDocumentLibrary::Options options;
    options.onLibraryAdded = [&](DocumentLibraryInfo l) { added.push_back(l); };
    AddDocumentLibrary picker(viewServices(), room, options);
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.shownSites().has_value(); }));
    picker.tapSite(0);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].lib.id, QStringLiteral("R1"));
    EXPECT_EQ(added[0].lib.name, QStringLiteral("Room"));
    EXPECT_TRUE(added[0].lib.webUrl.isEmpty());
    EXPECT_TRUE(picker.chosenSite().has_value());
    EXPECT_TRUE(picker.placeholder()->isVisible());
    QTest::qWait(20);
    EXPECT_FALSE(picker.shownLibraries().has_value());
}

// Connecting all sites: the row is busy meanwhile and site taps are ignored; then every library
// is connected and the picker is left.
TEST_F(LibraryScreensTest, ConnectAllIsBusyMeanwhileThenConnectsEverythingAndLeaves) {
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(mine);
    api->sites[QStringLiteral("T1")] = {namedSite(QStringLiteral("S1"), QStringLiteral("Finance"))};
    int backs = 0;
    AddDocumentLibrary::Options options;
    options.onBack = [&] { ++backs; };
    AddDocumentLibrary picker(viewServices(), mine, options);
    picker.show();
    ASSERT_TRUE(waitUntil([&] { return picker.shownSites().has_value(); }));
    api->libraries[QStringLiteral("S1")] = {lib(QStringLiteral("inv"))};
    api->delayMs[QStringLiteral("T1")] = 20;
    picker.connectAllButton()->click();
    EXPECT_TRUE(picker.connectingAll());
    EXPECT_FALSE(picker.connectAllButton()->isEnabled());
    picker.tapSite(0);
    EXPECT_FALSE(picker.chosenSite().has_value());
    ASSERT_TRUE(waitUntil([&] { return !picker.connectingAll(); }));
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(picker.connectAllButton()->isEnabled());
    EXPECT_TRUE(cubit->state().getLibrary(QStringLiteral("inv")).has_value());
    EXPECT_TRUE(toasts.empty());
}

// A removal confirmed after the list was closed still removes the library and closes its tabs.
TEST_F(LibraryScreensTest, ARemovalConfirmedAfterTheListClosedStillGoesThrough) {
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(mine);
    cubit->addNewLibrary(library(QStringLiteral("inv"), QStringLiteral("T1")));
    LibraryViewServices services = viewServices();
    services.confirmRemove = [](QWidget*) -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return true;
    };
    auto list = std::make_unique<MyDocumentLibraries>(services, mine, true, nullptr);
    ASSERT_EQ(list->libraries().size(), 1u);
    list->remove(list->libraries()[0]);
    list.reset();
    ASSERT_TRUE(waitUntil([&] { return !tabs->closed.empty(); }));
    EXPECT_EQ(tabs->closed, (std::vector<QString>{QStringLiteral("T1|inv")}));
    EXPECT_FALSE(cubit->state().getLibrary(QStringLiteral("inv")).has_value());
}

// An iCloud connection has one library: the view connects it and reports it as new once it is
// built, without a picker and without asking the provider.
TEST_F(LibraryScreensTest, AnICloudConnectionConnectsItsOneLibrary) {
    TenantInfo cloud = tenant(QStringLiteral("iCloud/pc1"), QStringLiteral("iCloud"), false);
    cloud.login = QStringLiteral("/home/me/iCloud Drive");
    cubit->addNewConnection(cloud);
    std::vector<std::pair<QString, bool>> chosen;
    SelectDocumentLibraryView view(
        viewServices(), cloud,
        [&](DocumentLibraryInfo l, bool existing) { chosen.emplace_back(l.lib.id, existing); }, {});
    EXPECT_TRUE(chosen.empty());
    ASSERT_TRUE(waitUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, (std::vector<std::pair<QString, bool>>{{cloud.login, false}}));
    EXPECT_TRUE(cubit->state().getLibrary(cloud.login).has_value());
    EXPECT_FALSE(view.adding());
    EXPECT_EQ(api->calls, 0);
}
