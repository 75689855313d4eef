// The smart-upload screens offscreen, saved under build/screens/smart_upload/.
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/form.h"
#include "corvanta_ui/form_fields.h"
#include "corvanta_ui/motion.h"
#include "features/document_types_management/widgets/document_type_action_row.h"
#include "features/properties/widget/custom_fields_list.h"
#include "features/smart_upload/widget/smart_upload_dialog.h"
#include "features/smart_upload/widget/smart_upload_drop_region.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "layout_utils/layout_utils.h"
#include "support/backend_client_peer_test.h"
#include "support/document_type_edit_on_peer.h"
#include "support/fake_clock.h"
#include "support/fake_user_photos.h"
#include "support/test_support.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

void saveScreen(QWidget& w, const QString& name) {
    QCoreApplication::processEvents();
    // Replaced steps go before the picture is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(screensDir("smart_upload") + QLatin1Char('/') + name + ".png"));
}

BackEndDocumentTypeResult screenType() {
    BackEndDocumentTypeResult t;
    t.name = QStringLiteral("Invoice");
    t.documentTypeId = 10;
    t.documentLibraryGuid = QStringLiteral("lib-1");
    t.tenantId = QStringLiteral("T1");
    t.namingTemplate = QStringLiteral("Invoice [[!5]]");
    t.pathTemplate = QStringLiteral("[[!5]]/[[!6]]");
    t.allowSubfolders = true;
    BackEndCustomFieldOrder customer;
    customer.required = true;
    customer.customField.customFieldId = 5;
    customer.customField.customFieldName = QStringLiteral("Customer");
    BackEndCustomFieldOrder amount;
    amount.customField.customFieldId = 6;
    amount.customField.customFieldName = QStringLiteral("Amount");
    amount.customField.typeNumber = 3;
    t.customFields = {customer, amount};
    return t;
}

// A small file of the folder, the path of which the dialog is opened for.
QString smallFile(const QTemporaryDir& dir, const QString& name) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("text");
    return f.fileName();
}

class SmartUploadScreensTest : public ::testing::Test {
protected:
    QString file(const QString& name) { return smallFile(dir, name); }
    SmartUploadDialogServices services() {
        SmartUploadDialogServices s;
        s.holder.clock = &clock;
        s.holder.cloudConnections = [] {
            TenantInfo a;
            a.tenantId = "T1";
            a.displayName = "Contoso";
            a.key = "SP";
            TenantInfo b;
            b.tenantId = "T2";
            b.displayName = "Storage";
            b.key = "dorvik";
            return std::vector<TenantInfo>{a, b};
        };
        s.documentTypes = DocumentTypesServices{};
        return s;
    }
    std::unique_ptr<SmartUploadDialog> dialog(QStringList paths) {
        auto cubit = std::make_unique<SmartUploadCubit>(
            services().holder, std::vector{screenType()}, paths, std::nullopt, true);
        auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), services());
        d->resize(1100, 700);
        d->show();
        QCoreApplication::processEvents();
        return d;
    }
    QTemporaryDir dir;
    FakeClock clock;
};

}  // namespace

// The steps, the type list filtered by a keystroke, the fields, names and the batch header.
TEST_F(SmartUploadScreensTest, StepsFieldsAndBatchHeader) {
    auto d = dialog({file("scan.txt")});
    saveScreen(*d, "01_connection_step");
    EXPECT_FALSE(d->uploadButton()->isEnabled());
    EXPECT_FALSE(d->header()->next()->isVisible());

    // "Continue without AI": the searchable list of types.
    auto* without = d->findChild<CVButton*>("smartUploadWithoutAi");
    ASSERT_NE(without, nullptr);
    without->click();
    QCoreApplication::processEvents();
    ASSERT_NE(d->details()->typeFilter(), nullptr);
    // The rows the library lists draw: the type's name, its connection's name and icon.
    RecordListView* list = d->details()->typeList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rows().size(), 1u);
    const RecordRow& row = list->model()->rows()[0];
    EXPECT_EQ(row.title, "Invoice");
    EXPECT_EQ(row.third, "Contoso");
    EXPECT_FALSE(row.iconPath.isEmpty());
    d->details()->typeFilter()->setText("INV");
    EXPECT_EQ(list->shownRows(), std::vector<int>{0});
    EXPECT_FALSE(list->emptyLabel()->isVisibleTo(list));
    saveScreen(*d, "02_type_list");
    d->details()->typeFilter()->setText("offer");
    EXPECT_TRUE(list->shownRows().empty());
    EXPECT_TRUE(list->emptyLabel()->isVisibleTo(list)) << "nothing left to list says so";
    d->details()->typeFilter()->clear();
    // A click chooses the type.
    const QModelIndex first = list->proxy()->index(0, 0);
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                      list->view()->visualRect(first).center());
    ASSERT_TRUE(waitUntil([&] { return d->cubit().state().selectedDocumentType.has_value(); }));
    EXPECT_EQ(d->cubit().state().selectedDocumentType->name, "Invoice");

    SmartUploadUpdate u;
    u.selectedDocumentType = screenType();
    d->cubit().updateState(u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->uploadButton()->isEnabled());
    auto* target = d->findChild<QLabel*>("smartUploadTargetPath");
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->text().contains("'Customer'"));
    EXPECT_FALSE(d->findChild<CVButton*>("smartUploadSubfolder")->isEnabled());
    d->form()->setFieldValue("cf_5", "ACME");
    d->form()->save();
    d->details()->refreshNames();
    EXPECT_TRUE(target->text().contains("ACME"));
    EXPECT_EQ(d->findChild<QLabel*>("smartUploadFileName")->text(), "Invoice ACME.txt");
    saveScreen(*d, "03_details");

    auto batch = dialog({file("a.pdf"), file("b.pdf"), file("c.pdf")});
    batch->cubit().updateState(u);
    runTask(batch->cubit().nextFile());
    QCoreApplication::processEvents();
    EXPECT_TRUE(batch->header()->previous()->isEnabled());
    EXPECT_TRUE(batch->header()->next()->isEnabled());
    EXPECT_TRUE(batch->header()->warning()->isVisible());
    saveScreen(*batch, "04_batch_header");
}

// The overlay shows while files from outside are dragged over the page.
TEST_F(SmartUploadScreensTest, DropOverlay) {
    QWidget page;
    page.resize(900, 600);
    QStringList dropped;
    auto* region = new SmartUplaodDropRegion(&page, [&](QStringList f) { dropped = f; });
    page.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("drop.pdf")), QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(region->overlay()->isVisible());
    saveScreen(page, "05_drop_overlay");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &drop);
    QCoreApplication::processEvents();
    EXPECT_FALSE(region->overlay()->isVisible());
    // Both go on; what a folder becomes depends on the selected tab (planDroppedPaths).
    EXPECT_EQ(dropped, (QStringList{dir.filePath("drop.pdf"), dir.path()}));

    // One attachment without a file location: a private copy of it goes on.
    dropped.clear();
    QMimeData attachment;
    attachment.setData("application/pdf", "%PDF-1.4");
    attachment.setText("mail-invoice.pdf");
    QDragEnterEvent enterAgain(QPoint(10, 10), Qt::CopyAction, &attachment, Qt::LeftButton,
                               Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enterAgain);
    EXPECT_TRUE(enterAgain.isAccepted()) << "an item without a file location is taken too";
    QDropEvent virtualDrop(QPointF(10, 10), Qt::CopyAction, &attachment, Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &virtualDrop);
    QCoreApplication::processEvents();
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_TRUE(dropped[0].endsWith("/mail-invoice.pdf"));
    EXPECT_TRUE(QFile::exists(dropped[0]));
    QDir(QFileInfo(dropped[0]).path()).removeRecursively();
}

// Below 768 px: the preview is a strip above the details that opens the full preview; the
// header has no document-type actions, which the wide layout shows for the selected type.
TEST_F(SmartUploadScreensTest, NarrowLayout) {
    auto d = dialog({file("a.txt"), file("b.txt")});
    SmartUploadUpdate u;
    u.selectedDocumentType = screenType();
    d->cubit().updateState(u);
    QCoreApplication::processEvents();
    ASSERT_NE(d->header()->typeActions(), nullptr);
    EXPECT_TRUE(d->header()->typeActions()->isVisible());
    EXPECT_NE(d->header()->typeActions()->exportButton(), nullptr) << "for the selected type";
    EXPECT_GT(d->preview()->width(), d->width() / 3);
    d->form()->setFieldValue("cf_5", "ACME");
    d->form()->save();

    d->resize(600, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->cubit().state().isMobile);
    EXPECT_EQ(d->header()->typeActions(), nullptr);
    EXPECT_EQ(d->preview()->height(), SmartUploadPreview::kNarrowHeight);
    EXPECT_LT(d->preview()->geometry().bottom(), d->details()->geometry().top())
        << "the strip above the details";
    EXPECT_EQ(d->form()->instantValue().value("cf_5").toString(), "ACME") << "typed value kept";
    saveScreen(*d, "06_narrow");
    QTest::mouseClick(d->preview(), Qt::LeftButton, {}, QPoint(20, 20));
    QPointer<QDialog> full = d->findChild<QDialog*>("smartUploadFullPreview");
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isVisible());
    saveScreen(*full, "07_narrow_full_preview");
    full->findChild<CVButton*>("smartUploadFullPreviewClose")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!full || !full->isVisible());

    d->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->cubit().state().isMobile);
    EXPECT_NE(d->header()->typeActions(), nullptr);
    EXPECT_EQ(d->form()->instantValue().value("cf_5").toString(), "ACME");
}

namespace {

// A library whose people search finds the colleague Ben Keller.
class PeopleLibrary : public IFileManagerRepository {
public:
    PeopleLibrary() : IFileManagerRepository(library()) {}
    QStringList asked;
    QCoro::Task<std::vector<FileUser>> searchUsers(QString query,
                                                   std::optional<FileManagerFile>) override {
        asked << query;
        FileUser ben;
        ben.email = QStringLiteral("ben.keller@corvanta.test");
        ben.id = QStringLiteral("u-ben");
        ben.displayName = QStringLiteral("Ben Keller");
        ben.driveId = QStringLiteral("lib-1");
        co_return std::vector<FileUser>{ben};
    }

private:
    static DocumentLibraryInfo library() {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("lib-1");
        info.lib.name = QStringLiteral("Invoices");
        return info;
    }
};

}  // namespace

// The details form as the properties dialog's grid shows it: a group under its name, a people
// field offering a colleague of the type's library with the photo the service has for them; and
// the template step's library dropdown, without which no type is made.
TEST_F(SmartUploadScreensTest, PeopleFieldGroupsAndTheTemplatesLibrary) {
    auto people = std::make_shared<PeopleLibrary>();
    BackEndDocumentTypeResult type = screenType();
    type.tagGroups = {BackEndTagsGroup{QStringLiteral("Approval"), QStringLiteral("g-1"), 1}};
    BackEndCustomFieldOrder approver;
    approver.customField.customFieldId = 7;
    approver.customField.customFieldName = QStringLiteral("Approver");
    approver.customField.typeNumber = 10;
    approver.groupGuid = QStringLiteral("g-1");
    type.customFields.push_back(approver);
    auto s = services();
    s.holder.repositoryOf = [people](const BackEndDocumentTypeResult&) {
        return std::static_pointer_cast<IFileManagerRepository>(people);
    };
    test::FakeUserPhotos photos;
    s.photos = &photos;
    auto cubit = std::make_unique<SmartUploadCubit>(
        s.holder, std::vector{type}, QStringList{file("Invoice 7.pdf")}, std::nullopt, true);
    auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), s);
    d->resize(1100, 800);
    d->show();
    QApplication::setActiveWindow(d.get());
    SmartUploadUpdate u;
    u.selectedDocumentType = type;
    d->cubit().updateState(u);
    QCoreApplication::processEvents();
    // Laid out before the typing, as for a person looking at it.
    QCoreApplication::processEvents();
    QStringList groups;
    for (auto* l : d->findChildren<QLabel*>("customFieldsGroup")) groups << l->text();
    EXPECT_EQ(groups, QStringList{"Approval"});
    ASSERT_NE(d->details()->typeSelect(), nullptr) << "the kit's type choice";
    // The people field (a plain class for Qt's casts: found by its C++ type).
    CVFormEmailField* field = nullptr;
    for (QWidget* w : d->findChildren<QWidget*>())
        if (auto* people = dynamic_cast<CVFormEmailField*>(w)) field = people;
    ASSERT_NE(field, nullptr);
    field->edit()->setFocus();
    QTest::keyClicks(field->edit(), QStringLiteral("ben"));
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(
        waitUntil([&] { return field->peoplePanel() && field->peoplePanel()->isVisible(); }));
    EXPECT_EQ(people->asked.last(), QStringLiteral("ben"));
    EXPECT_EQ(field->peoplePanel()->item(0)->data(Qt::AccessibleTextRole),
              QStringLiteral("Ben Keller"));
    SharePointAvatar* avatar = nullptr;
    for (QWidget* w : field->peoplePanel()->findChildren<QWidget*>())
        if (auto* a = dynamic_cast<SharePointAvatar*>(w)) avatar = a;
    ASSERT_NE(avatar, nullptr);
    ASSERT_FALSE(photos.asked.empty());
    EXPECT_EQ(photos.asked.back().key, QStringLiteral("u-ben"));
    EXPECT_EQ(photos.asked.back().libraryId, QStringLiteral("lib-1"));
    EXPECT_FALSE(avatar->hasPhoto());
    photos.deliver(QStringLiteral("u-ben"), QColor(0x2c86c7));
    EXPECT_TRUE(avatar->hasPhoto());
    saveScreen(*d, "08_people_field");

    // A template: its library is chosen before "Create" is offered, and its card is edited
    // for the new type.
    TenantInfo connection;
    connection.tenantId = QStringLiteral("T1");
    connection.key = QStringLiteral("SP");
    auto ts = services();
    ts.templateEditing = SetupViewServices{};
    ts.templateEditing->clock = &clock;
    std::vector<BackEndDocumentTypeResult> sent;
    auto& editing = ts.templateEditing->editServices;
    editing.createField = [](BackEndcustomFieldResult field) {
        field.customFieldId = 700 + int(field.customFieldName.size());
        return
            [](BackEndcustomFieldResult f) -> QCoro::Task<std::optional<BackEndcustomFieldResult>> {
                co_return f;
            }(field);
    };
    editing.storeType = [&sent](BackEndDocumentTypeResult type) {
        sent.push_back(type);
        type.documentTypeId = 77;
        return [](BackEndDocumentTypeResult t)
                   -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> { co_return t; }(type);
    };
    editing.tenantForDrive = [](const QString&) { return QStringLiteral("T1"); };
    ts.holder.predictDocumentTypes = [](QString, QStringList, std::optional<qint64>) {
        return []() -> QCoro::Task<Predicted<BackEndDocTypePrediction>> { co_return {}; }();
    };
    auto templ = std::make_unique<SmartUploadCubit>(
        ts.holder, std::vector{screenType()}, QStringList{file("Offer.pdf")}, connection, true);
    auto t = std::make_unique<SmartUploadDialog>(std::move(templ), ts);
    t->resize(1100, 700);
    t->show();
    BackEndDocumentTypeResult offer = screenType();
    offer.name = QStringLiteral("Offer");
    offer.description = QStringLiteral("Offers to customers");
    // A gallery template's fields stand in its groups.
    offer.tagGroups = {BackEndTagsGroup{QStringLiteral("Offer"), QStringLiteral("g-offer"), 0}};
    for (auto& placement : offer.customFields) placement.groupGuid = QStringLiteral("g-offer");
    t->cubit().setSelectedTemplate(offer);
    QCoreApplication::processEvents();
    EXPECT_NE(t->findChild<QWidget*>("smartUploadTemplateLibrary"), nullptr);
    ASSERT_NE(t->findChild<DocumentTypeTemplateItem*>("smartUploadTemplateCard"), nullptr);
    auto* create = t->findChild<CVButton*>("smartUploadCreateType");
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->isEnabled()) << "no type without a library";
    saveScreen(*t, "09_template_library");

    // With the library of the library step, the renamed template becomes a type there.
    t->cubit().setSelectedTemplate(std::nullopt);
    BackEndDrivePrediction drive;
    drive.driveId = QStringLiteral("lib-1");
    drive.driveName = QStringLiteral("Invoices");
    runTaskDriving(clock, t->cubit().runDocumentTypePrediction(drive));
    t->cubit().setSelectedTemplate(offer);
    QCoreApplication::processEvents();
    auto* card = t->findChild<DocumentTypeTemplateItem*>("smartUploadTemplateCard");
    ASSERT_NE(card, nullptr);
    card->nameField()->setFocus();
    card->nameField()->selectAll();
    QTest::keyClicks(card->nameField(), QStringLiteral("Customer offer"));
    create = t->findChild<CVButton*>("smartUploadCreateType");
    ASSERT_TRUE(create && create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitUntilDriving(
        clock, [&] { return t->cubit().state().selectedDocumentType.has_value(); }, 5000));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, QStringLiteral("Customer offer"));
    EXPECT_EQ(sent[0].documentLibraryGuid, QStringLiteral("lib-1"));
    EXPECT_EQ(sent[0].tenantId, QStringLiteral("T1"));
    ASSERT_EQ(sent[0].customFields.size(), 2u) << "the template's fields, made for the type";
    EXPECT_EQ(sent[0].customFields[0].customField.customFieldId, 708);
    EXPECT_EQ(t->cubit().state().selectedDocumentType->documentTypeId, 77);
    EXPECT_FALSE(t->cubit().state().selectedTemplate.has_value());
}

// The grid in a batch: every field's menu gives its value to the other files (all of them, or
// those where it is empty); a predicted decimal shows as the field takes it; what is typed stays
// when the holder asks for a new build; a single file offers no such menu.
TEST_F(SmartUploadScreensTest, BatchFieldsOfferTheirValueToTheOtherFiles) {
    auto d = dialog({file("a.pdf"), file("b.pdf"), file("c.pdf")});
    SmartUploadUpdate u;
    u.selectedDocumentType = screenType();
    u.predictions = QMap<int, QString>{{6, QStringLiteral("12,5")}};
    d->cubit().updateState(u);
    QCoreApplication::processEvents();
    auto* list = d->details()->fields();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->shownValue(6), QStringLiteral("12.50")) << "the predicted amount";
    // The third file already holds a customer of its own.
    d->cubit().overWriteValueAtIndex(2, 5, QStringLiteral("Globex"));

    d->form()->setFieldValue("cf_5", "ACME");
    // The holder's request to build anew (`updater`) keeps the fields and the typed value.
    QWidget* typedInto = list->fieldWidget(5);
    SmartUploadUpdate rebuild;
    rebuild.trigerBuild = true;
    d->cubit().updateState(rebuild);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->fieldWidget(5), typedInto);
    EXPECT_EQ(list->shownValue(5), QStringLiteral("ACME"));

    const auto choose = [&](int field, int entry) {
        auto* more = qobject_cast<CVButton*>(list->defaultForAllButton(field));
        ASSERT_NE(more, nullptr);
        QTest::mouseClick(more, Qt::LeftButton);
        auto* menu = more->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        menu->actions()[entry]->trigger();
        menu->close();
        QCoreApplication::processEvents();
    };
    // "For empty fields" keeps the third file's own customer.
    ASSERT_NO_FATAL_FAILURE(choose(5, 1));
    const auto customers = [&] {
        QStringList out;
        for (const auto& values : d->cubit().state().fbValues)
            out << values.value("cf_5").toString();
        return out;
    };
    EXPECT_EQ(customers(), (QStringList{"ACME", "ACME", "Globex"}));
    // "For all" overwrites it.
    ASSERT_NO_FATAL_FAILURE(choose(5, 0));
    EXPECT_EQ(customers(), (QStringList{"ACME", "ACME", "ACME"}));
    saveScreen(*d, "10_batch_field_menu");

    auto single = dialog({file("one.pdf")});
    single->cubit().updateState(u);
    QCoreApplication::processEvents();
    ASSERT_NE(single->details()->fieldWidget(5), nullptr);
    EXPECT_EQ(single->details()->fields()->defaultForAllButton(5), nullptr);
}

// The walk's moment: the predicted type is chosen, its fields show, and the user clicks into one
// while the fetched values and the autofill still arrive. The click is kept: the same field holds
// the caret and takes what is typed; the values arrive in their fields all the same.
TEST_F(SmartUploadScreensTest, AClickIntoAFieldIsKeptWhileThePredictedValuesArrive) {
    auto s = services();
    s.holder.predictTags = [](QString, qint64, QString, bool) {
        return []() -> QCoro::Task<Predicted<CustomFieldPrediction>> {
            Predicted<CustomFieldPrediction> answer;
            answer.items.push_back({6, QStringLiteral("12,5"), true, {}, false, {}});
            co_return answer;
        }();
    };
    s.holder.emailMeta = [](QString) {
        return []() -> QCoro::Task<EmailMeta> { co_return EmailMeta{}; }();
    };
    s.holder.imageMeta = [](QString) {
        return []() -> QCoro::Task<ImageMeta> { co_return ImageMeta{}; }();
    };
    auto cubit = std::make_unique<SmartUploadCubit>(
        s.holder, std::vector{screenType()}, QStringList{file("Invoice.pdf")}, std::nullopt, true);
    auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), s);
    d->resize(1100, 700);
    d->show();
    QApplication::setActiveWindow(d.get());
    BackEndDocTypePrediction chip;
    chip.documentTypeId = 10;
    chip.mappingId = QStringLiteral("m-1");
    auto choosing = d->cubit().selectPredicted(chip, screenType());
    ASSERT_TRUE(waitUntil([&] { return d->details()->fieldWidget(5) != nullptr; }));
    auto* customer = static_cast<AutoFormBuilderField*>(d->details()->fieldWidget(5));
    customer->ensureBuilt();
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(customer->input());
    if (!edit) edit = customer->input()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(edit->hasFocus());

    // The values, the autofill and the form's stores arrive meanwhile.
    waitUntilDriving(
        clock, [] { return false; }, 500);
    EXPECT_EQ(d->details()->fieldWidget(5), customer) << "the fields are not made again";
    ASSERT_TRUE(edit) << "the clicked field is still there";
    EXPECT_TRUE(edit->hasFocus()) << "the click is kept";
    QTest::keyClicks(edit, QStringLiteral("ACME"));
    EXPECT_EQ(d->details()->fields()->shownValue(5), QStringLiteral("ACME"));
    waitUntilDriving(
        clock, [] { return false; }, 200);
    const QVariantMap stored = d->cubit().state().fbValues[0];
    EXPECT_EQ(stored.value("cf_5").toString(), QStringLiteral("ACME"));
    // The fetched amount is held and shown.
    EXPECT_FALSE(stored.value("cf_6").toString().isEmpty());
    EXPECT_EQ(d->details()->fields()->shownValue(6), stored.value("cf_6").toString());
}

namespace {

// The dialog with the editor's services on the backend peer, on a connection with one library.
class SmartUploadTemplateOnBackendTest : public BackendClientPeerTest {
protected:
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.drives = {{"lib-1", "T1"}};
    }
    QString file(const QString& name) { return smallFile(dir, name); }
    SmartUploadDialogServices services() {
        SmartUploadDialogServices s;
        s.holder.clock = &fakeClock;
        s.holder.cloudConnections = [this] { return std::vector<TenantInfo>{connection()}; };
        s.holder.libraries = [] {
            return std::vector<std::pair<QString, QString>>{{"lib-1", "T1"}};
        };
        s.holder.predictDocumentTypes = [](QString, QStringList, std::optional<qint64>) {
            return []() -> QCoro::Task<Predicted<BackEndDocTypePrediction>> { co_return {}; }();
        };
        s.documentTypes = DocumentTypesServices{};
        SetupViewServices editing;
        editing.clock = &fakeClock;
        editing.editServices = editServicesOn(client, connections);
        s.templateEditing = std::move(editing);
        return s;
    }
    static TenantInfo connection() {
        TenantInfo c;
        c.tenantId = QStringLiteral("T1");
        c.key = QStringLiteral("SP");
        c.displayName = QStringLiteral("Contoso");
        return c;
    }
    QTemporaryDir dir;
    FakeClock fakeClock;
};

}  // namespace

// "Create" on the template step makes the type through the editor's save: the template's field,
// which the connection does not have yet, is created first, and the new type uses it.
TEST_F(SmartUploadTemplateOnBackendTest, CreateMakesTheTemplatesFieldsThenTheType) {
    std::vector<BackEndDocumentTypeResult> gallery;
    runTask([](BackendClient& c, std::vector<BackEndDocumentTypeResult>& out) -> QCoro::Task<void> {
        out = co_await c.loadDocumentTypeTemplates();
    }(client, gallery));
    const auto contract = std::find_if(gallery.begin(), gallery.end(),
                                       [](const auto& t) { return t.name == "Contract"; });
    ASSERT_NE(contract, gallery.end());
    ASSERT_EQ(contract->customFields.size(), 1u);
    const int templateField = contract->customFields[0].customField.customFieldId.value_or(0);

    const auto s = services();
    auto cubit =
        std::make_unique<SmartUploadCubit>(s.holder, std::vector<BackEndDocumentTypeResult>{},
                                           QStringList{file("Contract.pdf")}, connection(), true);
    auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), s);
    d->resize(1100, 700);
    d->show();
    BackEndDrivePrediction drive;
    drive.driveId = QStringLiteral("lib-1");
    drive.driveName = QStringLiteral("Contracts");
    runTaskDriving(fakeClock, d->cubit().runDocumentTypePrediction(drive));
    d->cubit().setSelectedTemplate(*contract);
    QCoreApplication::processEvents();
    auto* create = d->findChild<CVButton*>("smartUploadCreateType");
    ASSERT_TRUE(create && create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitUntilDriving(
        fakeClock, [&] { return d->cubit().state().selectedDocumentType.has_value(); }, 20000));

    const nlohmann::json created = peer.created();
    ASSERT_EQ(created["fields"].size(), 1u) << created.dump();
    EXPECT_EQ(created["fields"][0]["customFieldName"], "Partner");
    const int field = created["fields"][0]["customFieldId"].get<int>();
    EXPECT_NE(field, templateField);
    ASSERT_EQ(created["types"].size(), 1u) << created.dump();
    const auto& type = created["types"][0];
    EXPECT_EQ(type["name"], "Contract");
    EXPECT_EQ(type["documentLibraryGuid"], "lib-1");
    ASSERT_EQ(type["customFieldDocumentTypes"].size(), 1u);
    EXPECT_EQ(type["customFieldDocumentTypes"][0]["customField"]["customFieldId"], field)
        << "the type uses the field made for it";
    EXPECT_EQ(type["namingTemplate"], "[[!" + std::to_string(field) + "]]");
    const auto& chosen = *d->cubit().state().selectedDocumentType;
    EXPECT_EQ(chosen.documentTypeId, type["documentTypeId"].get<int>());
    EXPECT_FALSE(d->cubit().state().selectedTemplate.has_value());
}

namespace {

// Answers once its gate opens.
QCoro::Task<Predicted<BackEndDrivePrediction>> gatedDrives(QTimer* gate) {
    co_await qCoro(gate, &QTimer::timeout);
    BackEndDrivePrediction drive;
    drive.driveId = QStringLiteral("lib-1");
    // The backend's own name of the library.
    drive.driveName = QStringLiteral("Finance | Invoices");
    drive.score = 0.9;
    co_return Predicted<BackEndDrivePrediction>{{drive}, std::nullopt};
}

QCoro::Task<Predicted<BackEndDocTypePrediction>> gatedTypes(QTimer* gate) {
    co_await qCoro(gate, &QTimer::timeout);
    BackEndDocTypePrediction prediction;
    prediction.documentTypeId = 10;
    prediction.score = 0.8;
    CustomFieldPrediction customer;
    customer.customFieldId = 5;
    customer.value = QStringLiteral("ACME Ltd");
    customer.isKeyValue = true;
    prediction.customFieldPredictions = {customer};
    co_return Predicted<BackEndDocTypePrediction>{{prediction}, std::nullopt};
}

QCoro::Task<std::vector<BackEndDocumentTypeResult>> offeredTemplates() {
    BackEndDocumentTypeResult offer = screenType();
    offer.name = QStringLiteral("Offer");
    offer.description = QStringLiteral("Offers to customers");
    BackEndDocumentTypeResult receipt = screenType();
    receipt.name = QStringLiteral("Receipt");
    receipt.documentTypeId = 11;
    co_return std::vector<BackEndDocumentTypeResult>{offer, receipt};
}

QTimer* closedGate(QObject* owner) {
    auto* gate = new QTimer(owner);
    gate->setSingleShot(true);
    return gate;
}

}  // namespace

// The steps as the user meets them: a shimmering tile while the libraries are predicted, the
// request to choose a type above the list, then "AI suggestions" with a loading chip and the
// predicted type's chip (its connection's icon, its name over the key value), and the template
// suggestions with their copy icon, an info icon for a described one, and the description.
TEST_F(SmartUploadScreensTest, StepsShowLoadingTilesChipsAndTemplateSuggestions) {
    QObject gates;
    QTimer* drives = closedGate(&gates);
    QTimer* types = closedGate(&gates);
    auto s = services();
    s.holder.libraries = [] {
        return std::vector<std::pair<QString, QString>>{{QStringLiteral("lib-1"), "T1"}};
    };
    s.holder.libraryInfo = [](const QString& id) -> std::optional<DocumentLibraryInfo> {
        if (id != QLatin1String("lib-1")) return std::nullopt;
        DocumentLibraryInfo info;
        info.lib.id = id;
        info.lib.name = QStringLiteral("Invoices");
        info.site.displayName = QStringLiteral("Finance");
        info.tenantId = QStringLiteral("T1");
        return info;
    };
    s.holder.predictDrives = [drives](QString, std::optional<QString>) {
        return gatedDrives(drives);
    };
    s.holder.predictDocumentTypes = [types](QString, QStringList, std::optional<qint64>) {
        return gatedTypes(types);
    };
    s.holder.templates = [] { return offeredTemplates(); };
    auto cubit =
        std::make_unique<SmartUploadCubit>(s.holder, std::vector{screenType()},
                                           QStringList{file("Invoice 7.pdf")}, std::nullopt, true);
    auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), s);
    d->resize(1100, 700);
    d->show();
    // Steps built anew leave their old controls to a later deletion: gone before each look.
    const auto shown = [&](const char* name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* w = d->findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisibleTo(d.get()) ? w : nullptr;
    };
    const auto templates = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d->findChildren<CVButton*>("smartUploadTemplate");
    };
    ASSERT_TRUE(waitUntil([&] { return d->findChild<DocLibListTile*>("smartUploadConnection"); }));
    TenantInfo contoso = s.holder.cloudConnections().front();
    d->cubit().selectConnection(contoso);

    // Libraries being predicted: one tile under a shimmer, the request above the type list.
    ASSERT_TRUE(waitUntil([&] { return shown("smartUploadDriveLoading") != nullptr; }));
    auto* loadingTile = static_cast<DocLibListTile*>(shown("smartUploadDriveLoading"));
    ASSERT_TRUE(loadingTile->shimmer());
    EXPECT_TRUE(loadingTile->shimmer()->loading());
    auto* please = qobject_cast<QLabel*>(shown("smartUploadPleaseSelect"));
    ASSERT_TRUE(please);
    EXPECT_EQ(please->text(), corvanta::tr("file_manager.smart_upload.please_select_doc_type"));
    // The template suggestions, each an outlined button with its icons and description.
    ASSERT_TRUE(waitUntil([&] { return templates().size() == 2; })) << templates().size();
    for (CVButton* b : templates()) {
        const bool described = b->text() == QLatin1String("Offer");
        EXPECT_EQ(b->variant(), CVButtonVariant::outlined);
        EXPECT_EQ(b->toolTip(), described ? QStringLiteral("Offers to customers") : QString());
        EXPECT_EQ(b->accessibleName(), b->text());
    }
    saveScreen(*d, "12_library_prediction_loading");

    drives->start(0);
    ASSERT_TRUE(waitUntil([&] { return shown("smartUploadDrive") != nullptr; }));
    EXPECT_EQ(shown("smartUploadDriveLoading"), nullptr);
    // The candidate by its site's and its own name, coming in with the staggered list.
    auto* candidate = static_cast<DocLibListTile*>(shown("smartUploadDrive"));
    EXPECT_EQ(candidate->accessibleName(), QStringLiteral("Finance - Invoices"));
    EXPECT_NE(dynamic_cast<StaggredListItem*>(candidate->parentWidget()), nullptr);
    Q_EMIT static_cast<DocLibListTile*>(shown("smartUploadDrive"))->tapped();

    // The type step: titled with the AI's suggestions, a loading chip while it predicts.
    ASSERT_TRUE(waitUntil([&] { return shown("smartUploadLoadingChip") != nullptr; }));
    // The new step's controls show once the queued showing has run.
    QCoreApplication::processEvents();
    QStringList texts;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->isVisibleTo(d.get())) texts << l->text();
    EXPECT_TRUE(texts.contains(corvanta::tr("file_manager.smart_upload.ai_suggestions")))
        << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(corvanta::tr("file_manager.smart_upload.select_doc_type")));
    EXPECT_TRUE(texts.contains(corvanta::tr("file_manager.smart_upload.please_select_doc_type")));
    saveScreen(*d, "13_type_prediction_loading");

    types->start(0);
    ASSERT_TRUE(waitUntil([&] { return shown("smartUploadPrediction") != nullptr; }));
    EXPECT_EQ(shown("smartUploadLoadingChip"), nullptr);
    auto* chip = static_cast<CVButton*>(shown("smartUploadPrediction"));
    EXPECT_EQ(chip->variant(), CVButtonVariant::solid);
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Invoice"));
    auto* typeLine = chip->findChild<QLabel*>("smartUploadPredictionType");
    auto* valueLine = chip->findChild<QLabel*>("smartUploadPredictionValue");
    ASSERT_TRUE(typeLine && valueLine);
    EXPECT_EQ(typeLine->text(), QStringLiteral("Invoice"));
    EXPECT_EQ(valueLine->text(), QStringLiteral("ACME Ltd"));
    EXPECT_TRUE(valueLine->font().bold());
    EXPECT_LT(typeLine->mapTo(chip, QPoint(0, 0)).y(), valueLine->mapTo(chip, QPoint(0, 0)).y())
        << "two lines, the type's name above";
    saveScreen(*d, "14_type_prediction_chip");
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return d->cubit().state().selectedDocumentType.has_value(); }));
    EXPECT_EQ(d->cubit().state().selectedDocumentType->name, QStringLiteral("Invoice"));
}

namespace {

// The texts of the labels and the names of the buttons a user sees in the dialog.
QStringList seenTexts(QWidget& dialog) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->isVisibleTo(&dialog) && !l->text().isEmpty()) out << l->text();
    for (CVButton* b : dialog.findChildren<CVButton*>())
        if (b->isVisibleTo(&dialog)) out << b->accessibleName();
    return out;
}

TenantInfo contosoConnection() {
    TenantInfo c;
    c.tenantId = QStringLiteral("T1");
    c.displayName = QStringLiteral("Contoso");
    c.key = QStringLiteral("SP");
    return c;
}

QCoro::Task<Predicted<BackEndDocTypePrediction>> noTypePredictions() {
    co_return Predicted<BackEndDocTypePrediction>{};
}

}  // namespace

// The steps' header (titles and back) shows only where there is a connection to choose: with
// two connections and none handed in. With one connection or a handed one it is not there, not
// even once the library is chosen. With two, back slides in with the chosen connection and
// undoes one step.
TEST_F(SmartUploadScreensTest, TheStepHeaderShowsOnlyWhereThereIsAConnectionToChoose) {
    const QStringList titles = {corvanta::tr("file_manager.smart_upload.step_1"),
                                corvanta::tr("file_manager.smart_upload.step_2"),
                                corvanta::tr("file_manager.smart_upload.ai_suggestions")};
    const QString back = corvanta::tr("common.back");
    struct Case {
        const char* name;
        int connections;
        bool handed;
        bool header;
    };
    for (const Case& c :
         {Case{"one connection", 1, false, false}, Case{"a handed connection", 2, true, false},
          Case{"two connections", 2, false, true}}) {
        SCOPED_TRACE(c.name);
        auto s = services();
        if (c.connections == 1)
            s.holder.cloudConnections = [] { return std::vector<TenantInfo>{contosoConnection()}; };
        s.holder.predictDocumentTypes = [](QString, QStringList, std::optional<qint64>) {
            return noTypePredictions();
        };
        auto cubit = std::make_unique<SmartUploadCubit>(
            s.holder, std::vector{screenType()}, QStringList{file("Invoice 9.pdf")},
            c.handed ? std::optional(contosoConnection()) : std::nullopt, true);
        auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), s);
        d->resize(1100, 700);
        d->show();
        QCoreApplication::processEvents();
        SmartUploadDetails* details = d->details();
        EXPECT_EQ(details->stepHeader()->isVisibleTo(d.get()), c.header);
        if (!c.header) {
            // The connection is chosen already: no title, no way back, also after the library.
            ASSERT_TRUE(d->cubit().state().selectedConnection.has_value());
            for (const QString& t : seenTexts(*d)) {
                EXPECT_FALSE(titles.contains(t)) << t.toStdString();
                EXPECT_NE(t, back);
            }
            BackEndDrivePrediction drive;
            drive.driveId = QStringLiteral("lib-1");
            runTaskDriving(clock, d->cubit().runDocumentTypePrediction(drive));
            QCoreApplication::processEvents();
            ASSERT_EQ(d->cubit().state().preSelectedLibraryId, QStringLiteral("lib-1"));
            for (const QString& t : seenTexts(*d)) {
                EXPECT_FALSE(titles.contains(t)) << t.toStdString();
                EXPECT_NE(t, back);
            }
            continue;
        }
        // Nothing chosen: the first step's title, back folded away.
        EXPECT_EQ(details->stepTitle()->text(), titles[0]);
        EXPECT_FALSE(seenTexts(*d).contains(back));
        EXPECT_EQ(details->backSection()->factor(), 0.0);
        d->cubit().selectConnection(contosoConnection());
        QCoreApplication::processEvents();
        EXPECT_EQ(details->stepTitle()->text(), titles[1]);
        EXPECT_TRUE(details->backButton()->isVisibleTo(d.get()));
        EXPECT_EQ(details->backSection()->factor(), 1.0);
        // Back from a template keeps the connection; back again lets it go.
        BackEndDocumentTypeResult offer = screenType();
        offer.name = QStringLiteral("Offer");
        d->cubit().setSelectedTemplate(offer);
        QCoreApplication::processEvents();
        EXPECT_EQ(details->stepTitle()->text(),
                  corvanta::tr("file_manager.document_types_management.configure"));
        QTest::mouseClick(details->backButton(), Qt::LeftButton);
        EXPECT_FALSE(d->cubit().state().selectedTemplate.has_value());
        EXPECT_TRUE(d->cubit().state().selectedConnection.has_value());
        QTest::mouseClick(details->backButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(d->cubit().state().selectedConnection.has_value());
        EXPECT_EQ(details->stepTitle()->text(), titles[0]);
        EXPECT_EQ(details->backSection()->factor(), 0.0);
    }
}

// The ways on from the steps: "Continue without AI" and "Without" are soft buttons as wide as
// the steps, the plain upload among them (not in the dialog's buttons) and closing the dialog
// for it; "Continue without AI" goes once a connection is chosen. "Create" of a template is
// outlined.
TEST_F(SmartUploadScreensTest, TheWaysOnFromTheStepsSpanTheStepsAndCreateIsOutlined) {
    auto d = dialog({file("Offer 3.pdf")});
    SmartUploadDetails* details = d->details();
    CVButton* withoutAi = details->withoutAiButton();
    CVButton* without = d->withoutButton();
    ASSERT_TRUE(withoutAi && without);
    for (CVButton* b : {withoutAi, without}) {
        SCOPED_TRACE(b->accessibleName().toStdString());
        EXPECT_TRUE(b->isVisibleTo(d.get()));
        EXPECT_EQ(b->variant(), CVButtonVariant::soft);
        EXPECT_TRUE(details->stepsPage()->isAncestorOf(b)) << "among the steps";
        EXPECT_GE(b->width(), details->stepsPage()->width() - 2) << "as wide as the steps";
        ASSERT_TRUE(b->buttonStyle());
        EXPECT_EQ(b->buttonStyle()->mainAxisAlignment, MainAxisAlignment::spaceBetween);
    }
    EXPECT_EQ(without->accessibleName(), corvanta::tr("file_manager.smart_upload.without"));
    saveScreen(*d, "15_ways_on_from_the_steps");
    d->cubit().selectConnection(contosoConnection());
    QCoreApplication::processEvents();
    EXPECT_FALSE(withoutAi->isVisibleTo(d.get()));
    EXPECT_TRUE(without->isVisibleTo(d.get()));

    BackEndDocumentTypeResult offer = screenType();
    offer.name = QStringLiteral("Offer");
    d->cubit().setSelectedTemplate(offer);
    QCoreApplication::processEvents();
    auto* create = d->findChild<CVButton*>("smartUploadCreateType");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->variant(), CVButtonVariant::outlined);

    QTest::mouseClick(without, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
    EXPECT_TRUE(d->choseWithout());
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// The transitions, on the dialog's clock: back slides in over 500 ms as a connection is chosen;
// the predicted libraries come in one after the other; "Continue without AI" slides the steps
// away to the list of every type over 300 ms (to the left), and its back slides them in again
// (to the right).
TEST_F(SmartUploadScreensTest, StepsMoveWithTheirTransitions) {
    struct Transitions {
        Transitions() { motion::setEnabled(true); }
        ~Transitions() { motion::setEnabled(std::nullopt); }
    } on;
    auto s = services();
    s.holder.libraries = [] {
        return std::vector<std::pair<QString, QString>>{{"lib-1", "T1"}, {"lib-2", "T1"}};
    };
    s.holder.predictDrives = [](QString, std::optional<QString>) {
        return []() -> QCoro::Task<Predicted<BackEndDrivePrediction>> {
            BackEndDrivePrediction a{QStringLiteral("lib-1"), QStringLiteral("Invoices"), 0.9, {}};
            BackEndDrivePrediction b{QStringLiteral("lib-2"), QStringLiteral("Offers"), 0.6, {}};
            co_return Predicted<BackEndDrivePrediction>{{a, b}, std::nullopt};
        }();
    };
    auto cubit =
        std::make_unique<SmartUploadCubit>(s.holder, std::vector{screenType()},
                                           QStringList{file("Invoice 4.pdf")}, std::nullopt, true);
    auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), s);
    d->resize(1100, 700);
    d->show();
    QCoreApplication::processEvents();
    SmartUploadDetails* details = d->details();

    d->cubit().selectConnection(contosoConnection());
    QCoreApplication::processEvents();
    clock.advance(std::chrono::milliseconds(250));
    const double halfway = details->backSection()->factor();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    EXPECT_LT(halfway, 0.5) << "eases in";
    QList<StaggredListItem*> items;
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A class without meta object of its own: found by its C++ type.
        items.clear();
        for (QWidget* w : details->findChildren<QWidget*>())
            if (auto* item = dynamic_cast<StaggredListItem*>(w)) items << item;
        return items.size() == 2;
    }));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_GT(items[0]->progress(), items[1]->progress()) << "the second comes later";
    saveScreen(*d, "16_back_sliding_in_and_libraries_coming_in");
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(details->backSection()->factor(), 1.0);
    EXPECT_EQ(items[1]->progress(), 1.0);

    // To the list of every type and back, each a shared-axis slide of 300 ms.
    d->cubit().selectConnection(std::nullopt);
    QCoreApplication::processEvents();
    const auto slide = [&](CVButton* pressed) -> int {
        QTest::mouseClick(pressed, Qt::LeftButton);
        auto* cover = details->findChild<QLabel*>("sharedAxis");
        if (!cover) return 0;
        auto* run = cover->findChild<QVariantAnimation*>();
        EXPECT_NE(run, nullptr);
        if (!run) return 0;
        EXPECT_EQ(run->duration(), int(motion::kSharedAxis.count()));
        const int start = cover->x();
        run->setCurrentTime(run->duration() / 2);
        const int moved = cover->x() - start;
        run->setCurrentTime(run->duration());
        return moved;
    };
    const int toList = slide(details->withoutAiButton());
    EXPECT_LT(toList, 0) << "the steps leave to the left";
    EXPECT_TRUE(details->manualPage()->isVisibleTo(d.get()));
    auto* manualBack = details->findChild<CVButton*>("smartUploadManualBack");
    ASSERT_NE(manualBack, nullptr);
    const int toSteps = slide(manualBack);
    EXPECT_GT(toSteps, 0) << "the list leaves to the right";
    EXPECT_TRUE(details->stepsPage()->isVisibleTo(d.get()));
}

// What the user typed is not lost by one key: Escape and the window's close ask first; keeping
// the values keeps the dialog, dropping them closes it. Without typed values they close at once.
TEST_F(SmartUploadScreensTest, EscapeOrCloseWithTypedValuesAsksFirst) {
    enum class Way { escape, close };
    const QString title = corvanta::tr("file_manager.smart_upload.discard_title");
    const auto question = [&](QWidget& d) -> CorvantaDialog* {
        for (auto* q : d.findChildren<CorvantaDialog*>())
            if (q->isVisible() && q->windowTitle() == title) return q;
        return nullptr;
    };
    for (Way way : {Way::escape, Way::close}) {
        SCOPED_TRACE(way == Way::escape ? "Escape" : "close");
        const auto leave = [way](QDialog& d) {
            if (way == Way::escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
            QCoreApplication::processEvents();
        };
        // Nothing typed: it closes at once.
        auto untouched = dialog({file("a.pdf")});
        leave(*untouched);
        EXPECT_FALSE(untouched->isVisible());
        EXPECT_EQ(question(*untouched), nullptr);

        auto d = dialog({file("b.pdf")});
        QApplication::setActiveWindow(d.get());
        SmartUploadUpdate u;
        u.selectedDocumentType = screenType();
        d->cubit().updateState(u);
        QCoreApplication::processEvents();
        auto* customer = static_cast<AutoFormBuilderField*>(d->details()->fieldWidget(5));
        ASSERT_NE(customer, nullptr);
        customer->ensureBuilt();
        QLineEdit* edit = qobject_cast<QLineEdit*>(customer->input());
        if (!edit) edit = customer->input()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("ACME"));
        ASSERT_TRUE(d->hasTypedValues());
        leave(*d);
        CorvantaDialog* asked = question(*d);
        ASSERT_NE(asked, nullptr);
        EXPECT_TRUE(d->isVisible());
        saveScreen(*asked, "17_discard_question");
        // Keeping: the dialog and the value stay.
        auto* keep = asked->findChild<CVButton*>("dialogCancel");
        ASSERT_NE(keep, nullptr);
        QTest::mouseClick(keep, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return question(*d) == nullptr && !d->asking(); }));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->details()->fields()->shownValue(5), QStringLiteral("ACME"));
        // Dropping: it closes.
        leave(*d);
        asked = question(*d);
        ASSERT_NE(asked, nullptr);
        QTest::mouseClick(asked->findChild<CVButton*>("dialogConfirm"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
}

// "Upload" with a required value empty says which: the shown file's field, or the other file
// of the batch that lacks it, by name.
TEST_F(SmartUploadScreensTest, UploadWithARequiredValueEmptyNamesIt) {
    SmartUploadUpdate u;
    u.selectedDocumentType = screenType();
    const auto error = [](SmartUploadDialog& d) -> QString {
        auto* l = d.findChild<QLabel*>("smartUploadError");
        return l && l->isVisibleTo(&d) ? l->text() : QString();
    };
    auto single = dialog({file("one.pdf")});
    single->cubit().updateState(u);
    QCoreApplication::processEvents();
    ASSERT_TRUE(single->uploadButton()->isEnabled());
    QTest::mouseClick(single->uploadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !error(*single).isEmpty(); })) << "the upload says nothing";
    EXPECT_EQ(error(*single),
              corvanta::tr("file_manager.smart_upload.required_missing", {"Customer"}));
    EXPECT_TRUE(single->isVisible());
    saveScreen(*single, "18_required_value_named");

    // The shown file has its customer, the second has none.
    auto batch = dialog({file("c.pdf"), file("d.pdf")});
    batch->cubit().updateState(u);
    QCoreApplication::processEvents();
    batch->form()->setFieldValue("cf_5", "ACME");
    batch->form()->save();
    QTest::mouseClick(batch->uploadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !error(*batch).isEmpty(); }));
    EXPECT_EQ(error(*batch), corvanta::tr("file_manager.smart_upload.required_missing_file",
                                          {"d.pdf", "Customer"}));
}
