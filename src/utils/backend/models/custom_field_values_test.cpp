/*
 * Checks how custom field values, template copies and registry look-ups behave at their edges. The
 * first two tests feed type numbers and texts to the records and compare typed values, display
 * texts, default values and chip colours. The third copies a document type into templates, and the
 * last resolves records against a small hand-made registry state. The logger and the localization
 * are shared by the whole process, so the tests that change them depend on the order of their
 * steps.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "models/library_selection_item.h"
#include "models/not_found_error.h"
#include "support/test_support.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_quick_result.h"
#include "utils/backend/models/record_lookups.h"
#include "utils/localization.h"
#include "utils/logger.h"

using namespace corvanta;

namespace {

// Sets just the type number and the text, the two inputs these tests vary.
BackEndcustomFieldValueResult valueOf(int typeNumber, const QString& value) {
    BackEndcustomFieldValueResult v;
    v.field.typeNumber = typeNumber;
    v.value = value;
    return v;
}

}  // namespace

TEST(CustomFieldValues, TypedValueAndDisplayTextByTypeNumber) {
    struct Case {
        int type;
        const char* value;
        TypedValue typed;
        const char* display;
    };
    // A moment in UTC, so the expected typed values are the same instant in whatever zone the test
    // runs.
    const QDateTime instant(QDate(2024, 3, 5), QTime(13, 7), Qt::UTC);
    // The type is a position in AutoFormFieldType, whose last one is 10; 11 therefore stands for
    // an unknown kind and gives an empty text. A boolean is read ignoring case, yet its display
    // keeps the text as it came: "TrUe" is true and shows "TrUe". The display of types 5 and 6
    // keeps the 13:07 of the input, while the typed value is in local time. Type 9 has a typed
    // value but no display text.
    const Case cases[] = {
        {0, "abc", QString("abc"), "abc"},
        {1, "TrUe", true, "TrUe"},
        {1, "yes", false, "yes"},
        {2, "12", QString("12"), "12"},
        {4, "2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0)).toLocalTime(), "05.03.2024"},
        {4, "", std::monostate{}, ""},
        {5, "2024-03-05T13:07:00Z", instant.toLocalTime(), "05.03.2024 13:07"},
        {6, "2024-03-05T13:07:00Z", instant.toLocalTime(), "13:07"},
        {8, "a,b", QString("a,b"), "a,b"},
        {9, "lib-1", QString("lib-1"), ""},
        {10, "p@x", QString("p@x"), "p@x"},
        {11, "zz", QString(), ""},
    };
    for (const auto& c : cases) {
        const auto v = valueOf(c.type, QString::fromUtf8(c.value));
        EXPECT_EQ(v.getValue(), c.typed) << c.type << " " << c.value;
        EXPECT_EQ(v.getValueString().toStdString(), c.display) << c.type << " " << c.value;
    }
    // Epoch milliseconds do not depend on the zone, so this proves that the conversion to local
    // time kept the instant.
    const auto typed = std::get<QDateTime>(valueOf(5, "2024-03-05T13:07:00Z").getValue());
    EXPECT_EQ(typed.toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
}

TEST(CustomFieldValues, BadDatesGiveTheNeutralValueAndALogLineInsteadOfFailing) {
    QTemporaryDir dir;
    const QString logPath = dir.filePath("log.txt");
    // Sends the shared logger's output to a file in the temporary folder, so that the test can
    // read the line a bad date leaves.
    logger().setOutputPath(logPath);
    // Day first, and a day February does not have; the value must come out neutral, and the log
    // must name the offending text.
    const auto bad = valueOf(4, "31.02.2024");
    EXPECT_EQ(bad.getValue(), TypedValue{});
    EXPECT_EQ(bad.getValueString(), QString());
    EXPECT_TRUE(corvanta::test::readFile(logPath).contains("31.02.2024"));

    BackEndCustomFieldOrder placement;
    placement.customField.typeNumber = 4;
    placement.defaultValue = QStringLiteral("not a date");
    EXPECT_EQ(placement.getDefaultValue(), TypedValue{});
    placement.defaultValue = QStringLiteral("2024-03-05");
    EXPECT_EQ(placement.getDefaultValue(), TypedValue(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
    placement.customField.typeNumber = 1;
    // A boolean without a default still gives false, not the neutral value.
    placement.defaultValue.reset();
    EXPECT_EQ(placement.getDefaultValue(), TypedValue(false));
    placement.customField.typeNumber = 10;
    // For type 10 a stored default is ignored: "x" gives an empty text.
    placement.defaultValue = QStringLiteral("x");
    EXPECT_EQ(placement.getDefaultValue(), TypedValue(QString()));

    // Chip colours: hex texts, "0" as opaque black, and a bad text as the type's colour.
    struct Chip {
        std::optional<QString> color;
        TagType type;
        quint32 argb;
    };
    // Six digits get full opacity, so "#1e88e5" becomes 0xFF1E88E5. Eight digits bring their own
    // alpha in front, so "80FF0000" stays half transparent. The leading "#" may be missing.
    // Without a text the colour follows the tag type.
    const Chip chips[] = {
        {"#1e88e5", TagType::tag, 0xFF1E88E5},
        {"80FF0000", TagType::tag, 0x80FF0000},
        {"000000", TagType::tag, 0xFF000000},
        {"0", TagType::tag, 0xFF000000},
        {"#zzzzzz", TagType::customField, kCustomFieldChipColor},
        {std::nullopt, TagType::documentType, kDocumentTypeChipColor},
        {std::nullopt, TagType::customField, 0xFF43A047},
        {std::nullopt, TagType::tag, 0xFF64B5F6},
    };
    for (const auto& c : chips) {
        BackEndQuickResult chip;
        chip.fieldColor = c.color;
        chip.tagType = c.type;
        EXPECT_EQ(chip.color(), c.argb) << c.color.value_or("none").toStdString();
    }
    // Detaches the logger from the file before the temporary folder is removed at the end of the
    // scope.
    logger().setOutputPath(QString());
}

TEST(CustomFieldValues, TemplateCopiesReplaceTheLibraryFieldAndItsPlaceholder) {
    BackEndDocumentTypeResult type;
    type.name = QStringLiteral("Invoice");
    type.documentTypeId = 5;
    type.documentLibraryGuid = QStringLiteral("D1");
    type.isActive = false;
    // Placeholders name a field by its id. Here 42 is the library field added below, used twice to
    // show that each occurrence is replaced, while -9999 belongs to no field of this type and must
    // survive.
    type.namingTemplate = QStringLiteral("[[!42]]_[[!-9999]]_[[!42]]");
    type.pathTemplate = QStringLiteral("/x/[[!42]]");
    BackEndCustomFieldOrder text;
    text.customField.customFieldId = 1;
    BackEndCustomFieldOrder library;
    library.customField.customFieldId = 42;
    library.customField.typeNumber = 9;
    type.customFields = {text, library};

    // The suffix of the name is taken from the language loaded at the time of the copy. This copy
    // is made in German and keeps "Kopie", although English is loaded before its remaining checks.
    Localization::instance().load(QStringLiteral("de"));
    const auto copy = type.copyToTemplate();
    EXPECT_EQ(copy.name, QStringLiteral("Invoice - Kopie"));
    EXPECT_EQ(BackEndDocumentTypeResult::newItem().tagGroups.at(0).name, "Dokumenten-Tags");
    Localization::instance().load(QStringLiteral("en"));
    EXPECT_EQ(type.copyToTemplate().name, QStringLiteral("Invoice - Copy"));
    // The placeholder becomes -1 while the field's own id becomes -2; the two numbers differ, so a
    // change to one must not be carried over to the other.
    EXPECT_EQ(copy.namingTemplate, QStringLiteral("[[!-1]]_[[!-9999]]_[[!-1]]"));
    EXPECT_EQ(copy.pathTemplate, QStringLiteral("/x/[[!-1]]"));
    EXPECT_EQ(copy.customFields[1].customField.customFieldId, -2);
    EXPECT_EQ(copy.customFields[0].customField.customFieldId, 1);
    EXPECT_TRUE(copy.customFields[0].isTemplate);
    EXPECT_EQ(copy.customFields[0].customField.isTemplate, true);
    // The source is inactive, so this shows that the copy is switched on rather than inheriting
    // the state.
    EXPECT_TRUE(copy.isActive && copy.isTemplate);
    EXPECT_EQ(copy.documentTypeId, std::nullopt);
    EXPECT_EQ(copy.documentLibraryGuid, std::nullopt);
    // With true the name is kept without a suffix.
    EXPECT_EQ(type.copyToTemplate(true).name, QStringLiteral("Invoice"));

    // This variant keeps the name, the inactive state, the library id and the ordinary fields'
    // flags. It still replaces the library field and its placeholders, and marks the type itself
    // as a template.
    const auto existing = type.copyToTemplateExistingTags();
    EXPECT_EQ(existing.name, QStringLiteral("Invoice"));
    EXPECT_FALSE(existing.isActive);
    EXPECT_EQ(existing.documentLibraryGuid, QStringLiteral("D1"));
    EXPECT_FALSE(existing.customFields[0].isTemplate);
    EXPECT_EQ(existing.customFields[1].customField.customFieldId, -2);
    EXPECT_EQ(existing.namingTemplate, QStringLiteral("[[!-1]]_[[!-9999]]_[[!-1]]"));
    EXPECT_TRUE(existing.isTemplate);
}

TEST(CustomFieldValues, RecordLookUpsFollowTheCaseRulesOfTheRegistry) {
    BackEndDocumentTypeResult type;
    type.tenantId = QStringLiteral("tenant-a");
    type.documentLibraryGuid = QStringLiteral("D1");
    BackEndcustomFieldResult field;
    field.tenantId = QStringLiteral("tenant-a");
    // A state with no connections and no libraries makes both look-ups fail, although the records
    // carry ids.
    const DocumentLibrariesState empty;
    EXPECT_THROW(tenantOf(empty, type), NotFoundError) << "no connection";
    EXPECT_THROW(tenantOf(empty, field), NotFoundError);

    // The id doubles as the display name; the key is what sets the two connections below apart.
    auto connection = [](const char* id, const char* key) {
        TenantInfo t;
        t.tenantId = id;
        t.displayName = id;
        t.login = "me";
        t.key = key;
        return t;
    };
    DocumentLibrariesState s;
    // The records above say "tenant-a" while the registry says "Tenant-A", which lets the checks
    // below tell exact comparison from one ignoring case.
    s.connections =
        std::vector<TenantInfo>{connection("Tenant-A", "SP"), connection("pc1", "local")};
    DocumentLibraryInfo d1;
    d1.lib.id = "D1";
    d1.tenantId = "Tenant-A";
    DocumentLibraryInfo onDisk;
    onDisk.lib.id = "C1";
    onDisk.tenantId = "pc1";
    s.myLibraries = {d1, onDisk};

    // A field finds its connection ignoring case; a document type only exactly.
    EXPECT_EQ(tenantOf(s, field).tenantId, "Tenant-A");
    EXPECT_THROW(tenantOf(s, type), NotFoundError);
    type.tenantId = QStringLiteral("Tenant-A");
    EXPECT_EQ(tenantOf(s, type).tenantId, "Tenant-A");
    field.docLibId = QStringLiteral("D1");
    // With its own connection id gone, the field can be resolved only through its library.
    field.tenantId.reset();
    EXPECT_EQ(tenantOf(s, field).tenantId, "Tenant-A") << "through the field's library";
    field.docLibId = QStringLiteral("C1");
    EXPECT_THROW(tenantOf(s, field), NotFoundError) << "only cloud libraries count";

    EXPECT_EQ(driveOf(s, type)->lib.id, "D1");
    EXPECT_EQ(tenantLibraryOf(s, type), (TenantLibraryInfo{false, "Tenant-A", QString("D1")}));
    // Without a connection id the result has to come from the library D1, which belongs to
    // Tenant-A.
    type.tenantId.reset();
    EXPECT_EQ(tenantLibraryOf(s, type).tenantId, "Tenant-A") << "the drive's connection";
    type.documentLibraryGuid = QStringLiteral("C1");
    EXPECT_THROW(driveOf(s, type), NotFoundError);
    // A type of a whole connection has no drive even though its library id is still set, so
    // nothing is left to derive a connection from.
    type.isTenantGlobal = true;
    EXPECT_EQ(driveOf(s, type), std::nullopt);
    EXPECT_THROW(tenantLibraryOf(s, type), NotFoundError) << "no connection and no drive";

    EXPECT_EQ(newCustomField(s, QString("D1")).tenantId, "Tenant-A");
    // A given connection wins over the drive's owner and is taken as it is: "other" is not in the
    // registry.
    EXPECT_EQ(newCustomField(s, QString("D1"), QString("other")).tenantId, "other");
    EXPECT_THROW(newCustomField(s, QString("nowhere")), NotFoundError);
    EXPECT_EQ(BackEndcustomFieldResult::newItem(QString("D1")).tenantId, std::nullopt)
        << "the record alone looks nothing up";
}
