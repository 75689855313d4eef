// The share-link and sharing-information holders over a scripted repository: the choice rules,
// invited people, the link request, the sorting of permissions, failures and late answers.
#include <gtest/gtest.h>

#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/sharing/cubit/share_dialog/share_dialog_cubit.h"
#include "features/sharing/cubit/share_dialog_info/share_dialog_info_cubit.h"
#include "models/action_exception.h"
#include "support/test_support.h"

using namespace corvanta;
using corvanta::test::runTask;

namespace {

// Answers of the sharing operations, each able to wait at its gate ("search:<query>",
// "links", "permissions", "delete").
class ShareScriptRepository : public test::FakeRepository {
public:
    std::map<QString, std::vector<FileUser>> people;
    QSet<QString> failingSearches;
    std::vector<std::vector<ShareableLink>> linkAnswers;  // one per listing, the last repeats
    std::vector<Permission> permissions;
    // Read after the gate opens, so a flag changed while a call waits still decides how that call
    // ends.
    bool failLinks = false, failPermissions = false, failDelete = false;
    QString linkAnswer = QStringLiteral("https://share.test/l1");
    struct LinkRequest {
        QString itemId;
        std::optional<QString> expiry, password;
        AccessibilityOption audience;
        RoleOption role;
        QStringList emails;
        bool isFolder;
    };
    std::vector<LinkRequest> linkRequests;
    QStringList deleted;
    // Numbers the listings. It picks both the gate name and the answer, so a test that sets it
    // back to 0 replays the answers from the first.
    int linkListings = 0;

    QCoro::Task<std::vector<FileUser>> searchUsers(QString query,
                                                   std::optional<FileManagerFile>) override {
        co_await gates.pass("search:" + query);
        if (failingSearches.contains(query)) throw std::runtime_error("search failed");
        co_return std::vector<FileUser>(people[query]);
    }
    QCoro::Task<QString> createCustomSharableLink(QString itemId, std::optional<QString> expiry,
                                                  std::optional<QString> password,
                                                  AccessibilityOption audience, RoleOption role,
                                                  QStringList emails, bool isFolder) override {
        // Recorded before the gate, so a request counts as sent even while its answer is still
        // held back.
        linkRequests.push_back({itemId, expiry, password, audience, role, emails, isFolder});
        co_await gates.pass("create");
        co_return QString(linkAnswer);
    }
    QCoro::Task<std::vector<ShareableLink>> getAllShareableLinks(QString, bool) override {
        // The number is taken before waiting. Two overlapping calls thus keep their own gates,
        // "links0" and "links1", and their own answers, whichever is released first.
        const int n = linkListings++;
        co_await gates.pass("links" + QString::number(n));
        if (failLinks) throw ActionException("links", "The links cannot be listed", 500);
        // Without this return, `size() - 1` below would wrap around for an empty list. With two
        // answers, call 0 gets the first, call 1 the second, and call 2 is held to index 1, the
        // second again.
        if (linkAnswers.empty()) co_return std::vector<ShareableLink>{};
        // A copy: naming the member in co_return would move from it.
        co_return std::vector<ShareableLink>(
            linkAnswers[std::min<std::size_t>(std::size_t(n), linkAnswers.size() - 1)]);
    }
    QCoro::Task<std::optional<std::vector<Permission>>> listPermissions(QString) override {
        co_await gates.pass("permissions");
        if (failPermissions) throw ActionException("perm", "Permissions are unavailable", 503);
        co_return std::vector<Permission>(permissions);
    }
    QCoro::Task<void> deleteSharingLink(QString linkId, QString) override {
        co_await gates.pass("delete");
        if (failDelete) throw ActionException("delete", "The link cannot be deleted", 403);
        deleted << linkId;
    }
};

FileManagerFile shareFile() {
    return test::makeFile("f1");
}

// A time of day other than midnight, so the default expiry shows that the hours are kept: 30 days
// on from 3 February 2025, 14:30 is 5 March, 14:30.
const QDateTime kShareNow(QDate(2025, 2, 3), QTime(14, 30));

}  // namespace

TEST(ShareDialogRules, ChoicesFollowTheRulesOfTheDialog) {
    auto repo = std::make_shared<ShareScriptRepository>();
    ShareDialogCubit cubit(AnyItem(shareFile()), repo, kShareNow);
    const ShareDialogState& s = cubit.state();
    ASSERT_TRUE(s.file);
    EXPECT_FALSE(s.directory);
    EXPECT_EQ(s.accessibilityOption, AccessibilityOption::anyoneWithTheLink);
    EXPECT_EQ(s.roleOption, RoleOption::read);
    EXPECT_EQ(s.expirationDate, kShareNow.addDays(30)) << "30 days from the moment, not midnight";

    struct Step {
        const char* what;
        ShareDialogUpdate update;
        std::optional<QString> password;
        AccessibilityOption audience;
    };
    const auto pw = [](const char* p) {
        ShareDialogUpdate u;
        u.password = QString::fromUtf8(p);
        return u;
    };
    const auto audience = [](AccessibilityOption a) {
        ShareDialogUpdate u;
        u.accessibilityOption = a;
        return u;
    };
    using A = AccessibilityOption;
    // The steps run in this order on one cubit, so each expectation builds on the state the
    // previous step left. "back to anyone" shows that the password was dropped for good, not just
    // hidden, because the organisation step came before it.
    const std::vector<Step> steps = {
        {"a typed password is kept", pw("secret"), QString("secret"), A::anyoneWithTheLink},
        {"an update without password keeps it", ShareDialogUpdate{}, QString("secret"),
         A::anyoneWithTheLink},
        {"the organisation drops it", audience(A::inOrganisation), std::nullopt, A::inOrganisation},
        {"back to anyone does not bring it back", audience(A::anyoneWithTheLink), std::nullopt,
         A::anyoneWithTheLink},
        {"typed again", pw("two"), QString("two"), A::anyoneWithTheLink},
        {"specific people drop it too", audience(A::specificPeople), std::nullopt,
         A::specificPeople},
        {"an empty text removes it", pw(""), std::nullopt, A::specificPeople},
    };
    for (const Step& step : steps) {
        cubit.updateState(step.update);
        EXPECT_EQ(cubit.state().password, step.password) << step.what;
        EXPECT_EQ(cubit.state().accessibilityOption, step.audience) << step.what;
    }
    EXPECT_FALSE(cubit.state().canSave()) << "specific people without addresses";
    // The steps ended on specific people without a password. Both choices are set anew here, as
    // the first link request further down is expected to carry "hidden".
    cubit.updateState(audience(A::anyoneWithTheLink));
    cubit.updateState(pw("hidden"));
    EXPECT_FALSE(cubit.state().toString().contains("hidden")) << "the text form masks it";
    EXPECT_TRUE(cubit.state().toString().contains("password: ***"));

    ShareDialogUpdate date;
    // The day goes out as text in day.month.year order: 5 March 2025 is expected as "05.03.2025"
    // in the request.
    date.expirationDate = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    cubit.updateState(date);
    cubit.updateState(ShareDialogUpdate{});
    EXPECT_TRUE(cubit.state().expirationDate) << "an update never removes the date";
    EXPECT_EQ(runTask(cubit.copyLink()), "https://share.test/l1");
    // Removing the date takes its own call, since an unset field in an update means keep. The
    // second request must then carry no expiry at all, not an empty text.
    cubit.clearExpirationDate();
    runTask(cubit.copyLink());
    ASSERT_EQ(repo->linkRequests.size(), 2u);
    EXPECT_EQ(repo->linkRequests[0].expiry, QString("05.03.2025"));
    EXPECT_EQ(repo->linkRequests[0].password, QString("hidden"));
    EXPECT_EQ(repo->linkRequests[0].itemId, "f1");
    EXPECT_FALSE(repo->linkRequests[0].isFolder);
    EXPECT_FALSE(repo->linkRequests[1].expiry);

    // Without an item there is neither file nor folder: the id is an empty text and the folder
    // flag is off, yet the request still goes out.
    ShareDialogCubit nothing(std::nullopt, repo, kShareNow);
    runTask(nothing.copyLink());
    EXPECT_EQ(repo->linkRequests.back().itemId, "");
    EXPECT_FALSE(repo->linkRequests.back().isFolder);
    ShareDialogCubit folder(AnyItem(test::makeFolder("d1")), repo, kShareNow);
    runTask(folder.copyLink());
    EXPECT_EQ(repo->linkRequests.back().itemId, "d1");
    EXPECT_TRUE(repo->linkRequests.back().isFolder);
}

TEST(ShareDialogRules, InvitedPeopleAreMarkedExternalOnlyByExactMatchWhileListed) {
    auto repo = std::make_shared<ShareScriptRepository>();
    repo->people["ann@corp.test"] = {{QString("ann@corp.test"), "u1", "Ann", {}, {}}};
    repo->people["Bob@corp.test"] = {{QString("bob@corp.test"), "u2", "Bob", {}, {}}};
    ShareDialogCubit cubit(AnyItem(shareFile()), repo, kShareNow);
    ShareDialogUpdate people;
    people.accessibilityOption = AccessibilityOption::specificPeople;
    cubit.updateState(people);

    runTask(cubit.addUser("ann@corp.test"));
    runTask(cubit.addUser("ann@corp.test"));
    runTask(cubit.addUser("Bob@corp.test"));
    runTask(cubit.addUser("ANN@corp.test"));
    EXPECT_EQ(cubit.state().users,
              QStringList({"ann@corp.test", "Bob@corp.test", "ANN@corp.test"}));
    EXPECT_EQ(cubit.state().externalUsers, QStringList({"Bob@corp.test", "ANN@corp.test"}))
        << "found only in other letter case: external";
    EXPECT_TRUE(cubit.state().canSave());
    // Removal must take the address out of both lists, or an external mark would outlive its user.
    cubit.removeUser("Bob@corp.test");
    EXPECT_EQ(cubit.state().externalUsers, QStringList({"ANN@corp.test"}));

    // The address shows before the search answers; removed meanwhile, it stays removed.
    repo->gates.hold("search:late@x.test");
    // The task runs up to the closed gate before the call returns, so the address is in the state
    // already while the search is still waiting.
    auto pending = cubit.addUser("late@x.test");
    EXPECT_TRUE(cubit.state().users.contains("late@x.test"));
    cubit.removeUser("late@x.test");
    repo->gates.release("search:late@x.test");
    runTask(std::move(pending));
    EXPECT_FALSE(cubit.state().users.contains("late@x.test"));
    EXPECT_FALSE(cubit.state().externalUsers.contains("late@x.test"));

    // A failed search leaves the address without mark.
    repo->failingSearches << "err@x.test";
    runTask(cubit.addUser("err@x.test"));
    EXPECT_TRUE(cubit.state().users.contains("err@x.test"));
    EXPECT_FALSE(cubit.state().externalUsers.contains("err@x.test"));

    // A holder gone before the answer is not touched.
    repo->gates.hold("search:gone@x.test");
    auto holder = std::make_unique<ShareDialogCubit>(AnyItem(shareFile()), repo, kShareNow);
    auto orphan = holder->addUser("gone@x.test");
    holder.reset();
    repo->gates.release("search:gone@x.test");
    // Nothing is compared here: the resumed search just has to reach its end without its holder.
    runTask(std::move(orphan));
}

TEST(ShareDialogInfoRules, PermissionsSortIntoPeopleAndGroups) {
    const auto identity = [](const char* name) {
        return PermissionGrantedToIdentitiesV2{"i", QString(name) + "@x", name};
    };
    Permission both;  // an identity list and a user: the first identity
    both.roles = {"write"};
    both.grantedToIdentitiesV2 = std::vector{identity("First"), identity("Second")};
    both.grantedToV2User = PermissionGrantedToV2User{"u", "user@x", "User"};
    Permission emptyIdentities;  // skipped, and the rest still load
    emptyIdentities.grantedToIdentitiesV2 = std::vector<PermissionGrantedToIdentitiesV2>{};
    Permission v2user;
    v2user.roles = {"read"};
    v2user.grantedToV2User = PermissionGrantedToV2User{"u", "v2@x", "V2"};
    Permission oldUser;  // the first format: Drive only
    oldUser.roles = {"reader"};
    oldUser.grantedToUser = PermissionGrantedToUser{"p1", "drive@x", "Drive Person"};
    Permission anyone;
    // The user id alone marks this grant as one without a person, so it must not be listed even
    // for Drive.
    anyone.grantedToUser = PermissionGrantedToUser{"anyoneWithLink", "", ""};
    Permission group;
    group.roles = {"read"};
    group.grantedToV2Group = PermissionGrantedToV2Group{"g", "team", "Team"};
    // Names a group and a user at once, so it must appear among the people as "Both" and among the
    // groups as "Old Group".
    Permission groupAndUser;
    groupAndUser.grantedToGroup = PermissionGrantedToGroup{"g2", "", "Old Group"};
    groupAndUser.grantedToV2User = PermissionGrantedToV2User{"u", "both@x", "Both"};
    // The order matters: both results are compared in full, and entries must come out in this
    // sequence with the skipped ones left out.
    const std::vector<Permission> all{both,   emptyIdentities, v2user,      oldUser,
                                      anyone, group,           groupAndUser};

    using People = std::vector<UserPermissionInfo>;
    // Without Drive the first user format is ignored, so three of the seven permissions name a
    // person. With Drive, "Drive Person" joins in its place between "V2" and "Both".
    EXPECT_EQ(peopleOf(all, false), (People{{{"write"}, "First", "First@x"},
                                            {{"read"}, "V2", "v2@x"},
                                            {{}, "Both", "both@x"}}));
    EXPECT_EQ(peopleOf(all, true), (People{{{"write"}, "First", "First@x"},
                                           {{"read"}, "V2", "v2@x"},
                                           {{"reader"}, "Drive Person", "drive@x"},
                                           {{}, "Both", "both@x"}}));
    EXPECT_EQ(groupsOf(all),
              (std::vector<GroupPermissionInfo>{{"Team", {"read"}}, {"Old Group", {}}}));
}

TEST(ShareDialogInfoRules, FailuresShowAsErrorsAndTheNewestLinkListWins) {
    auto repo = std::make_shared<ShareScriptRepository>();
    ShareDialogInfoCubit cubit(repo, AnyItem(shareFile()));
    // One flag covers people and groups alike, as both lists come from the same service call.
    repo->failLinks = repo->failPermissions = true;
    runTask(cubit.getAllLinks());
    runTask(cubit.getAllPeople());
    runTask(cubit.getAllGroups());
    EXPECT_EQ(cubit.state().linksError, QString("The links cannot be listed"));
    EXPECT_TRUE(cubit.state().peopleError);
    EXPECT_TRUE(cubit.state().groupsError);
    EXPECT_TRUE(cubit.state().linkList.empty());

    // Two loads; the older one answers last and is dropped.
    repo->failLinks = false;
    const ShareableLink oldLink{"a", "https://old", {}, {}};
    const ShareableLink newLink{"b", "https://new", {}, {}};
    // The failed listing above already used number 0. Starting over gives the older load the gate
    // "links0" and `oldLink`, and the second load number 1 and `newLink`.
    repo->linkListings = 0;
    repo->linkAnswers = {{oldLink}, {newLink}};
    repo->gates.hold("links0");
    auto older = cubit.getAllLinks();
    runTask(cubit.getAllLinks());
    repo->gates.release("links0");
    runTask(std::move(older));
    EXPECT_EQ(cubit.state().linkList, std::vector<ShareableLink>{newLink});
    EXPECT_FALSE(cubit.state().linksError);

    // A failed deletion says so, ends the reload and lists what the service has.
    repo->failDelete = true;
    // The reload is listing number 2, beyond the two answers, so it gets the last one again:
    // `newLink` is still there after the failed deletion.
    runTask(cubit.deleteLink(newLink));
    EXPECT_FALSE(cubit.state().loadingList);
    EXPECT_TRUE(cubit.state().deleteError);
    EXPECT_EQ(cubit.state().linkList, std::vector<ShareableLink>{newLink});
    repo->failDelete = false;
    repo->linkAnswers = {{}};
    repo->linkListings = 0;
    runTask(cubit.deleteLink(newLink));
    EXPECT_EQ(repo->deleted, QStringList{"b"});
    EXPECT_FALSE(cubit.state().deleteError);
    EXPECT_TRUE(cubit.state().linkList.empty());

    // Loads that answer after the dialog is gone touch nothing.
    repo->gates.hold("links1");
    repo->gates.hold("permissions");
    auto gone = std::make_unique<ShareDialogInfoCubit>(repo, AnyItem(shareFile()));
    // Makes the next listing wait at "links1", the gate held above. The holder is destroyed
    // between the start of both loads and the opening of the gates, so the answers arrive with
    // nobody to take them.
    repo->linkListings = 1;
    auto links = gone->getAllLinks();
    auto people = gone->getAllPeople();
    gone.reset();
    repo->gates.release("links1");
    repo->gates.release("permissions");
    runTask(std::move(links));
    runTask(std::move(people));
}
