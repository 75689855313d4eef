// The properties dialog follows its holder, against the backend peer: a retried load shows the
// fields, a suggestion's linked value shows in the linked field, a field added by a type edit
// joins the grid, the header's type edits build on each other, empty required fields are marked,
// and moving to another item shows that item's values and takes typing. Screens are saved under
// build/screens/properties/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/dropdown_form_field.h"
#include "corvanta_ui/form.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_types_management/widgets/document_type_action_row.h"
#include "features/document_types_management/widgets/document_type_edit_dialog.h"
#include "features/permissions/permission_cubit.h"
#include "features/properties/cubit/properties_view/properties_test_support.h"
#include "features/properties/widget/properties_dialog_test_support.h"
#include "features/properties/widget/properties_parts.h"
#include "support/backend_client_peer_test.h"
#include "support/fake_clock.h"
#include "support/fixed_rights.h"
#include "support/scripted_picker.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/localization.h"

using namespace corvanta;

namespace {

json customerValue(const char* document, const char* value) {
    return {
        {"customFieldId", 11},
        {"value", value},
        {"documentGuid", document},
        {"customField",
         {{"customFieldId", 11}, {"customFieldName", "Customer"}, {"customFieldTypeENumber", 0}}}};
}

// Two invoices of the same type; the second has no customer stored.
json twoInvoices() {
    return {
        {"completeDocumentTypes", {{"f1", test::propertiesType()}, {"f2", test::propertiesType()}}},
        {"documents",
         {{"f1", test::propertiesRecord("f1", "L1", "Invoice 1.png")},
          {"f2", test::propertiesRecord("f2", "L1", "Invoice 2.png")}}},
        {"customFieldValues", {{"f1", {customerValue("f1", "ACME")}}}}};
}

class PropertiesFollowTest : public test::BackendClientPeerTest {
protected:
    PropertiesFollowTest() : BackendClientPeerTest(5000) {}
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.drives = {{"L1", "T1"}};
        repo = std::make_shared<test::PropertiesRepository>();
        repo->files["f1"] = test::propertiesFile("f1", "Invoice 1.png");
        repo->files["f2"] = test::propertiesFile("f2", "Invoice 2.png");
        peer.setScenario({{"data", twoInvoices()}});
    }
    void TearDown() override {
        dialogs.clear();
        QTest::qWait(100);
    }
    PropertiesDialogServices services() {
        PropertiesDialogServices s;
        s.clock = &uiClock;
        s.holder.backend = &client;
        s.holder.repository = [this](const QString&, const std::optional<QString>&) {
            return std::shared_ptr<IFileManagerRepository>(repo);
        };
        s.holder.isLocal = [](const auto&, const auto&) { return false; };
        return s;
    }
    static PropertiesArgs fileArgs(const char* id) {
        PropertiesArgs a;
        a.docLibId = "L1";
        a.tenantId = "T1";
        const QString name = QString::fromLatin1(id) == QLatin1String("f1")
                                 ? QStringLiteral("Invoice 1.png")
                                 : QStringLiteral("Invoice 2.png");
        a.file = test::propertiesFile(QString::fromLatin1(id), name);
        return a;
    }
    CorvantaDialog* open(PropertiesArgs args, std::unique_ptr<PropertiesNavigation> nav = nullptr) {
        return test::openLoadedProperties(services(), std::move(args), QSize(1200, 800), dialogs,
                                          std::move(nav), [](const PropertiesViewState& s) {
                                              return !s.valuesLoading &&
                                                     (s.referenceValues || s.valuesError);
                                          });
    }
    static PropertiesViewCubit& cubitOf(QWidget* dialog) {
        return test::propertiesBody(dialog)->cubit();
    }
    static CustomFieldsList* grid(QWidget* dialog) {
        return test::shownChild<CustomFieldsList>(dialog, "customFieldsList");
    }
    // The text a field's line edit shows; none while the field is not shown.
    static std::optional<QString> editText(QWidget* dialog, const char* key) {
        auto* field = test::shownChild(dialog, key);
        if (!field) return std::nullopt;
        auto* edit = field->findChild<QLineEdit*>();
        if (!edit) return std::nullopt;
        return edit->text();
    }
    static void saveScreen(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        QTest::qWait(50);
        EXPECT_TRUE(
            widget.grab().save(test::screensDir("properties") + QLatin1Char('/') + name + ".png"));
    }

    test::FakeClock uiClock;
    std::shared_ptr<test::PropertiesRepository> repo;
    std::vector<std::unique_ptr<CorvantaDialog>> dialogs;
};

std::unique_ptr<test::FakeNavigation> bothInvoices() {
    auto nav = std::make_unique<test::FakeNavigation>(2, false);
    nav->set(0, {test::propertiesFile("f1", "Invoice 1.png"), std::nullopt, false});
    nav->set(1, {test::propertiesFile("f2", "Invoice 2.png"), std::nullopt, false});
    return nav;
}

}  // namespace

// A refused load shows the error and Retry; a successful retry shows the fields with their values,
// and the error goes.
TEST_F(PropertiesFollowTest, RetryAfterARefusedLoadShowsTheFields) {
    peer.setScenario({{"data", twoInvoices()},
                      {"fail", "graphql"},
                      {"failOperation", "customFieldValuesByDocuementGuid"}});
    CorvantaDialog* dialog = open(fileArgs("f1"));
    ASSERT_TRUE(cubitOf(dialog).state().valuesError);
    auto* retry = test::shownChild<CVButton>(dialog, "retryValues");
    ASSERT_TRUE(retry);
    EXPECT_FALSE(test::shownChild(dialog, "cf_11"));
    saveScreen(*dialog, "refused_load_with_retry");
    peer.setScenario({{"data", twoInvoices()}});
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return editText(dialog, "cf_11") == QString("ACME"); }))
        << "the fields show once the values are in";
    EXPECT_FALSE(test::shownChild(dialog, "retryValues"));
    EXPECT_FALSE(test::shownChild(dialog, "valuesError"));
    // The field's name stays in sight beside its value.
    auto* caption = test::shownChild<QLabel>(dialog, "cf_11Caption");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), "Customer");
    saveScreen(*dialog, "retried_load_with_fields");
}

// What the holder holds shows in the fields: a suggestion's linked value in the linked field, and
// a field that a type edit adds joins the grid.
TEST_F(PropertiesFollowTest, LinkedValuesAndAddedFieldsShowInTheGrid) {
    CorvantaDialog* dialog = open(fileArgs("f1"));
    auto& cubit = cubitOf(dialog);
    ASSERT_TRUE(grid(dialog));
    ASSERT_EQ(grid(dialog)->shownValue(12), std::nullopt);
    cubit.applySuggestion("cf_11", "Nordwind Werft", 12, QStringLiteral("Paid"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid(dialog)->shownValue(12), QString("Paid")) << "the linked field shows the value";
    EXPECT_EQ(editText(dialog, "cf_11"), QString("Nordwind Werft"));
    auto* status = test::shownChild(dialog, "cf_12");
    ASSERT_TRUE(status);
    auto* select = status->findChild<CVFormDropdown*>();
    ASSERT_TRUE(select && select->dropdown());
    EXPECT_EQ(select->dropdown()->value(),
              std::optional<QVariant>(QVariant(QStringLiteral("Paid"))));
    saveScreen(*dialog, "linked_suggestion_value");

    // The header's type edit: a new field "Reference".
    BackEndDocumentTypeResult type = *cubit.state().docType;
    BackEndCustomFieldOrder reference = type.customFields.front();
    reference.order = 4;
    reference.required = false;
    reference.customField.customFieldId = 15;
    reference.customField.customFieldName = QStringLiteral("Reference");
    type.customFields.push_back(reference);
    PropertiesViewCubit::Update u;
    u.customFields = type.customFields;
    u.docType = type;
    cubit.updateState(u);
    ASSERT_TRUE(test::waitUntil([&] { return grid(dialog)->fieldWidget(15) != nullptr; }));
    EXPECT_TRUE(test::shownChild(dialog, "cf_15"));
    // What was entered before stays.
    EXPECT_EQ(editText(dialog, "cf_11"), QString("Nordwind Werft"));
}

// The header's type edits, against what the backend holds: a second edit starts from the first
// one's save (in this dialog and in one opened again), saving it keeps the first edit's text, and
// the export writes the type as it is now.
TEST_F(PropertiesFollowTest, HeaderTypeEditsBuildOnEachOtherAndExportTheStoredType) {
    json type = test::propertiesType();
    type["description"] = "Incoming invoices";
    // A type the editor can save: its templates name only required fields.
    type["pathTemplate"] = "Invoices/[[!11]]";
    type["documentLibraryGuid"] = "L1";
    type["documentLibrary"] = {{"tenantId", "T1"}};
    json record = test::propertiesRecord("f1", "L1", "Invoice 1.png");
    record["documentType"] = {{"documentTypeId", 10},
                              {"name", "Invoice"},
                              {"description", "Incoming invoices"},
                              {"documentLibraryGuid", "L1"}};
    json data = twoInvoices();
    data["completeDocumentTypes"]["f1"] = type;
    data["documents"]["f1"] = record;
    data["documentTypesByDrive"] = {{"L1", {type}}};
    peer.setScenario({{"data", data}});

    test::TempHydratedStore store;
    DocumentLibrariesCubit libraries(*store.store, uiClock, DocumentLibraryServices{});
    test::NoConnectorRights rights;
    PermissionCubit permissions(
        rights, [] { return true; }, uiClock);
    permissions.emit(PermissionState{true, {"L1"}, {}});
    test::ScriptedPicker picker;
    QTemporaryDir folder;
    DocumentTypesServices types;
    types.backend = &client;
    types.libraries = &libraries;
    types.permissions = &permissions;
    // The editor's save waits on its clock: a real one, as the fixture's fake one stands still.
    SystemClock editorClock;
    types.clock = &editorClock;
    types.files = &picker;
    const auto openWithTypes = [&] {
        PropertiesDialogServices s = services();
        s.documentTypes = types;
        PropertiesArgs args = fileArgs("f1");
        return test::openLoadedProperties(s, std::move(args), QSize(1200, 800), dialogs, nullptr,
                                          [](const PropertiesViewState& st) {
                                              return st.docType && st.externalFile &&
                                                     !st.valuesLoading;
                                          });
    };
    const QString title = tr("file_manager.document_types_management.edit_document_type");
    const auto shownEditor = [&title]() -> CorvantaDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CorvantaDialog*>(w);
                d && d->isVisible() && d->accessibleName() == title)
                return d;
        return nullptr;
    };
    const auto action = [](CorvantaDialog* d, const char* key) -> CVButton* {
        for (QWidget* w : d->actionWidgets())
            if (w->objectName() == QLatin1String(key)) return qobject_cast<CVButton*>(w);
        return nullptr;
    };
    // Presses the header's pencil; the editor it opens, or null.
    const auto openEditor = [&](QWidget* dialog) -> CorvantaDialog* {
        DocumentTypeActionsRow* row = test::propertiesBody(dialog)->header()->typeActions();
        if (!row || !row->editButton()) return nullptr;
        row->editButton()->click();
        if (!test::waitUntil([&] { return shownEditor() != nullptr; })) return nullptr;
        return shownEditor();
    };
    const auto description = [](CorvantaDialog* editor) {
        return editor->findChild<DocumentTypeEditHeader*>()->description()->toPlainText();
    };
    const auto save = [&](CorvantaDialog* editor) {
        CVButton* button = action(editor, "save");
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return shownEditor() == nullptr; }));
    };
    const auto stored = [&] {
        const auto found = test::runTask(client.getDocumentTypesByIds({10}, QString("T1")));
        return found.empty() ? BackEndDocumentTypeResult{} : found.front();
    };

    CorvantaDialog* dialog = openWithTypes();
    CorvantaDialog* editor = openEditor(dialog);
    ASSERT_TRUE(editor);
    EXPECT_EQ(description(editor), "Incoming invoices");
    editor->findChild<DocumentTypeEditHeader*>()->description()->setPlainText("Paid by transfer");
    save(editor);
    ASSERT_EQ(stored().description, QString("Paid by transfer"));

    // The second edit starts from the first one's save and keeps its text.
    editor = openEditor(dialog);
    ASSERT_TRUE(editor);
    EXPECT_EQ(description(editor), "Paid by transfer");
    QCheckBox* subfolders = editor->findChild<DocumentTypeEditDetails*>()->subfolders();
    ASSERT_FALSE(subfolders->isChecked());
    subfolders->click();
    save(editor);
    BackEndDocumentTypeResult now = stored();
    EXPECT_EQ(now.description, QString("Paid by transfer"));
    EXPECT_TRUE(now.allowSubfolders);

    // The export writes the document with its type as stored now.
    picker.answers.push_back(folder.filePath("invoice.json"));
    DocumentTypeActionsRow* row = test::propertiesBody(dialog)->header()->typeActions();
    ASSERT_TRUE(row);
    ASSERT_TRUE(test::runTask(row->exportJson()));
    const QJsonObject exported =
        QJsonDocument::fromJson(test::readFile(folder.filePath("invoice.json"))).object();
    EXPECT_EQ(exported["docType"].toObject()["description"].toString(), "Paid by transfer");
    saveScreen(*dialog, "type_edited_twice");

    // A dialog opened again edits the type as stored, not as the document's record named it.
    dialogs.clear();
    dialog = openWithTypes();
    editor = openEditor(dialog);
    ASSERT_TRUE(editor);
    EXPECT_EQ(description(editor), "Paid by transfer");
    EXPECT_TRUE(editor->findChild<DocumentTypeEditDetails*>()->subfolders()->isChecked());
    action(editor, "cancel")->click();
    EXPECT_TRUE(test::waitUntil([&] { return shownEditor() == nullptr; }));
}

// A stored item's empty required field is marked 500 ms after the dialog shows, and again after a
// move to another item; a filled one is not.
TEST_F(PropertiesFollowTest, EmptyRequiredFieldsAreMarkedAfterOpeningAndMoving) {
    auto args = fileArgs("f2");
    args.currentIndex = 1;
    CorvantaDialog* dialog = open(args, bothInvoices());
    CVFormField* customer = grid(dialog)->form()->field("cf_11");
    ASSERT_TRUE(customer);
    EXPECT_FALSE(customer->hasError()) << "not before the 500 ms";
    uiClock.advance(std::chrono::milliseconds(CustomFieldsList::kValidateAfterMs));
    EXPECT_TRUE(customer->hasError()) << "the empty required customer is marked";
    EXPECT_FALSE(grid(dialog)->form()->field("cf_12")->hasError()) << "not required";
    saveScreen(*dialog, "empty_required_marked");

    test::runTask(test::propertiesBody(dialog)->navigate(false));
    ASSERT_TRUE(test::waitUntil([&] {
        return cubitOf(dialog).state().fileId == QString("f1") && grid(dialog) &&
               editText(dialog, "cf_11") == QString("ACME");
    }));
    uiClock.advance(std::chrono::milliseconds(CustomFieldsList::kValidateAfterMs));
    EXPECT_FALSE(grid(dialog)->form()->field("cf_11")->hasError()) << "filled";
    test::runTask(test::propertiesBody(dialog)->navigate(true));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto& s = cubitOf(dialog).state();
        return s.fileId == QString("f2") && s.referenceValues && grid(dialog) &&
               grid(dialog)->form()->field("cf_11");
    }));
    uiClock.advance(std::chrono::milliseconds(CustomFieldsList::kValidateAfterMs));
    EXPECT_TRUE(grid(dialog)->form()->field("cf_11")->hasError());
}

// "Save and continue" shows the next invoice with its own values, and typing into it is a change
// that can be saved; back on the first, the saved value shows.
TEST_F(PropertiesFollowTest, SaveAndContinueShowsTheNextItemAndTakesTyping) {
    auto args = fileArgs("f1");
    args.currentIndex = 0;
    CorvantaDialog* dialog = open(args, bothInvoices());
    dialog->show();
    ASSERT_EQ(editText(dialog, "cf_11"), QString("ACME"));
    auto* edit = test::shownChild(dialog, "cf_11")->findChild<QLineEdit*>();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "Nordwind");
    QCoreApplication::processEvents();
    auto* saveNext = test::shownChild<CVButton>(dialog, "saveNext");
    ASSERT_TRUE(saveNext);
    ASSERT_TRUE(saveNext->isEnabled());
    QTest::mouseClick(saveNext, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto& s = cubitOf(dialog).state();
        return s.fileId == QString("f2") && !s.valuesLoading && s.referenceValues &&
               editText(dialog, "cf_11") == QString("");
    })) << "the next invoice, with its own (empty) customer";
    auto* next = test::shownChild(dialog, "cf_11")->findChild<QLineEdit*>();
    next->setFocus();
    QTest::keyClicks(next, "Beta");
    QCoreApplication::processEvents();
    EXPECT_EQ(cubitOf(dialog).state().values.value("cf_11").toString(), "Beta");
    EXPECT_TRUE(cubitOf(dialog).state().hasChanges);
    EXPECT_TRUE(test::shownChild<CVButton>(dialog, "save")->isEnabled());
    saveScreen(*dialog, "save_and_continue_next_item");
    ASSERT_TRUE(test::runTask(cubitOf(dialog).save()));
    test::runTask(cubitOf(dialog).navigateDocuments(false));
    EXPECT_TRUE(test::waitUntil([&] { return editText(dialog, "cf_11") == QString("Nordwind"); }))
        << "the first invoice shows what was saved";
}
