/*
 * These tests check which entries the workspace settings menu offers for a connection and what
 * happens when one is chosen. Some call workspaceMenuEntries directly with a hand-made connection,
 * while others build the menu on a fixture with a real DocumentLibrariesCubit holding two
 * connections. The fixture answers the menu's questions from plain fields and counts sign-outs, so
 * a test sets the answer, runs an action and then looks at the cubit. A workspace has to be
 * selected before the menu is opened, asked for its entries or run. The two dialogs reached from
 * this area, for renaming and for checking an account, are tested on their own at widget level.
 */
#include "features/file_manager/widget/workspace/workspace_settings_menu.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

#include "corvanta_ui/dialog.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/permissions/permission_cubit.h"
#include "support/fixed_rights.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"

using namespace corvanta;
using namespace corvanta::test;
using A = WorkspaceSettingsMenuAction;

namespace {

// The display name is built from c.tenantId because id has already been moved from by then: "t2"
// gives "Display t2". An empty custom leaves the connection without a name of its own.
TenantInfo connectionOf(QString id, QString key, bool primary, std::optional<QString> custom = {}) {
    TenantInfo c;
    c.tenantId = std::move(id);
    c.displayName = "Display " + c.tenantId;
    c.key = std::move(key);
    c.isPrimary = primary;
    c.customName = std::move(custom);
    return c;
}

// The order of the entries is kept, so comparing the result with a list checks the order of the
// menu as well as its content.
std::vector<A> actionsOf(const std::vector<WorkspaceMenuEntry>& entries) {
    std::vector<A> out;
    for (const auto& e : entries) out.push_back(e.action);
    return out;
}

}  // namespace

TEST(WorkspaceSettingsMenu, EntriesByKindRightsAndPrimary) {
    struct Case {
        const char* name;
        TenantInfo connection;
        bool mayManage;
        std::vector<A> actions;
        const char* removeLabel;
    };
    // The complete list in menu order, expected only where the connection is a cloud one and the
    // managing right is given.
    const std::vector<A> all{A::manageDocTypes, A::manageTaskBoard, A::manageTags, A::rename,
                             A::remove};
    const std::vector<Case> cases{
        {"local disk", connectionOf("pc", "local", false), true, {A::rename}, nullptr},
        {"cloud without rights",
         connectionOf("t2", "SP", false),
         false,
         {A::rename, A::remove},
         "file_manager.workspace.delete"},
        {"cloud administrator", connectionOf("t2", "SP", false), true, all,
         "file_manager.workspace.delete"},
        {"primary",
         connectionOf("t1", "SP", true),
         false,
         {A::rename, A::remove},
         "common.signOut"},
    };
    for (const auto& c : cases) {
        // Names the failing row in the test output, as all rows share the same expectations.
        SCOPED_TRACE(c.name);
        const auto entries = workspaceMenuEntries(c.connection, c.mayManage);
        EXPECT_EQ(actionsOf(entries), c.actions);
        // A null label marks a row whose menu has no remove entry, as for the local disk.
        // Elsewhere that entry must come last, which is why back() is examined.
        if (c.removeLabel) {
            EXPECT_STREQ(entries.back().labelKey, c.removeLabel);
            EXPECT_TRUE(entries.back().danger);
        }
    }
}

namespace {

class WorkspaceMenuTest : public testing::Test {
protected:
    // Gives each test a primary connection "t1" and a secondary "t2" that already has the custom
    // name "Old", so that both ways of removing and the keeping of a name can be tested.
    WorkspaceMenuTest() {
        libraries.addNewConnection(connectionOf("t1", "SP", true));
        libraries.addNewConnection(connectionOf("t2", "DRACOON", false, QString("Old")));
    }
    // Returns only the basic services. The permissions and the openers of the managing screens
    // stay unset, so a test adds just those whose effect it checks. The callbacks capture the
    // fixture and write to its fields.
    WorkspaceMenuServices services() {
        WorkspaceMenuServices s;
        s.libraries = &libraries;
        s.askName = [this](QWidget*, TenantInfo c) -> QCoro::Task<std::optional<QString>> {
            asked.push_back(c.tenantId);
            // A copy: GCC moves from a member named in co_return.
            co_return std::optional<QString>(answerName);
        };
        s.confirmSignOut = [this](QWidget*) -> QCoro::Task<bool> { co_return bool(confirm); };
        s.signOut = [this]() -> QCoro::Task<void> {
            ++signOuts;
            co_return;
        };
        return s;
    }
    // The id must belong to a known connection, because getTenantById throws for one that is not
    // there.
    void select(const QString& id) { libraries.setSelectedWorkspace(libraries.getTenantById(id)); }
    // The order of these members matters: permissions is initialised from rights and clock, and
    // libraries from temp and clock, so those must be declared first.
    SystemClock clock;
    NoConnectorRights rights;
    PermissionCubit permissions{rights, [] { return true; }, clock};
    TempHydratedStore temp;
    DocumentLibrariesCubit libraries{*temp.store, clock, DocumentLibraryServices{}};
    // Empty stands for a rename question closed without an answer.
    std::optional<QString> answerName;
    std::vector<QString> asked;
    bool confirm = false;
    int signOuts = 0;
};

}  // namespace

// An administrator is offered only the managing entries whose screens the program has.
TEST_F(WorkspaceMenuTest, ManagingEntriesNeedTheirScreens) {
    // The state names "t2", the connection selected next, so a managing entry that is still absent
    // can only lack its screen.
    permissions.emit(PermissionState{true, {}, {"t2"}});
    select("t2");
    WorkspaceMenuServices s = services();
    s.permissions = &permissions;
    EXPECT_EQ(actionsOf(WorkspaceSettingsMenu(s).entries()),
              (std::vector<A>{A::rename, A::remove}));
    // A new menu is built after each change to s, so each check sees exactly the openers set so
    // far.
    s.manageTags = [](const TenantInfo&, const QStringList&) {};
    EXPECT_EQ(actionsOf(WorkspaceSettingsMenu(s).entries()),
              (std::vector<A>{A::manageTags, A::rename, A::remove}));
    s.manageDocTypes = [](const TenantInfo&) {};
    s.manageTaskBoard = [](const TenantInfo&) {};
    EXPECT_EQ(actionsOf(WorkspaceSettingsMenu(s).entries()),
              (std::vector<A>{A::manageDocTypes, A::manageTaskBoard, A::manageTags, A::rename,
                              A::remove}));
}

// A menu opened before the rights are known (right after sign-in) gets the managing entries as
// they arrive, in place, and a choice of one of them runs it.
TEST_F(WorkspaceMenuTest, AnOpenMenuFollowsTheRightsThatArrive) {
    select("t2");
    WorkspaceMenuServices s = services();
    s.permissions = &permissions;
    QStringList managed;
    s.manageTags = [&](const TenantInfo& c, const QStringList&) { managed << c.tenantId; };
    WorkspaceSettingsMenu button(s);
    button.show();
    QMenu* menu = button.openMenu();
    ASSERT_TRUE(menu);
    // Reads the actions afresh on each call, so the same lambda shows the menu before and after
    // the rights arrive.
    const auto texts = [&] {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    };
    const QString tags = corvanta::tr("file_manager.tags_management.title");
    EXPECT_FALSE(texts().contains(tags));
    // Kept to show later that the open popup has also grown and not merely gained an action.
    const int before = menu->sizeHint().height();

    permissions.emit(PermissionState{true, {}, {"t2"}});
    EXPECT_TRUE(texts().contains(tags)) << texts().join(u'|').toStdString();
    EXPECT_GT(menu->sizeHint().height(), before);
    for (QAction* a : menu->actions())
        if (a->text() == tags) a->trigger();
    EXPECT_EQ(managed, QStringList{"t2"});
}

// Runs the actions through run() without clicking in the popup. The steps build on each other: the
// first rename must keep "Old", and the confirmation stays on once it is set.
TEST_F(WorkspaceMenuTest, RenameRemoveAndSignOut) {
    WorkspaceSettingsMenu menu(services());
    EXPECT_FALSE(menu.accessibleName().isEmpty());
    select("t2");
    QMenu* popup = menu.openMenu();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->actions().size(), 3);  // rename, divider, remove
    EXPECT_TRUE(popup->grab().save(screensDir("workspace_menu") + "/menu.png"));
    popup->close();

    // answerName is still empty here, which is the case of a closed question.
    runTask(menu.run(A::rename));
    EXPECT_EQ(libraries.getTenantById("t2").customName, std::optional<QString>("Old"))
        << "closing without a name keeps it";
    answerName = "New <b>name</b>";
    runTask(menu.run(A::rename));
    EXPECT_EQ(libraries.getTenantById("t2").customName, answerName);

    // "t1" is the primary connection, so removing it means signing out, and that happens only once
    // confirm is true.
    select("t1");
    runTask(menu.run(A::remove));
    EXPECT_EQ(signOuts, 0) << "not confirmed";
    confirm = true;
    runTask(menu.run(A::remove));
    EXPECT_EQ(signOuts, 1);

    // A secondary connection is taken out of the cubit instead, so looking it up throws and the
    // sign-out count stays at 1.
    select("t2");
    runTask(menu.run(A::remove));
    EXPECT_THROW(libraries.getTenantById("t2"), std::exception) << "removed without a question";
    EXPECT_EQ(signOuts, 1);
}

TEST(WorkspaceSettingsDialog, StartsWithTheNameSelectedAndRefusesAnEmptyOne) {
    WorkspaceSettingsDialog withCustom(connectionOf("t2", "SP", false, QString("Mine")));
    EXPECT_EQ(withCustom.field()->text(), "Mine");
    EXPECT_EQ(withCustom.field()->selectedText(), "Mine");
    // Without a custom name the form starts from the display name.
    WorkspaceSettingsDialog form(connectionOf("t2", "SP", false));
    EXPECT_EQ(form.newName(), "Display t2");
    // Both spies are attached before the first edit. The text goes from a name to empty and then
    // to blanks, so canSaveChanged fires twice: once to false and once to true.
    QSignalSpy canSave(&form, &WorkspaceSettingsDialog::canSaveChanged);
    QSignalSpy submitted(&form, &WorkspaceSettingsDialog::submitted);
    form.field()->setText("");
    EXPECT_FALSE(form.canSave());
    // Emitting the field's signal stands in for pressing Enter, which must not submit while the
    // name is empty.
    Q_EMIT form.field()->returnPressed();
    EXPECT_TRUE(submitted.isEmpty());
    form.field()->setText("   ");
    EXPECT_TRUE(form.canSave()) << "blanks are taken unchanged";
    Q_EMIT form.field()->returnPressed();
    EXPECT_EQ(submitted.size(), 1);
    EXPECT_EQ(canSave.size(), 2);
    EXPECT_FALSE(form.field()->accessibleName().isEmpty());
}

TEST(CheckAccountDialog, ShowsTheNameAsPlainTextAndOnlyItsButtonCloses) {
    // The dialog has no parent, so the test deletes it at the end.
    CorvantaDialog* dialog = makeCheckAccountDialog(nullptr, "<b>Site</b>\nline");
    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->show();
    // Lets the pending show and layout events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(screensDir("workspace_menu") + "/check-account.png"));
    auto* close = dialog->findChild<QAbstractButton*>("close");
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->accessibleName().isEmpty());
    close->click();
    EXPECT_EQ(finished.size(), 1);
    delete dialog;
}

// The last argument of workspaceMenuEntries says whether an opener exists. The test first checks
// the plain function, then the same rule through a menu with and without the callback.
TEST_F(WorkspaceMenuTest, GuestTenantEntryOfSharePointConnectionsOpensItsDialog) {
    // Offered only with an opener, only for SharePoint, before renaming.
    EXPECT_EQ(actionsOf(workspaceMenuEntries(connectionOf("t1", "SP", true), false, true)),
              (std::vector<A>{A::addGuestTenant, A::rename, A::remove}));
    for (const char* key : {"DRACOON", "OneDriveB", "local", "dorvik"})
        for (const auto& e : workspaceMenuEntries(connectionOf("t", key, false), true, true))
            EXPECT_NE(e.action, A::addGuestTenant) << key;

    WorkspaceMenuServices offered = services();
    std::vector<QString> opened;
    offered.addGuestTenant = [&opened](QWidget* context, const TenantInfo& c) {
        EXPECT_TRUE(context);
        opened.push_back(c.tenantId);
    };
    select("t1");
    // A menu from the plain services has no opener, so the same connection shows no such entry.
    EXPECT_EQ(actionsOf(WorkspaceSettingsMenu(services()).entries()),
              (std::vector<A>{A::rename, A::remove}));
    WorkspaceSettingsMenu menu(offered);
    EXPECT_EQ(actionsOf(menu.entries()), (std::vector<A>{A::addGuestTenant, A::rename, A::remove}));
    runTask(menu.run(A::addGuestTenant));
    EXPECT_EQ(opened, std::vector<QString>{"t1"});
    // The DRACOON connection has no such entry, and running it opens nothing.
    select("t2");
    runTask(menu.run(A::addGuestTenant));
    EXPECT_EQ(opened, std::vector<QString>{"t1"});
}

// Here a fourth argument tells that an opener exists. Even with all of the flags true the local
// disk keeps its single entry, while cloud connections get the new one first without managing
// rights.
TEST_F(WorkspaceMenuTest, LibrariesEntryOfCloudConnectionsOpensTheManagementDialog) {
    // Offered only with an opener and never for the local disk, whose menu only renames.
    EXPECT_EQ(actionsOf(workspaceMenuEntries(connectionOf("t", "local", false), true, true, true)),
              std::vector<A>{A::rename});
    for (const char* key : {"SP", "DRACOON", "GDRIVE", "dorvik"})
        EXPECT_EQ(
            actionsOf(workspaceMenuEntries(connectionOf("t", key, false), false, false, true)),
            (std::vector<A>{A::manageLibraries, A::rename, A::remove}))
            << key;

    WorkspaceMenuServices offered = services();
    int opened = 0;
    offered.manageLibraries = [&opened](QWidget* context) {
        EXPECT_TRUE(context);
        ++opened;
    };
    select("t2");
    WorkspaceSettingsMenu menu(offered);
    // Stops the test before front() would be called on an empty list.
    ASSERT_FALSE(menu.entries().empty());
    EXPECT_EQ(menu.entries().front().action, A::manageLibraries);
    runTask(menu.run(A::manageLibraries));
    EXPECT_EQ(opened, 1);
}
