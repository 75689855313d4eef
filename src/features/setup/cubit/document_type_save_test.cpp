/*
 * Checks the template string helpers and the document type editor against an in-memory backend and
 * a hand-driven clock. The helpers below build one valid invoice type, and each test changes a
 * copy of it, hands it to an editor and reads the editor's state. Saving is judged from both ends:
 * by what the editor returns and by the requests that the backend recorded.
 */
#include <gtest/gtest.h>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/document_types_management/utils/template_strings.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The name follows from the id, so 12 gives "Field 12"; an empty `group` leaves the field outside
// any group.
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

// A type that passes the save rule: both templates name only fields 11 and 12, which are placed
// and required. Field 13 is placed but optional, which the "optional field" case relies on.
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
    std::vector<BackEndcustomFieldResult> fields;
    std::vector<BackEndDocumentTypeResult> types;
    bool refuseFields = false;
    bool refuseType = false;
    // The hooks hold `this`, so the backend must outlive each editor that is given them.
    DocumentTypeEditServices services() {
        return {
            [this](BackEndcustomFieldResult f)
                -> QCoro::Task<std::optional<BackEndcustomFieldResult>> {
                // Recorded before the refusal is looked at, so refused requests count too.
                fields.push_back(f);
                if (refuseFields) co_return std::nullopt;
                // The request is already in the list, so the first field gets 701, the second 702
                // and the third 703.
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
        };
    }
};

}  // namespace

TEST(TemplateStrings, ValidityAndIdSwaps) {
    const std::vector<BackEndCustomFieldOrder> fields = {placement(12, true, {}),
                                                         placement(123, true, {})};
    struct Case {
        const char* text;
        bool valid;
    };
    // The ids must match a placed field exactly: 124 is not placed, and a space or a leading zero
    // spoils the marker. The id -9999 passes without a placement, and an unclosed marker passes as
    // ordinary text.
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
    // Only the whole marker for 12 is swapped; the 12 inside "2012" and at the start of 123 must
    // stay.
    EXPECT_EQ(swapTemplateId("Archive 2012/[[!12]]_[[!123]]", 12, 501),
              "Archive 2012/[[!501]]_[[!123]]");
}

// Opening adds a nameless default group and sorts; nothing can be saved before a change; the
// save rule by case; a connection-wide switch adds and removes the library field.
TEST(DocumentTypeEditCubitTest, OpeningUpdatingAndTheSaveRule) {
    FakeClock clock;
    EditorBackend backend;
    auto unordered = invoiceType();
    // Listed against their order numbers, so the checks below fail if the editor does not sort.
    // The expected result is the default group at 0, then g1, then g2.
    unordered.tagGroups = {{"B", "g2", 2}, {"A", "g1", 1}};
    DocumentTypeEditCubit opened(unordered, backend.services(), clock);
    const auto& groups = opened.state().documentType.tagGroups;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].order, 0);
    EXPECT_FALSE(groups[0].guid.has_value());
    EXPECT_EQ(groups[2].guid, "g2");
    // Empty means not judged yet, which differs from false.
    EXPECT_FALSE(opened.state().canSave.has_value());

    struct Case {
        const char* name;
        DocumentTypeUpdate update;
        bool canSave;
    };
    // Each case changes one part of the valid type, so a refusal can come only from that part.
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
        // A new editor per case keeps one update from leaking into the next.
        DocumentTypeEditCubit cubit(invoiceType(), backend.services(), clock);
        cubit.updateDocumentType(c.update);
        // An empty canSave equals neither true nor false, so this also proves that the update made
        // the editor judge the type.
        EXPECT_EQ(cubit.state().canSave, c.canSave) << c.name;
    }

    DocumentTypeEditCubit cubit(invoiceType(), backend.services(), clock);
    cubit.updateDocumentType({.tenantId = QString("T1"), .isTenantGlobal = true});
    const auto& global = cubit.state().documentType;
    EXPECT_FALSE(global.documentLibraryGuid.has_value());
    // The three placed fields plus the library field, which comes last with order 3, is required
    // and joins group g1.
    ASSERT_EQ(global.customFields.size(), 4u);
    EXPECT_EQ(global.customFields[3].customField.customFieldId, -1);
    EXPECT_EQ(global.customFields[3].customField.typeNumber, 9);
    EXPECT_EQ(global.customFields[3].order, 3);
    EXPECT_TRUE(global.customFields[3].required);
    EXPECT_EQ(global.customFields[3].groupGuid, "g1");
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
    // The backend's lookup turns lib-1 into T1, the tenant expected below on the fields and on the
    // type.
    cubit.updateDocumentType({.documentLibraryGuid = QString("lib-1")});
    // The outer optional tells whether the save has ended, the inner one whether a type was
    // stored.
    std::optional<std::optional<BackEndDocumentTypeResult>> answer;
    // The task starts at once and runs to its first wait, so the busy state can be checked right
    // after the call. Editor and answer are parameters, not captures, because the lambda object is
    // gone before the coroutine ends.
    [](DocumentTypeEditCubit& c, auto& out) -> QCoro::Task<void> {
        out.emplace(co_await c.save());
    }(cubit, answer);
    EXPECT_TRUE(cubit.state().saving);
    EXPECT_EQ(cubit.state().canSave, false);
    clock.advance(std::chrono::milliseconds(299));
    // Gives anything already due the chance to run; otherwise the empty list would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.fields.empty());
    // Completes the 300 ms.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->documentTypeId, 9001);
    ASSERT_EQ(backend.fields.size(), 3u);
    for (const auto& f : backend.fields) {
        // No id is sent, so the backend is asked for new fields and not for changes to 11, 12 and
        // 13.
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
    EXPECT_NE(sent.tagGroups[0].guid, "g1");
    // The placements must follow their group to its new guid, or they would point at a group that
    // the type does not have.
    for (const auto& p : sent.customFields) EXPECT_EQ(p.groupGuid, sent.tagGroups[0].guid);
    EXPECT_EQ(cubit.state().canSave, true);
    EXPECT_FALSE(cubit.state().saving);

    backend.refuseType = true;
    // A refused type gives an empty result, while a refused field, tested next, throws.
    EXPECT_FALSE(runTaskDriving(clock, cubit.save()).has_value());
    EXPECT_FALSE(cubit.state().saving);
    EXPECT_EQ(cubit.state().canSave, true);

    backend.refuseFields = true;
    EXPECT_THROW(runTaskDriving(clock, cubit.save()), FieldCreationError);
    EXPECT_FALSE(cubit.state().saving);
    // One stored and one refused type make two; the third save stopped at its fields.
    EXPECT_EQ(backend.types.size(), 2u) << "no type is sent without its fields";
}
