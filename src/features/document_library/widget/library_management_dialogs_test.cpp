#include "features/document_library/widget/library_management_dialogs.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QTest>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "utils/cubit.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class LibraryDialogsTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        start();
    }
    void saveScreen(QWidget& widget, const char* name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(screensDir(QStringLiteral("document_library")) +
                                       QLatin1Char('/') + QLatin1String(name) + ".png"));
    }
    void credential(const QString& id, bool signInRequired) {
        CredentialInfo c;
        c.tenantId = id;
        c.signInRequired = signInRequired;
        auth.credentials[id] = c;
    }
    SetupConnectionsServices setupServices() {
        SetupConnectionsServices s;
        s.registry = cubit.get();
        s.auth = &authChanges;
        s.authState = [this] { return auth; };
        s.signIn = [this](QWidget*, TenantInfo connection) -> QCoro::Task<void> {
            signedIn.push_back(connection.tenantId);
            // The page double: this sign-in repairs the connection.
            credential(connection.tenantId, false);
            co_return;
        };
        s.signOut = [this]() -> QCoro::Task<void> {
            ++signOuts;
            auth.credentials.clear();
            co_return;
        };
        s.showSetupPage = [this] { ++setupPages; };
        return s;
    }
    AuthState auth;
    CubitBase authChanges;
    std::vector<QString> signedIn;
    int signOuts = 0;
    int setupPages = 0;
};

}  // namespace

// Listed are the connections whose credentials need a new sign-in and that the registry holds,
// in the credentials' order; the primary one is tinted and has no delete button, and neither has
// one whose primary flag is unset. A sign-in lists again, and the last one closes the dialog.
TEST_F(LibraryDialogsTest, SetupConnectionsListsLapsedSignInsAndClosesWhenNoneIsLeft) {
    TenantInfo primary = tenant(QStringLiteral("A1"), QStringLiteral("SP"), true);
    primary.customName = QStringLiteral("Office <b>");
    const TenantInfo secondary = tenant(QStringLiteral("B2"), QStringLiteral("DRACOON"), false);
    const TenantInfo unknownRole = tenant(QStringLiteral("C3"), QStringLiteral("dorvik"));
    const TenantInfo fine = tenant(QStringLiteral("D4"), QStringLiteral("SP"), false);
    for (const auto& t : {primary, secondary, unknownRole, fine}) cubit->addNewConnection(t);
    credential(QStringLiteral("A1"), true);
    credential(QStringLiteral("B2"), true);
    credential(QStringLiteral("C3"), true);
    credential(QStringLiteral("D4"), false);
    credential(QStringLiteral("gone"), true);  // no registry entry: never listed

    SetupConnectionsDialog dialog(setupServices());
    int emptied = 0;
    QObject::connect(&dialog, &SetupConnectionsDialog::emptied, [&] { ++emptied; });
    dialog.show();
    EXPECT_EQ(
        ids(dialog.connections()),
        (std::vector<QString>{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}));
    const auto rows = dialog.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Office <b>"));
    EXPECT_EQ(dialog.deleteButton(QStringLiteral("A1")), nullptr);
    EXPECT_NE(dialog.deleteButton(QStringLiteral("B2")), nullptr);
    EXPECT_EQ(dialog.deleteButton(QStringLiteral("C3")), nullptr);
    EXPECT_FALSE(dialog.signOutButton()->accessibleName().isEmpty());
    saveScreen(dialog, "setup_connections");

    // A deleted connection leaves the list.
    dialog.deleteButton(QStringLiteral("B2"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.connections().size() == 2u; }));
    EXPECT_EQ(ids(cubit->state().connectionList()).size(), 4u);  // three and the local disk

    dialog.rows()[1]->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.connections().size() == 1u; }));
    EXPECT_EQ(signedIn, (std::vector<QString>{QStringLiteral("C3")}));
    EXPECT_EQ(emptied, 0);
    dialog.rows()[0]->click();
    ASSERT_TRUE(waitUntil([&] { return emptied == 1; }));
    EXPECT_TRUE(dialog.connections().empty());
}

// Opened without a lapsed sign-in the dialog does not show; signing out leaves for the set-up
// page; neither Escape nor the close of its window ends it.
TEST_F(LibraryDialogsTest, SetupConnectionsOpensOnlyWithWorkAndOnlySignOutOrSignInsEndIt) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto empty = showSetupConnectionsDialog(&window, setupServices());
    EXPECT_TRUE(empty.isReady());

    const TenantInfo primary = tenant(QStringLiteral("A1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(primary);
    credential(QStringLiteral("A1"), true);
    QPointer<CorvantaDialog> frame = buildSetupConnectionsDialog(&window, setupServices());
    frame->show();
    QTest::keyClick(frame, Qt::Key_Escape);
    frame->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    auto* content = frame->findChild<SetupConnectionsDialog*>();
    ASSERT_TRUE(content);
    content->signOutButton()->click();
    ASSERT_TRUE(waitUntil([&] { return setupPages == 1; }));
    EXPECT_EQ(signOuts, 1);
    // The sign-out emptied the credentials; the dialog goes with the next change.
    Q_EMIT authChanges.changed();
    EXPECT_FALSE(frame->isVisible());
    delete frame.data();
}

// The management dialog shows the selected cloud connection's libraries in manage mode and
// refreshes them from the provider; on the local disk it opens on the drive list, and a drive
// connected there is handed to its set-up holder as well.
TEST_F(LibraryDialogsTest, ManageLibrariesRefreshesACloudConnectionAndHandsNewDrivesToSetup) {
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(mine);
    cubit->setSelectedWorkspace(mine);
    api->sites[QStringLiteral("T1")] = {site(QStringLiteral("S1"))};
    api->libraries[QStringLiteral("S1")] = {lib(QStringLiteral("inv"), QStringLiteral("Invoices"))};
    ManageLibrariesServices services;
    services.view.registry = cubit.get();
    services.view.connectors = api;
    services.view.clock = &clock;
    services.store = store.get();
    std::vector<QString> added;
    services.setup.addNewLibrary = [&](DocumentLibraryInfo l) -> QCoro::Task<void> {
        added.push_back(l.lib.id);
        co_return;
    };
    {
        ManageDocumentLibrariesDialog dialog(services);
        dialog.show();
        ASSERT_TRUE(dialog.view());
        EXPECT_FALSE(dialog.view()->adding());
        ASSERT_TRUE(waitUntil([&] { return dialog.view()->libraries().size() == 1u; }));
        EXPECT_EQ(dialog.view()->myLibraries()->removeButtons().size(), 1);
        saveScreen(dialog, "manage_libraries_dialog");
    }

    const TenantInfo local = [&] {
        for (const auto& t : cubit->state().connectionList())
            if (t.isLocalConnection()) return t;
        return TenantInfo{};
    }();
    cubit->setSelectedWorkspace(local);
    api->sites[local.tenantId] = {site(QStringLiteral("/data"))};
    ManageDocumentLibrariesDialog dialog(services);
    dialog.show();
    ASSERT_TRUE(dialog.view() && dialog.view()->adding());
    AddDocumentLibrary* picker = dialog.view()->picker();
    ASSERT_TRUE(waitUntil([&] { return picker->shownSites().has_value(); }));
    EXPECT_FALSE(picker->backButton()->isVisible());
    picker->tapSite(0);
    ASSERT_TRUE(waitUntil([&] { return dialog.setup().state().documentLibrary.has_value(); }));
    EXPECT_EQ(dialog.setup().state().documentLibrary->lib.id, QStringLiteral("/data"));
    EXPECT_EQ(added, (std::vector<QString>{QStringLiteral("/data")}));
    EXPECT_TRUE(cubit->state().getLibrary(QStringLiteral("/data")).has_value());
}
