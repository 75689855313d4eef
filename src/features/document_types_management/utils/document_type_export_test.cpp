#include "features/document_types_management/utils/document_type_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_support.h"
#include "utils/backend/models/back_end_document_type.h"

using namespace corvanta;

namespace {

// A type with a group, a select field with one coloured option, a date field with both
// patterns, a link, the AI scan of the first pages and several absent values.
BackEndDocumentTypeResult exportedType() {
    BackEndDocumentTypeResult t;
    t.name = "Invoice \"EU\"";
    t.documentLibraryGuid = "drive-1";
    t.namingTemplate = "[[!11]]_[[!-9999]]";
    t.pathTemplate = "Invoices/[[!12]]";
    t.documentTypeId = 501;
    t.tenantId = "T1";
    t.isActive = true;
    t.isAiActive = true;
    t.aiScanType = AIScanType::first;
    t.aiScanPageNumberFirst = 2;
    t.tagGroups = {{QString("Data"), QString("g1"), 0}};
    BackEndCustomFieldOrder status;
    status.order = 0;
    status.required = true;
    status.groupGuid = "g1";
    status.mappedField = 12;
    status.isAiKeyColumn = true;
    status.customField.customFieldName = "Status";
    status.customField.customFieldId = 11;
    status.customField.type = "select";
    status.customField.typeNumber = 7;
    status.customField.dropdownItems =
        std::vector<BackEndCustomFieldSelectionItem>{{"Open", QString("FF2E7D32"), 0, 5, {}}};
    status.customField.mailOption = EmailOption::date;
    BackEndCustomFieldOrder due;
    due.order = 1;
    due.groupGuid = "g1";
    due.dateFormat = "dd.MM.yyyy";
    due.dateFormatPath = "yyyy";
    due.customField.customFieldName = "Due";
    due.customField.customFieldId = 12;
    due.customField.type = "date";
    due.customField.typeNumber = 4;
    due.customField.numberDisplayFormat = NumberDisplayFormat::commaThousandsDotDecimals;
    t.customFields = {status, due};
    return t;
}

}  // namespace

// The export's text against the golden file: keys in the record's order, five blanks per
// level, absent values written as null.
TEST(DocumentTypeExport, TextMatchesTheGoldenFile) {
    const QByteArray golden = test::readFile(test::sourcePath(
        "src/features/document_types_management/utils/testdata/document_type_export.json"));
    EXPECT_EQ(exportText(exportedType().toJson()) + '\n', golden);
}

// File names cannot pick another folder; the file is written whole or not at all.
TEST(DocumentTypeExport, FileNameAndWholeWrites) {
    struct Case {
        const char* name;
        const char* file;
    };
    for (const Case& c : std::vector<Case>{{"Invoice", "Invoice.json"},
                                           {"a/b\\c", "a_b_c.json"},
                                           {"../../etc/passwd", "____etc_passwd.json"},
                                           {"..", "_.json"},
                                           {"line\nbreak\ttab", "line_break_tab.json"},
                                           {"", "document_type.json"}}) {
        EXPECT_EQ(exportFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("type.json");
    test::writeFile(path, "old contents");
    EXPECT_TRUE(writeWholeFile(path, "new"));
    EXPECT_EQ(test::readFile(path), "new");
    // A folder in the way: nothing is written, the answer says so.
    QDir(dir.path()).mkdir("taken.json");
    EXPECT_FALSE(writeWholeFile(dir.filePath("taken.json"), "x"));
    EXPECT_FALSE(writeWholeFile(dir.filePath("missing/type.json"), "x"));
}
