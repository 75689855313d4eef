// The share-link, sharing-information and history dialogs on screen: what each service offers,
// the copy outcomes, link rows and deletion over the Graph peer, the histories and a version
// download. Pictures go to build/screens/sharing/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/toggle_buttons.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/utils/file_picker.h"
#include "features/history/widget/history_dialog.h"
#include "features/sharing/widget/share_dialog.h"
#include "features/sharing/widget/share_dialog_info.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "peers/graph/graph_peer.h"
#include "support/authorised_test_client.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"

using namespace corvanta;
using corvanta::test::runTask;
using corvanta::test::waitUntil;
using nlohmann::json;

namespace {

// Records each toast instead of showing it, so a test can read the latest outcome from
// shown.back().
struct SharingToasts : ToastSink {
    std::vector<Toast> shown;
    void showToast(const Toast& toast) override { shown.push_back(toast); }
};

// A service with chosen share capabilities and scripted answers.
class CapabilityRepository : public test::FakeRepository {
public:
    // Each capability starts switched off, so a test turns on just what it is about. The overrides
    // read the flags when they are called, which is why they have to be set before the dialog is
    // built.
    bool people = false, folderLinks = false, organisation = false, role = false, password = false,
         expiry = false, peopleTab = false, groupsTab = false, linksTab = false, multiple = false;
    // Null until a test sets it. The copy test leaves it so, to play a service that answers
    // without giving a link.
    QString linkAnswer;
    std::vector<FileUser> found;
    std::vector<ShareableLink> links;
    std::vector<FileHistory> versions;
    QMap<QString, QByteArray> versionBytes;
    bool failHistory = false;

    bool specificPeopleSupported() const override { return people; }
    bool folderLinkSupported() const override { return folderLinks; }
    bool organisationLinkSupported() const override { return organisation; }
    bool linkRoleSupported() const override { return role; }
    bool linkPasswordSupported() const override { return password; }
    bool linkExpirationSupported() const override { return expiry; }
    bool peopleTabSupported() const override { return peopleTab; }
    bool groupsTabSupported() const override { return groupsTab; }
    bool linksTabSupported() const override { return linksTab; }
    bool multipleLinksSupported() const override { return multiple; }

    QCoro::Task<QString> createCustomSharableLink(QString, std::optional<QString>,
                                                  std::optional<QString>, AccessibilityOption,
                                                  RoleOption, QStringList, bool) override {
        // The scripted answers are handed out as copies, so the same repository can be asked
        // again, by a second dialog for example, and a test may change its lists between two
        // dialogs.
        co_return QString(linkAnswer);
    }
    QCoro::Task<std::vector<FileUser>> searchUsers(QString,
                                                   std::optional<FileManagerFile>) override {
        // The search text is ignored: each query gets the whole list. A suggestion count equal to
        // found.size() therefore shows that the answer arrived, not that it matched what was
        // typed.
        co_return std::vector<FileUser>(found);
    }
    QCoro::Task<std::vector<ShareableLink>> getAllShareableLinks(QString, bool) override {
        co_return std::vector<ShareableLink>(links);
    }
    QCoro::Task<std::optional<std::vector<Permission>>> listPermissions(QString) override {
        // An optional that holds an empty list: the service did answer, and nobody has a
        // permission. That differs from returning no list at all.
        co_return std::vector<Permission>{};
    }
    QCoro::Task<std::optional<FileManagerFile>> getFile(QString id) override {
        FileManagerFile f = test::makeFile(id);
        // The history test depends on this name: the save dialog is expected to be offered it,
        // together with the extension ".pdf" taken from it.
        f.name = QStringLiteral("Invoice 2024.pdf");
        co_return f;
    }
    QCoro::Task<std::vector<FileHistory>> loadHistory(QString) override {
        // Thrown inside the coroutine, so the error is kept in the task and comes out where the
        // task is awaited, not at the call.
        if (failHistory) throw std::runtime_error("versions are unavailable");
        co_return std::vector<FileHistory>(versions);
    }
    QCoro::Task<void> downloadRevision(FileHistory version, QString targetPath,
                                       DownloadProgress onProgress,
                                       std::shared_ptr<CorvantaCancelToken>) override {
        QFile out(targetPath);
        if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("not writable");
        // A revision id without scripted bytes gives an empty file and no error, so a test has to
        // compare the content and not just look for the file.
        out.write(versionBytes.value(version.revisionId));
        // Closed before the progress call, so the bytes are on disk by the time the listener is
        // told 100 and the target path.
        out.close();
        if (onProgress) onProgress(100, true, std::nullopt, targetPath);
        co_return;
    }
};

// Stands in for the system's file dialogs and answers at once. Without an answer saveFile()
// returns nothing, which is how a cancelled dialog looks to the caller. The notes go to a list of
// the test through a pointer, because the picker itself is handed over to the code under test and
// may be gone when the test reads them.
class ChosenPicker : public FilePicker {
public:
    std::optional<QString> answer;
    QStringList* asked = nullptr;
    QCoro::Task<QStringList> pickFiles(bool) override { co_return QStringList{}; }
    QCoro::Task<std::optional<QString>> pickFolder() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString name, QString extension) override {
        // One request adds two entries, the name and the extension, so a list of size 2 means the
        // dialog was asked for once.
        if (asked) *asked << name << extension;
        co_return std::optional<QString>(answer);
    }
};

class SharingScreens : public testing::Test {
protected:
    test::GraphPeer& peer = test::GraphPeer::shared();
    test::FakeClock clock;
    std::unique_ptr<HttpClient> client;
    // Declared before notifications, which is given its address in SetUp, and before the window.
    // Members are destroyed in reverse order, so the window with its remaining dialogs goes first
    // and the sink after the notifications that use it.
    SharingToasts toasts;
    InAppNotificationUtils notifications;
    QWidget window;

    void SetUp() override {
        peer.trust();
        // The peer is shared between the tests, and they set switches such as linkForbidden on it,
        // so it is reset before each one. The token is registered after the reset.
        peer.reset();
        peer.acceptToken(QStringLiteral("share-token"));
        client = test::authorisedTestClient(
            clock, QUrl(peer.base()), [] { return QStringLiteral("share-token"); },
            [] { return std::nullopt; });
        notifications.setSink(&toasts);
        window.resize(1100, 800);
        // The window has to be on screen: a child widget counts as visible only while its
        // ancestors are shown, and the link row test puts its frame straight into this window.
        window.show();
    }

    std::shared_ptr<SharePointRepository> graphRepository() {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("lib-share");
        info.lib.name = QStringLiteral("Documents");
        info.tenantId = QStringLiteral("t1");
        RepositoryServices services;
        // The repository borrows the client through this function while the fixture keeps owning
        // it, so the repository must not send anything once the test object is gone.
        services.connectionClient = [this](const QString&) { return client.get(); };
        services.plainClient = makePlainClient(clock, std::chrono::seconds(30));
        services.clock = &clock;
        services.graphBaseUrl = QUrl(peer.base());
        return std::make_shared<SharePointRepository>(info, QStringLiteral("SP"), services);
    }

    // Seeds one file in the repository's own drive and reads it back through the repository. The
    // test then works with a FileManagerFile that carries the peer's id, which later requests for
    // links and permissions need.
    FileManagerFile graphFile(SharePointRepository& repo, const QString& name) {
        const auto ids = peer.seed(repo.driveId(), json::array({{{"name", name.toStdString()}}}));
        auto file = runTask(repo.getFile(ids[0]));
        EXPECT_TRUE(file);
        return *file;
    }

    // Runs several rounds because handling one event can post another, such as a layout request
    // after a widget was added. It does not wait for a timer or a network answer; where a test
    // needs one of those it uses waitUntil().
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // Settles first, so the picture shows the finished layout. A picture that cannot be written
    // fails the test but does not end it.
    void save(QWidget* dialog, const char* name) {
        settle();
        EXPECT_TRUE(dialog->grab().save(test::screensDir("sharing") + '/' + name + ".png"));
    }

    // Finds the copy button by its place, the first of the dialog's action widgets. If the order
    // of the actions changes, this has to change with it, as the cast does not check what it gets.
    static CVButton* copyButton(CorvantaDialog* dialog) {
        return static_cast<CVButton*>(dialog->actionWidgets().value(0));
    }
};

}  // namespace

TEST_F(SharingScreens, ShareDialogOffersWhatEachServiceSupports) {
    struct Case {
        const char* what;
        std::function<void(CapabilityRepository&)> caps;
        bool folder;
        std::vector<bool> enabled;  // anyone, organisation, people
        AccessibilityOption opensOn;
        bool role, password, expiry;
    };
    using A = AccessibilityOption;
    // Each row switches on some capabilities and states what the form must offer for them. In the
    // third row the item is a folder and folderLinks stays off, so the link for anyone is expected
    // to be closed and the form to open on specific people, the one option left.
    const std::vector<Case> cases = {
        {"everything (Graph)",
         [](CapabilityRepository& r) {
             r.people = r.folderLinks = r.organisation = r.role = r.password = r.expiry = true;
         },
         false,
         {true, true, true},
         A::anyoneWithTheLink,
         true,
         true,
         true},
        {"links for anyone only, with password and expiry (DRACOON)",
         [](CapabilityRepository& r) { r.folderLinks = r.password = r.expiry = true; },
         false,
         {true, false, false},
         A::anyoneWithTheLink,
         false,
         true,
         true},
        {"a folder without folder links opens on people (individual storage)",
         [](CapabilityRepository& r) { r.people = r.role = r.expiry = true; },
         true,
         {false, false, true},
         A::specificPeople,
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        auto repo = std::make_shared<CapabilityRepository>();
        c.caps(*repo);
        const AnyItem item =
            c.folder ? AnyItem(test::makeFolder("d1")) : AnyItem(test::makeFile("f1"));
        CorvantaDialog* dialog = makeShareDialog(&window, item, repo, &notifications);
        dialog->show();
        settle();
        auto* form = dialog->findChild<ShareDialog*>();
        ASSERT_TRUE(form) << c.what;
        // A(i) turns 0, 1 and 2 into enumerators, so the loop relies on AccessibilityOption having
        // the same order as the enabled column.
        for (int i = 0; i < 3; ++i) {
            CVButton* option = form->accessSelect()->option(A(i));
            EXPECT_EQ(option->isEnabled(), c.enabled[std::size_t(i)]) << c.what << " option " << i;
            if (!option->isEnabled()) {
                EXPECT_EQ(option->toolTip(), tr("share.not_supported")) << c.what;
            }
            EXPECT_FALSE(option->accessibleName().isEmpty());
        }
        // The chosen option is recognised by its soft variant.
        EXPECT_EQ(form->accessSelect()->option(c.opensOn)->variant(), CVButtonVariant::soft)
            << c.what;
        // findChild() also finds hidden widgets, so these three checks ask that an unsupported
        // field is not built at all, which is more than not being shown.
        EXPECT_EQ(dialog->findChild<CVToggleButtons*>("shareRole") != nullptr, c.role) << c.what;
        EXPECT_EQ(dialog->findChild<QLineEdit*>("sharePassword") != nullptr, c.password) << c.what;
        EXPECT_EQ(dialog->findChild<QLineEdit*>("shareValidUntil") != nullptr, c.expiry) << c.what;
        // The third row opens on specificPeople with no address entered, so its button must be
        // disabled. The first two open on anyoneWithTheLink, where a link can be made at once.
        EXPECT_EQ(copyButton(dialog)->isEnabled(), c.opensOn != A::specificPeople)
            << c.what << ": people need an address first";
        // Only the first row is pictured. Comparing addresses works because c refers to the
        // element inside cases and is not a copy of it.
        if (&c == &cases[0]) save(dialog, "share_dialog_anyone");
        delete dialog;
    }
}

// "Valid until" offers no day before today, also for a link whose date lies in the past.
TEST_F(SharingScreens, ValidUntilStartsToday) {
    auto repo = std::make_shared<CapabilityRepository>();
    repo->expiry = true;
    CorvantaDialog* dialog =
        makeShareDialog(&window, AnyItem(test::makeFile("f1")), repo, &notifications);
    dialog->show();
    settle();
    auto* pick = dialog->findChild<CVButton*>("sharePickDate");
    ASSERT_TRUE(pick);
    QTest::mouseClick(pick, Qt::LeftButton);
    // The calendar opens in a window of its own some time after the click. The search therefore
    // runs over the application's visible top-level widgets and is repeated until it finds one;
    // calendar->window() is then the window to picture and to close.
    QCalendarWidget* calendar = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = w->findChild<QCalendarWidget*>("datePickerCalendar"); c && w->isVisible())
                calendar = c;
        return calendar != nullptr;
    }));
    EXPECT_EQ(calendar->minimumDate(), QDate::currentDate());
    EXPECT_GE(calendar->selectedDate(), QDate::currentDate());
    save(calendar->window(), "valid_until_from_today");
    // The picker is closed and its events are handled first, so that whatever waits for its result
    // can finish while the dialog still exists.
    calendar->window()->close();
    settle();
    delete dialog;
}

TEST_F(SharingScreens, PeoplePickerChipsSuggestionsAndAddresses) {
    auto repo = std::make_shared<CapabilityRepository>();
    repo->people = repo->organisation = repo->role = repo->password = repo->expiry = true;
    // The second user has no e-mail address. Both are listed as suggestions, but only the first
    // can become a chip.
    repo->found = {{QString("anna@corp.test"), "u1", "Anna Colleague", {}, {}},
                   {std::nullopt, "u2", "No Mail", {}, {}}};
    CorvantaDialog* dialog =
        makeShareDialog(&window, AnyItem(test::makeFile("f1")), repo, &notifications);
    dialog->show();
    auto* form = dialog->findChild<ShareDialog*>();
    form->accessSelect()->option(AccessibilityOption::inOrganisation)->click();
    settle();
    // The service supports passwords, so the field exists here and is merely hidden by the choice.
    // That is why this asks for visibility, unlike the capability test, which asks whether the
    // field was built.
    EXPECT_FALSE(dialog->findChild<QLineEdit*>("sharePassword")->isVisible())
        << "the organisation collapses the password";
    form->accessSelect()->option(AccessibilityOption::specificPeople)->click();
    settle();
    ShareEmailPeaker* picker = form->emailPeaker();
    ASSERT_TRUE(picker->isVisible());
    EXPECT_FALSE(copyButton(dialog)->isEnabled());

    QLineEdit* input = picker->input();
    input->setFocus();
    // Typed key by key, because the blank has to be refused as it is entered. The text that
    // remains has no dot after the @, so Return refuses it, and the keys typed afterwards complete
    // it to a valid address.
    QTest::keyClicks(input, "an na@x");
    EXPECT_EQ(input->text(), "anna@x") << "blanks cannot be typed";
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(picker->invalid()) << "no top-level name";
    QTest::keyClicks(input, ".test");
    EXPECT_FALSE(picker->invalid()) << "typing on to a valid address clears the message";
    ASSERT_TRUE(waitUntil([&] { return picker->suggestions().size() == 2; }));
    ASSERT_TRUE(picker->suggestionList() && picker->suggestionList()->isVisible());
    // The list is exactly as high as its two rows plus the frame above and below them, so no row
    // is cut and no empty one shows.
    EXPECT_EQ(picker->suggestionList()->height(),
              suggestionListHeight(2) + 2 * picker->suggestionList()->frameWidth());
    save(dialog, "share_dialog_people_suggestions");

    picker->chooseSuggestion(1);  // no e-mail: nothing is added
    settle();
    EXPECT_TRUE(form->findChildren<QWidget*>("shareChip").isEmpty());
    QTest::keyClicks(input, "an");
    ASSERT_TRUE(waitUntil([&] { return picker->suggestions().size() == 2; }));
    picker->chooseSuggestion(0);
    ASSERT_TRUE(waitUntil([&] { return form->findChildren<QWidget*>("shareChip").size() == 1; }));
    EXPECT_TRUE(copyButton(dialog)->isEnabled());
    // The part before the @ alone has 10,000 letters, while the form of the address is otherwise
    // that of the accepted ones, so its length is what must be refused. The text is set in one go,
    // and Return starts the check.
    input->setText(QString(10000, QLatin1Char('a')) + "@corp.test");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(picker->invalid()) << "an address of 10,000 characters is refused";
    input->clear();
    save(dialog, "share_dialog_people_chip");
    delete dialog;

    struct Mail {
        const char* text;
        bool valid;
    };
    // The pairs mark the borders of the rule: a blank passes inside quotes but not without them, a
    // bracketed IP address may stand in for the domain, two dots in a row are refused, and a last
    // label of two letters passes where one letter does not.
    for (const Mail& m : {Mail{"a@b.de", true}, Mail{"first.last@sub.corp.com", true},
                          Mail{"\"quoted name\"@x.org", true}, Mail{"x@[10.0.0.1]", true},
                          Mail{"abc", false}, Mail{"a@b", false}, Mail{"a..b@c.de", false},
                          Mail{"a b@c.de", false}, Mail{"a@b.c", false}})
        EXPECT_EQ(isValidShareEmail(m.text), m.valid) << m.text;
}

TEST_F(SharingScreens, CopyMakesOneLinkAndReportsEachOutcome) {
    auto repo = graphRepository();
    const FileManagerFile file = graphFile(*repo, QStringLiteral("Contract.docx"));
    {
        CorvantaDialog* dialog = makeShareDialog(&window, AnyItem(file), repo, &notifications);
        dialog->show();
        auto* form = dialog->findChild<ShareDialog*>();
        // Requests made so far, among them those of seeding and reading the file, are in the same
        // log, so only entries from this index on are counted.
        const std::size_t before = peer.log().size();
        // A QCoro task starts running at the call, not when it is awaited. The second copy()
        // therefore begins while the first is still waiting for its link. Both are run to their
        // end afterwards, as the second has to complete too although it must not create anything.
        auto first = form->copy();
        auto second = form->copy();  // pressed again while the link is made
        EXPECT_FALSE(copyButton(dialog)->isEnabled());
        runTask(std::move(first));
        runTask(std::move(second));
        int creates = 0;
        const json log = peer.log();
        for (std::size_t i = before; i < log.size(); ++i)
            if (log[i].value("url", "").find("/createLink") != std::string::npos) ++creates;
        EXPECT_EQ(creates, 1) << "one press, one link";
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith("https://share.test/"));
        ASSERT_FALSE(toasts.shown.empty());
        EXPECT_EQ(toasts.shown.back().message, tr("alerts.link_copied"));
        // The dialog may take its result a little after copy() has completed, so this is waited
        // for and not checked at once.
        ASSERT_TRUE(waitUntil([&] { return dialog->result() == CorvantaDialog::confirmed; }));
        delete dialog;
    }
    {
        // The same request as in the block above, now refused by the peer. The reason must appear
        // in the form itself and the button must come back enabled; the dialog is not closed by a
        // failure.
        peer.setSwitches({{"linkForbidden", true}});
        CorvantaDialog* dialog = makeShareDialog(&window, AnyItem(file), repo, &notifications);
        dialog->show();
        auto* form = dialog->findChild<ShareDialog*>();
        runTask(form->copy());
        EXPECT_EQ(form->errorText(), "Sharing links are disabled for this site.");
        EXPECT_TRUE(copyButton(dialog)->isEnabled()) << "the dialog stays for another try";
        save(dialog, "share_dialog_error");
        dialog->findChild<CVToggleButtons*>("shareRole")->segment(1)->click();
        settle();
        EXPECT_TRUE(form->errorText().isEmpty()) << "a new choice removes the error";
        delete dialog;
    }
    {
        // The third outcome: the service raises no error but gives no link either, as linkAnswer
        // was never set. This is reported by an error toast, and the dialog must not count as
        // confirmed.
        auto empty = std::make_shared<CapabilityRepository>();
        CorvantaDialog* dialog =
            makeShareDialog(&window, AnyItem(test::makeFile("f1")), empty, &notifications);
        dialog->show();
        runTask(dialog->findChild<ShareDialog*>()->copy());
        EXPECT_EQ(toasts.shown.back().message, tr("alerts.link_copy_error"));
        EXPECT_EQ(toasts.shown.back().kind, Toast::Kind::error);
        EXPECT_NE(dialog->result(), CorvantaDialog::confirmed);
        delete dialog;
    }
}

TEST_F(SharingScreens, SharingInformationListsWhatTheServiceHasAndDeletesLinks) {
    auto repo = graphRepository();
    const FileManagerFile file = graphFile(*repo, QStringLiteral("Contract.docx"));
    // One permission is granted to a user and one to a site group, so the people tab and the
    // groups tab each get an entry to show.
    peer.setSwitches(
        {{"permissions",
          {{{"id", "p1"},
            {"roles", {"write"}},
            {"grantedToV2",
             {{"user", {{"displayName", "Anna Colleague"}, {"email", "anna@corp.test"}}}}}},
           {{"id", "p2"},
            {"roles", {"read"}},
            {"grantedToV2",
             {{"siteGroup", {{"displayName", "Finance Team"}, {"loginName", "finance"}}}}}}}}});
    // Makes the one link that the links tab has to list when the dialog opens; the counts of 1, 2
    // and again 1 below build on it.
    runTask(repo->createCustomSharableLink(file.id, std::nullopt, std::nullopt,
                                           AccessibilityOption::anyoneWithTheLink, RoleOption::read,
                                           {}, false));
    CorvantaDialog* dialog = makeShareDialogInfo(&window, AnyItem(file), repo, &notifications);
    dialog->show();
    auto* info = dialog->findChild<ShareDialogInfo*>();
    QTabWidget* tabs = info->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), tr("show_dialog_info.people_tab"));
    ASSERT_TRUE(waitUntil([&] {
        return !info->findChildren<QLabel*>().isEmpty() &&
               info->findChildren<ShareLinkRow*>().size() == 1;
    }));
    // The permissions and the links arrive by separate requests, so a link row on screen does not
    // mean that the groups are there. Both are waited for before the pictures are taken.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* l : info->findChildren<QLabel*>())
            if (l->text() == "Finance Team") return true;
        return false;
    }));
    save(dialog, "share_info_people");
    tabs->setCurrentIndex(1);
    save(dialog, "share_info_groups");
    tabs->setCurrentIndex(2);
    save(dialog, "share_info_links");

    // A new link from the links tab is listed once the share dialog closes.
    auto adding = info->newLink();
    CorvantaDialog* share = nullptr;
    // The information dialog is a CorvantaDialog as well, so the new one is told apart by the
    // ShareDialog it contains.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* d : window.findChildren<CorvantaDialog*>())
            if (d->findChild<ShareDialog*>()) share = d;
        return share != nullptr;
    }));
    // A link for specific people: the person is listed among the people once the dialog closes.
    auto* shareCubit = share->findChild<ShareDialogCubit*>();
    ASSERT_TRUE(shareCubit);
    ShareDialogUpdate forPeople;
    forPeople.accessibilityOption = AccessibilityOption::specificPeople;
    shareCubit->updateState(forPeople);
    // The person is added before copy(), since a link for specific people needs at least one
    // address.
    runTask(shareCubit->addUser(QStringLiteral("ben@corp.test")));
    runTask(share->findChild<ShareDialog*>()->copy());
    // newLink() completes only after the share dialog has closed, so it is run to its end after
    // copy(). Waiting for it earlier would wait for a dialog that nobody closes.
    runTask(std::move(adding));
    ASSERT_TRUE(waitUntil([&] { return info->findChildren<ShareLinkRow*>().size() == 2; }));
    EXPECT_TRUE(waitUntil([&] {
        for (auto* l : info->findChildren<QLabel*>())
            if (l->text() == "ben@corp.test") return true;
        return false;
    })) << "the invited person is listed";

    // Deleting one after the question leaves the other.
    ShareLinkRow* row = info->findChildren<ShareLinkRow*>().front();
    // The row's accessible name is its link's address. The text is kept in a copy because the row
    // disappears with its link, while the checks below still compare against it.
    const QString gone = row->accessibleName();
    // A question answered no deletes nothing.
    auto declined = info->confirmDelete(ShareableLink{"p0", gone, {}, {}});
    CorvantaDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* d : window.findChildren<CorvantaDialog*>())
            if (d->isVisible() && d->findChild<QLabel*>("dialogMessage")) question = d;
        return question != nullptr;
    }));
    question->reject();
    runTask(std::move(declined));
    EXPECT_EQ(info->findChildren<ShareLinkRow*>().size(), 2u);
    row->findChild<CVButton*>("shareLinkDelete")->click();
    // Without this reset the wait below would succeed at once with the pointer to the question
    // that was answered no. The visibility test there likewise passes over an old question that is
    // closed but not yet destroyed.
    question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* d : window.findChildren<CorvantaDialog*>())
            if (d->isVisible() && d->findChild<QLabel*>("dialogMessage")) question = d;
        return question != nullptr;
    }));
    EXPECT_EQ(question->findChild<QLabel*>("dialogMessage")->text(), shortLinkText(gone));
    save(question, "share_info_delete_question");
    // Action 1 is the one that carries out the deletion, again found by its place among the
    // actions.
    question->actionWidgets().value(1)->setFocus();
    static_cast<CVButton*>(question->actionWidgets().value(1))->click();
    // The count alone would also be right if the wrong link had been deleted, so the remaining row
    // must have a different address from the one that was chosen.
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = info->findChildren<ShareLinkRow*>();
        return rows.size() == 1 && rows.front()->accessibleName() != gone;
    }));

    // A failed deletion shows its error, ends the placeholders and lists the links again.
    peer.setSwitches({{"deleteLinkStatus", 403}});
    // Goes straight to the cubit, because the question before a deletion was covered above. The
    // link passed is none of the listed ones, so the single row left has to be listed again
    // afterwards.
    runTask(dynamic_cast<ShareDialogInfoCubit*>(info->findChild<ShareDialogInfoCubit*>())
                ->deleteLink(ShareableLink{"x", "https://share.test/x", {}, {}}));
    settle();
    EXPECT_FALSE(info->findChildren<QLabel*>("shareInfoError").isEmpty());
    EXPECT_EQ(info->findChildren<ShareLinkRow*>().size(), 1u);
    delete dialog;

    // A listing the service refuses is an error, never "no people".
    peer.setSwitches({{"permissionsStatus", 500}});
    dialog = makeShareDialogInfo(&window, AnyItem(file), repo, &notifications);
    dialog->show();
    info = dialog->findChild<ShareDialogInfo*>();
    // The people and the groups both come from the permission listing, so one refused request has
    // to show an error in each of the two tabs, hence at least two labels.
    ASSERT_TRUE(
        waitUntil([&] { return info->findChildren<QLabel*>("shareInfoError").size() >= 2; }));
    for (auto* hint : info->findChildren<QLabel*>("shareInfoHint"))
        EXPECT_NE(hint->text(), tr("show_dialog_info.no_people"));
    save(dialog, "share_info_error");
    delete dialog;
}

// An address cut after two lines ends in "…" and its arrow shows it whole, then folds it again;
// an address that fits shows the same either way, and its arrow still turns.
TEST_F(SharingScreens, ALinksArrowShowsTheWholeAddressWhereItIsCut) {
    struct Case {
        QString url;
        bool cut;
    };
    // The first address has 15 + 200 + 4 = 219 characters. Two lines would have to hold 110 of
    // them each, under 4 pixels a character even if the address had the frame's full 420 pixels,
    // so it is cut.
    const Case cases[] = {
        {"https://x.test/" + QString(200, QLatin1Char('a')) + "/end", true},
        {"https://x.test/s/short", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Each round has its own frame on the stack. It is destroyed before the window and takes
        // itself off the window's children, so it is not deleted a second time. The row is created
        // without a parent and gets this one from addWidget().
        QWidget frame(&window);
        frame.resize(420, 300);
        auto* column = new QVBoxLayout(&frame);
        auto* row = new ShareLinkRow(ShareableLink{"l1", c.url, {}, {}}, true, &notifications);
        column->addWidget(row);
        // The stretch takes the free height, so the row keeps the height it asks for and grows or
        // shrinks with its address.
        column->addStretch(1);
        frame.show();
        auto* address = row->findChild<LinkAddress*>();
        auto* arrow = row->findChild<CVButton*>("shareLinkExpand");
        ASSERT_TRUE(address && arrow);
        // Qt gives a child widget a width of 100 until a layout sets it. More than 100 therefore
        // means the layout has run, which matters because cut() and shownLines() measure at the
        // current width.
        ASSERT_TRUE(waitUntil([&] { return address->width() > 100; }));
        settle();
        EXPECT_EQ(address->cut(), c.cut);
        EXPECT_TRUE(arrow->isEnabled());
        if (!c.cut) {
            EXPECT_EQ(address->shownLines(), QStringList{c.url});
            arrow->click();
            EXPECT_TRUE(row->expanded());
            EXPECT_EQ(address->shownLines(), QStringList{c.url});
            continue;
        }
        const QStringList collapsed = address->shownLines();
        ASSERT_EQ(collapsed.size(), 2);
        EXPECT_TRUE(collapsed.back().endsWith(QChar(0x2026)));
        const int height = address->height();
        save(&frame, "share_link_collapsed");
        arrow->click();
        // The click changes the row's state, but the new height comes with a later layout pass, so
        // it is waited for here and again after folding.
        ASSERT_TRUE(waitUntil([&] { return address->height() > height; }));
        // Joined without a separator, the lines must give the exact address: no character may be
        // lost at a break and no "…" may be left in the expanded form.
        EXPECT_EQ(address->shownLines().join(QString()), c.url);
        EXPECT_GT(address->shownLines().size(), 2);
        save(&frame, "share_link_expanded");
        arrow->click();
        ASSERT_TRUE(waitUntil([&] { return address->height() == height; }));
        EXPECT_EQ(address->shownLines(), collapsed);
    }
}

// In the dialog as the program opens it, each link row's arrow answers a press: a cut address
// shows whole and folds again, and the arrow turns on every address.
TEST_F(SharingScreens, EveryLinkRowsArrowAnswersInTheDialog) {
    auto repo = std::make_shared<CapabilityRepository>();
    repo->linksTab = true;
    repo->multiple = true;
    const QString longUrl = "https://x.test/s/" + QString(180, QLatin1Char('b')) + "/end";
    repo->links = {ShareableLink{"l1", longUrl, {}, {}},
                   ShareableLink{"l2", "https://x.test/s/short", {}, {}}};
    CorvantaDialog* dialog =
        makeShareDialogInfo(&window, AnyItem(test::makeFile("f1")), repo, &notifications);
    dialog->show();
    auto* info = dialog->findChild<ShareDialogInfo*>();
    ASSERT_TRUE(waitUntil([&] { return info->findChildren<ShareLinkRow*>().size() == 2; }));
    settle();
    for (ShareLinkRow* row : info->findChildren<ShareLinkRow*>()) {
        auto* address = row->findChild<LinkAddress*>();
        auto* arrow = row->findChild<CVButton*>("shareLinkExpand");
        ASSERT_TRUE(address && arrow);
        SCOPED_TRACE(address->accessibleName().toStdString());
        ASSERT_TRUE(waitUntil([&] { return address->width() > 100; }));
        settle();
        const bool cut = address->cut();
        // The accessible name holds the whole address even when the painted one is cut. It tells
        // the long link from the short one, whatever order the rows come in.
        EXPECT_EQ(cut, address->accessibleName() == longUrl);
        const int height = address->height();
        EXPECT_TRUE(arrow->isEnabled());
        // Mouse events and not click(), so the button's own handling of press and release is part
        // of what is checked.
        QTest::mouseClick(arrow, Qt::LeftButton);
        settle();
        EXPECT_TRUE(row->expanded()) << "the arrow did nothing";
        if (cut) {
            ASSERT_TRUE(waitUntil([&] { return address->height() > height; }));
            EXPECT_EQ(address->shownLines().join(QString()), longUrl);
            // The address's own height would also grow if a parent still clipped it. The visible
            // region shows that the whole of it can be seen, without scrolling.
            EXPECT_GE(address->visibleRegion().boundingRect().height(), address->height());
            save(dialog, "share_links_expanded_in_dialog");
        }
        QTest::mouseClick(arrow, Qt::LeftButton);
        settle();
        EXPECT_FALSE(row->expanded());
        EXPECT_TRUE(waitUntil([&] { return address->height() == height; }));
    }
    delete dialog;
}

TEST_F(SharingScreens, LinkRowsAndALinksOnlyService) {
    auto repo = std::make_shared<CapabilityRepository>();
    repo->linksTab = true;  // one link, not several: no delete, no new link
    ShareableLink invited{"l1", "https://x.test/" + QString(60, QLatin1Char('a')),
                          QStringList{"a@x.test", "b@x.test"}, std::nullopt};
    repo->links = {invited};
    CorvantaDialog* dialog =
        makeShareDialogInfo(&window, AnyItem(test::makeFile("f1")), repo, &notifications);
    dialog->show();
    auto* info = dialog->findChild<ShareDialogInfo*>();
    // People and groups are not supported here, so their tabs are missing and the links tab moves
    // to index 0, where the Graph dialog has the people tab.
    ASSERT_EQ(info->tabs()->count(), 1);
    EXPECT_EQ(info->tabs()->tabText(0), tr("show_dialog_info.links_tab"));
    ASSERT_TRUE(waitUntil([&] { return info->findChildren<ShareLinkRow*>().size() == 1; }));
    ShareLinkRow* row = info->findChildren<ShareLinkRow*>().front();
    EXPECT_FALSE(row->findChild<CVButton*>("shareLinkDelete"));
    EXPECT_FALSE(info->findChild<CVButton*>("shareInfoNewLink"));
    EXPECT_EQ(row->toolTip(), "a@x.test\nb@x.test") << "no date: the addresses alone";
    // The repository holds a copy of the link made earlier, so the date set here reaches
    // linkTooltip() alone and does not change the row.
    invited.expiresAt = DateTime(QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(linkTooltip(invited), "2025-03-05\na@x.test\nb@x.test");
    // The limit and one above it: 50 characters stay whole, while 51 become the first 50 and three
    // dots.
    EXPECT_EQ(shortLinkText(QString(50, 'x')), QString(50, 'x'));
    EXPECT_EQ(shortLinkText(QString(51, 'x')), QString(50, 'x') + "...");

    // The call itself runs copy() as far as its 500 ms wait, so the flag and the clipboard are
    // already set before the task is awaited.
    auto copying = row->copy();
    EXPECT_TRUE(row->copying());
    EXPECT_EQ(QApplication::clipboard()->text(), invited.url);
    delete dialog;  // the 500 ms wait ends after the dialog: no crash, the notice still shows
    // The notice goes through the fixture's notifications, which outlive the dialog. After its
    // wait copy() must not use the row without knowing that it still exists, and this is the case
    // that shows it.
    runTask(std::move(copying));
    EXPECT_EQ(toasts.shown.back().message, tr("show_dialog_info.copy_success"));

    // This service allows one link. While it is listed there is no button for a new one, as
    // checked above; with the list empty the button has to appear.
    repo->links.clear();
    dialog = makeShareDialogInfo(&window, AnyItem(test::makeFile("f1")), repo, &notifications);
    dialog->show();
    info = dialog->findChild<ShareDialogInfo*>();
    ASSERT_TRUE(waitUntil([&] { return info->findChild<CVButton*>("shareInfoNewLink"); }))
        << "without a link a new one can be made";
    delete dialog;
}

TEST_F(SharingScreens, HistoryShowsVersionsAndMetadataAndDownloadsAVersion) {
    auto repo = std::make_shared<CapabilityRepository>();
    FileHistory older;
    older.version = "1.0";
    older.revisionId = "r1";
    older.fileId = "f1";
    older.updatedBy = "Anna Colleague";
    older.size = 1572864;
    older.modifiedAt = DateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC));
    FileHistory newer = older;
    newer.version = "2.0";
    newer.revisionId = "r2";
    newer.updatedBy = "Demo User";
    newer.size = 1024;
    newer.modifiedAt = DateTime(QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC));
    // Given oldest first, so version 2.0 in the table's first row shows that the table orders the
    // versions itself.
    repo->versions = {older, newer};
    repo->versionBytes = {{"r1", "first version"}, {"r2", "second version"}};

    const auto change = [](int revision, const char* field, const char* value,
                           std::optional<QString> type) {
        BackEndTagHistory e;
        e.revision = revision;
        e.customFieldName = field;
        e.value = value;
        e.type = std::move(type);
        e.changedByUser = "Anna Colleague";
        e.changedByUserUpn = "anna@corp.test";
        e.createdTime = QDateTime(QDate(2024, 6, 2), QTime(10, 0), Qt::UTC);
        return e;
    };
    ActionsQueueCubit queue(clock);
    DownloadFileCubit downloads(queue, clock);
    QStringList asked;
    HistoryServices services;
    services.tagHistory = [&change](
                              QString, QString,
                              std::optional<QString>) -> QCoro::Task<BackendClient::TagHistory> {
        // The history is passed to the inner lambda as a parameter because parameters are moved
        // into the coroutine's frame. Captures would stay in the lambda object, a temporary that
        // is gone before a suspended task resumes. The outer lambda only returns the task and is
        // no coroutine itself.
        return [](BackendClient::TagHistory h)
                   -> QCoro::Task<BackendClient::TagHistory> {
            co_return h;
        }({{0, {change(0, "Amount", "100.00", QString("tag"))}},
                   {1,
                    {change(1, "Name",
                            "Invoice.pdf -> Invoice 2024.pdf\n/Finance/2023 -> /Finance/2024",
                            std::nullopt),
                     change(1, "Amount", "120.00", QString("tag"))}}});
    };
    // The dialogs borrow these objects, which are locals of the test, while the parent window
    // belongs to the fixture and lives longer. Each dialog is therefore deleted before the test
    // returns.
    services.downloads = &downloads;
    services.notifications = &notifications;
    QTemporaryDir target;
    std::optional<QString> pickerAnswer;
    // pickerAnswer is captured by reference and read each time a picker is made, so setting it
    // later turns the next save dialog from cancelled into answered, with the same open history
    // dialog.
    services.picker = [&asked, &pickerAnswer](QWidget*) {
        auto picker = std::make_unique<ChosenPicker>();
        picker->answer = pickerAnswer;
        picker->asked = &asked;
        return std::unique_ptr<FilePicker>(std::move(picker));
    };

    CorvantaDialog* dialog = makeHistoryDialog(&window, "f1", repo, services);
    dialog->show();
    auto* history = dialog->findChild<HistoryDialog*>();
    ASSERT_TRUE(waitUntil([&] { return history->versionTable()->table()->rowCount() == 2; }));
    QTableWidget* table = history->versionTable()->table();
    EXPECT_EQ(table->columnCount(), 5);
    EXPECT_EQ(table->item(0, 0)->text(), "2.0") << "newest first";
    // 1,572,864 / 1,048,576 = 1.5, so the size is counted in units of 1024 and shown with two
    // decimals.
    EXPECT_EQ(table->item(1, 3)->text(), "1.50 MB") << "1,572,864 bytes are not 2 MB";
    EXPECT_TRUE(history->viewSwitch()->isVisible());
    save(dialog, "history_versions");

    // A cancelled save dialog downloads nothing; a chosen path gets that version's bytes.
    const QRect cell = table->visualItemRect(table->item(1, 4));
    // An item view receives its mouse events on the viewport, and visualItemRect() gives viewport
    // coordinates, so the click is sent there. Column 4 of row 1 is the download cell of the older
    // version.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }))
        << "the download cell asks for a path";
    EXPECT_EQ(asked, QStringList({"Invoice 2024.pdf", ".pdf"}));
    EXPECT_EQ(table->item(1, 4)->text(), tr("file_manager.toolbar.download"));
    EXPECT_TRUE(downloads.state().downloads.empty());
    pickerAnswer = target.filePath("older.pdf");
    runTask(history->download(older));
    // The fake repository opens, writes and closes the file without suspending in between, so once
    // it is seen here it is complete and can be read.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target.filePath("older.pdf")); }));
    QFile written(target.filePath("older.pdf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "first version");

    history->setVersionsShown(false);
    ASSERT_TRUE(waitUntil([&] { return !history->findChildren<NameDifDisplay*>().isEmpty(); }));
    // The "Name" change has two lines, each with an old and a new side around "->". The first
    // gives newName; the second gives newDir, where "/Finance/2024" loses its leading slash and
    // gains one at the end.
    const NameDif dif = history->findChildren<NameDifDisplay*>().front()->dif();
    EXPECT_EQ(dif.newName, "Invoice 2024.pdf");
    EXPECT_EQ(dif.newDir, "Finance/2024/");
    save(dialog, "history_metadata");
    delete dialog;

    // An unreadable metadata history shows its error; the versions are not touched.
    services.tagHistory = [](QString, QString,
                             std::optional<QString>) -> QCoro::Task<BackendClient::TagHistory> {
        return []() -> QCoro::Task<BackendClient::TagHistory> {
            throw std::runtime_error("A history entry has no revision");
            // Never reached, but a co_return is what makes this lambda a coroutine. Without it the
            // error would leave at the call instead of being kept in the task until it is awaited.
            co_return BackendClient::TagHistory{};
        }();
    };
    dialog = makeHistoryDialog(&window, "f1", repo, services);
    dialog->show();
    history = dialog->findChild<HistoryDialog*>();
    ASSERT_TRUE(waitUntil([&] {
        return history->findChild<QLabel*>("metaHistoryError") &&
               history->versionTable()->table()->rowCount() == 2;
    }));
    EXPECT_EQ(history->findChild<QLabel*>("metaHistoryError")->text(),
              "A history entry has no revision");
    EXPECT_TRUE(history->versionsShown());
    delete dialog;

    // Versions the service cannot give: the dialog opens on the metadata history.
    repo->failHistory = true;
    dialog = makeHistoryDialog(&window, "f1", repo, services);
    dialog->show();
    history = dialog->findChild<HistoryDialog*>();
    ASSERT_TRUE(waitUntil([&] { return !history->versionsShown(); }));
    delete dialog;
}

TEST_F(SharingScreens, ALongMetadataHistoryShowsEveryRevisionInOrderAsItIsScrolled) {
    // Has to stay above kRevisionsPerPage. With fewer revisions the first page would hold them
    // all, and there would be nothing left to bring by scrolling.
    constexpr int kRevisions = 45;
    BackendClient::TagHistory history;
    for (int r = 0; r < kRevisions; ++r) {
        std::vector<BackEndTagHistory> entries;
        for (int c = 0; c < 2; ++c) {
            BackEndTagHistory e;
            e.revision = r;
            e.customFieldName = QStringLiteral("Field %1").arg(c);
            // Each text names its own change and revision, so the comparison at the end finds a
            // value that is missing, repeated or shown under another revision.
            e.value = QStringLiteral("value %1 of revision %2").arg(c).arg(r);
            e.type = QStringLiteral("string");
            e.changedByUser = "Anna Colleague";
            e.changedByUserUpn = "anna@corp.test";
            e.createdTime = QDateTime(QDate(2024, 6, 2), QTime(10, 0), Qt::UTC).addSecs(60 * r);
            entries.push_back(e);
        }
        history.push_back({r, std::move(entries)});
    }
    MetaHistory meta;
    meta.resize(900, 600);
    meta.show();
    meta.setHistory(history, "L1");
    EXPECT_EQ(meta.revisionCount(), kRevisions);
    EXPECT_EQ(meta.revisionsShown(), MetaHistory::kRevisionsPerPage) << "laid out a page first";
    settle();
    // Asks for fewer than all and not for exactly one page, since the view may have added to the
    // first page while events were handled.
    EXPECT_LT(meta.revisionsShown(), kRevisions) << "the rest waits for the list's end";

    // Scrolled to its end, again and again, the list brings every revision.
    QScrollBar* bar = meta.scrollArea()->verticalScrollBar();
    // Each round lets the layout finish first, so that maximum() includes what the last round
    // added. The limit of 20 keeps the loop finite, and the check after it fails if that was not
    // enough.
    for (int i = 0; i < 20 && meta.revisionsShown() < kRevisions; ++i) {
        const int before = meta.revisionsShown();
        settle();  // the list's new length
        bar->setValue(bar->maximum());
        ASSERT_TRUE(waitUntil([&] { return meta.revisionsShown() > before; }));
    }
    EXPECT_EQ(meta.revisionsShown(), kRevisions);
    settle();

    // Newest first, each revision's number above its changes, as they are on screen.
    QWidget* body = meta.scrollArea()->widget();
    // isVisible() stays true for a label that is merely scrolled out of view, so the whole list is
    // collected and not just the part on screen. Positions are taken relative to the body, which
    // makes them independent of the scroll position.
    std::vector<std::pair<QPoint, QString>> seen;
    // The anchors demand that the full text match: "44." and "Field 0" pass, while labels with the
    // user or the date are left out.
    const QRegularExpression shownText(
        QStringLiteral("^(\\d+\\.|Field \\d|value \\d of revision \\d+)$"));
    for (QLabel* label : body->findChildren<QLabel*>())
        if (label->isVisible() && shownText.match(label->text()).hasMatch())
            seen.emplace_back(label->mapTo(body, QPoint(0, 0)), label->text());
    // findChildren() follows the object tree, not the screen. Sorting by y and then by x gives
    // reading order, with labels of equal height on the page going from left to right.
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
    });
    QStringList texts;
    for (const auto& [at, text] : seen) texts << text;
    QStringList expected;
    // Five texts for each revision, 225 in all, beginning with "44.", "Field 0" and "value 0 of
    // revision 44" and ending with revision 0.
    for (int r = kRevisions - 1; r >= 0; --r)
        expected << QStringLiteral("%1.").arg(r) << "Field 0"
                 << QStringLiteral("value 0 of revision %1").arg(r) << "Field 1"
                 << QStringLiteral("value 1 of revision %1").arg(r);
    EXPECT_EQ(texts, expected);
    save(&meta, "metadata_history_end");
}

TEST_F(SharingScreens, AVersionDownloadOverTheGraphPeerWritesThatVersionsBytes) {
    auto repo = graphRepository();
    peer.rootId(repo->driveId());
    // Writes to the same path each time, past the repository. The first call creates the file and
    // is answered 201; the second replaces its content and is answered 200, which leaves the file
    // with two versions.
    const auto put = [&](const QByteArray& bytes) {
        HttpRequest request;
        request.method = "PUT";
        request.url = QUrl(peer.base() + "v1.0/drives/" + repo->driveId() +
                           "/items/root:/Offer.txt:/content");
        request.body = bytes;
        return runTask(client->send(std::move(request)));
    };
    ASSERT_EQ(put("first offer").status, 201);
    const HttpResponse second = put("second offer, longer");
    ASSERT_EQ(second.status, 200) << "written over the file";
    const QString id =
        QString::fromStdString(json::parse(second.body.toStdString()).value("id", ""));
    const auto file = runTask(repo->getFile(id));
    ASSERT_TRUE(file);

    const auto versions = runTask(repo->loadHistory(id));
    ASSERT_EQ(versions.size(), 2u);
    // 20 and 11 are the lengths of "second offer, longer" and "first offer", so the sizes tell
    // which version is which.
    EXPECT_EQ(versions[0].size, 20) << "the current content first";
    EXPECT_EQ(versions[1].size, 11);

    ActionsQueueCubit queue(clock);
    DownloadFileCubit downloads(queue, clock);
    QTemporaryDir dir;
    const auto written =
        runTask(downloads.downloadRevision(*file, versions[1], dir.filePath("old.txt"), repo));
    ASSERT_TRUE(written);
    QFile old(*written);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "first offer");
}
