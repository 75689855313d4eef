/*
 * Pins down how the application's records turn into JSON, text and hashes, and how input that does
 * not fit is refused. The sample builders nest in one another, so a change to one of them changes
 * the expected text of the records that contain it. Small adapters wrap a value in a RecordKind, a
 * set of callbacks that lets one loop treat alike the records converted through the JSON library
 * and the states with their own toJson and fromJson. The first test writes a value once, compares
 * the text with a fixed literal and feeds that same text to the reader. The second damages one
 * spot of valid sample JSON, or parses a small handwritten input, and checks both the exception
 * type and its whole message. The last one takes integers to the limits of their members and one
 * step past them.
 */
#include <gtest/gtest.h>

#include <QTimeZone>
#include <functional>
#include <limits>

#include "features/app_settings/app_settings_state.h"
#include "features/file_manager/cubit/file_manager_state.h"
#include "features/file_manager/cubit/tabs_manager_state.h"
#include "features/theme/theme_cubit.h"
#include "models/document_libraries_state.h"
#include "models/library_selection_item.h"
#include "models/share_point_tenant.h"
#include "utils/auth/base_auth_config.h"
#include "utils/backend/models/back_end_quick_result.h"
#include "utils/backend/models/back_log_model.h"
#include "utils/json_fields.h"
#include "utils/json_text_writer.h"

using namespace corvanta;

namespace {

// One value of every record kind, with every optional member set where it has one.
FileUser sampleUser() {
    // This user also appears inside the file and the folder as createdBy, so an edit here has to
    // be repeated in the expected texts of the file, the folder and the listing.
    FileUser u;
    u.email = "ada@example.test";
    u.id = "u-1";
    u.displayName = "Ada \"Lovelace\" Ä";
    u.photoLink = "https://photos.test/1";
    u.driveId = "drive-1";
    return u;
}

// Leaves no member of the file itself unset; the nulls in its expected text come from the editor
// alone. The error cases also start from this value, so the keys they remove or replace have to
// stay set.
FileManagerFile sampleFile() {
    FileManagerFile f;
    // The emoji lies outside the 16-bit range: QString holds it as two code units, and the writers
    // have to join them into one four-byte UTF-8 character.
    f.name = "Report 😀.pdf";
    f.id = "file-1";
    // Keeps digits below the millisecond: 1709647629120456 ends in 120456 microseconds, so the
    // text carries six decimals, .120456Z.
    f.lastModified = DateTime::fromMicroseconds(1709647629120456, true);
    // Whole seconds here, and the expected text still has three decimals, .000Z. Together with
    // lastModified this covers both lengths of the fraction.
    f.creatad = DateTime::fromMicroseconds(1709647629000000, true);
    // This is 2^53 + 1, which a double cannot hold. A detour through floating point would give
    // 9007199254740992 and fail both the text and the equality check.
    f.size = 9007199254740993;
    f.parentId = "dir-1";
    f.isNew = true;
    f.revisionId = "rev-2";
    f.canWrite = false;
    f.hidden = true;
    // A tag is a free JSON object, not a struct. Its keys are expected in the order they are added
    // here: text, value, tagType, id.
    FileTag tag = FileTag::object();
    tag["text"] = "Invoice";
    // The value is the text "7" while the id below is the number 7, so a writer or reader that
    // changed one type into the other would show up in the expected text.
    tag["value"] = "7";
    tag["tagType"] = "documentType";
    tag["id"] = 7;
    f.tags = std::vector<FileTag>{tag};
    f.createdBy = sampleUser();
    // Only id and displayName are set. The expected text shows email, photoLink and driveId as
    // null, so an unset member keeps its key and is not left out.
    FileUser editor;
    editor.id = "u-2";
    editor.displayName = "Bob";
    f.lastModifiedBy = editor;
    f.webViewLink = "https://view.test/1";
    f.path = "/Docs/Report.pdf";
    f.recycledBy = "Ada";
    // Far before the epoch: this negative count is midnight on the first day of year 1. It checks
    // that the year is padded to four digits, 0001, and that large negative values survive the way
    // back.
    f.recyclingDate = DateTime::fromMicroseconds(-62135596800000000, true);
    return f;
}

FileManagerDirectory sampleFolder() {
    // The child keeps its defaults apart from name, id and the dates. Its expected text therefore
    // documents them: empty lists, size 0, canWrite true, the other flags false and null for the
    // rest.
    FileManagerDirectory child;
    child.name = "Sub";
    child.id = "dir-2";
    child.lastModified = DateTime::fromMicroseconds(0, true);
    // One microsecond before the epoch has to be written as 23:59:59.999999 of the day before.
    // Division that rounds towards zero would split -1 into second 0 and a negative fraction, so
    // this value catches it.
    child.creatad = DateTime::fromMicroseconds(-1, true);
    // lastModifiedBy is not set on the folder, so its text holds a null next to a filled
    // createdBy. The toString form of a folder is short: it shows name, id and isRoot and leaves
    // the children out.
    FileManagerDirectory d;
    d.name = "Docs";
    d.id = "dir-1";
    d.directories = {child};
    // Embeds the complete sample file, which gives the error cases a path such as
    // files[0].createdBy.id to report through a list and a nested record.
    d.files = {sampleFile()};
    d.isRoot = true;
    d.lastModified = DateTime::fromMicroseconds(1700000000000000, true);
    d.creatad = DateTime::fromMicroseconds(1600000000000000, true);
    d.size = 12;
    d.canWrite = false;
    d.hidden = true;
    d.isNew = true;
    d.repositoryNextLink = "https://next.test/?skip=1";
    d.webUrl = "https://web.test/docs";
    d.path = "/Docs";
    d.parentId = "root";
    d.createdBy = sampleUser();
    d.itemsCount = 2;
    d.recycledBy = "Bob";
    // Differs from lastModified above by a single microsecond, so the expected text ends in
    // .000001Z. Rounding to milliseconds would make the two dates equal.
    d.recyclingDate = DateTime::fromMicroseconds(1700000000000001, true);
    return d;
}

// The deepest of the listing samples: it holds the sample folder, which in turn holds the file and
// the users. Every part of it is expected in the stored text, the error members included.
FileManagerState sampleListing() {
    FileManagerState s;
    s.directory = sampleFolder();
    // The two loading flags get opposite values, so a writer or reader that swaps their keys does
    // not pass.
    s.loading = false;
    s.loadingMore = true;
    // The dates are left alone on purpose of the text: the expected JSON shows a folder without
    // given dates at the epoch, not at the current time, which keeps the literal stable from run
    // to run.
    FileManagerDirectory root;
    root.name = "Root";
    root.id = "root";
    root.isRoot = true;
    s.navigation = DirectoryList{root};
    // The inner braces are one key and its value, so the JSON library builds an object with a
    // single key and not an array: {"customFieldName":"Amount"}.
    s.customFields = std::vector<CustomFieldJson>{CustomFieldJson{{"customFieldName", "Amount"}}};
    s.hasError = true;
    s.errorMessage = "Not found";
    s.exceptionCode = 404;
    s.sortColumnDetails = SortColumnDetails{"size", SortDirection::descending};
    s.directoryFilter = "rep";
    // The root has no children to strip, so this entry is expected to have the same text as the
    // one in navigation.
    s.navigationHistory = DirectoryList{root.withoutChildren()};
    // Points at the single entry of navigationHistory; another number would lie outside the list
    // built above.
    s.navigationHistoryIndex = 0;
    s.viewMode = DirectoryViewMode::tileBig;
    s.directoryHasMoreItems = false;
    return s;
}

// Serves sampleConnection, which clears two of these members again before the value reaches a
// test.
BaseAuthConfig sampleAuthConfig() {
    BaseAuthConfig c;
    c.key = "dorvik";
    c.authType = AuthType::basic;
    c.authorizationEndpoint = "https://auth.test/authorize";
    c.tokenEndpoint = "https://auth.test/token";
    c.clientId = "client";
    c.scope = QStringList{"openid", "offline_access"};
    c.userDisplayNameTokenProperty = "name";
    c.userIdTokenPropertyName = "sub";
    c.iconPath = "assets/images/provider_icons/dorvik.png";
    // Set here and reset in sampleConnection, together with the member named secret below. The
    // expected JSON has null for both, and the toString form does not list either of them.
    c.clientSecret = "kept-in-memory";
    c.isSingleLibrary = true;
    c.secret = "also-in-memory";
    c.host = "store.test";
    c.isIdTokenSupported = false;
    c.friendlyName = "Individual Storage";
    c.signInImage = "assets/images/sign_in.png";
    c.signInProvider = "dorvik";
    c.isAiConnection = false;
    return c;
}

// A connection in the form in which it round trips. The case for the bare configuration takes its
// value from here too, not from sampleAuthConfig, so that it also comes without the two cleared
// members.
TenantInfo sampleConnection() {
    TenantInfo t;
    t.tenantId = "T1";
    t.displayName = "Contoso";
    t.login = "ada@contoso.test";
    t.isPrimary = true;
    t.key = "dorvik";
    t.customName = "Mine";
    t.authConfig = sampleAuthConfig();
    // The configuration has to be assigned before this line, because the arrow reaches into the
    // optional member. With the two values still present, a text that holds null for them could
    // not read back equal.
    t.authConfig->clientSecret.reset();
    t.authConfig->secret.reset();
    t.tenantPrefix = "pc";
    return t;
}

// Shared by the registry and by the first tab, so its text appears in three expected literals. Two
// of them use the record's key order, while the tabs literal sorts the keys by name.
DocumentLibraryInfo sampleLibrary() {
    DocumentLibraryInfo d;
    d.lib.id = "L1";
    d.lib.webUrl = "https://a.test/l1";
    d.lib.name = "Documents";
    d.lib.description = "All documents";
    d.lib.isGlobalLibrary = false;
    d.lib.rootId = "root-7";
    d.site.id = "S1";
    d.site.webUrl = "https://a.test";
    d.site.displayName = "Site";
    d.site.description = "The site";
    // The keys are given as z, then a, yet are expected as {"a":[true,null],"z":1}, because the
    // plain json type sorts its keys. The null inside the array has to survive as an element.
    d.site.jsonObj = json{{"z", 1}, {"a", json::array({true, nullptr})}};
    d.tenantId = "T1";
    return d;
}

SharePointTenant sampleGuestTenant() {
    // The values go in by position: tenantId, displayName, defaultDomain, upn. Neighbours of the
    // same type can be swapped without a compile error, and only the expected text would tell.
    return {"G1", "Guest Org", "guest.test", QString("ada@guest.test")};
}

TenantLibraryInfo sampleChoice() {
    // By position: isTenantItem, tenantId, docLibId. The ids are the same T1 and L1 that the
    // sample library uses.
    return {false, "T1", QString("L1")};
}

LibrarySelectionItem sampleSelectionItem() {
    // By position: tenantId, id1, id2, title, info. Compared with the sample library, id1 carries
    // the library's id L1 and id2 the site's id S1.
    return {"T1", "L1", "S1", "Documents", QString("Site")};
}

// Combines the library and the connection samples, so error paths such as
// connections[0].authConfig.scope[1] can be tested from the top of a stored state.
DocumentLibrariesState sampleRegistry() {
    DocumentLibrariesState s;
    s.myLibraries = {sampleLibrary()};
    s.connections = std::vector<TenantInfo>{sampleConnection()};
    // A local time, expected without a zone suffix, which keeps the literal the same on machines
    // in different zones; converting it to UTC would tie the text to the zone. The 5 milliseconds
    // must be padded to .005, not written as .5.
    s.lastCheck = QDateTime(QDate(2026, 7, 1), QTime(23, 59, 1, 5), Qt::LocalTime);
    s.selectedWorkspaceId = "T1";
    // Differs from selectedWorkspaceId, so mixing up the two similar keys would fail.
    s.lastSelectedWorkspaceId = "T0";
    s.deviceId = "pc";
    // Both the JSON and the toString form show the bare name sharing, unlike the authType of the
    // configuration, whose toString form is AuthType.basic.
    s.appMode = AppMode::sharing;
    return s;
}

TabsManagerState sampleTabs() {
    // A tab with name and configuration set, followed by one with neither. The second is expected
    // to keep both keys with null values.
    FileManagerTab tab{"tab-1", QString("Docs"), sampleLibrary()};
    FileManagerTab bare{"tab-2", std::nullopt, std::nullopt};
    TabsManagerState s;
    // Two panes, the second without tabs. It has to stay as an empty list, [[…],[]], since
    // dropping it would change the number of panes.
    s.tabViews = {{tab, bare}, {}};
    // JSON object keys are text, so the pane indexes 0 and 10 are written as "0" and "10" and
    // turned back into numbers on reading. Index 10 has no matching entry in tabViews, and the
    // round trip still has to keep it.
    s.openTabs = {{0, "tab-1"}, {10, "tab-2"}};
    return s;
}

// smartSearchDefaultSortColumn is not set, so the expected text pins its default: TagsEdited,
// descending. A new default means a change to that literal.
AppSettingsState sampleSettings() {
    AppSettingsState s;
    s.fileManagerDefaultSortColumn = {"lastModified", SortDirection::descending};
    s.tagsCompactMode = TagsCompactMode::never;
    s.directoryViewMode = DirectoryViewMode::tile;
    s.showHiddenElements = true;
    return s;
}

// By position: text, color, order, id, info. Order 2 and id 9 differ so that the two integers
// cannot trade places unnoticed.
BackEndCustomFieldSelectionItem sampleOption() {
    return {"Paid", QString("#43A047"), 2, 9, QString("settled")};
}

// The innermost large record: it returns inside the placement, the document type, the chip and the
// value, so a new member here has to be added to each of those expected literals as well.
BackEndcustomFieldResult sampleCustomField() {
    BackEndcustomFieldResult f;
    f.customFieldName = "Amount";
    f.customFieldId = 42;
    f.type = "double";
    f.typeNumber = 3;
    f.tenantId = "T1";
    f.docLibId = "L1";
    f.info = "Net amount";
    f.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{sampleOption()};
    // Written as the number 1, and the mail option cc below as 3. Reordering or renumbering these
    // enumerations would change the stored form even though the code still compiles.
    f.numberDisplayFormat = NumberDisplayFormat::commaThousandsDotDecimals;
    f.customNumberPattern = "#,##0.00";
    f.decimalDigits = 2;
    f.isTemplate = false;
    f.isAiImageLabelingTag = true;
    f.mailOption = EmailOption::cc;
    f.exifKey = "Model";
    f.groupGuid = "g-1";
    return f;
}

// A custom field as it is placed in a document type. Several of its keys, such as exifKey and
// groupGuid, also exist in the nested customField, and both levels are written.
BackEndCustomFieldOrder samplePlacement() {
    BackEndCustomFieldOrder o;
    o.order = 1;
    o.required = true;
    o.defaultValue = "0";
    o.customField = sampleCustomField();
    o.workflowManaged = true;
    o.overAllSearchResults = true;
    o.saveHistory = false;
    o.mappedField = 4;
    o.dateFormat = "dd.MM.yyyy";
    o.dateFormatPath = "yyyy";
    o.isAiKeyColumn = true;
    o.isAiPredictionColumn = true;
    o.isAiContectColumn = true;
    o.isExifTag = true;
    o.isAiImageLabelingTag = true;
    o.exifKey = "Model";
    o.groupGuid = "g-1";
    // The nested custom field has isTemplate false, so reading this key from the wrong level would
    // break the comparison.
    o.isTemplate = true;
    return o;
}

BackEndTagsGroup sampleGroup() {
    return {QString("Main"), QString("g-1"), 3};
}

// Starts the longest chain of nested records: document type, placement, custom field, selection
// option. The error cases use it for paths such as customFields[0].customField.mailOption.
BackEndDocumentTypeResult sampleDocumentType() {
    BackEndDocumentTypeResult t;
    t.name = "Invoice";
    t.description = "Incoming invoices";
    t.documentLibraryGuid = "L1";
    t.namingTemplate = "[[!42]]";
    t.pathTemplate = "/Invoices/[[!42]]";
    t.documentTypeId = 7;
    t.tenantId = "T1";
    t.isActive = true;
    t.isAiActive = true;
    t.isTemplate = true;
    t.isTenantGlobal = true;
    t.info = "Incoming invoices";
    t.customFields = {samplePlacement()};
    t.tagGroups = {sampleGroup()};
    // This enumeration is written as upper-case text, LAST, not as a number as in the custom
    // field. The refusal message for it lists ALL, FIRST and LAST.
    t.aiScanType = AIScanType::last;
    // The first page 1 and the last page 3 differ, so exchanged keys would be seen in the text.
    t.aiScanPageNumberFirst = 1;
    t.aiScanPageNumberLast = 3;
    t.allowSubfolders = true;
    t.isListType = true;
    t.additionalTenants = "T2";
    return t;
}

BackEndDocumentTypeSmallResult sampleTypeReference() {
    // By position: name, description, documentLibraryGuid, documentTypeId, with the same values as
    // in the full document type.
    return {"Invoice", QString("Incoming invoices"), QString("L1"), 7};
}

BackEndDocumentLibaryResultResult sampleLibraryReference() {
    // By position: documentLibraryGuid, siteName, tenantId. Only the middle one is passed as an
    // explicit QString.
    return {"L1", QString("Site"), "T1"};
}

BackEndQuickResult sampleChip() {
    // The tag type is customField, yet a document type is filled in as well, so both nested
    // records are written and read in one case. The items "1" and "2" are texts; an error case
    // replaces the second with the number 2 and expects a refusal.
    return {"Amount: 12",
            "12",
            TagType::customField,
            sampleCustomField(),
            QString("#1e88e5"),
            std::vector<QString>{"1", "2"},
            5,
            sampleDocumentType()};
}

BackEndcustomFieldValueResult sampleValue() {
    // Written with the keys value, documentGuid and field. The reader used in the error cases,
    // fromBackEnd, expects the nested record under customField instead, which is why this kind is
    // only written here and not read back.
    return {"12.5", "doc-1", sampleCustomField()};
}

BackLogModel sampleLogEntry() {
    // By position: level, platform, text, stack trace, event name. The JSON shows WARNING and
    // LINUX, while the toString form shows BackEndLogLevel.warning and OS.linux.
    return {BackEndLogLevel::warning, OS::linux, "Disk full", QString("at main"), "upload"};
}

// What the round trip does with one record kind.
struct RecordKind {
    // The JSON written, as text in the record's key order.
    std::function<std::string()> write;
    // Reads the text back and compares with the value written; none for records only written.
    std::function<bool(const std::string&)> readsBackEqual;
    // The toString form. It is empty for the state kinds, so a case with such a kind must leave
    // its expected text at nullptr; calling an empty std::function throws.
    std::function<QString()> text;
    // The hash of a copy read back (or of a copy) equals the value's.
    std::function<bool()> sameHash;
};

// Builds the callbacks for a record that has no reader for its own JSON. R has to convert to
// ordered_json and offer toString, hashValue and copying. Each lambda holds its own copy of the
// value, so the kind stays valid after the sample is gone.
template <class R>
RecordKind writtenRecord(R value) {
    // The initializers follow the member order of RecordKind: write, readsBackEqual, text,
    // sameHash. ordered_json keeps the keys in the order in which the record adds them; plain json
    // would sort them and no longer match the literals.
    return {[value] { return ordered_json(value).dump(); }, nullptr,
            [value] { return value.toString(); },
            [value] { return hashValue(R(value)) == hashValue(value); }};
}

// Extends writtenRecord for records that are also read. It keeps the text callback and replaces
// the other three, so R additionally needs a reader from json, operator== and an overload of
// writeJsonText.
template <class R>
RecordKind record(R value) {
    RecordKind kind = writtenRecord(value);
    // Parses into plain json, whose keys are sorted, so the reader is given them in another order
    // than the one written and has to find them by name.
    kind.readsBackEqual = [value](const std::string& text) {
        return json::parse(text).get<R>() == value;
    };
    // Replaces the hash of a mere copy with that of a value that went through a json tree, so a
    // member lost or changed on the way that takes part in the hash shows up here too.
    kind.sameHash = [value] { return hashValue(json(value).get<R>()) == hashValue(value); };
    // The text writer writes the very text of the tree.
    const auto tree = kind.write;
    // tree is a copy of the earlier callback, taken before this assignment; calling kind.write
    // from inside would recurse without end. If the two writers disagree, the result is a message
    // with the other text, which then fails the comparison with the literal and shows the
    // difference.
    kind.write = [value, tree] {
        JsonTextWriter w;
        writeJsonText(w, value);
        const std::string written = tree();
        return w.text() == written ? written : "text writer differs: " + w.text();
    };
    return kind;
}

// The log entry goes to the backend as a plain JSON tree.
RecordKind logEntry(BackLogModel value) {
    // Keeps the toString and hash callbacks and replaces only the writer. toJson gives the keys
    // sorted by name, eventName first, which differs from the order of the toString form.
    RecordKind kind = writtenRecord(value);
    kind.write = [value] { return value.toJson().dump(); };
    return kind;
}

// The listing has three ways out, toJson, toStoreText and toStoreJson, and two ways in. This
// adapter lets one case hold them all to the same result.
RecordKind listingState(FileManagerState value) {
    return {[value] {
                const std::string tree = value.toJson().dump();
                // Compared character by character, so the directly written text must match the
                // tree's dump in key order, escapes and number format, not just in meaning.
                if (value.toStoreText() != tree)
                    return "store text differs: " + value.toStoreText();
                // Here the comparison is between trees, after parsing. The message below is
                // wrapped in std::string because all returns of a lambda without a declared return
                // type must have the same type.
                if (json::parse(tree) != value.toStoreJson())
                    return std::string("store tree differs");
                return tree;
            },
            [value](const std::string& text) {
                // Reads the same text once through a parsed tree and once directly, and both
                // results must equal the original. Because of the && the direct reader runs only
                // if the first one agrees.
                return FileManagerState::fromJson(json::parse(text)) == value &&
                       FileManagerState::fromStoreText(text) == value;
            },
            nullptr, nullptr};
}

// For a state that converts through its own toJson and a static fromJson, which the record
// template does not call. Its expected text has sorted keys: openTabs before tabViews, and config,
// id, name within a tab.
RecordKind tabsState(TabsManagerState value) {
    return {[value] { return value.toJson().dump(); },
            [value](const std::string& text) {
                return TabsManagerState::fromJson(json::parse(text)) == value;
            },
            nullptr, nullptr};
}

// Works like tabsState. The two empty callbacks make the loop skip the hash check, and the case
// has to leave its expected text at nullptr.
RecordKind settingsState(AppSettingsState value) {
    return {[value] { return value.toJson().dump(); },
            [value](const std::string& text) {
                return AppSettingsState::fromJson(json::parse(text)) == value;
            },
            nullptr, nullptr};
}

// The same pattern for a state with a single member; dark mode is expected as
// {"currentMode":"dark"}.
RecordKind themeState(ThemeState value) {
    return {[value] { return value.toJson().dump(); },
            [value](const std::string& text) {
                return ThemeState::fromJson(json::parse(text)) == value;
            },
            nullptr, nullptr};
}

}  // namespace

// Every record kind: the value built here is written as the committed text (the stored data and
// the backend peer rely on the keys, their order, nulls and dates), reads back equal, and shows
// the committed text form.
TEST(RecordRoundTrip, EveryRecordWritesItsFixedFormAndReadsBackEqual) {
    // One row of the table. The expected strings are literals and not computed, so a change in a
    // writer cannot change the expectation along with it.
    struct Case {
        // Used only for the trace, to tell which row a failure belongs to.
        const char* name;
        RecordKind kind;
        // Compared byte for byte with the output of dump(), which has no spaces or line breaks
        // when called without an indent. The literal must therefore not be reformatted.
        const char* json;
        const char* text;  // nullptr: not checked here
    };
    // The samples are built while this table is initialized, but writing and reading happen later
    // in the loop. In the raw strings a \" is really a backslash and a quote, as JSON needs it.
    // Such a string ends at the first closing parenthesis followed by a quote, so a text
    // containing that pair would need a custom delimiter.
    const Case cases[] = {
        {"FileUser", record(sampleUser()),
         R"({"email":"ada@example.test","id":"u-1","displayName":"Ada \"Lovelace\" Ä","photoLink":"https://photos.test/1","driveId":"drive-1"})",
         R"(FileUser(email: ada@example.test, id: u-1, displayName: Ada "Lovelace" Ä, photoLink: https://photos.test/1, driveId: drive-1))"},
        {"FileManagerFile", record(sampleFile()),
         R"({"name":"Report 😀.pdf","id":"file-1","lastModified":"2024-03-05T14:07:09.120456Z","creatad":"2024-03-05T14:07:09.000Z","size":9007199254740993,"parentId":"dir-1","isNew":true,"revisionId":"rev-2","canWrite":false,"hidden":true,"tags":[{"text":"Invoice","value":"7","tagType":"documentType","id":7}],"createdBy":{"email":"ada@example.test","id":"u-1","displayName":"Ada \"Lovelace\" Ä","photoLink":"https://photos.test/1","driveId":"drive-1"},"lastModifiedBy":{"email":null,"id":"u-2","displayName":"Bob","photoLink":null,"driveId":null},"webViewLink":"https://view.test/1","path":"/Docs/Report.pdf","recycledBy":"Ada","recyclingDate":"0001-01-01T00:00:00.000Z"})",
         R"(FileManagerFile(name: Report 😀.pdf, id: file-1, lastModified: 2024-03-05T14:07:09.120456Z, creatad: 2024-03-05T14:07:09.000Z, size: 9007199254740993, parentId: dir-1, isNew: true, revisionId: rev-2, canWrite: false, hidden: true, tags: [{"text":"Invoice","value":"7","tagType":"documentType","id":7}], createdBy: FileUser(email: ada@example.test, id: u-1, displayName: Ada "Lovelace" Ä, photoLink: https://photos.test/1, driveId: drive-1), lastModifiedBy: FileUser(email: null, id: u-2, displayName: Bob, photoLink: null, driveId: null), webViewLink: https://view.test/1, path: /Docs/Report.pdf, recycledBy: Ada, recyclingDate: 0001-01-01T00:00:00.000Z))"},
        {"FileManagerDirectory", record(sampleFolder()),
         R"({"name":"Docs","id":"dir-1","directories":[{"name":"Sub","id":"dir-2","directories":[],"files":[],"isRoot":false,"lastModified":"1970-01-01T00:00:00.000Z","creatad":"1969-12-31T23:59:59.999999Z","size":0,"canWrite":true,"hidden":false,"isNew":false,"repositoryNextLink":null,"webUrl":null,"path":null,"parentId":null,"createdBy":null,"lastModifiedBy":null,"itemsCount":null,"recycledBy":null,"recyclingDate":null}],"files":[{"name":"Report 😀.pdf","id":"file-1","lastModified":"2024-03-05T14:07:09.120456Z","creatad":"2024-03-05T14:07:09.000Z","size":9007199254740993,"parentId":"dir-1","isNew":true,"revisionId":"rev-2","canWrite":false,"hidden":true,"tags":[{"text":"Invoice","value":"7","tagType":"documentType","id":7}],"createdBy":{"email":"ada@example.test","id":"u-1","displayName":"Ada \"Lovelace\" Ä","photoLink":"https://photos.test/1","driveId":"drive-1"},"lastModifiedBy":{"email":null,"id":"u-2","displayName":"Bob","photoLink":null,"driveId":null},"webViewLink":"https://view.test/1","path":"/Docs/Report.pdf","recycledBy":"Ada","recyclingDate":"0001-01-01T00:00:00.000Z"}],"isRoot":true,"lastModified":"2023-11-14T22:13:20.000Z","creatad":"2020-09-13T12:26:40.000Z","size":12,"canWrite":false,"hidden":true,"isNew":true,"repositoryNextLink":"https://next.test/?skip=1","webUrl":"https://web.test/docs","path":"/Docs","parentId":"root","createdBy":{"email":"ada@example.test","id":"u-1","displayName":"Ada \"Lovelace\" Ä","photoLink":"https://photos.test/1","driveId":"drive-1"},"lastModifiedBy":null,"itemsCount":2,"recycledBy":"Bob","recyclingDate":"2023-11-14T22:13:20.000001Z"})",
         R"(FileManagerDirectory(name: Docs, id: dir-1, isRoot: true))"},
        {"SortColumnDetails", record(SortColumnDetails{"size", SortDirection::descending}),
         R"({"name":"size","sortDirection":"descending"})", nullptr},
        {"FileManagerState", listingState(sampleListing()),
         R"({"directory":{"name":"Docs","id":"dir-1","directories":[{"name":"Sub","id":"dir-2","directories":[],"files":[],"isRoot":false,"lastModified":"1970-01-01T00:00:00.000Z","creatad":"1969-12-31T23:59:59.999999Z","size":0,"canWrite":true,"hidden":false,"isNew":false,"repositoryNextLink":null,"webUrl":null,"path":null,"parentId":null,"createdBy":null,"lastModifiedBy":null,"itemsCount":null,"recycledBy":null,"recyclingDate":null}],"files":[{"name":"Report 😀.pdf","id":"file-1","lastModified":"2024-03-05T14:07:09.120456Z","creatad":"2024-03-05T14:07:09.000Z","size":9007199254740993,"parentId":"dir-1","isNew":true,"revisionId":"rev-2","canWrite":false,"hidden":true,"tags":[{"text":"Invoice","value":"7","tagType":"documentType","id":7}],"createdBy":{"email":"ada@example.test","id":"u-1","displayName":"Ada \"Lovelace\" Ä","photoLink":"https://photos.test/1","driveId":"drive-1"},"lastModifiedBy":{"email":null,"id":"u-2","displayName":"Bob","photoLink":null,"driveId":null},"webViewLink":"https://view.test/1","path":"/Docs/Report.pdf","recycledBy":"Ada","recyclingDate":"0001-01-01T00:00:00.000Z"}],"isRoot":true,"lastModified":"2023-11-14T22:13:20.000Z","creatad":"2020-09-13T12:26:40.000Z","size":12,"canWrite":false,"hidden":true,"isNew":true,"repositoryNextLink":"https://next.test/?skip=1","webUrl":"https://web.test/docs","path":"/Docs","parentId":"root","createdBy":{"email":"ada@example.test","id":"u-1","displayName":"Ada \"Lovelace\" Ä","photoLink":"https://photos.test/1","driveId":"drive-1"},"lastModifiedBy":null,"itemsCount":2,"recycledBy":"Bob","recyclingDate":"2023-11-14T22:13:20.000001Z"},"loading":false,"loadingMore":true,"navigation":[{"name":"Root","id":"root","directories":[],"files":[],"isRoot":true,"lastModified":"1970-01-01T00:00:00.000Z","creatad":"1970-01-01T00:00:00.000Z","size":0,"canWrite":true,"hidden":false,"isNew":false,"repositoryNextLink":null,"webUrl":null,"path":null,"parentId":null,"createdBy":null,"lastModifiedBy":null,"itemsCount":null,"recycledBy":null,"recyclingDate":null}],"customFields":[{"customFieldName":"Amount"}],"hasError":true,"errorMessage":"Not found","exceptionCode":404,"sortColumnDetails":{"name":"size","sortDirection":"descending"},"directoryFilter":"rep","navigationHistory":[{"name":"Root","id":"root","directories":[],"files":[],"isRoot":true,"lastModified":"1970-01-01T00:00:00.000Z","creatad":"1970-01-01T00:00:00.000Z","size":0,"canWrite":true,"hidden":false,"isNew":false,"repositoryNextLink":null,"webUrl":null,"path":null,"parentId":null,"createdBy":null,"lastModifiedBy":null,"itemsCount":null,"recycledBy":null,"recyclingDate":null}],"navigationHistoryIndex":0,"viewMode":"tileBig","directoryHasMoreItems":false})",
         nullptr},
        {"TabsManagerState", tabsState(sampleTabs()),
         R"({"openTabs":{"0":"tab-1","10":"tab-2"},"tabViews":[[{"config":{"lib":{"description":"All documents","id":"L1","isGlobalLibrary":false,"name":"Documents","rootId":"root-7","webUrl":"https://a.test/l1"},"site":{"description":"The site","displayName":"Site","id":"S1","jsonObj":{"a":[true,null],"z":1},"webUrl":"https://a.test"},"tenantId":"T1"},"id":"tab-1","name":"Docs"},{"config":null,"id":"tab-2","name":null}],[]]})",
         nullptr},
        {"BaseAuthConfig",
         record(sampleConnection().authConfig.value()), R"({"key":"dorvik","authType":"basic","authorizationEndpoint":"https://auth.test/authorize","tokenEndpoint":"https://auth.test/token","clientId":"client","scope":["openid","offline_access"],"userDisplayNameTokenProperty":"name","userIdTokenPropertyName":"sub","iconPath":"assets/images/provider_icons/dorvik.png","clientSecret":null,"isSingleLibrary":true,"secret":null,"host":"store.test","isIdTokenSupported":false,"friendlyName":"Individual Storage","signInImage":"assets/images/sign_in.png","signInProvider":"dorvik","isAiConnection":false})",
         nullptr},
        {"TenantInfo", record(sampleConnection()),
         R"({"tenantId":"T1","displayName":"Contoso","login":"ada@contoso.test","isPrimary":true,"key":"dorvik","customName":"Mine","authConfig":{"key":"dorvik","authType":"basic","authorizationEndpoint":"https://auth.test/authorize","tokenEndpoint":"https://auth.test/token","clientId":"client","scope":["openid","offline_access"],"userDisplayNameTokenProperty":"name","userIdTokenPropertyName":"sub","iconPath":"assets/images/provider_icons/dorvik.png","clientSecret":null,"isSingleLibrary":true,"secret":null,"host":"store.test","isIdTokenSupported":false,"friendlyName":"Individual Storage","signInImage":"assets/images/sign_in.png","signInProvider":"dorvik","isAiConnection":false},"tenantPrefix":"pc"})",
         R"(TenantInfo(tenantId: T1, displayName: Contoso, login: ada@contoso.test, isPrimary: true, key: dorvik, customName: Mine, authConfig: BaseAuthConfig(key: dorvik, authType: AuthType.basic, authorizationEndpoint: https://auth.test/authorize, tokenEndpoint: https://auth.test/token, clientId: client, scope: [openid, offline_access], userDisplayNameTokenProperty: name, userIdTokenPropertyName: sub, iconPath: assets/images/provider_icons/dorvik.png, isSingleLibrary: true, host: store.test, isIdTokenSupported: false, friendlyName: Individual Storage, signInImage: assets/images/sign_in.png, signInProvider: dorvik, isAiConnection: false), tenantPrefix: pc))"},
        {"DocumentLibraryInfo", record(sampleLibrary()),
         R"({"lib":{"id":"L1","webUrl":"https://a.test/l1","name":"Documents","description":"All documents","isGlobalLibrary":false,"rootId":"root-7"},"site":{"id":"S1","webUrl":"https://a.test","displayName":"Site","description":"The site","jsonObj":{"a":[true,null],"z":1}},"tenantId":"T1"})", R"(DocumentLibraryInfo(lib: SharePointDocLibrary(id: L1, webUrl: https://a.test/l1, name: Documents, description: All documents, isGlobalLibrary: false, rootId: root-7), site: SharePointSite(id: S1, webUrl: https://a.test, displayName: Site, description: The site, jsonObj: {"a":[true,null],"z":1}), tenantId: T1))"},
        {"SharePointTenant", record(sampleGuestTenant()),
         R"({"tenantId":"G1","displayName":"Guest Org","defaultDomain":"guest.test","upn":"ada@guest.test"})",
         R"(SharePointTenant(tenantId: G1, displayName: Guest Org, defaultDomain: guest.test, upn: ada@guest.test))"},
        {"TenantLibraryInfo", writtenRecord(sampleChoice()),
         R"({"isTenantItem":false,"tenantId":"T1","docLibId":"L1"})",
         R"(TenantLibraryInfo(isTenantItem: false, tenantId: T1, docLibId: L1))"},
        {"LibrarySelectionItem", writtenRecord(sampleSelectionItem()),
         R"({"tenantId":"T1","id1":"L1","id2":"S1","title":"Documents","info":"Site"})",
         R"(LibrarySelectionItem(tenantId: T1, id1: L1, id2: S1, title: Documents, info: Site))"},
        {"DocumentLibrariesState", record(sampleRegistry()),
         R"({"myLibraries":[{"lib":{"id":"L1","webUrl":"https://a.test/l1","name":"Documents","description":"All documents","isGlobalLibrary":false,"rootId":"root-7"},"site":{"id":"S1","webUrl":"https://a.test","displayName":"Site","description":"The site","jsonObj":{"a":[true,null],"z":1}},"tenantId":"T1"}],"connections":[{"tenantId":"T1","displayName":"Contoso","login":"ada@contoso.test","isPrimary":true,"key":"dorvik","customName":"Mine","authConfig":{"key":"dorvik","authType":"basic","authorizationEndpoint":"https://auth.test/authorize","tokenEndpoint":"https://auth.test/token","clientId":"client","scope":["openid","offline_access"],"userDisplayNameTokenProperty":"name","userIdTokenPropertyName":"sub","iconPath":"assets/images/provider_icons/dorvik.png","clientSecret":null,"isSingleLibrary":true,"secret":null,"host":"store.test","isIdTokenSupported":false,"friendlyName":"Individual Storage","signInImage":"assets/images/sign_in.png","signInProvider":"dorvik","isAiConnection":false},"tenantPrefix":"pc"}],"lastCheck":"2026-07-01T23:59:01.005","selectedWorkspaceId":"T1","lastSelectedWorkspaceId":"T0","deviceId":"pc","appMode":"sharing"})", R"(DocumentLibrariesState(myLibraries: [DocumentLibraryInfo(lib: SharePointDocLibrary(id: L1, webUrl: https://a.test/l1, name: Documents, description: All documents, isGlobalLibrary: false, rootId: root-7), site: SharePointSite(id: S1, webUrl: https://a.test, displayName: Site, description: The site, jsonObj: {"a":[true,null],"z":1}), tenantId: T1)], connections: [TenantInfo(tenantId: T1, displayName: Contoso, login: ada@contoso.test, isPrimary: true, key: dorvik, customName: Mine, authConfig: BaseAuthConfig(key: dorvik, authType: AuthType.basic, authorizationEndpoint: https://auth.test/authorize, tokenEndpoint: https://auth.test/token, clientId: client, scope: [openid, offline_access], userDisplayNameTokenProperty: name, userIdTokenPropertyName: sub, iconPath: assets/images/provider_icons/dorvik.png, isSingleLibrary: true, host: store.test, isIdTokenSupported: false, friendlyName: Individual Storage, signInImage: assets/images/sign_in.png, signInProvider: dorvik, isAiConnection: false), tenantPrefix: pc)], lastCheck: 2026-07-01T23:59:01.005, selectedWorkspaceId: T1, lastSelectedWorkspaceId: T0, deviceId: pc, appMode: sharing))"},
        {"AppSettingsState", settingsState(sampleSettings()),
         R"({"directoryViewMode":"tile","fileManagerDefaultSortColumn":{"name":"lastModified","sortDirection":"descending"},"showHiddenElements":true,"smartSearchDefaultSortColumn":{"name":"TagsEdited","sortDirection":"descending"},"tagsCompactMode":"never"})",
         nullptr},
        {"ThemeState", themeState(ThemeState{ThemeMode::dark}), R"({"currentMode":"dark"})",
         nullptr},
        {"BackEndCustomFieldSelectionItem", record(sampleOption()),
         R"({"text":"Paid","color":"#43A047","order":2,"id":9,"info":"settled"})", nullptr},
        {"BackEndcustomFieldResult", record(sampleCustomField()),
         R"({"customFieldName":"Amount","customFieldId":42,"type":"double","typeNumber":3,"tenantId":"T1","docLibId":"L1","info":"Net amount","dropdownItems":[{"text":"Paid","color":"#43A047","order":2,"id":9,"info":"settled"}],"numberDisplayFormat":1,"customNumberPattern":"#,##0.00","decimalDigits":2,"isTemplate":false,"isAiImageLabelingTag":true,"mailOption":3,"exifKey":"Model","groupGuid":"g-1"})",
         nullptr},
        {"BackEndCustomFieldOrder", record(samplePlacement()),
         R"({"order":1,"required":true,"defaultValue":"0","customField":{"customFieldName":"Amount","customFieldId":42,"type":"double","typeNumber":3,"tenantId":"T1","docLibId":"L1","info":"Net amount","dropdownItems":[{"text":"Paid","color":"#43A047","order":2,"id":9,"info":"settled"}],"numberDisplayFormat":1,"customNumberPattern":"#,##0.00","decimalDigits":2,"isTemplate":false,"isAiImageLabelingTag":true,"mailOption":3,"exifKey":"Model","groupGuid":"g-1"},"workflowManaged":true,"overAllSearchResults":true,"saveHistory":false,"mappedField":4,"dateFormat":"dd.MM.yyyy","dateFormatPath":"yyyy","isAiKeyColumn":true,"isAiPredictionColumn":true,"isAiContectColumn":true,"isExifTag":true,"isAiImageLabelingTag":true,"exifKey":"Model","groupGuid":"g-1","isTemplate":true})",
         nullptr},
        {"BackEndTagsGroup", record(sampleGroup()), R"({"name":"Main","guid":"g-1","order":3})",
         nullptr},
        {"BackEndDocumentTypeResult", record(sampleDocumentType()), R"({"name":"Invoice","description":"Incoming invoices","documentLibraryGuid":"L1","namingTemplate":"[[!42]]","pathTemplate":"/Invoices/[[!42]]","documentTypeId":7,"tenantId":"T1","isActive":true,"isAiActive":true,"isTemplate":true,"isTenantGlobal":true,"info":"Incoming invoices","customFields":[{"order":1,"required":true,"defaultValue":"0","customField":{"customFieldName":"Amount","customFieldId":42,"type":"double","typeNumber":3,"tenantId":"T1","docLibId":"L1","info":"Net amount","dropdownItems":[{"text":"Paid","color":"#43A047","order":2,"id":9,"info":"settled"}],"numberDisplayFormat":1,"customNumberPattern":"#,##0.00","decimalDigits":2,"isTemplate":false,"isAiImageLabelingTag":true,"mailOption":3,"exifKey":"Model","groupGuid":"g-1"},"workflowManaged":true,"overAllSearchResults":true,"saveHistory":false,"mappedField":4,"dateFormat":"dd.MM.yyyy","dateFormatPath":"yyyy","isAiKeyColumn":true,"isAiPredictionColumn":true,"isAiContectColumn":true,"isExifTag":true,"isAiImageLabelingTag":true,"exifKey":"Model","groupGuid":"g-1","isTemplate":true}],"tagGroups":[{"name":"Main","guid":"g-1","order":3}],"aiScanType":"LAST","aiScanPageNumberFirst":1,"aiScanPageNumberLast":3,"allowSubfolders":true,"isListType":true,"additionalTenants":"T2"})",
         nullptr},
        {"BackEndDocumentTypeSmallResult", record(sampleTypeReference()),
         R"({"name":"Invoice","description":"Incoming invoices","documentLibraryGuid":"L1","documentTypeId":7})",
         nullptr},
        {"BackEndDocumentLibaryResultResult", record(sampleLibraryReference()),
         R"({"documentLibraryGuid":"L1","siteName":"Site","tenantId":"T1"})", nullptr},
        {"BackEndQuickResult", record(sampleChip()),
         R"({"text":"Amount: 12","value":"12","tagType":"customField","customField":{"customFieldName":"Amount","customFieldId":42,"type":"double","typeNumber":3,"tenantId":"T1","docLibId":"L1","info":"Net amount","dropdownItems":[{"text":"Paid","color":"#43A047","order":2,"id":9,"info":"settled"}],"numberDisplayFormat":1,"customNumberPattern":"#,##0.00","decimalDigits":2,"isTemplate":false,"isAiImageLabelingTag":true,"mailOption":3,"exifKey":"Model","groupGuid":"g-1"},"fieldColor":"#1e88e5","multiTagItems":["1","2"],"id":5,"documentType":{"name":"Invoice","description":"Incoming invoices","documentLibraryGuid":"L1","namingTemplate":"[[!42]]","pathTemplate":"/Invoices/[[!42]]","documentTypeId":7,"tenantId":"T1","isActive":true,"isAiActive":true,"isTemplate":true,"isTenantGlobal":true,"info":"Incoming invoices","customFields":[{"order":1,"required":true,"defaultValue":"0","customField":{"customFieldName":"Amount","customFieldId":42,"type":"double","typeNumber":3,"tenantId":"T1","docLibId":"L1","info":"Net amount","dropdownItems":[{"text":"Paid","color":"#43A047","order":2,"id":9,"info":"settled"}],"numberDisplayFormat":1,"customNumberPattern":"#,##0.00","decimalDigits":2,"isTemplate":false,"isAiImageLabelingTag":true,"mailOption":3,"exifKey":"Model","groupGuid":"g-1"},"workflowManaged":true,"overAllSearchResults":true,"saveHistory":false,"mappedField":4,"dateFormat":"dd.MM.yyyy","dateFormatPath":"yyyy","isAiKeyColumn":true,"isAiPredictionColumn":true,"isAiContectColumn":true,"isExifTag":true,"isAiImageLabelingTag":true,"exifKey":"Model","groupGuid":"g-1","isTemplate":true}],"tagGroups":[{"name":"Main","guid":"g-1","order":3}],"aiScanType":"LAST","aiScanPageNumberFirst":1,"aiScanPageNumberLast":3,"allowSubfolders":true,"isListType":true,"additionalTenants":"T2"}})",
         nullptr},
        {"BackEndcustomFieldValueResult", writtenRecord(sampleValue()),
         R"({"value":"12.5","documentGuid":"doc-1","field":{"customFieldName":"Amount","customFieldId":42,"type":"double","typeNumber":3,"tenantId":"T1","docLibId":"L1","info":"Net amount","dropdownItems":[{"text":"Paid","color":"#43A047","order":2,"id":9,"info":"settled"}],"numberDisplayFormat":1,"customNumberPattern":"#,##0.00","decimalDigits":2,"isTemplate":false,"isAiImageLabelingTag":true,"mailOption":3,"exifKey":"Model","groupGuid":"g-1"}})",
         nullptr},
        {"BackLogModel", logEntry(sampleLogEntry()),
         R"({"eventName":"upload","logLevel":"WARNING","platform":"LINUX","stacktrace":"at main","text":"Disk full"})",
         R"(BackLogModel(logLevel: BackEndLogLevel.warning, platform: OS.linux, text: Disk full, stacktrace: at main, eventName: upload))"},
    };
    for (const auto& c : cases) {
        // Adds the record's name to failures reported in this turn of the loop; without it they
        // would all point at the same few lines.
        SCOPED_TRACE(c.name);
        // Written once and kept, so the reader below gets exactly the text that was compared with
        // the literal.
        const std::string written = c.kind.write();
        // EXPECT rather than ASSERT lets the loop go on, so one run can report several records
        // whose form has changed.
        EXPECT_EQ(written, c.json);
        // An empty callback marks a kind that is only written, such as TenantLibraryInfo or
        // BackLogModel.
        if (c.kind.readsBackEqual) {
            EXPECT_TRUE(c.kind.readsBackEqual(written));
        }
        if (c.text) {
            // toStdString gives UTF-8, which is what the literals with Ä and the emoji contain.
            EXPECT_EQ(c.kind.text().toStdString(), c.text);
        }
        // Empty for the listing, tabs, settings and theme states, which are compared by value
        // only.
        if (c.kind.sameHash) {
            EXPECT_TRUE(c.kind.sameHash());
        }
    }
}

// Outside input that does not fit is refused with the path of the field that was wrong.
TEST(RecordRoundTrip, MalformedInputNamesTheFieldThatWasWrong) {
    using Read = std::function<void(const json&)>;
    // The readers drop the value they produce, since only the exception matters. Giving them one
    // common signature lets a single table hold records, states and the backend form.
    const Read file = [](const json& j) { j.get<FileManagerFile>(); };
    const Read folder = [](const json& j) { j.get<FileManagerDirectory>(); };
    // Goes through text because fromStoreText takes the stored string, so these cases test the
    // direct text reader and not the one that works on a tree.
    const Read listing = [](const json& j) { FileManagerState::fromStoreText(j.dump()); };
    const Read registry = [](const json& j) { j.get<DocumentLibrariesState>(); };
    const Read tabs = [](const json& j) { TabsManagerState::fromJson(j); };
    const Read type = [](const json& j) { j.get<BackEndDocumentTypeResult>(); };
    const Read chip = [](const json& j) { j.get<BackEndQuickResult>(); };
    // Reads the backend's own form, with keys such as customFieldTypeENumber and
    // customFieldSelectionItems, so its cases use handwritten JSON instead of a sample.
    const Read serverValue = [](const json& j) { BackEndcustomFieldValueResult::fromBackEnd(j); };

    // The valid starting points. The first test shows that these samples read back, so a refusal
    // below comes from the one spot that a case changes.
    const json fileJson = sampleFile();
    const json folderJson = sampleFolder();
    const json listingJson = sampleListing().toStoreJson();
    const json registryJson = sampleRegistry();
    const json typeJson = sampleDocumentType();
    const json chipJson = sampleChip();
    // Replaces the value at one path. The document is taken by value, so the shared starting point
    // stays intact for the next case. The paths used below exist already; operator[] would
    // otherwise add a missing key instead of changing one.
    auto with = [](json j, const json::json_pointer& at, json value) {
        j[at] = std::move(value);
        return j;
    };
    // Removes one key by going to its parent and erasing the last part of the path. For
    // /files/0/createdBy/id the parent is the createdBy object; for /isNew it is the whole
    // document. The last part has to be an object key, since erasing by name does not work on an
    // array.
    auto without = [](json j, const json::json_pointer& at) {
        j[at.parent_pointer()].erase(at.back());
        return j;
    };
    // One kind of damage and the refusal it must cause.
    struct Case {
        const char* name;
        Read read;
        json input;
        // The whole message, path included: keys are joined by dots and list positions stand in
        // brackets counted from 0, as in tags[0].value. An error in the outermost value has no
        // path in front.
        const char* message;
        // Also decides the exception type: true stands for RecordArgumentError, false for
        // JsonFieldError. Most rows rely on the default.
        bool outsideTable = false;  // a value outside an enumeration's table
    };
    // The numbers are picked to expose silent conversions. 4294967297 is 2^32 + 1 and would become
    // 1 if cut to 32 bits, a value that looks valid; the largest unsigned 64-bit number would turn
    // into -1 as a signed one. A missing key, a null and a wrong type have separate messages,
    // although a tag without its value is reported as "expected a text" and not as missing.
    const Case cases[] = {
        {"not an object", file, json::array(), "expected an object"},
        {"text for a number", file, with(fileJson, "/size"_json_pointer, "3"),
         "size: expected an integer"},
        {"fraction for an integer", file, with(fileJson, "/size"_json_pointer, 3.5),
         "size: expected an integer"},
        {"above 64 bits", file,
         with(fileJson, "/size"_json_pointer, std::numeric_limits<std::uint64_t>::max()),
         "size: expected an integer from -9223372036854775808 to 9223372036854775807, got "
         "18446744073709551615"},
        {"required key missing", file, without(fileJson, "/isNew"_json_pointer), "isNew: missing"},
        {"required key null", file, with(fileJson, "/name"_json_pointer, nullptr),
         "name: expected a value, not null"},
        {"date that is no date", file, with(fileJson, "/creatad"_json_pointer, "soon"),
         "creatad: expected an ISO 8601 date-time within the years -290308 to 294247"},
        {"tag without value", file, without(fileJson, "/tags/0/value"_json_pointer),
         "tags[0].value: expected a text"},
        {"user without id", folder, without(folderJson, "/files/0/createdBy/id"_json_pointer),
         "files[0].createdBy.id: missing"},
        {"nested folder", folder, with(folderJson, "/directories/0/isRoot"_json_pointer, "yes"),
         "directories[0].isRoot: expected a boolean"},
        {"stored listing child", listing,
         with(listingJson, "/directory/files/0/lastModifiedBy/displayName"_json_pointer, 1),
         "directory.files[0].lastModifiedBy.displayName: expected a text"},
        {"stored listing view mode", listing, with(listingJson, "/viewMode"_json_pointer, "grid"),
         "viewMode: invalid value \"grid\", supported values: list, tile, tileBig", true},
        {"exception code past 32 bits", listing,
         with(listingJson, "/exceptionCode"_json_pointer, 4294967297),
         "exceptionCode: expected an integer from -2147483648 to 2147483647, got 4294967297"},
        {"scope entry", registry,
         with(registryJson, "/connections/0/authConfig/scope/1"_json_pointer, false),
         "connections[0].authConfig.scope[1]: expected a text"},
        {"app mode", registry, with(registryJson, "/appMode"_json_pointer, "guest"),
         "appMode: invalid value \"guest\", supported values: normal, sharing", true},
        {"last check", registry, with(registryJson, "/lastCheck"_json_pointer, "later"),
         "lastCheck: expected an ISO 8601 date"},
        {"pane index", tabs, json::parse(R"({"tabViews":[],"openTabs":{"x":"t"}})"),
         "openTabs.x: expected a pane index as the key"},
        {"tab of a pane", tabs, json::parse(R"({"tabViews":[[{"name":"n"}]],"openTabs":{}})"),
         "tabViews[0][0].id: missing"},
        {"field id past 32 bits", type,
         with(typeJson, "/customFields/0/customField/typeNumber"_json_pointer, 4294967297),
         "customFields[0].customField.typeNumber: expected an integer from -2147483648 to "
         "2147483647, got 4294967297"},
        {"mail option", type,
         with(typeJson, "/customFields/0/customField/mailOption"_json_pointer, 5),
         "customFields[0].customField.mailOption: invalid value 5, supported values: 0, 1, 2, 3, 4",
         true},
        {"scan type", type, with(typeJson, "/aiScanType"_json_pointer, "SOME"),
         "aiScanType: invalid value \"SOME\", supported values: ALL, FIRST, LAST", true},
        {"chip tag type", chip, with(chipJson, "/tagType"_json_pointer, "x"),
         "tagType: invalid value \"x\", supported values: documentType, customField, tag", true},
        {"chip item", chip, with(chipJson, "/multiTagItems/1"_json_pointer, 2),
         "multiTagItems[1]: expected a text"},
        {"server field id", serverValue,
         json::parse(R"({"value":1,"customField":{"customFieldTypeENumber":0}})"),
         "customField.customFieldId: missing"},
        {"server option order", serverValue,
         json::parse(R"({"customField":{"customFieldId":1,"customFieldTypeENumber":0,
             "customFieldSelectionItems":[{"order":1,"id":1},{"id":2}]}})"),
         "customField.customFieldSelectionItems[1].order: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Has to throw. An exception of a type not caught below leaves the loop and fails the
            // test, so the remaining cases would not run.
            c.read(c.input);
            // Reached only when the reader accepted the damaged input. It records a failure
            // without throwing, so the next case still runs.
            ADD_FAILURE() << "read without an error";
        } catch (const RecordArgumentError& e) {
            // A value outside an enumeration's table is the only fault that may arrive as this
            // type; any other case ending here fails even if its message matches.
            EXPECT_TRUE(c.outsideTable);
            // The std::string makes EXPECT_EQ compare characters; with two char pointers it would
            // compare addresses.
            EXPECT_EQ(std::string(e.what()), c.message);
        } catch (const JsonFieldError& e) {
            // The reverse check: an enumeration fault must not arrive as an ordinary field error.
            EXPECT_FALSE(c.outsideTable);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Integers keep their member's range; the edges themselves still read.
TEST(RecordRoundTrip, IntegersAtTheEdgesOfTheirRange) {
    // One listing is reused and only its exception code changes, so the rest of the state stays
    // valid in both turns.
    FileManagerState listing = sampleListing();
    for (const int code : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        listing.exceptionCode = code;
        // Goes through the tree form without text in between, so it tests the range check of the
        // reader alone. The limits themselves must pass; an error case above shows that 4294967297
        // does not.
        EXPECT_EQ(FileManagerState::fromJson(listing.toStoreJson()).exceptionCode, code);
    }
    FileManagerFile f = sampleFile();
    // Zero is included beside the two limits as the plain case between them.
    for (const qint64 size :
         {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), qint64(0)}) {
        f.size = size;
        // Through a tree only, where the library stores the signed value as it is.
        EXPECT_EQ(json(f).get<FileManagerFile>().size, size);
        // Through text, where the digits are printed and parsed again. The parser stores numbers
        // that are not negative as unsigned, so the largest value reaches the reader in another
        // number kind than in the line above and must still be accepted.
        EXPECT_EQ(json::parse(ordered_json(f).dump()).get<FileManagerFile>().size, size);
    }
    // Starts as a valid group with order 3, so the exceptions below can only come from the
    // replaced order.
    json group = sampleGroup();
    // The conversion to 64 bits comes before the addition, because adding 1 to the largest int
    // would overflow, which is undefined. The result is 2147483648, one past the limit.
    group["order"] = std::uint64_t(std::numeric_limits<int>::max()) + 1;
    EXPECT_THROW(group.get<BackEndTagsGroup>(), JsonFieldError);
    // The same on the lower side: -2147483649, widened first for the same reason. The key is
    // overwritten, so nothing remains of the previous value.
    group["order"] = std::int64_t(std::numeric_limits<int>::min()) - 1;
    EXPECT_THROW(group.get<BackEndTagsGroup>(), JsonFieldError);
}
