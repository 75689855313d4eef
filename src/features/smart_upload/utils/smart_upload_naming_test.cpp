/*
 * Checks how files get their upload names and folders, and which files and paths are accepted at
 * all. Tests with many inputs keep them as rows that one loop runs through, with an input or label
 * of the row in the failure message. The template tests share one document type made by two
 * helpers, and the placeholders and "cf_" keys refer to its field ids 5 to 8. The batch test asks
 * the state object for its targets, once for the whole batch and once file by file. The last test
 * works on real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/smart_upload/cubit/smart_upload_cubit.h"
#include "features/smart_upload/utils/smart_upload_intake.h"
#include "features/smart_upload/utils/smart_upload_naming.h"
#include "utils/backend/backend_client.h"

using namespace corvanta;

namespace {

// Only the fields that naming depends on are set. A field without `dateFormat` and `pathFormat`
// leaves both empty, which is right for those that hold no date.
BackEndCustomFieldOrder namingField(int id, const QString& name, int kind,
                                    std::optional<QString> dateFormat = {},
                                    std::optional<QString> pathFormat = {}) {
    BackEndCustomFieldOrder o;
    o.customField.customFieldId = id;
    o.customField.customFieldName = name;
    o.customField.typeNumber = kind;
    o.dateFormat = std::move(dateFormat);
    o.dateFormatPath = std::move(pathFormat);
    return o;
}

// The names given here matter to the expected results, since a missing value is written as the
// field's name in single quotes. The date field has different formats for names and paths, so a
// mix-up of the two shows at once: "05.03.2024" in a name, "2024 03" in a path. An id outside 5 to
// 8, such as 99, belongs to no field of this type.
BackEndDocumentTypeResult namingType() {
    BackEndDocumentTypeResult t;
    t.name = QStringLiteral("Invoice");
    t.documentTypeId = 10;
    t.customFields = {
        namingField(5, "Customer", 0),
        namingField(6, "Date", 4, QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy/MM")),
        namingField(7, "Amount", 3), namingField(8, "Library", 9)};
    return t;
}

}  // namespace

// Numbers by the field's pattern, places and locale; decimal arithmetic keeps long numbers;
// text that is no number stays as typed.
TEST(SmartUploadNaming, NumbersAreWrittenByTheFieldsFormat) {
    // Options left empty reach the field as unset, so those rows test the defaults: German
    // separators, two places and grouping by thousands.
    struct Case {
        QString text;
        std::optional<NumberDisplayFormat> format;
        std::optional<int> digits;
        std::optional<QString> pattern;
        QString expected;
    };
    const auto en = NumberDisplayFormat::commaThousandsDotDecimals;
    // Halves round away from zero, so "0.005" gives 0.01, and the carry in "999.995" runs through
    // every digit and opens a new group, "1,000.00". A negative number that rounds to nothing
    // loses its sign. The 23-digit row would come out changed if the text went through a double,
    // which holds about 16 digits. Places outside the range are clamped: 25 gives ten places, -3
    // gives none.
    const std::vector<Case> cases = {
        {"1234.5", {}, {}, {}, "1.234,50"},
        {"1234.5", en, {}, {}, "1,234.50"},
        {"-7", {}, {}, {}, "-7,00"},
        {"1234.4", en, 0, {}, "1,234"},
        {"0.005", en, 2, {}, "0.01"},
        {"-0.001", en, 2, {}, "0.00"},
        {"999.995", en, 2, {}, "1,000.00"},
        {"12345678901234567890123.25", en, 2, {}, "12,345,678,901,234,567,890,123.25"},
        {"1234", en, 25, {}, "1,234.0000000000"},  // at most 10 places
        {"1234", en, -3, {}, "1,234"},
        {"1234567", en, 0, QStringLiteral("####"), "1234567"},
        {"12a", {}, {}, {}, "12a"},
        {"", {}, {}, {}, ""},
    };
    for (const auto& c : cases) {
        // A fresh field for each row keeps a format or pattern from reaching the next one.
        BackEndcustomFieldResult f;
        f.numberDisplayFormat = c.format;
        f.decimalDigits = c.digits;
        f.customNumberPattern = c.pattern;
        EXPECT_EQ(getFormattedNumberValue(f, c.text), c.expected) << c.text.toStdString();
    }
}

// Names and paths from templates, with the mends: the file's own name once, "." and ".." as
// "_", slashes as blanks, completeness only from placeholders without values.
TEST(SmartUploadNaming, TemplatesAreFilledForNamesAndPaths) {
    struct Case {
        QString templ;
        bool isPath;
        QMap<int, QString> values;
        std::optional<QString> library;
        QString expected;
        bool complete;
    };
    // Three rules are easy to break here. A value of blanks is present, so the result is empty yet
    // complete, while an absent value makes it incomplete. A slash from a value or a date format
    // becomes a blank, so "yyyy/MM" gives the single level "2024 03" and not two folders. Filled
    // text is not searched again: a value containing "[[!5]]" keeps it as typed, and the unknown
    // "[[!99]]" stays without counting as missing.
    const std::vector<Case> cases = {
        {"[[!5]]_[[!-9999]]", false, {{5, "ACME / Ltd"}}, {}, "ACME   Ltd_Invoice 7", true},
        {"[[!5]]", false, {}, {}, "'Customer'", false},
        {"[[!5]]", false, {{5, "   "}}, {}, "", true},
        {"[[!6]]", false, {{6, "2024-03-05 00:00:00.000"}}, {}, "05.03.2024", true},
        {"[[!6]]", true, {{6, "2024-03-05 00:00:00.000"}}, {}, "2024 03", true},
        {"[[!6]]", false, {{6, "not a date"}}, {}, "not a date", true},
        {"[[!7]]", false, {{7, "1234.5"}}, {}, "1.234,50", true},
        {"Receipts/[[!8]]",
         true,
         {{8, "id-1"}},
         QStringLiteral("Finance"),
         "Receipts/Finance",
         true},
        {"Receipts/[[!8]]", true, {{8, "id-1"}}, {}, "Receipts/'Library'", false},
        {"[[!5]]/x", true, {{5, ".."}}, {}, "_/x", true},
        {"a/./[[!5]]//b", true, {{5, "."}}, {}, "a/_/_/b", true},
        {"Customer [[!5]]", false, {{5, "Customer Inc"}}, {}, "Customer Customer Inc", true},
        {"[[!99]]-[[!5]]",
         false,
         {{5, "\"Quoted\" [[!5]]"}},
         {},
         "[[!99]]-\"Quoted\" [[!5]]",
         true},
        {"[[!-9999]]", true, {}, {}, "Invoice 7.PDF", true},
    };
    const auto type = namingType();
    for (const auto& c : cases) {
        TemplateInput in;
        // Returns none only for an id the row does not list. A plain `value(id)` would turn a
        // missing field into an empty text, and the incomplete rows would then pass as complete.
        in.valueOf = [&c](int id) -> std::optional<QString> {
            if (!c.values.contains(id)) return std::nullopt;
            return c.values.value(id);
        };
        in.libraryName = c.library;
        in.fileName = QStringLiteral("Invoice 7.PDF");
        // The name here has no extension even though the file is "Invoice 7.PDF"; the batch test
        // below sees it added to the finished upload name.
        const auto filled = fillTemplate(c.templ, type, in, c.isPath);
        EXPECT_EQ(filled.text, c.expected) << c.templ.toStdString();
        EXPECT_EQ(filled.complete, c.complete) << c.templ.toStdString();
    }
}

// Each file of a batch is named and placed by its own values and library, nothing carried over
// from the file before; a typed name keeps the file's extension; a picked sub-folder goes under
// the template's path; without a type files keep their own names. The batch and the per-file
// look-ups agree.
TEST(SmartUploadNaming, EachFileOfABatchGetsItsOwnTarget) {
    SmartUploadState s;
    BackEndDocumentTypeResult type = namingType();
    type.namingTemplate = QStringLiteral("[[!5]] [[!7]]");
    type.pathTemplate = QStringLiteral("[[!8]]/[[!6]]");
    s.selectedDocumentType = type;
    LibrarySelectionItem finance;
    finance.id1 = QStringLiteral("id-1");
    finance.title = QStringLiteral("Finance");
    // Only "id-1" has a title. The third file's "unknown" therefore finds no library and counts as
    // missing, just as if the value were not there.
    s.librarySelectionItems = std::vector<LibrarySelectionItem>{finance};
    s.filePath = {"/in/a.pdf", "/in/b.PDF", "/in/c", "/in/d.docx"};
    // One map per file, in the order of `filePath`. The first file has every value and the later
    // ones have gaps, so anything carried over from the first would show up in their targets. "
    // B/C " becomes "B C": the slash turns into a blank and the outer blanks are trimmed.
    s.fbValues = {
        {{"cf_5", "ACME"}, {"cf_7", "1234.5"}, {"cf_8", "id-1"}, {"cf_6", "2024-03-05"}},
        {{"cf_5", " B/C "}},
        {{"cf_5", "X"}, {"cf_8", "unknown"}, {"name", "  Typed  "}},
        {},
    };
    struct Case {
        QString what;
        std::function<void(SmartUploadState&)> change;
        std::vector<SmartUploadTarget> expected;
    };
    // The folder of the files that have neither a known library nor a date. Incomplete targets
    // still get a text, with the field names standing in for the values.
    const QString missing = QStringLiteral("'Library'/'Date'");
    // Only the third file has a typed "name", so with custom names switched on the others still
    // use the template. It becomes plain "Typed" because "/in/c" has no extension to add. The
    // sub-folder "/2024 / Q1 " is cleaned level by level to "2024/Q1" before it is put under the
    // template's path.
    const std::vector<Case> cases = {
        {"templates",
         [](SmartUploadState&) {},
         {{"Finance/2024 03", "ACME 1.234,50.pdf"},
          {missing, "B C 'Amount'.PDF"},
          {missing, "X 'Amount'"},
          {missing, "'Customer' 'Amount'.docx"}}},
        {"typed names and a sub-folder",
         [](SmartUploadState& st) {
             st.customFilename = true;
             st.customSubpath = QStringLiteral("/2024 / Q1 ");
         },
         {{"Finance/2024 03/2024/Q1", "ACME 1.234,50.pdf"},
          {missing + "/2024/Q1", "B C 'Amount'.PDF"},
          {missing + "/2024/Q1", "Typed"},
          {missing + "/2024/Q1", "'Customer' 'Amount'.docx"}}},
        {"no type",
         [](SmartUploadState& st) { st.selectedDocumentType.reset(); },
         {{"", "a.pdf"}, {"", "b.PDF"}, {"", "c"}, {"", "d.docx"}}},
    };
    for (const auto& c : cases) {
        // Each row changes its own copy, so the switches of one row do not leak into the next.
        SmartUploadState st = s;
        c.change(st);
        const auto targets = st.targetsOfAllFiles();
        // Fatal on purpose: the loop below indexes the expected list by the number of targets.
        ASSERT_EQ(targets.size(), c.expected.size()) << c.what.toStdString();
        for (int i = 0; i < int(targets.size()); ++i) {
            const auto& e = c.expected[size_t(i)];
            EXPECT_EQ(targets[size_t(i)].folder, e.folder) << c.what.toStdString() << " " << i;
            EXPECT_EQ(targets[size_t(i)].name, e.name) << c.what.toStdString() << " " << i;
            EXPECT_EQ(st.targetFolderForIndex(i), e.folder) << c.what.toStdString() << " " << i;
            EXPECT_EQ(st.uploadNameForIndex(i), e.name) << c.what.toStdString() << " " << i;
        }
    }
}

// Equal names in one folder are numbered, ignoring case, and never onto a name another file
// of the folder takes; other folders keep their names.
TEST(SmartUploadNaming, NamesAreUniqueWithinTheirFolder) {
    // The entries are file name, local path and position in the batch. The paths differ
    // throughout, so equal names here mean different files.
    UploadPlan plan;
    addToPlan(plan, "A", {"Report.docx", "/1", 0});
    addToPlan(plan, "A", {"report.docx", "/2", 1});
    addToPlan(plan, "A", {"Report.docx", "/3", 2});
    addToPlan(plan, "B", {"Report.docx", "/4", 3});
    addToPlan(plan, "B", {"Report.docx", "/5", 4});
    addToPlan(plan, "C", {"Invoice.pdf", "/6", 5});
    addToPlan(plan, "C", {"Invoice.pdf", "/7", 6});
    addToPlan(plan, "C", {"Invoice-001.pdf", "/8", 7});
    addToPlan(plan, "D", {"Single.pdf", "/9", 8});
    // Capital and small Deseret long I: one letter apart in case, outside the basic plane.
    addToPlan(plan, "E", {QString::fromUtf8("\xF0\x90\x90\x80.txt"), "/10", 9});
    // In a QString each of these letters is a surrogate pair, so folding case one 16-bit unit at a
    // time would take the two names for different ones.
    addToPlan(plan, "E", {QString::fromUtf8("\xF0\x90\x90\xA8.txt"), "/11", 10});
    makeNamesUnique(plan);
    // Folders stand in the order of their first file, so index 0 is "A" and index 4 is "E".
    const auto names = [&plan](int folder) {
        QStringList out;
        for (const auto& m : plan[folder].second) out << m.fileName;
        return out;
    };
    EXPECT_EQ(names(0), QStringList({"Report-001.docx", "report-002.docx", "Report-003.docx"}));
    EXPECT_EQ(names(1), QStringList({"Report-001.docx", "Report-002.docx"}));
    // "-001" is already the name of the third file, although that file comes later in the plan.
    // The two equal names therefore start at "-002", and the third keeps its name.
    EXPECT_EQ(names(2), QStringList({"Invoice-002.pdf", "Invoice-003.pdf", "Invoice-001.pdf"}));
    EXPECT_EQ(names(3), QStringList({"Single.pdf"}));
    EXPECT_EQ(names(4), QStringList({QString::fromUtf8("\xF0\x90\x90\x80-001.txt"),
                                     QString::fromUtf8("\xF0\x90\x90\xA8-002.txt")}));
}

// Only a leading template path is taken off a picked folder; folders outside it are refused.
TEST(SmartUploadNaming, PickedSubfoldersAreRelativeToTheTemplatePath) {
    struct Case {
        QString picked;
        QString base;
        std::optional<QString> expected;
    };
    // An empty result and none mean different things: picking the template's folder itself gives
    // an empty sub-path, a folder outside it gives none. The comparison goes by whole levels, so
    // "20245" is not inside "2024". Only the first "ACME/2024" is removed when the path repeats
    // it, and a ".." level is refused because it could lead out again.
    const std::vector<Case> cases = {
        {"/ACME/2024/a/b", "ACME/2024", QStringLiteral("/a/b")},
        {"/ACME/2024", "ACME/2024", QString()},
        {"/ACME/2024/ACME/2024", "ACME/2024", QStringLiteral("/ACME/2024")},
        {"/Other/ACME/2024/x", "ACME/2024", std::nullopt},
        {"/ACME/20245", "ACME/2024", std::nullopt},
        {"/ACME/2024/../x", "ACME/2024", std::nullopt},
        {"/x/y", "", QStringLiteral("/x/y")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeSubpath(c.picked, c.base), c.expected) << c.picked.toStdString();
}

// EXIF dates: only the "YYYY:MM:DD HH:MM:SS" form of a real date gives one.
TEST(SmartUploadNaming, ExifDatesAreReadOnlyWhenReal) {
    EXPECT_EQ(SmartUploadCubit::parseExifDateTime("2023:07:14 09:30:05"),
              QDateTime(QDate(2023, 7, 14), QTime(9, 30, 5)));
    // In turn: a zero date, a thirteenth month, a missing time, the wrong separators, a letter
    // among the digits and an empty text.
    for (const char* text : {"0000:00:00 00:00:00", "2023:13:01 00:00:00", "2023:07:14",
                             "2023-07-14 09:30:05", "20a3:07:14 09:30:05", ""})
        EXPECT_FALSE(SmartUploadCubit::parseExifDateTime(text).has_value()) << text;
}

// Which files predictions take, and which handed-in paths smart upload refuses.
TEST(SmartUploadNaming, SupportedFilesAndRefusedPaths) {
    for (const char* p : {"a.pdf", "B.PDF", "c.docx", "d.Doc", "e.pptx", "/x/f.ppt"})
        EXPECT_TRUE(BackendClient::isPredicitonSupported(p)) << p;
    // The last extension decides, so "a.pdf.zip" is no PDF, and a name that merely reads "pdf" has
    // no extension.
    for (const char* p : {"a.txt", "pdf", "a.pdf.zip", "", ".pdfx"})
        EXPECT_FALSE(BackendClient::isPredicitonSupported(p)) << p;

    // Removes itself with its contents at the end of the test. The file must really exist there,
    // since the first check below expects no problem with it.
    QTemporaryDir dir;
    QFile file(dir.filePath("a.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    EXPECT_FALSE(smartUploadPathProblem(file.fileName()).has_value());
    EXPECT_TRUE(smartUploadPathProblem("a.pdf").has_value());                  // relative
    EXPECT_TRUE(smartUploadPathProblem(dir.path()).has_value());               // folder
    EXPECT_TRUE(smartUploadPathProblem(dir.filePath("no.pdf")).has_value());   // missing
    EXPECT_TRUE(smartUploadPathProblem(dir.filePath("a\n.pdf")).has_value());  // control
    QStringList skipped;
    // The folder is left out of the result and reported in `skipped`; the good file still goes
    // through.
    EXPECT_EQ(smartUploadFiles({file.fileName(), dir.path()}, &skipped),
              QStringList{file.fileName()});
    EXPECT_EQ(skipped.size(), 1);

    // The handed-in name holds folders and "..", and only its last segment may become the name of
    // the copy. The copy is also expected in a folder of its own below the temporary folder, not
    // directly in it.
    const auto copy = privateCopyOf(QStringLiteral("../../evil/mail.eml"), "data");
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(QFileInfo(*copy).fileName(), QStringLiteral("mail.eml"));
    EXPECT_NE(QFileInfo(*copy).absolutePath(), QDir::tempPath());
    QDir(QFileInfo(*copy).absolutePath()).removeRecursively();
}
