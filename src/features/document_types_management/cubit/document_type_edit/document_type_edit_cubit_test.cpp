/*
 * Exercises the template-string helpers and the document-type editor against an in-memory backend
 * and a clock that moves only when a test advances it. Most editor tests build a type from shared
 * helpers, change it through the cubit, and then check the emitted state or what the backend was
 * sent. Backend ids are predictable, counting up from 701, so the ids expected in saved templates
 * follow from the order of creation. The fake backend and the clock are referenced by the cubit
 * and are declared before it for that reason.
 */
#include <gtest/gtest.h>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/document_types_management/utils/template_strings.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The name is derived from the id, and the default type number marks an ordinary field; passing 9
// makes it the library-selection field.
BackEndCustomFieldOrder placement(int id, bool required, std::optional<QString> group,
                                  int typeNumber = 0) {
    BackEndCustomFieldOrder p;
    p.required = required;
    p.groupGuid = std::move(group);
    p.customField.customFieldId = id;
    p.customField.customFieldName = QStringLiteral("Field %1").arg(id);
    p.customField.typeNumber = typeNumber;
    return p;
}

// A type that passes the save rule: both templates name required fields only, and 13 is the
// optional one. Its single group has order 0, so opening adds no other. The cases below each break
// or change one part of it.
BackEndDocumentTypeResult invoiceType() {
    BackEndDocumentTypeResult t;
    t.name = "Invoice";
    t.documentTypeId = 501;
    t.documentLibraryGuid = "lib-1";
    t.namingTemplate = "[[!11]]_[[!12]]";
    t.pathTemplate = "Invoices/[[!11]]";
    t.tagGroups = {{QStringLiteral("Data"), QStringLiteral("g1"), 0}};
    t.customFields = {placement(11, true, "g1"), placement(12, true, "g1"),
                      placement(13, false, "g1")};
    return t;
}

// The backend's answers to an editor; counts what was sent.
struct EditorBackend {
    // Requests are recorded before the refusal flags are looked at, so refused ones count as well.
    std::vector<BackEndcustomFieldResult> fields;
    std::vector<BackEndDocumentTypeResult> types;
    bool refuseFields = false;
    bool refuseType = false;
    // The answer to a delete: true, false, or none for an error.
    std::optional<bool> deleteAnswer = true;
    int deletes = 0;
    // The lambdas point at this object, so it must outlive the cubit. Flags are read at each call,
    // which lets a test switch a refusal on or off between two saves.
    DocumentTypeEditServices services() {
        return {
            [this](BackEndcustomFieldResult f)
                -> QCoro::Task<std::optional<BackEndcustomFieldResult>> {
                fields.push_back(f);
                if (refuseFields) co_return std::nullopt;
                // The request was already added, so the first field gets 701, the second 702.
                f.customFieldId = 700 + static_cast<int>(fields.size());
                co_return f;
            },
            [this](BackEndDocumentTypeResult t)
                -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> {
                types.push_back(t);
                if (refuseType) co_return std::nullopt;
                t.documentTypeId = 9001;
                co_return t;
            },
            [](const QString& drive) { return drive == "lib-1" ? QString("T1") : QString(); },
            [this](BackEndDocumentTypeResult) -> QCoro::Task<bool> {
                ++deletes;
                // Thrown inside the coroutine, so it reaches the caller when the task is awaited.
                if (!deleteAnswer) throw std::runtime_error("refused by the server");
                co_return *deleteAnswer;
            },
        };
    }
};

}  // namespace

TEST(TemplateStrings, ValidityAndIdSwaps) {
    // One id is the beginning of the other, so a match on part of an id would show.
    const std::vector<BackEndCustomFieldOrder> fields = {placement(12, true, {}),
                                                         placement(123, true, {})};
    struct Case {
        const char* text;
        bool valid;
    };
    // The accepted and refused spellings: -9999 passes without being among the fields, a blank or
    // a leading zero spoils a placeholder, and an unclosed one counts as plain text.
    for (const Case& c : std::vector<Case>{{"", false},
                                           {"/Invoices", false},
                                           {"Invoices", true},
                                           {"Invoices/[[!-9999]]", true},
                                           {"[[!12]]_[[!123]]", true},
                                           {"[[!12]]_[[!124]]", false},
                                           {"[[! 12]]", false},
                                           {"[[!012]]", false},
                                           {"[[![[!12]]]]", false},
                                           {"unclosed [[!12", true}}) {
        EXPECT_EQ(checkTemplateString(QString::fromUtf8(c.text), fields), c.valid) << c.text;
    }
    // Swaps go in one pass: 5→7 and 7→9 keep the two fields apart; text and other ids stay.
    struct Swap {
        const char* text;
        std::vector<std::pair<int, int>> ids;
        const char* expected;
    };
    // The 2012 in the first text contains 12 but is no placeholder. The third case swaps two ids,
    // which replacing one after the other would merge into one.
    for (const Swap& c : std::vector<Swap>{
             {"Archive 2012/[[!12]]_[[!123]]", {{12, 501}}, "Archive 2012/[[!501]]_[[!123]]"},
             {"[[!5]]-[[!7]]", {{5, 7}, {7, 9}}, "[[!7]]-[[!9]]"},
             {"[[!7]]-[[!5]]", {{7, 5}, {5, 7}}, "[[!5]]-[[!7]]"},
             {"[[!-1]]/[[!-9999]]", {{-1, 44}}, "[[!44]]/[[!-9999]]"}}) {
        EXPECT_EQ(swapTemplateIds(QString::fromUtf8(c.text), c.ids), c.expected) << c.text;
    }
    // Pairs are (new, old) and apply together: 1 becomes 2 and 2 becomes 3. Applied in turn, the
    // first placeholder would end as 3 as well.
    EXPECT_EQ(
        updateTemplateString(QString("[[!1]][[!2]]"), {{"[[!2]]", "[[!1]]"}, {"[[!3]]", "[[!2]]"}}),
        "[[!2]][[!3]]");
    EXPECT_EQ(updateTemplateString(std::nullopt, {{"a", "b"}}), std::nullopt);
}

// Opening adds a nameless default group and sorts; nothing can be saved before a change; the
// save rule by case; a connection-wide switch adds and removes the library field.
TEST(DocumentTypeEditCubitTest, OpeningUpdatingAndTheSaveRule) {
    FakeClock clock;
    EditorBackend backend;
    auto unordered = invoiceType();
    // Neither group has order 0, so opening has to add one, and the two arrive in the wrong order.
    unordered.tagGroups = {{"B", "g2", 2}, {"A", "g1", 1}};
    DocumentTypeEditCubit opened(unordered, backend.services(), clock);
    const auto& groups = opened.state().documentType.tagGroups;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].order, 0);
    EXPECT_FALSE(groups[0].guid.has_value());
    EXPECT_EQ(groups[2].guid, "g2");
    // Unset is not the same as false: the save rule has not run yet.
    EXPECT_FALSE(opened.state().canSave.has_value());

    struct Case {
        const char* name;
        DocumentTypeUpdate update;
        bool canSave;
    };
    // Each case starts from the valid type. The last one rewrites 11 to 99 in both templates, and
    // 99 is not a field of the type.
    const std::vector<Case> cases = {
        {"unchanged valid", {.name = QString("Bills")}, true},
        {"empty naming", {.namingTemplate = QString()}, false},
        {"leading slash", {.pathTemplate = QString("/Invoices")}, false},
        {"optional field", {.namingTemplate = QString("[[!13]]")}, false},
        {"empty name", {.name = QString()}, false},
        {"no placements", {.customFields = std::vector<BackEndCustomFieldOrder>{}}, false},
        {"replaced ids", {.templateReplace = {{"[[!99]]", "[[!11]]"}}}, false},
    };
    for (const auto& c : cases) {
        DocumentTypeEditCubit cubit(invoiceType(), backend.services(), clock);
        cubit.updateDocumentType(c.update);
        EXPECT_EQ(cubit.state().canSave, c.canSave) << c.name;
    }

    DocumentTypeEditCubit cubit(invoiceType(), backend.services(), clock);
    // One change carries both the connection and the switch, since a connection-wide type is saved
    // with a connection instead of a library.
    cubit.updateDocumentType({.tenantId = QString("T1"), .isTenantGlobal = true});
    const auto& global = cubit.state().documentType;
    EXPECT_FALSE(global.documentLibraryGuid.has_value());
    ASSERT_EQ(global.customFields.size(), 4u);
    // The uncreated id, which tells store that the field still has to be created.
    EXPECT_EQ(global.customFields[3].customField.customFieldId, -1);
    EXPECT_EQ(global.customFields[3].customField.typeNumber, 9);
    // Three placements already stand in g1 with the counting from 0, so the new one comes last.
    EXPECT_EQ(global.customFields[3].order, 3);
    EXPECT_TRUE(global.customFields[3].required);
    EXPECT_EQ(global.customFields[3].groupGuid, "g1");
    // Switching back finds the added field by its type number and leaves the original three.
    cubit.updateDocumentType({.isTenantGlobal = false});
    EXPECT_EQ(cubit.state().documentType.customFields.size(), 3u);
}

// Saving a template waits 300 ms on the clock, creates its fields anew with their new ids in
// both templates, gives the groups new guids and stores a new type; refusals settle the editor
// so it can be saved again.
TEST(DocumentTypeEditCubitTest, SavingATemplate) {
    FakeClock clock;
    EditorBackend backend;
    DocumentTypeEditCubit cubit(invoiceType().copyToTemplate(true), backend.services(), clock);
    // The fake services map lib-1 to connection T1, which is where the tenant expected below comes
    // from.
    cubit.updateDocumentType({.documentLibraryGuid = QString("lib-1")});
    // The outer optional says whether the save has finished, the inner one whether the backend
    // stored the type.
    std::optional<std::optional<BackEndDocumentTypeResult>> answer;
    // Takes its data as parameters, not captures: the lambda object is gone after this statement,
    // while the coroutine is still waiting on the clock.
    [](DocumentTypeEditCubit& c, auto& out) -> QCoro::Task<void> {
        out.emplace(co_await c.save());
    }(cubit, answer);
    // No event has been processed yet: save runs up to its delay within the call itself.
    EXPECT_TRUE(cubit.state().saving);
    EXPECT_EQ(cubit.state().canSave, false);
    // One millisecond short of the delay. Events are processed before the check, so a wake-up that
    // came too early would have its chance to show.
    clock.advance(std::chrono::milliseconds(299));
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.fields.empty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->documentTypeId, 9001);
    // The optional field 13 is created too, although no template names it.
    ASSERT_EQ(backend.fields.size(), 3u);
    for (const auto& f : backend.fields) {
        // The old id is cleared before the request and only kept to rewrite the templates.
        EXPECT_FALSE(f.customFieldId.has_value());
        EXPECT_EQ(f.tenantId, "T1");
        EXPECT_EQ(f.docLibId, "lib-1");
    }
    const auto& sent = backend.types.at(0);
    EXPECT_FALSE(sent.documentTypeId.has_value());
    EXPECT_EQ(sent.tenantId, "T1");
    // Fields are created in placement order, so 11 became 701 and 12 became 702.
    EXPECT_EQ(sent.namingTemplate, "[[!701]]_[[!702]]");
    EXPECT_EQ(sent.pathTemplate, "Invoices/[[!701]]");
    ASSERT_EQ(sent.tagGroups.size(), 1u);
    // The guid is generated, so the test can only ask that it differs and that the placements
    // follow it.
    EXPECT_NE(sent.tagGroups[0].guid, "g1");
    for (const auto& p : sent.customFields) EXPECT_EQ(p.groupGuid, sent.tagGroups[0].guid);
    EXPECT_EQ(cubit.state().canSave, true);
    EXPECT_FALSE(cubit.state().saving);

    // The successful save above emptied the reuse list, so this one creates three more fields, 704
    // to 706, before the type is refused.
    backend.refuseType = true;
    EXPECT_FALSE(runTaskDriving(clock, cubit.save()).has_value());
    EXPECT_FALSE(cubit.state().saving);
    EXPECT_EQ(cubit.state().canSave, true);
    EXPECT_EQ(backend.fields.size(), 6u);

    // A retry after the refusal reuses the fields it created.
    backend.refuseType = false;
    ASSERT_TRUE(runTaskDriving(clock, cubit.save()).has_value());
    EXPECT_EQ(backend.fields.size(), 6u);
    // Index 1 is the refused type and the last one is the retry; equal templates show that both
    // used the same field ids.
    EXPECT_EQ(backend.types.back().namingTemplate, backend.types[1].namingTemplate);
}

// A refused field creation sends no type; the retry creates only what is still missing.
TEST(DocumentTypeEditCubitTest, ARetryAfterAFailedCreationReusesTheCreatedFields) {
    FakeClock clock;
    EditorBackend backend;
    auto services = backend.services();
    // Counts creation attempts over both saves, so only the second attempt of the first save
    // fails.
    int calls = 0;
    // The second creation fails once.
    services.createField =
        [&calls, inner = services.createField](
            BackEndcustomFieldResult f) -> QCoro::Task<std::optional<BackEndcustomFieldResult>> {
        // Returns before the inner service is called, so the failed attempt is not recorded and
        // uses up no id.
        if (++calls == 2) co_return std::nullopt;
        co_return co_await inner(std::move(f));
    };
    DocumentTypeEditCubit retried(invoiceType().copyToTemplate(true), services, clock);
    retried.updateDocumentType({.documentLibraryGuid = QString("lib-1")});
    EXPECT_THROW(runTaskDriving(clock, retried.save()), FieldCreationError);
    EXPECT_TRUE(backend.types.empty()) << "no type is sent without its fields";
    EXPECT_FALSE(retried.state().saving);
    ASSERT_TRUE(runTaskDriving(clock, retried.save()).has_value());
    // Field 11 comes from the first save; 12 and 13 come from the second.
    EXPECT_EQ(backend.fields.size(), 3u) << "one field each, none twice";
    EXPECT_EQ(backend.types.at(0).namingTemplate, "[[!701]]_[[!702]]");
}

// The cases of a save: groups made in the editor keep their fields; a stored connection-wide
// type keeps its library-selection field; ids that meet in a chain stay apart.
TEST(DocumentTypeEditCubitTest, SaveCases) {
    FakeClock clock;
    {
        EditorBackend backend;
        DocumentTypeEditCubit cubit(invoiceType().copyToTemplate(true), backend.services(), clock);
        auto fields = cubit.state().documentType.customFields;
        auto added = placement(14, true, QString("new-group"));
        // Set on the placement, which is the flag store looks at when it decides what to create
        // anew.
        added.isTemplate = true;
        fields.push_back(added);
        auto groups = cubit.state().documentType.tagGroups;
        groups.push_back({QString("Made here"), QString("new-group"), 1});
        // Fields and groups go in together, so the new placement's guid has its group when the
        // save matches them.
        cubit.updateDocumentType(
            {.documentLibraryGuid = QString("lib-1"), .customFields = fields, .tagGroups = groups});
        ASSERT_TRUE(runTaskDriving(clock, cubit.save()).has_value());
        const auto& sent = backend.types.at(0);
        EXPECT_EQ(sent.customFields.size(), 4u) << "the field of the group made in the editor";
        EXPECT_EQ(sent.tagGroups.size(), 2u);
        // Placements are carried group by group, so the last one belongs to the last group and has
        // taken over its generated guid.
        EXPECT_EQ(sent.customFields.back().groupGuid, sent.tagGroups.back().guid);
    }
    {
        // A stored connection-wide type whose library field has id 42.
        EditorBackend backend;
        // The type keeps its id 501. That is why the update below leaves the library field alone
        // instead of renewing it with the uncreated id.
        auto stored = invoiceType();
        stored.isTenantGlobal = true;
        stored.tenantId = "T1";
        stored.documentLibraryGuid.reset();
        auto library = placement(42, true, "g1", 9);
        stored.customFields.push_back(library);
        stored.pathTemplate = "Invoices/[[!42]]";
        DocumentTypeEditCubit cubit(stored, backend.services(), clock);
        cubit.updateDocumentType({.name = QString("Bills")});
        ASSERT_TRUE(runTaskDriving(clock, cubit.save()).has_value());
        // The second save shows that the first did not make the field look uncreated.
        ASSERT_TRUE(runTaskDriving(clock, cubit.save()).has_value());
        EXPECT_TRUE(backend.fields.empty()) << "the stored field is kept";
        EXPECT_EQ(backend.types.at(1).pathTemplate, "Invoices/[[!42]]");
        EXPECT_EQ(backend.types.at(1).customFields.back().customField.customFieldId, 42);
    }
    {
        // Template fields 701 and 702 get the new ids 702 and 703: no merge of the two.
        EditorBackend backend;
        auto chained = invoiceType();
        chained.customFields = {placement(701, true, "g1"), placement(702, true, "g1")};
        chained.namingTemplate = "[[!701]]_[[!702]]";
        chained.pathTemplate = "P/[[!702]]";
        auto services = backend.services();
        // The first field gets 702, an id the template already uses for its second field. That
        // overlap is the point of the case.
        int next = 701;
        services.createField = [&next](BackEndcustomFieldResult f)
            -> QCoro::Task<std::optional<BackEndcustomFieldResult>> {
            f.customFieldId = ++next;
            co_return f;
        };
        services.storeType = [&backend](BackEndDocumentTypeResult t)
            -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> {
            backend.types.push_back(t);
            co_return t;
        };
        DocumentTypeEditCubit cubit(chained.copyToTemplate(true), services, clock);
        cubit.updateDocumentType({.documentLibraryGuid = QString("lib-1")});
        ASSERT_TRUE(runTaskDriving(clock, cubit.save()).has_value());
        // Replacing 701 by 702 and then 702 by 703 would have made both placeholders 703.
        EXPECT_EQ(backend.types.at(0).namingTemplate, "[[!702]]_[[!703]]");
        EXPECT_EQ(backend.types.at(0).pathTemplate, "P/[[!703]]");
    }
}

// A template's fields are all made for the new type, whether they stand in the template's named
// default group or carry no group (and so belong to the default group): the type keeps every
// field its templates name.
TEST(DocumentTypeEditCubitTest, SavingATemplateKeepsItsFieldsWithOrWithoutGroup) {
    struct Case {
        const char* name;
        std::optional<QString> first;
        std::optional<QString> second;
    };
    // With g1 as the one group of order 0, a placement without guid falls into it, so the three
    // cases must give the same result.
    const Case cases[] = {
        {"grouped", QString("g1"), QString("g1")},
        {"ungrouped", std::nullopt, std::nullopt},
        {"both", QString("g1"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        EditorBackend backend;
        auto type = invoiceType();
        type.customFields = {placement(11, true, c.first), placement(12, true, c.second)};
        DocumentTypeEditCubit cubit(type.copyToTemplate(true), backend.services(), clock);
        cubit.updateDocumentType({.documentLibraryGuid = QString("lib-1")});
        ASSERT_TRUE(runTaskDriving(clock, cubit.save()).has_value());
        const auto& sent = backend.types.at(0);
        EXPECT_EQ(backend.fields.size(), 2u);
        ASSERT_EQ(sent.customFields.size(), 2u);
        ASSERT_EQ(sent.tagGroups.size(), 1u);
        // Placements that came without a group leave with the guid of the default group.
        for (const auto& p : sent.customFields) EXPECT_EQ(p.groupGuid, sent.tagGroups[0].guid);
        EXPECT_EQ(sent.namingTemplate, "[[!701]]_[[!702]]");
    }
}

// The library choice keeps the fields of the chosen library and connection, template fields
// and the uncreated library field; templates are left as they are.
TEST(DocumentTypeEditCubitTest, ChoosingALibraryKeepsItsFields) {
    FakeClock clock;
    EditorBackend backend;
    auto type = invoiceType();
    const auto field = [](int id, std::optional<QString> lib, std::optional<QString> tenant,
                          bool isTemplate = false) {
        auto p = placement(id, true, "g1");
        p.customField.docLibId = std::move(lib);
        p.customField.tenantId = std::move(tenant);
        p.customField.isTemplate = isTemplate;
        return p;
    };
    // Seen from lib-1 on T1: 1 matches both, 2 is of another library, 3 belongs to the whole
    // connection, 4 is of another connection, 5 is a template field and -1 is uncreated. So 2 and
    // 4 have to go.
    type.customFields = {
        field(1, QString("lib-1"), QString("T1")),       field(2, QString("lib-2"), QString("T1")),
        field(3, std::nullopt, QString("T1")),           field(4, std::nullopt, QString("T2")),
        field(5, QString("lib-2"), QString("T2"), true), field(-1, std::nullopt, std::nullopt)};
    // The -1 field has type number 0, so the cubit does not take it for the library-selection
    // field and does not remove it from a library type.
    DocumentTypeEditCubit cubit(type, backend.services(), clock);
    cubit.updateDocumentLibrary("T1", QString("lib-1"));
    std::vector<int> kept;
    for (const auto& p : cubit.state().documentType.customFields)
        kept.push_back(*p.customField.customFieldId);
    EXPECT_EQ(kept, (std::vector<int>{1, 3, 5, -1}));
    EXPECT_EQ(cubit.state().documentType.documentLibraryGuid, "lib-1");
    // The connection passed with the library serves to filter the fields; the type itself holds
    // just the library.
    EXPECT_FALSE(cubit.state().documentType.tenantId.has_value());
    EXPECT_EQ(cubit.state().documentType.namingTemplate, "[[!11]]_[[!12]]");
    EXPECT_EQ(cubit.state().canSave, false) << "the removed fields' placeholders block saving";

    // The switch appends a library-selection field with id -1, beside the -1 field from the setup.
    // Choosing T2 then drops 1, which has a library, and 3, which is of T1.
    cubit.updateDocumentType({.isTenantGlobal = true});
    cubit.updateDocumentLibrary("T2");
    kept.clear();
    for (const auto& p : cubit.state().documentType.customFields)
        kept.push_back(*p.customField.customFieldId);
    EXPECT_EQ(kept, (std::vector<int>{5, -1, -1}))
        << "connection-wide fields of T2 only, then the new library-selection field";
    EXPECT_EQ(cubit.state().documentType.tenantId, "T2");
}

// Links stay symmetric: moving a link from B to C clears B and any other link to C; the AI
// key column is cleared everywhere at once.
TEST(DocumentTypeEditCubitTest, ChangingAPlacementAndItsLinks) {
    FakeClock clock;
    EditorBackend backend;
    auto type = invoiceType();
    type.customFields = {placement(1, true, "g1"), placement(2, true, "g1"),
                         placement(3, true, "g1"), placement(4, true, "g1")};
    // Two symmetric pairs to begin with: 1 with 2, and 3 with 4.
    type.customFields[0].mappedField = 2;
    type.customFields[1].mappedField = 1;
    type.customFields[3].mappedField = 3;
    type.customFields[2].mappedField = 4;
    type.customFields[1].isAiKeyColumn = true;
    DocumentTypeEditCubit cubit(type, backend.services(), clock);
    auto changed = cubit.state().documentType.customFields[0];
    // Breaks both pairs at once, as 1 leaves 2 and takes 3 away from 4.
    changed.mappedField = 3;
    changed.required = false;
    cubit.updateCustomField(changed);
    const auto& after = cubit.state().documentType.customFields;
    EXPECT_EQ(after[0].mappedField, 3);
    EXPECT_FALSE(after[0].required);
    EXPECT_EQ(after[1].mappedField, std::nullopt);
    // The partner was not passed in; the cubit wrote the link back to 1 itself.
    EXPECT_EQ(after[2].mappedField, 1);
    EXPECT_EQ(after[3].mappedField, std::nullopt);
    cubit.resetAllAIKeyColumns();
    for (const auto& p : cubit.state().documentType.customFields) EXPECT_EQ(p.isAiKeyColumn, false);
}

// Deleting: the backend's false and its error both reach the caller.
TEST(DocumentTypeEditCubitTest, DeleteReportsARefusal) {
    FakeClock clock;
    EditorBackend backend;
    DocumentTypeEditCubit cubit(invoiceType(), backend.services(), clock);
    EXPECT_NO_THROW(runTask(cubit.deleteType()));
    backend.deleteAnswer = false;
    EXPECT_THROW(runTask(cubit.deleteType()), DeleteRefusedError);
    backend.deleteAnswer.reset();
    EXPECT_THROW(runTask(cubit.deleteType()), std::runtime_error);
    // Each call reached the backend, including the refused one and the one that threw.
    EXPECT_EQ(backend.deletes, 3);
}

// An editor closed while its save waits sends nothing and is not touched.
TEST(DocumentTypeEditCubitTest, AnEditorClosedMidSaveSendsNothing) {
    FakeClock clock;
    EditorBackend backend;
    // On the heap, so that the test can destroy it while its save is still suspended.
    auto* cubit =
        new DocumentTypeEditCubit(invoiceType().copyToTemplate(true), backend.services(), clock);
    cubit->updateDocumentType({.documentLibraryGuid = QString("lib-1")});
    bool finished = false;
    [](DocumentTypeEditCubit* c, bool& done) -> QCoro::Task<void> {
        co_await c->save();
        done = true;
    }(cubit, finished);
    // The save is waiting on the clock here. The coroutine lives on without the cubit and must not
    // touch it when it resumes.
    delete cubit;
    // Well past the 300 ms delay, so the suspended save wakes up and finds its editor gone.
    clock.advance(std::chrono::milliseconds(400));
    // Waits for the coroutine to run to its end; the empty lists below would prove nothing while
    // it was still suspended.
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(backend.fields.empty());
    EXPECT_TRUE(backend.types.empty());
}
