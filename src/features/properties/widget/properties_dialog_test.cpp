// The properties dialog on the offscreen platform: what each kind of item shows, the layouts,
// the save buttons by width, the unsaved-changes question, values across a layout switch, the
// description's delta text and the drop region. Screens are saved under
// build/screens/properties/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/toolbar.h"
#include "features/document_types_management/widgets/document_type_action_row.h"
#include "features/file_manager/utils/path_crumbs.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/file_manager/widget/path_bread_crumb/path_bread_crumb_navigation.h"
#include "features/properties/cubit/properties_view/properties_test_support.h"
#include "features/properties/widget/properties_dialog_test_support.h"
#include "features/properties/widget/properties_parts.h"
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

void savePropertiesScreen(QWidget& window, const QString& name) {
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_TRUE(
        window.grab().save(test::screensDir("properties") + QLatin1Char('/') + name + ".png"));
}

QByteArray pngPreview() {
    QImage image(320, 220, QImage::Format_RGB32);
    image.fill(QColor(230, 240, 250));
    for (int y = 40; y < 180; y += 20)
        for (int x = 30; x < 290; ++x) image.setPixel(x, y, qRgb(90, 110, 140));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PropertiesScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<test::PropertiesRepository>();
        repo->png = true;
        repo->image = pngPreview();
    }
    PropertiesDialogServices services(bool local = false) {
        PropertiesDialogServices s;
        s.clock = &clock;
        s.holder.repository = [this](const QString&, const std::optional<QString>&) {
            return std::shared_ptr<IFileManagerRepository>(repo);
        };
        s.holder.isLocal = [local](const auto&, const auto&) { return local; };
        s.holder.now = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); };
        s.openFile = [](QWidget*, const FileManagerFile&, std::shared_ptr<IFileManagerRepository>) {
        };
        s.download = s.openFile;
        s.rename = [](QWidget*, FileManagerFile, std::shared_ptr<IFileManagerRepository>)
            -> QCoro::Task<std::optional<RenamedItem>> { co_return std::nullopt; };
        if (extend) extend(s);
        return s;
    }
    // Adds to the services of the next dialogs.
    std::function<void(PropertiesDialogServices&)> extend;
    static BackEndDocumentTypeResult type() {
        return BackEndDocumentTypeResult::fromBackEnd(test::propertiesType());
    }
    static PropertiesArgs fileArgs() {
        PropertiesArgs a;
        a.docLibId = "L1";
        a.tenantId = "T1";
        a.file = test::propertiesFile("f1", "Invoice 2024-17.png", 1'572'864);
        a.docType = type();
        a.backEndFile = BackEndExternalDocumentResult::fromBackEnd(
            test::propertiesRecord("f1", "L1", "Invoice 2024-17.png"));
        a.backEndFile->tagLastEditedByUserUPN = QStringLiteral("anna@demo.test");
        a.backEndFile->tagLastEditedByUser = QStringLiteral("Anna Weber");
        return a;
    }
    static PropertiesArgs newTaskArgs() {
        PropertiesArgs a;
        a.docLibId = "L1";
        a.tenantId = "T1";
        auto field = type().customFields[0].customField;
        a.taskBoard = PropertiesTaskBoard{7, type(), field, {}, {}};
        a.docType = type();
        return a;
    }
    // The dialog for the arguments, shown offscreen at a width, once it has loaded.
    CorvantaDialog* open(PropertiesArgs args, int width, bool local = false,
                         std::unique_ptr<PropertiesNavigation> nav = nullptr) {
        return test::openLoadedProperties(services(local), std::move(args), QSize(width, 760),
                                          dialogs, std::move(nav));
    }

    test::FakeClock clock;
    std::shared_ptr<test::PropertiesRepository> repo;
    std::vector<std::unique_ptr<CorvantaDialog>> dialogs;
};

// The unsaved-changes question once it shows, or null when it does not in time.
CorvantaDialog* unsavedQuestion() {
    CorvantaDialog* question = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("unsavedChanges") && w->isVisible())
                question = static_cast<CorvantaDialog*>(w);
        return question != nullptr;
    });
    return question;
}

std::unique_ptr<test::FakeNavigation> fiveFiles() {
    auto nav = std::make_unique<test::FakeNavigation>(5, false);
    for (int i = 0; i < 5; ++i)
        nav->set(i, {test::propertiesFile(i == 4 ? "f1" : QStringLiteral("x%1").arg(i), "n.png"),
                     std::nullopt, false});
    return nav;
}

}  // namespace

// What each kind of item shows: toolbar, segments, subscription, form, navigation, buttons.
TEST_F(PropertiesScreenTest, EachKindOfItemShowsItsParts) {
    struct Case {
        const char* name;
        std::function<PropertiesArgs()> args;
        bool local;
        bool toolbar;
        bool form;
        bool filesSegment;
        bool create;
    };
    const std::vector<Case> cases{
        {"file with record", [] { return fileArgs(); }, false, true, true, false, false},
        {"new task", [] { return newTaskArgs(); }, false, false, true, true, true},
        {"local file",
         [] {
             auto a = fileArgs();
             a.backEndFile.reset();
             a.docType.reset();
             return a;
         },
         true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvantaDialog* dialog = open(c.args(), 1200, c.local);
        EXPECT_EQ(test::shownChild(dialog, "propertiesToolbar") != nullptr, c.toolbar);
        EXPECT_EQ(test::shownChild(dialog, "customFieldsList") != nullptr, c.form);
        EXPECT_EQ(test::shownChild(dialog, "segment2") != nullptr, c.filesSegment);
        EXPECT_EQ(test::shownChild(dialog, "segment1"), nullptr);  // no chat while it is not built
        EXPECT_EQ(test::shownChild(dialog, "create") != nullptr, c.create);
        EXPECT_EQ(test::shownChild(dialog, "save") != nullptr, !c.create);
        // The subscription shows nothing until its state is known.
        EXPECT_EQ(test::shownChild(dialog, "subscribe"), nullptr);
        savePropertiesScreen(*dialog, QString::fromLatin1(c.name).replace(' ', '_'));
    }
}

// The header: the path bar for the item's place and, in the wide layout of a document, the
// type's edit and export actions (no create or copy); the people rows show avatars.
TEST_F(PropertiesScreenTest, HeaderPathBarTypeActionsAndPeople) {
    extend = [](PropertiesDialogServices& s) {
        s.crumbs = std::make_shared<PathCrumbOpener>(PathCrumbOpener::Services{});
        s.documentTypes = DocumentTypesServices{};
    };
    struct Case {
        const char* name;
        bool local;
        int width;
        bool task;
        bool actions;
    };
    const std::vector<Case> cases{{"remote document, wide", false, 1200, false, true},
                                  {"local file, wide", true, 1200, false, true},
                                  {"document, narrow", false, 600, false, false},
                                  {"new task", false, 1200, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = c.task ? newTaskArgs() : fileArgs();
        if (!c.task && !c.local) args.backEndFile->externalPath = QStringLiteral("/2024/March");
        CorvantaDialog* dialog = open(args, c.width, c.local);
        PropertiesDialogHeader* header = test::propertiesBody(dialog)->header();
        if (!c.task) {
            ASSERT_NE(header->pathBar(), nullptr) << "a bar, not a plain label";
            EXPECT_FALSE(header->pathText()->isVisible());
            if (!c.local) {
                EXPECT_TRUE(header->pathBar()->crumbs().shown.contains("March"))
                    << header->pathBar()->crumbs().shown.join('/').toStdString();
            }
        }
        DocumentTypeActionsRow* actions = header->typeActions();
        EXPECT_EQ(actions != nullptr, c.actions);
        if (actions) {
            EXPECT_EQ(actions->createButton(), nullptr);
            EXPECT_EQ(actions->copyButton(), nullptr);
            EXPECT_NE(actions->exportButton(), nullptr);
        }
        if (!c.task && !c.local && c.width == 1200) {
            QStringList shown;
            for (auto* a : dialog->findChildren<SharePointAvatarUpn*>())
                if (a->isVisibleTo(dialog)) shown << a->accessibleName();
            EXPECT_TRUE(shown.filter("Anna Weber").size() == 1) << shown.join('|').toStdString();
        }
        if (c.width == 1200 && !c.task && !c.local)
            savePropertiesScreen(*dialog, "header_path_bar");
    }
}

// A new item's library choice: the dialog offers the connection's libraries and the chosen
// library's repository becomes the target; a choice without repository keeps the target.
TEST_F(PropertiesScreenTest, NewItemLibraryChoiceSetsTheTarget) {
    const LibrarySelectionItem finance{"T1", "L9", "S9", "Finance", std::nullopt};
    const LibrarySelectionItem broken{"T1", "L10", "S10", "Broken", std::nullopt};
    auto chosen = std::make_shared<test::PropertiesRepository>();
    extend = [&](PropertiesDialogServices& s) {
        s.libraryItems = [=](QString tenant) -> QCoro::Task<std::vector<LibrarySelectionItem>> {
            EXPECT_EQ(tenant, "T1");
            co_return std::vector{finance, broken};
        };
        s.repositoryForLibrary =
            [=](LibrarySelectionItem item) -> QCoro::Task<std::shared_ptr<IFileManagerRepository>> {
            if (item.id1 == "L10") throw std::runtime_error("no connector");
            co_return chosen;
        };
    };
    CorvantaDialog* dialog = open(newTaskArgs(), 1200);
    PropertiesDialog* props = test::propertiesBody(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return props->libraryItems().size() == 2; }));
    const auto before = props->cubit().state().repo;
    test::runTask(props->chooseTarget(broken));
    EXPECT_EQ(props->cubit().state().repo, before);
    test::runTask(props->chooseTarget(finance));
    EXPECT_EQ(props->cubit().state().repo, chosen);
}

// A new task: "Create" waits for the required fields and a change; its title is the title
// field's value, or the field's name in quotes.
TEST_F(PropertiesScreenTest, NewTaskCreateWaitsForRequiredFieldsAndAChange) {
    CorvantaDialog* dialog = open(newTaskArgs(), 1200);
    auto* create = test::shownChild<CVButton>(dialog, "create");
    ASSERT_TRUE(create);
    EXPECT_FALSE(create->isEnabled());
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("propertiesTitle"));
    EXPECT_EQ(title->text(), "\"Customer\"");
    EXPECT_TRUE(title->font().italic());
    test::propertiesBody(dialog)->cubit().setValue("cf_11", QStringLiteral("Nordwind"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(create->isEnabled());
    EXPECT_EQ(title->text(), "Nordwind");
    test::propertiesBody(dialog)->cubit().setValue("cf_11", QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(create->isEnabled());
    savePropertiesScreen(*dialog, "new_task_title_placeholder");
}

// The document toolbar: open in the program or the browser, rename, download, version history,
// share and shares (not in sharing mode), refresh; a task's toolbar offers its version history.
TEST_F(PropertiesScreenTest, ToolbarOffersHistoryShareAndShares) {
    bool sharingMode = false;
    QStringList opened;
    extend = [&](PropertiesDialogServices& s) {
        s.history = [&](QWidget*, QString id, std::shared_ptr<IFileManagerRepository>) {
            opened << "history:" + id;
        };
        s.share = [&](QWidget*, const FileManagerFile& f, std::shared_ptr<IFileManagerRepository>) {
            opened << "share:" + f.id;
        };
        s.shareInfo = [&](QWidget*, const FileManagerFile& f,
                          std::shared_ptr<IFileManagerRepository>) { opened << "shares:" + f.id; };
        s.sharingMode = [&] { return sharingMode; };
    };
    repo->uri = true;
    repo->history = true;
    const auto keys = [](PropertiesDialog& body) {
        QStringList out;
        for (const auto& e : propertiesToolbarEntries(body)) {
            out << e.key;
            for (const auto& sub : e.subEntries) out << e.key + "/" + sub.key;
        }
        return out;
    };
    // A PDF, so that the browser entry shows without a web preview.
    auto args = fileArgs();
    args.file->name = QStringLiteral("Invoice 2024-17.pdf");
    CorvantaDialog* dialog = open(args, 1400);
    PropertiesDialog* body = test::propertiesBody(dialog);
    EXPECT_EQ(keys(*body),
              (QStringList{"openGroup", "openGroup/openClient", "openGroup/openBrowser", "rename",
                           "download", "history", "share", "shareInfo", "refreshPreview"}));
    for (const auto& e : propertiesToolbarEntries(*body))
        if (e.key == "history" || e.key == "share" || e.key == "shareInfo") e.run();
    EXPECT_EQ(opened, (QStringList{"history:f1", "share:f1", "shares:f1"}));
    savePropertiesScreen(*dialog, "toolbar_with_history_and_sharing");
    // Neither in sharing mode nor for a service that cannot share (the local disk).
    for (const auto& [mode, canShare] : {std::pair{true, true}, std::pair{false, false}}) {
        sharingMode = mode;
        repo->sharing = canShare;
        EXPECT_FALSE(keys(*body).contains("share")) << mode;
        EXPECT_FALSE(keys(*body).contains("shareInfo")) << mode;
    }

    // A task item: delete, version history, the AI text.
    auto task = fileArgs();
    task.file.reset();
    task.fileId = QStringLiteral("t1");
    task.backEndFile = BackEndExternalDocumentResult::fromBackEnd(
        test::propertiesRecord("t1", "L1", "Task", true));
    CorvantaDialog* taskDialog = open(task, 1400);
    EXPECT_EQ(keys(*test::propertiesBody(taskDialog)),
              (QStringList{"deleteTask", "history", "generateText"}));
}

// After "Rename file" the toolbar acts on the renamed file: Download proposes the new name, and
// the time of the change that the service answers for the file shows as its last modification.
TEST_F(PropertiesScreenTest, RenameIsFollowedByTheToolbarAndTheDetails) {
    const QDateTime renamedAt(QDate(2026, 3, 4), QTime(8, 30), Qt::UTC);
    std::vector<FileManagerFile> downloaded;
    extend = [&](PropertiesDialogServices& s) {
        s.rename = [this, renamedAt](QWidget*, FileManagerFile f,
                                     std::shared_ptr<IFileManagerRepository>)
            -> QCoro::Task<std::optional<RenamedItem>> {
            // The service renames the file, and that is a change of the file.
            FileManagerFile stored = f;
            stored.name = QStringLiteral("Paid 2024-17.png");
            stored.lastModified = renamedAt;
            repo->files[stored.id] = stored;
            RenamedItem renamed;
            renamed.id = stored.id;
            renamed.name = stored.name;
            co_return renamed;
        };
        s.download = [&downloaded](QWidget*, const FileManagerFile& f,
                                   std::shared_ptr<IFileManagerRepository>) {
            downloaded.push_back(f);
        };
    };
    CorvantaDialog* dialog = open(fileArgs(), 1400);
    PropertiesDialog* body = test::propertiesBody(dialog);
    auto* toolbar = dialog->findChild<CVToolbar*>(QStringLiteral("propertiesToolbar"));
    ASSERT_TRUE(toolbar);
    // Presses the entry where the toolbar shows it: its own button, or the More menu's row when
    // the entry did not fit.
    const auto press = [&](const char* key) {
        const QString label = tr(key);
        const auto shownButton = [&]() -> CVButton* {
            for (CVButton* b : toolbar->entryButtons())
                if (b != toolbar->moreButton() && b->isVisibleTo(dialog) && b->text() == label)
                    return b;
            return nullptr;
        };
        CVButton* more = toolbar->moreButton();
        // The toolbar fits its entries after its layout: until then none may show.
        if (!test::waitUntil([&] { return shownButton() || (more && more->isVisibleTo(dialog)); }))
            return false;
        if (CVButton* b = shownButton()) {
            b->click();
            return true;
        }
        more->click();
        if (!test::waitUntil([&] { return toolbar->openMenu() != nullptr; })) return false;
        QMenu* menu = toolbar->openMenu();
        for (QAction* a : menu->actions())
            if (a->text() == label) {
                a->trigger();
                menu->close();
                return true;
            }
        menu->close();
        return false;
    };
    // The last modification as the details rows show it now (the rows replaced last are
    // hidden until they go).
    const auto lastModifiedShown = [&] {
        QString value;
        for (const auto& [label, text] : propertyRows(body->cubit().state(), false))
            if (label == tr("file_manager.grid.last_modified")) value = text;
        for (QWidget* rows : dialog->findChildren<QWidget*>(QStringLiteral("propertyRows")))
            if (!rows->isHidden())
                for (QLabel* l : rows->findChildren<QLabel*>())
                    if (!value.isEmpty() && l->text() == value) return value;
        return QString();
    };
    const QString before = lastModifiedShown();
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(press("file_manager.rename.rename_file"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return body->cubit().state().file->name == QLatin1String("Paid 2024-17.png"); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(press("file_manager.toolbar.download"));
    ASSERT_EQ(downloaded.size(), 1u);
    EXPECT_EQ(downloaded.front().name, "Paid 2024-17.png");
    EXPECT_EQ(downloaded.front().lastModified.toQDateTime(), renamedAt);
    EXPECT_NE(lastModifiedShown(), before);
    EXPECT_FALSE(lastModifiedShown().isEmpty()) << "the new time is shown";
}

// From a folder of five files, on the fifth: "5 of 5", no next, "Save and close".
TEST_F(PropertiesScreenTest, HeaderCountsThePlaceInTheList) {
    auto a = fileArgs();
    a.currentIndex = 4;
    CorvantaDialog* dialog = open(a, 1200, false, fiveFiles());
    auto* position = dialog->findChild<QLabel*>(QStringLiteral("propertiesPosition"));
    ASSERT_TRUE(position);
    EXPECT_TRUE(position->text().startsWith("5 "));
    EXPECT_TRUE(position->text().endsWith(" 5"));
    EXPECT_FALSE(test::shownChild(dialog, "nextItem")->isEnabled());
    EXPECT_TRUE(test::shownChild(dialog, "previousItem")->isEnabled());
    test::propertiesBody(dialog)->cubit().setValue("cf_11", QStringLiteral("ACME"));
    QCoreApplication::processEvents();
    auto* saveNext = test::shownChild<CVButton>(dialog, "saveNext");
    ASSERT_TRUE(saveNext);
    EXPECT_EQ(saveNext->text(), corvanta::tr("common.save_and_close"));
    savePropertiesScreen(*dialog, "header_last_of_five");
}

// Save buttons: one button with a menu under 400 px, the row from 400 px (the program's
// window is never that narrow; the rule is checked on its own, the narrow dialog drawn).
TEST_F(PropertiesScreenTest, SaveButtonsFoldUnder400Pixels) {
    EXPECT_FALSE(PropertiesSaveButtons::asRow(399));
    EXPECT_TRUE(PropertiesSaveButtons::asRow(400));
    auto a = fileArgs();
    a.currentIndex = 1;
    CorvantaDialog* dialog = open(a, 600, false, fiveFiles());
    test::propertiesBody(dialog)->cubit().setValue("cf_11", QStringLiteral("ACME"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shownChild(dialog, "save"));
    EXPECT_TRUE(test::shownChild(dialog, "saveNext"));
    EXPECT_EQ(test::shownChild<CVButton>(dialog, "saveNext")->text(),
              corvanta::tr("common.save_and_continue"));
    savePropertiesScreen(*dialog, "narrow_with_save_buttons");
}

// The narrow layout: tabs instead of columns; values typed before the switch stay.
TEST_F(PropertiesScreenTest, NarrowLayoutKeepsTypedValues) {
    CorvantaDialog* dialog = open(fileArgs(), 1200);
    auto* customer = dialog->findChild<QWidget*>(QStringLiteral("cf_11"));
    ASSERT_TRUE(customer);
    auto* edit = customer->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "Nordwind");
    QCoreApplication::processEvents();
    EXPECT_EQ(test::propertiesBody(dialog)->cubit().state().values.value("cf_11").toString(),
              "Nordwind");
    dialog->resize(700, 760);
    ASSERT_TRUE(test::waitUntil([&] { return test::propertiesBody(dialog)->tabs() != nullptr; }));
    QTest::qWait(30);
    auto* tabs = test::propertiesBody(dialog)->tabs();
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i) labels << tabs->tabText(i);
    EXPECT_EQ(labels, (QStringList{corvanta::tr("common.preview"), corvanta::tr("common.tags")}));
    tabs->setCurrentIndex(1);
    Q_EMIT tabs->tabBarClicked(1);
    QCoreApplication::processEvents();
    auto* again = test::shownChild(dialog, "cf_11");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->findChild<QLineEdit*>()->text(), "Nordwind");
    EXPECT_TRUE(test::propertiesBody(dialog)->cubit().state().hasChanges);
    savePropertiesScreen(*dialog, "narrow_tags_after_switch");
}

// Closing with unsaved values asks; cancel keeps the dialog and the values.
TEST_F(PropertiesScreenTest, CloseWithUnsavedValuesAsksFirst) {
    CorvantaDialog* dialog = open(fileArgs(), 1200);
    dialog->show();
    test::propertiesBody(dialog)->cubit().setValue("cf_11", QStringLiteral("Nordwind"));
    bool closed = false;
    QObject::connect(test::propertiesBody(dialog), &PropertiesDialog::closeDialog,
                     [&] { closed = true; });
    test::propertiesBody(dialog)->requestClose();
    CorvantaDialog* question = unsavedQuestion();
    ASSERT_TRUE(question);
    savePropertiesScreen(*question, "unsaved_question");
    for (QWidget* w : question->actionWidgets())
        if (w->objectName() == QLatin1String("cancel")) QTest::mouseClick(w, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_FALSE(closed);
    EXPECT_EQ(test::propertiesBody(dialog)->cubit().state().values.value("cf_11").toString(),
              "Nordwind");
    // Without changes the dialog closes at once.
    PropertiesViewCubit::Update unchanged;
    unchanged.hasChanges = false;
    test::propertiesBody(dialog)->cubit().updateState(unchanged);
    test::propertiesBody(dialog)->requestClose();
    EXPECT_TRUE(test::waitUntil([&] { return closed; }));
}

// A Save that cannot be done says why: beside the disabled buttons while the values were
// changed, and as a message when the unsaved-changes question's Save is chosen; the dialog stays.
TEST_F(PropertiesScreenTest, ASaveBlockedByEmptyRequiredFieldsSaysWhy) {
    QStringList toasts;
    extend = [&](PropertiesDialogServices& s) {
        s.toast = [&](QWidget*, const QString& text) { toasts << text; };
    };
    CorvantaDialog* dialog = open(fileArgs(), 1200);
    dialog->show();
    PropertiesDialog* body = test::propertiesBody(dialog);
    auto* reason = dialog->findChild<QLabel*>(QStringLiteral("saveBlockedReason"));
    ASSERT_TRUE(reason);
    EXPECT_FALSE(reason->isVisibleTo(dialog)) << "nothing changed, nothing to explain";
    body->cubit().setValue("cf_11", QString());
    body->cubit().setValue("cf_12", QStringLiteral("Paid"));
    QCoreApplication::processEvents();
    const QString why =
        corvanta::tr("properties.save_needs_required", {QStringLiteral("Customer")});
    auto* save = test::shownChild<CVButton>(dialog, "save");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(reason->isVisibleTo(dialog));
    EXPECT_EQ(reason->text(), why);
    EXPECT_EQ(reason->accessibleName(), why);
    savePropertiesScreen(*dialog, "save_blocked_reason");

    bool closed = false;
    QObject::connect(body, &PropertiesDialog::closeDialog, [&] { closed = true; });
    body->requestClose();
    CorvantaDialog* question = unsavedQuestion();
    ASSERT_TRUE(question);
    for (QWidget* w : question->actionWidgets())
        if (w->objectName() == QLatin1String("save")) QTest::mouseClick(w, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return toasts.contains(why); }))
        << toasts.join('|').toStdString();
    EXPECT_FALSE(closed);
    EXPECT_EQ(body->cubit().state().values.value("cf_12").toString(), "Paid");

    // Filled in, the reason goes and Save is offered.
    body->cubit().setValue("cf_11", QStringLiteral("Nordwind"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(reason->isVisibleTo(dialog));
    EXPECT_TRUE(save->isEnabled());
}

// Which preview a file gets, by kind, size and what its library can do.
TEST(PropertiesPreviewChoice, BySizeKindAndLibrary) {
    auto repo = std::make_shared<test::PropertiesRepository>();
    struct Case {
        const char* name;
        qint64 size;
        bool uri;
        bool png;
        bool withRepo;
        PreviewKind kind;
    };
    const std::vector<Case> cases{
        {"a.pdf", 5'000'000, true, false, true, PreviewKind::pdf},
        {"a.pdf", 5'000'001, true, false, true, PreviewKind::web},
        {"a.pdf", 5'000'001, false, false, true, PreviewKind::pdf},
        {"a.PDF", 10, false, false, false, PreviewKind::pdf},
        {"a.docx", 10, true, true, true, PreviewKind::web},
        {"a.png", 10, false, true, true, PreviewKind::image},
        {"a.bin", 10, false, false, true, PreviewKind::empty},
        {"a.png", 10, false, true, false, PreviewKind::empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        repo->uri = c.uri;
        repo->png = c.png;
        PropertiesViewState s;
        s.file = test::propertiesFile("f", c.name, c.size);
        if (c.withRepo) s.repo = repo;
        EXPECT_EQ(previewKindOf(s), c.kind);
    }
}

// The description's delta text: a round trip keeps text and marks; text that is no delta
// shows as it is.
TEST(PropertiesMarkup, DeltaRoundTripAndPlainText) {
    const QString delta = QStringLiteral(
        R"([{"insert":"Launch "},{"insert":"checklist","attributes":{"bold":true}},)"
        R"({"insert":"\n"},{"insert":"approve","attributes":{"italic":true}},{"insert":"\n"}])");
    QTextDocument document;
    EXPECT_TRUE(deltaToDocument(delta, document));
    EXPECT_EQ(document.toPlainText(), "Launch checklist\napprove");
    // The same operations (the keys of an operation in any order).
    EXPECT_EQ(QJsonDocument::fromJson(documentToDelta(document).toUtf8()),
              QJsonDocument::fromJson(delta.toUtf8()));
    QTextDocument other;
    EXPECT_FALSE(deltaToDocument(QStringLiteral("<b>not delta</b>"), other));
    EXPECT_EQ(other.toPlainText(), "<b>not delta</b>");
    EXPECT_FALSE(deltaToDocument(QStringLiteral(R"([{"x":1}])"), other));
}

// What the editor cannot draw, and the colours, alignment, indents and check lists it can, come
// back unchanged through an edit elsewhere in the description.
TEST(PropertiesMarkup, DeltaKeepsWhatTheEditorCannotShow) {
    const QString delta = QStringLiteral(
        R"([{"insert":"Red","attributes":{"color":"#e60000","background":"yellow"}},)"
        R"({"insert":" serif","attributes":{"font":"serif","size":"large"}},)"
        R"({"insert":"\n","attributes":{"align":"center"}},)"
        R"({"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}},)"
        R"({"insert":"open"},{"insert":"\n","attributes":{"list":"unchecked"}},)"
        R"({"insert":"one"},{"insert":"\n","attributes":{"list":"ordered"}},)"
        R"({"insert":"two"},{"insert":"\n","attributes":{"list":"ordered"}},)"
        R"({"insert":"nested"},{"insert":"\n","attributes":{"list":"bullet","indent":1}},)"
        R"({"insert":"moved in"},{"insert":"\n","attributes":{"indent":2}},)"
        R"({"insert":"x = 1"},{"insert":"\n","attributes":{"code-block":true}}])");
    QTextDocument document;
    ASSERT_TRUE(deltaToDocument(delta, document));
    EXPECT_EQ(QJsonDocument::fromJson(documentToDelta(document).toUtf8()),
              QJsonDocument::fromJson(delta.toUtf8()))
        << documentToDelta(document).toStdString();
    // The ordered items are one list: numbered 1 and 2.
    QTextBlock one = document.findBlockByNumber(3);
    QTextBlock two = document.findBlockByNumber(4);
    ASSERT_TRUE(one.textList() && two.textList());
    EXPECT_EQ(one.textList(), two.textList());
    // A word typed into the red run is red as well; the rest stays as it was.
    QTextCursor cursor(&document);
    cursor.setPosition(1);
    cursor.insertText(QStringLiteral("e"));
    QJsonArray ops = QJsonDocument::fromJson(documentToDelta(document).toUtf8()).array();
    EXPECT_EQ(ops[0].toObject().value("insert").toString(), "Reed");
    EXPECT_EQ(ops[0].toObject().value("attributes").toObject().value("color").toString(),
              "#e60000");
    EXPECT_EQ(ops[1].toObject().value("attributes").toObject().value("font").toString(), "serif");
}

// Drops: the program's own items are refused, files are added by path, other content becomes a
// file of its own in a fresh folder under its bare name.
TEST_F(PropertiesScreenTest, DropsAddFilesAndRefuseOwnItems) {
    CorvantaDialog* dialog = open(newTaskArgs(), 1200);
    auto* region = test::shownChild<PropertiesFileDropRegion>(dialog, "fileDropRegion");
    ASSERT_TRUE(region);
    auto& cubit = test::propertiesBody(dialog)->cubit();
    QMimeData own;
    own.setData(QLatin1String(kOwnDragMimeType), "x");
    own.setUrls({QUrl::fromLocalFile("/tmp/own.pdf")});
    EXPECT_FALSE(region->accepts(own));
    region->drop(own);
    EXPECT_TRUE(cubit.state().localFiles.empty());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.pdf"), QUrl::fromLocalFile("/tmp/b.docx")});
    region->drop(files);
    ASSERT_EQ(cubit.state().localFiles.size(), 2u);
    EXPECT_EQ(cubit.state().localFiles[1].path, "/tmp/b.docx");
    QMimeData content;
    content.setData("application/octet-stream", "bytes");
    content.setText("../../evil.txt");
    region->drop(content);
    ASSERT_EQ(cubit.state().localFiles.size(), 3u);
    const QString written = cubit.state().localFiles[2].path;
    EXPECT_EQ(QFileInfo(written).fileName(), "evil.txt");
    EXPECT_TRUE(QFileInfo(written).absolutePath().startsWith(QDir::tempPath()));
    const auto again = getAnyFile(content, QStringLiteral("evil.txt"));
    ASSERT_TRUE(again);
    EXPECT_NE(QFileInfo(*again).absolutePath(), QFileInfo(written).absolutePath());
    savePropertiesScreen(*dialog, "new_task_with_local_files");
    QDir(QFileInfo(written).absolutePath()).removeRecursively();
    QDir(QFileInfo(*again).absolutePath()).removeRecursively();
}

// A task item's stored description that is no delta text shows as it is written and stays as
// stored: opening it is no change, and it is not rewritten as delta.
TEST_F(PropertiesScreenTest, DescriptionThatIsNoDeltaShowsAsTextUnchanged) {
    for (const QString& stored :
         {QStringLiteral("<b>not delta</b>"), QStringLiteral(R"([{"x":1}])")}) {
        SCOPED_TRACE(stored.toStdString());
        auto args = fileArgs();
        args.file.reset();
        args.fileId = QStringLiteral("t1");
        json record = test::propertiesRecord("t1", "L1", "Task", true);
        record["markup"] = stored.toStdString();
        args.backEndFile = BackEndExternalDocumentResult::fromBackEnd(record);
        CorvantaDialog* dialog = open(args, 1200);
        auto* editor = test::shownChild<QTextEdit>(dialog, "markupEditor");
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->toPlainText(), stored);
        const auto& s = test::propertiesBody(dialog)->cubit().state();
        EXPECT_EQ(s.externalFile->markup, stored);
        EXPECT_FALSE(s.hasChanges);
    }
}
