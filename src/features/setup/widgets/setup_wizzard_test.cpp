/*
 * Drives the setup wizard, its template step, the badge of existing types and the folder picker as
 * real widgets, with backend answers supplied by lambdas or a fake repository. Fixture holds those
 * answers and records what comes back: saved types, toasts and trips home. A test adjusts the
 * answers, builds the widgets, lets queued work run through settle or waitUntil, then checks the
 * widget tree and the holder's state together. The template tests lean on the field ids and
 * placeholders of gallery, so a change there shifts many expected values.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/scaffold.h"
#include "corvanta_ui/template_text_field.h"
#include "features/document_types_management/widgets/path_selection_dialog.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/setup/cubit/template_text.h"
#include "features/setup/pages/setup_page.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Passing `{}` as group leaves the field outside every tag group, which keeps even a required
// field off the list of selectable options.
BackEndCustomFieldOrder field(int id, const char* name, bool required, std::optional<QString> group,
                              int order = 0) {
    BackEndCustomFieldOrder p;
    p.required = required;
    p.order = order;
    p.groupGuid = std::move(group);
    p.customField.customFieldId = id;
    p.customField.customFieldName = QString::fromUtf8(name);
    return p;
}

// The second and third entries are copies of the first, so all three share fields, path and
// naming. That naming mentions 99, an id none of the fields has; the submit test needs this to be
// refused at first.
std::vector<BackEndDocumentTypeResult> gallery() {
    BackEndDocumentTypeResult invoice;
    invoice.documentTypeId = 501;
    invoice.name = "Invoice";
    invoice.description = "Incoming invoices";
    invoice.pathTemplate = "Invoices/[[!12]]";
    invoice.namingTemplate = "[[!11]]_[[!12]]_[[!99]]";
    invoice.tagGroups = {{QString("Invoice data"), QString("g1"), 0}};
    // Listed out of order on purpose of the options check: Date has order 1 and Supplier order 0,
    // and Supplier is expected first. 13 is optional and 14 has no group, so neither may be
    // offered.
    invoice.customFields = {field(12, "Date", true, "g1", 1), field(11, "Supplier", true, "g1", 0),
                            field(13, "Note", false, "g1", 2), field(14, "Loose", true, {})};
    BackEndDocumentTypeResult contract = invoice;
    contract.documentTypeId = 502;
    contract.name = "Contract";
    contract.description = "Signed contracts";
    contract.isTenantGlobal = true;
    BackEndDocumentTypeResult receipt = invoice;
    receipt.documentTypeId = 503;
    // 311 characters cannot fit the row, so the label must shorten them, and the tag gives it
    // something to misread as markup.
    receipt.name = "Receipt <b>" + QString(300, QChar('x'));
    receipt.description = "Markup stays text";
    return {invoice, contract, receipt};
}

QString shot(const char* name) {
    return screensDir("setup") + QLatin1Char('/') + name + ".png";
}

// The lambdas capture `this`, so a Fixture must stay where it was built. They read templates,
// owners, existing and local when called, so a test may still change these after construction, as
// long as it does so before the widgets ask.
struct Fixture {
    Fixture() {
        setup.loadTemplates = [this]() -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
            co_return std::vector<BackEndDocumentTypeResult>(templates);
        };
        setup.userIsOwner = [this]() -> QCoro::Task<OwnerMap> { co_return OwnerMap(owners); };
        // Records the type and echoes it back as a successful save; an empty optional would count
        // as a failed one.
        setup.saveDocumentType = [this](BackEndDocumentTypeResult t)
            -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> {
            saved.push_back(t);
            co_return t;
        };
        setup.confirmSignOut = []() -> QCoro::Task<bool> { co_return true; };
        view.connectionStep = [](QWidget* parent) {
            auto* w = new QLabel(QStringLiteral("connection form"), parent);
            w->setAccessibleName(QStringLiteral("connection form"));
            return w;
        };
        // A single button replaces the chooser: one click reports lib-1. The button is also the
        // context of its connection, so the callback cannot run after the button is gone.
        view.libraryStep = [](QWidget* parent, std::function<void(DocumentLibraryInfo)> chosen) {
            auto* b = new CVButton(CVButtonVariant::solid, QStringLiteral("Library lib-1"), parent);
            b->setObjectName(QStringLiteral("pick"));
            b->setAccessibleName(QStringLiteral("Library lib-1"));
            QObject::connect(b, &CVButton::clicked, b,
                             [chosen] { chosen(libraryInfo("lib-1", "T1")); });
            return b;
        };
        view.selectedConnectionIsLocal = [this] { return local; };
        // The argument is ignored: whichever library is asked about, the answer is `existing`.
        view.existingTypes = [this](DocumentLibraryInfo) -> QCoro::Task<ExistingTypesAnswer> {
            co_return ExistingTypesAnswer(existing);
        };
        view.clock = &clock;
        view.toast = [this](const Toast& t) { toasts.push_back(t); };
        view.goHome = [this] { ++homes; };
    }
    // Built on first use, so a test can replace entries of `setup` beforehand. Do that before the
    // first call, which showStep also makes.
    SetupCubit& cubit() {
        if (!cubit_) cubit_ = std::make_unique<SetupCubit>(*store, setup);
        return *cubit_;
    }
    TempHydratedStore store;
    FakeClock clock;
    SetupServices setup;
    SetupViewServices view;
    // Declared after `store`, so it is destroyed before the store it was built on.
    std::unique_ptr<SetupCubit> cubit_;
    std::vector<BackEndDocumentTypeResult> templates = gallery();
    OwnerMap owners{{"lib-1", true}};
    std::vector<BackEndDocumentTypeResult> saved;
    ExistingTypesAnswer existing;
    bool local = false;
    std::vector<Toast> toasts;
    int homes = 0;
};

// Finds the first match that is not hidden within `root`, whether or not `root` itself is on
// screen. Gives null when there is none, so callers assert before using the result.
template <class T>
T* named(QWidget& root, const QString& accessibleName) {
    for (T* w : root.findChildren<T*>())
        if (w->accessibleName() == accessibleName && w->isVisibleTo(&root)) return w;
    return nullptr;
}

// The template step of lib-1 shown in `window`.
DocumenttypeTemplateConfigStep* showStep(Fixture& f, QWidget& window, QSize size) {
    window.resize(size);
    // Sign-in comes first, then the library: this sequence moves the holder from step 0 through 1
    // to 2, where the template step belongs.
    runTask(f.cubit().setSignInCompleted());
    runTask(f.cubit().setDocumentLibrary(libraryInfo("lib-1")));
    auto* step = new DocumenttypeTemplateConfigStep(f.cubit(), f.view, &window);
    // The window has no layout, so the step would keep its default size unless it is sized by
    // hand.
    step->resize(window.size());
    window.show();
    // Keyboard focus exists only in the active window; without this the later focus checks and the
    // commits on losing focus would not work.
    QApplication::setActiveWindow(&window);
    return step;
}

// Outside a running event loop processEvents leaves deleteLater objects alive, so their deletion
// is sent explicitly. Handling one event can post another, such as a layout after a deletion,
// hence several rounds.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

// The page walks the three steps as the holder moves; the back arrow hides while saving and
// while the embedded sign-in is busy.
TEST(SetupWizzardScreens, StepsAndBackArrow) {
    Fixture f;
    // Declared after the fixture, so the window and its children are destroyed before the cubit
    // they were built on.
    QWidget window;
    window.resize(1000, 760);
    auto* page = new SetupPage(f.cubit(), f.view, &window);
    page->setGeometry(window.rect());
    window.show();
    settle();
    EXPECT_EQ(page->wizard()->shownStep(), 0);
    // The wizard stands on a page frame; the back arrow lies over it.
    auto* frame = page->findChild<CVScaffold*>();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isAncestorOf(page->wizard()));
    EXPECT_FALSE(frame->isAncestorOf(page->backButton()));
    EXPECT_TRUE(named<QLabel>(window, "connection form"));
    EXPECT_TRUE(page->backButton()->isVisible());
    page->setSignInBusy(true);
    EXPECT_FALSE(page->backButton()->isVisible());
    page->setSignInBusy(false);
    EXPECT_TRUE(window.grab().save(shot("step0")));

    runTask(f.cubit().setSignInCompleted());
    settle();
    EXPECT_EQ(page->wizard()->shownStep(), 1);
    EXPECT_TRUE(window.grab().save(shot("step1")));
    window.findChild<CVButton*>(QStringLiteral("pick"))->click();
    // The click only starts the work. The optional stays empty until the ownership answer is in,
    // so checking the step straight after the click could come too early.
    ASSERT_TRUE(
        waitUntil([&] { return f.cubit().state().userCanConfigureDocumentTypes.has_value(); }));
    settle();
    EXPECT_EQ(page->wizard()->shownStep(), 2);
    // The step number does not tell whether the templates are listed yet, so the search field is
    // awaited as the sign of it.
    ASSERT_TRUE(waitUntil(
        [&] { return named<QLineEdit>(window, corvanta::tr("common.search")) != nullptr; }));
    settle();
    // One picker, listing the gallery once.
    const auto steps = window.findChildren<DocumenttypeTemplateConfigStep*>();
    // Several state changes lead to this step. If one of them built the picker twice, a second
    // step or a second line edit would turn up here.
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0]->items().size(), 3);
    EXPECT_EQ(window.findChildren<QLineEdit*>().size(), 1);
    EXPECT_TRUE(window.grab().save(shot("step2_templates")));

    page->backButton()->click();
    settle();
    EXPECT_EQ(page->wizard()->shownStep(), 1);
}

// The template step's three branches: a local connection finishes at once creating nothing; a
// user who does not own the library can only finish; an owner picks, searches, adapts, cancels
// and finishes, and only the setup page goes home.
TEST(SetupWizzardScreens, TemplateStepBranches) {
    {
        Fixture f;
        // Set before showStep, because the step finishes on its own without any click and has to
        // find the answer in place.
        f.local = true;
        QWidget window;
        showStep(f, window, {900, 700});
        ASSERT_TRUE(waitUntil([&] { return f.homes == 1; }));
        EXPECT_TRUE(f.saved.empty());
        EXPECT_TRUE(f.cubit().state().firstSetupCompleted);
    }
    {
        Fixture f;
        // Ownership is looked up by library id, so the key has to match the library showStep sets.
        f.owners = {{"lib-1", false}};
        QWidget window;
        showStep(f, window, {900, 700});
        settle();
        auto* finish = named<CVButton>(window, corvanta::tr("common.finish_setup"));
        ASSERT_TRUE(finish);
        EXPECT_TRUE(named<QLabel>(window, corvanta::tr("first_setup.step3OrgInfo")));
        EXPECT_TRUE(window.grab().save(shot("not_owner")));
        finish->click();
        ASSERT_TRUE(waitUntil([&] { return f.homes == 1; }));
        EXPECT_TRUE(f.saved.empty());
    }

    Fixture f;
    // Without a callback, finishing must still complete; `homes` staying 0 at the end shows that
    // no other way home was taken.
    f.view.goHome = nullptr;  // inside a tab's card
    QWidget window;
    auto* step = showStep(f, window, {1000, 900});
    settle();
    ASSERT_EQ(step->items().size(), 3);
    // A long name ends in an ellipsis and shows whole as its tooltip; markup stays text.
    QLabel* longName = nullptr;
    // The label is found by its tooltip, since its visible text is shortened and no longer equals
    // the name.
    for (auto* label : step->items()[2]->findChildren<QLabel*>())
        if (label->toolTip() == f.templates[2].name) longName = label;
    ASSERT_TRUE(longName);
    EXPECT_TRUE(longName->text().endsWith(QChar(0x2026))) << longName->text().toStdString();
    // The ellipsis has to be counted in the fitted width; otherwise the label would cut it off.
    EXPECT_LE(longName->fontMetrics().horizontalAdvance(longName->text()), longName->width());
    EXPECT_EQ(longName->textFormat(), Qt::PlainText);
    // Matches "Invoice" regardless of case. The other two templates also carry "Invoices/" in
    // their path and "Invoice data" as a group, so a single hit shows that these texts are not
    // searched.
    step->setSearchText("INV");
    settle();
    ASSERT_EQ(step->items().size(), 1);
    step->setSearchText("");
    settle();
    ASSERT_EQ(step->items().size(), 3);
    EXPECT_TRUE(named<CVButton>(window, corvanta::tr("first_setup.step3Continue")));

    auto* first = step->items()[0];
    QTest::mouseClick(first, Qt::LeftButton);
    settle();
    // A selection sets the check mark in place: the entries are not made again.
    ASSERT_EQ(step->items()[0], first);
    EXPECT_TRUE(first->findChild<QCheckBox*>()->isChecked());
    EXPECT_FALSE(step->items()[1]->findChild<QCheckBox*>()->isChecked());
    QTest::mouseClick(step->items()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(f.cubit().state().selectedDocTypesTemplates.size(), 2u);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("count"))->text(), "(2)");
    auto* custom = named<CVButton>(window, corvanta::tr("common.custom_setup"));
    ASSERT_TRUE(custom);
    EXPECT_TRUE(window.grab().save(shot("selected_two")));
    // Custom setup lists just the selected templates, so the three entries become two, each with a
    // name field and editors.
    custom->click();
    settle();
    ASSERT_EQ(step->items().size(), 2);
    EXPECT_TRUE(step->customSetup());
    for (auto* item : step->items()) {
        ASSERT_TRUE(item->nameField());
        EXPECT_TRUE(item->findChild<TemplateStringRenderer*>());
    }
    // The connection-wide template has no folder choice.
    const auto renderers = window.findChildren<TemplateStringRenderer*>();
    ASSERT_EQ(renderers.size(), 2);
    // Placeholders without an offered field carry the removed label; offered ones their name.
    auto* naming = renderers[0]->namingEditor();
    // The pair holds the label and whether the placeholder counts as removed. 11 is required and
    // grouped, so it keeps its name.
    EXPECT_EQ(naming->labelFor("11").first, "Supplier");
    EXPECT_EQ(naming->labelFor("99"), std::make_pair(corvanta::tr("common.removed"), true));
    EXPECT_EQ(naming->labelFor("13").second, true) << "an optional field is not offered";

    // An inserted field shows as a chip and reaches the selection when the editor lets go.
    naming->setFocus();
    // The gallery's text starts with [[!11]]. Inserting 12 at position 0 gives
    // [[!12]][[!11]]_[[!12]]_[[!99]], so the prefix check can tell the new text from the old.
    naming->setCursorPosition(0);
    naming->insertOption({"Date", QString("12")});
    EXPECT_TRUE(naming->controller().text().startsWith("[[!12]]"));
    step->items()[0]->nameField()->setFocus();
    settle();
    EXPECT_TRUE(
        f.cubit().state().selectedDocTypesTemplates[0].namingTemplate->startsWith("[[!12]]"));
    // Each key changes the name in the state. If that change made the entries again, the field
    // being typed in would lose the focus.
    QTest::keyClicks(step->items()[0]->nameField(), " 2026");
    settle();
    EXPECT_TRUE(step->items()[0]->nameField()->hasFocus()) << "typing keeps the field";
    EXPECT_EQ(f.cubit().state().selectedDocTypesTemplates[0].name, "Invoice 2026");
    EXPECT_TRUE(window.grab().save(shot("custom_setup")));

    // Cancel asks first, then restores the gallery's versions and keeps the selection.
    auto cancel = step->cancelCustomSetup();
    auto* dialog = window.findChild<CorvantaDialog*>();
    ASSERT_TRUE(dialog);
    dialog->findChild<CVButton*>(QStringLiteral("dialogConfirm"))->click();
    QCoro::waitFor(std::move(cancel));
    settle();
    EXPECT_FALSE(step->customSetup());
    // The edited "Invoice 2026" is back to the gallery's "Invoice", while both templates remain
    // selected.
    EXPECT_EQ(f.cubit().state().selectedDocTypesTemplates[0].name, "Invoice");
    EXPECT_EQ(f.cubit().state().selectedDocTypesTemplates.size(), 2u);

    // The gallery's naming names a field the templates lack: finishing names the first such
    // template and creates nothing.
    named<CVButton>(window, corvanta::tr("common.custom_setup"))->click();
    settle();
    runTask(step->handleSubmit(false));
    EXPECT_TRUE(f.saved.empty());
    ASSERT_EQ(f.toasts.size(), 1u);
    EXPECT_TRUE(f.toasts[0].message.contains("\"Invoice\"")) << f.toasts[0].message.toStdString();
    EXPECT_EQ(f.cubit().state().step(), 2);
    EXPECT_TRUE(step->customSetup());

    // Mended in the naming editors, both are created and the card stays where it is.
    settle();
    // The editors below commit when focus moves away, which needs the window to be active again
    // after the dialog.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(step->items().size(), 2);
    for (auto* item : step->items()) {
        auto* editor = item->findChild<TemplateStringRenderer*>()->namingEditor();
        editor->setFocus();
        ASSERT_TRUE(editor->hasFocus());
        // Setting the text changes just the editor; moving the focus to the name field hands it to
        // the selection. The entries have to survive that commit, or the loop would go on with
        // deleted widgets.
        editor->controller().setText("[[!11]]_[[!12]]");
        item->nameField()->setFocus();
        settle();
    }
    runTask(step->handleSubmit(false));
    ASSERT_EQ(f.saved.size(), 2u);
    // Types are saved in the order of selection, Invoice before Contract.
    EXPECT_EQ(f.saved[0].namingTemplate, "[[!11]]_[[!12]]");
    EXPECT_EQ(f.saved[1].name, "Contract");
    EXPECT_EQ(f.homes, 0) << "a tab's card never replaces the route";
    // The one toast is still that of the refused attempt; a successful finish adds none.
    EXPECT_EQ(f.toasts.size(), 1u);
    EXPECT_TRUE(f.cubit().state().firstSetupCompleted);
}

// A failed finish shows the error toast and stays on the step.
TEST(SetupWizzardScreens, FailedFinishShowsAnErrorToast) {
    Fixture f;
    // Replaced before showStep builds the cubit. The empty optional reports a failed save without
    // throwing.
    f.setup.saveDocumentType =
        [](BackEndDocumentTypeResult) -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> {
        co_return std::nullopt;
    };
    QWidget window;
    auto* step = showStep(f, window, {900, 700});
    settle();
    // Selects through the holder instead of a click, as the entries themselves are not under test
    // here.
    f.cubit().toogleDocTypeTemplateSelec(f.templates[0]);
    runTask(step->handleSubmit(true));
    ASSERT_EQ(f.toasts.size(), 1u);
    EXPECT_EQ(f.toasts[0].kind, Toast::Kind::error);
    // The general error text comes first, then a line break and a space, then the details with the
    // template's name.
    EXPECT_TRUE(f.toasts[0].message.startsWith(corvanta::tr("alerts.unexpectedError") + "\n "));
    EXPECT_TRUE(f.toasts[0].message.contains("Invoice"));
    EXPECT_EQ(f.toasts[0].duration, std::chrono::milliseconds(5000));
    EXPECT_EQ(f.homes, 0);
    EXPECT_EQ(f.cubit().state().step(), 2);
}

// The read-only view draws known placeholders as chips and leaves the rest as text; the badge
// counts the active types the user administers.
TEST(SetupWizzardScreens, ChipsOptionsAndExistingTypes) {
    const auto invoice = gallery()[0];
    struct Case {
        const char* text;
        std::vector<TemplateTextPiece> pieces;
    };
    // A known id splits the text and an unknown one does not: a[[!99]]b stays one piece. In the
    // third case 13 becomes a chip although it is optional, and the unclosed [[!12 stays text
    // along with the space before it. Empty text gives no pieces at all.
    for (const Case& c :
         std::vector<Case>{{"[[!11]]_[[!12]]", {{"Supplier", true}, {"_", false}, {"Date", true}}},
                           {"a[[!99]]b", {{"a[[!99]]b", false}}},
                           {"x [[!13]] [[!12", {{"x ", false}, {"Note", true}, {" [[!12", false}}},
                           {"", {}}}) {
        EXPECT_EQ(templateTextPieces(QString::fromUtf8(c.text), invoice), c.pieces) << c.text;
    }
    // The entry without an id is the group's heading, followed by its required fields by order.
    // Note is optional and Loose has no group, so both are absent.
    const std::vector<TemplateFieldOption> options = {
        {"Invoice data", std::nullopt}, {"Supplier", QString("11")}, {"Date", QString("12")}};
    EXPECT_EQ(selectableTemplateOptions(invoice), options);

    Fixture f;
    // A type without a library counts as global to its tenant, so the flag follows from `drive`
    // and cannot contradict it.
    auto active = [](const char* name, std::optional<QString> drive, std::optional<QString> tenant,
                     bool isActive = true) {
        BackEndDocumentTypeResult t;
        t.name = name;
        t.documentLibraryGuid = std::move(drive);
        t.tenantId = std::move(tenant);
        t.isTenantGlobal = !t.documentLibraryGuid;
        t.isActive = isActive;
        return t;
    };
    // Four types go in and two are kept: "b" through lib-1 and "A" through tenant T1. "off" is
    // inactive and "other" sits in lib-9, which is not among the administered ones. "A" is
    // expected first although it is given second.
    f.existing = {{active("b", "lib-1", {}), active("A", {}, "T1"),
                   active("off", "lib-1", {}, false), active("other", "lib-9", {})},
                  {"lib-1"},
                  {"T1"},
                  "Contoso",
                  "sharepoint"};
    QWidget window;
    window.resize(400, 100);
    auto* badge = new ExistingDocTypes(libraryInfo("lib-1"), f.view, &window);
    window.show();
    // The badge fetches its types asynchronously, so its list and button are checked after loading
    // ends.
    ASSERT_TRUE(waitUntil([&] { return !badge->loading(); }));
    ASSERT_EQ(badge->kept().size(), 2u);
    EXPECT_EQ(badge->kept()[0].name, "A");
    ASSERT_TRUE(badge->button());
    EXPECT_EQ(badge->button()->accessibleName(), corvanta::tr("common.doc_type") + " (2)");
    badge->resize(200, 40);
    settle();
    EXPECT_TRUE(window.grab().save(shot("existing_badge")));

    // The dialog lists the counted types as rows of the library's connection.
    badge->button()->click();
    auto* dialog = window.findChild<CorvantaDialog*>();
    ASSERT_TRUE(dialog);
    const auto rows = dialog->findChildren<DocLibListTile*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->accessibleName(), "A");
    EXPECT_EQ(rows[1]->accessibleName(), "b");
    QStringList texts;
    for (auto* label : rows[0]->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Contoso")) << texts.join('|').toStdString();
    settle();
    EXPECT_TRUE(dialog->grab().save(shot("existing_types_dialog")));
    dialog->close();
}

namespace {

// Folders by path; listing a path that is not in the tree gives none.
class PathRepository : public FakeRepository {
public:
    QCoro::Task<std::vector<FileManagerDirectory>> listFolderByPath(
        QString path, std::optional<QString> id) override {
        // Recorded before the gate, so a listing that is held back is already in the log. A
        // missing id is logged as an empty string.
        listed.emplace_back(path, id.value_or(QString()));
        // Suspends here while a test holds this path, which makes the loading state observable.
        co_await gates.pass(path);
        auto it = tree.find(path);
        co_return it == tree.end() ? std::vector<FileManagerDirectory>{} : it->second;
    }
    std::map<QString, std::vector<FileManagerDirectory>> tree;
    std::vector<std::pair<QString, QString>> listed;
};

// Id and path both derive from the name: "2024" under "/Invoices" gets id-2024 and /Invoices/2024.
// Without a parent the path starts at the root.
FileManagerDirectory folderNamed(const QString& name, const QString& parent = {}) {
    auto f = makeFolder("id-" + name);
    f.name = name;
    f.path = parent + "/" + name;
    return f;
}

}  // namespace

// Browsing builds the path from the root; going up lists the parent by its id; added levels
// are listed first under the path they were added at; names that would change the path's
// levels are not offered.
TEST(PathSelection, BrowsingLevelsAndUnsafeNames) {
    auto repository = std::make_shared<PathRepository>();
    // The root is stored under the empty path. Of its eight folders three may be shown: "..", ".",
    // the empty name and the two with a slash or backslash are dropped.
    repository->tree[""] = {folderNamed("Invoices"), folderNamed("2024 INVOICES"),
                            folderNamed("Archive"),  folderNamed(".."),
                            folderNamed("."),        folderNamed(""),
                            folderNamed("a/b"),      folderNamed("c\\d")};
    repository->tree["/Invoices"] = {folderNamed("2024", "/Invoices")};
    PathSelectionDialog view(repository, std::nullopt);
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.loading(); }));
    EXPECT_EQ(view.shownNames(), (QStringList{"Invoices", "2024 INVOICES", "Archive"}));
    EXPECT_FALSE(view.backButton()->isEnabled());
    // The filter matches anywhere in the name and ignores case, so "2024 INVOICES" stays and
    // Archive goes.
    view.searchField()->setText("inv");
    EXPECT_EQ(view.shownNames(), (QStringList{"Invoices", "2024 INVOICES"}));
    EXPECT_TRUE(view.grab().save(shot("path_selection")));

    // The index counts the entries shown, here the filtered ones. Entering a folder also clears
    // the search, so the next index counts the full list.
    runTask(view.openEntry(0));
    EXPECT_EQ(view.currentPath(), "/Invoices");
    EXPECT_TRUE(view.searchField()->text().isEmpty());
    EXPECT_EQ(repository->listed.back(),
              std::make_pair(QString("/Invoices"), QString("id-Invoices")));
    runTask(view.openEntry(0));
    EXPECT_EQ(view.currentPath(), "/Invoices/2024");
    // The parent's id has to be remembered on the way down, as the path alone would not supply it.
    runTask(view.navigateBack());
    EXPECT_EQ(view.currentPath(), "/Invoices");
    EXPECT_EQ(repository->listed.back(),
              std::make_pair(QString("/Invoices"), QString("id-Invoices")));

    // Blank names, dot names and names with either separator are ignored, leaving the current path
    // as it was.
    for (const char* refused : {"", ".", "..", "x/y", "x\\y", "  "}) {
        runTask(view.addLevel(QString::fromUtf8(refused)));
        EXPECT_EQ(view.currentPath(), "/Invoices") << refused;
    }
    // The tree has no such path, so the new level is empty. Going up then shows "New" ahead of the
    // stored "2024".
    runTask(view.addLevel("New"));
    EXPECT_EQ(view.currentPath(), "/Invoices/New");
    EXPECT_TRUE(view.shownNames().isEmpty());
    runTask(view.navigateBack());
    EXPECT_EQ(view.shownNames(), (QStringList{"New", "2024"}));
    runTask(view.navigateBack());
    EXPECT_EQ(view.currentPath(), "");
    EXPECT_FALSE(view.backButton()->isEnabled());

    // While a listing runs, going up is not offered.
    repository->gates.hold("/Archive");
    auto opening = view.openEntry(2);
    EXPECT_TRUE(view.loading());
    EXPECT_FALSE(view.backButton()->isEnabled());
    repository->gates.release("/Archive");
    QCoro::waitFor(std::move(opening));
    EXPECT_TRUE(view.backButton()->isEnabled());
}
