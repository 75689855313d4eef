/*
 * Checks the decisions behind the smart-search screens without any widgets: chips and suggestion
 * lists, the extended-search form, the result grid and the saved-view lists. Small builders make
 * fields, types and conditions, and three shared fields tie them together by their ids. Each test
 * sets up its own state and depends on no other test. Inside the form test the order of calls
 * matters, because each step goes on from the form the step before left behind.
 */
#include "features/smart_search/utils/filter_logic.h"

#include <gtest/gtest.h>

#include "features/smart_search/utils/document_type_filter_form.h"
#include "features/smart_search/utils/search_grid_logic.h"
#include "features/smart_search/utils/search_view_lists.h"

using namespace corvanta;
using namespace corvanta::smart_search;

namespace {

// The kind is stored as its number, the way a record carries it; the filter logic turns it back
// into a kind before it picks a date pattern.
BackEndcustomFieldResult field(int id, const char* name, AutoFormFieldType kind) {
    BackEndcustomFieldResult f;
    f.customFieldId = id;
    f.customFieldName = QString::fromUtf8(name);
    f.typeNumber = int(kind);
    return f;
}

// Types are made active because the lists drop inactive ones while the filter is collapsed.
// Without a library argument the type names no library, which the form test uses to get an empty
// result from submitLibraries.
BackEndDocumentTypeResult typeWith(int id, const char* name,
                                   std::vector<BackEndcustomFieldResult> fields,
                                   std::optional<QString> library = std::nullopt) {
    BackEndDocumentTypeResult t;
    t.documentTypeId = id;
    t.name = QString::fromUtf8(name);
    t.isActive = true;
    t.documentLibraryGuid = library;
    for (auto& f : fields) {
        // Fields sit in a type inside a placement record, and the availability checks read them
        // through it.
        BackEndCustomFieldOrder o;
        o.customField = f;
        t.customFields.push_back(o);
    }
    return t;
}

// The field must have an id, as it is dereferenced for the key name. No display value is set, so
// the chip texts come from the stored values. The second value matters only for "between".
BackEndFilterOperation condition(const BackEndcustomFieldResult& f, FilterOperator op,
                                 const char* v1, const char* v2 = "") {
    BackEndFilterOperation row;
    row.keyName = QString::number(*f.customFieldId);
    row.customField = f;
    row.filterOperator = op;
    row.value1 = QString::fromUtf8(v1);
    row.value2 = QString::fromUtf8(v2);
    return row;
}

// The ids must stay distinct, since conditions and sort keys find their field by id and not by
// name.
const auto kDue = field(12, "Due", AutoFormFieldType::date);
const auto kStatus = field(13, "Status", AutoFormFieldType::select);
const auto kAmount = field(14, "Amount", AutoFormFieldType::doubleNumber);

}  // namespace

// Chips of an extended search: keys and conditions of fields the view's types no longer have
// are marked; the default keys never are; dates show in the local forms.
TEST(FilterLogicTest, NotAvailableMarksAndValueForms) {
    // The view's only type has field 12 (Due). The key and the condition on field 13 (Status)
    // therefore have nothing to refer to, while the key on 12 and the default key do.
    SearchView view;
    view.selectedDocumentTypes = {typeWith(7, "Invoice", {kDue})};
    BackEndOrderOperation byStatus = BackEndOrderOperation::fromCustomField(kStatus);
    BackEndOrderOperation byDue = BackEndOrderOperation::fromCustomField(kDue);
    view.orderOperations = {byStatus, byDue, defaultOrderOperations()[2]};
    view.filterOperations = {condition(kStatus, FilterOperator::equals, "Open")};
    EXPECT_TRUE(orderOperationNotAvailable(view, byStatus));
    EXPECT_FALSE(orderOperationNotAvailable(view, byDue));
    EXPECT_FALSE(orderOperationNotAvailable(view, defaultOrderOperations()[2]));
    EXPECT_TRUE(filterOperationNotAvailable(view, view.filterOperations[0]));
    // With keys and conditions gone the view is no longer an extended search, so the very key that
    // was marked above is not marked here, although its field is still missing.
    SearchView plain = view;
    plain.orderOperations.clear();
    plain.filterOperations.clear();
    EXPECT_FALSE(orderOperationNotAvailable(plain, byStatus));

    // The two values use different stored forms, a date-time with milliseconds and a bare day;
    // both must come out in the same day form.
    const auto between =
        condition(kDue, FilterOperator::between, "2024-03-05T00:00:00.000", "2024-03-31");
    // Index 1 makes this a second condition, which is what brings in the combine word; the same
    // row at index 0 has none.
    const auto text = conditionText(between, 1);
    EXPECT_EQ(text.value1, "05.03.2024");
    EXPECT_EQ(text.value2, "31.03.2024");
    EXPECT_FALSE(text.combine.isEmpty());
    EXPECT_TRUE(conditionText(between, 0).combine.isEmpty());
    // An amount with a decimal comma belongs to no date kind and must pass through untouched.
    EXPECT_EQ(formatFilterValue(condition(kAmount, FilterOperator::equals, "1,5"), "1,5"), "1,5");
    EXPECT_EQ(formatFilterValue(between, "no date"), "no date");
}

// The suggestions dialog matches what an entry shows, ignoring case, not its record's text.
TEST(FilterLogicTest, SuggestionsMatchTheShownTextOnly) {
    // The view is left empty, so it is no extended search and the entries come from
    // allDocumentTypes. Nothing is chosen, so the sort keys are "1 contract", "1 invoice" and "1
    // report", and Contract leads although it was put in second.
    SmartSearchState state;
    state.allDocumentTypes = {typeWith(1, "Invoice", {}), typeWith(2, "Contract", {}),
                              typeWith(3, "Report", {})};
    DocumentLibrariesState libraries;
    const auto entries = suggestionEntries(FilterSuggestionsType::documentType, state, libraries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Contract");
    // The expected lists follow the letters in the names: "o" is in all three, "e" is in Invoice
    // and Report but not in Contract. The last two queries would match only if an entry were
    // searched by a printed form of its record.
    const std::pair<const char*, std::vector<QString>> queries[] = {
        {"", {"Contract", "Invoice", "Report"}},
        {"o", {"Contract", "Invoice", "Report"}},
        {"INV", {"Invoice"}},
        {"e", {"Invoice", "Report"}},
        {"BackEndDocumentTypeResult", {}},
        {"name:", {}},
    };
    for (const auto& [query, expected] : queries) {
        std::vector<QString> shown;
        for (const auto& e : filterEntries(entries, QString::fromUtf8(query)))
            shown.push_back(e.text);
        EXPECT_EQ(shown, expected) << query;
    }
}

// The library filter marks each library the view keeps, also where the view's record of it
// differs from the registry's (a saved view names its libraries by id, without their web
// addresses or descriptions), and the marked ones come first.
TEST(FilterLogicTest, LibraryFilterMarksTheChosenLibrariesById) {
    // All libraries share the connection T1, so that part of the sort key is the same for each and
    // the site name decides the order.
    DocumentLibrariesState libraries;
    TenantInfo sp;
    sp.tenantId = QStringLiteral("T1");
    sp.displayName = QStringLiteral("Contoso");
    sp.key = QStringLiteral("SP");
    libraries.connections = std::vector<TenantInfo>{sp};
    const auto library = [](const char* id, const char* site) {
        DocumentLibraryInfo d;
        d.lib.id = QString::fromUtf8(id);
        d.lib.name = QString::fromUtf8(id);
        d.lib.webUrl = QStringLiteral("https://contoso.test/") + QString::fromUtf8(id);
        d.site.id = QString::fromUtf8(site);
        d.site.displayName = QString::fromUtf8(site);
        d.tenantId = QStringLiteral("T1");
        return d;
    };
    // The chosen library is the one whose site sorts last: Finance, Legal, Sales. It can come
    // first only through its mark.
    libraries.myLibraries = {library("Invoices", "Finance"), library("Contracts", "Legal"),
                             library("Offers", "Sales")};
    struct Case {
        const char* name;
        DocumentLibraryInfo kept;
    };
    // Tenant, web address and the site's display name stay unset, so this record is not equal to
    // the registry's and only a comparison by id can find it.
    DocumentLibraryInfo asSaved;  // as a saved view reads back: the ids and names only
    asSaved.lib.id = QStringLiteral("Offers");
    asSaved.lib.name = QStringLiteral("Offers");
    asSaved.site.id = QStringLiteral("Sales");
    for (const Case& c : {Case{"chosen in the filter", libraries.myLibraries[2]},
                          Case{"kept by a saved view", asSaved}}) {
        SCOPED_TRACE(c.name);
        SmartSearchState state;
        state.activeSearchView.selectedDrives = {c.kept};
        const auto entries =
            suggestionEntries(FilterSuggestionsType::documentLibrary, state, libraries);
        ASSERT_EQ(entries.size(), 3u);
        std::vector<std::pair<QString, bool>> shown;
        // Entries of the library kind always carry their library, so the dereference holds.
        for (const auto& e : entries) shown.emplace_back(e.library->lib.id, e.chosen);
        // Offers leads with the key "0 contoso sales"; then "1 contoso finance" precedes "1
        // contoso legal", which puts Invoices before Contracts.
        EXPECT_EQ(shown, (std::vector<std::pair<QString, bool>>{
                             {"Offers", true}, {"Invoices", false}, {"Contracts", false}}));
    }
}

// The extended-search form: opening keeps stored directions; apply needs a type and a valid
// condition or a key; a late reload of an earlier choice changes nothing; a reload of the chosen
// type keeps what still fits.
TEST(DocumentTypeFilterFormTest, OpeningReloadsAndValidity) {
    // Status is the one field both types have, so a condition on it can outlive the change from
    // Invoice to Contract, while Due exists only in Invoice.
    const auto invoice = typeWith(7, "Invoice", {kDue, kStatus}, QStringLiteral("lib-1"));
    const auto contract = typeWith(8, "Contract", {kStatus, kAmount});
    SearchView view;
    view.selectedDocumentTypes = {invoice};
    BackEndOrderOperation byDue = BackEndOrderOperation::fromCustomField(kDue);
    // Descending differs from the direction a key starts with, so the check below shows that the
    // stored direction was taken over.
    byDue.desc = true;
    view.orderOperations = {byDue};
    // The second row is left incomplete on purpose: one unfinished condition makes the whole form
    // invalid, even beside a finished one and a chosen key.
    view.filterOperations = {condition(kStatus, FilterOperator::equals, "Open"),
                             condition(kDue, FilterOperator::between, "2024-01-01", "")};
    auto form = DocumentTypeFilterForm::open(view);
    ASSERT_EQ(form.selectOrderOperations().size(), 1u);
    EXPECT_TRUE(form.selectOrderOperations()[0].desc);
    EXPECT_FALSE(form.filterIsValid());  // "between" without a second value
    form.setCondition(1, condition(kDue, FilterOperator::between, "2024-01-01", "2024-01-31"));
    EXPECT_TRUE(form.filterIsValid());

    // The user picks Contract; the opening's reload of Invoice arrives late.
    form.chooseType(contract);
    // The form now awaits type 8, so the answer for 7 must not bring Invoice back.
    form.applyReload(7, {invoice});
    EXPECT_EQ(form.documentType->name, "Contract");
    // This is the awaited answer. Applying it drops what refers to field 12, which Contract lacks:
    // the "between" condition and the only sort key.
    form.applyReload(8, {contract});
    EXPECT_EQ(form.documentType->name, "Contract");
    // Same type id: the status condition stays, the due condition and key go.
    EXPECT_EQ(form.filterOperations.size(), 1u);
    EXPECT_TRUE(form.selectOrderOperations().empty());
    // One finished condition is enough; no sort key is needed beside it.
    EXPECT_TRUE(form.filterIsValid());

    // A form opened from an empty view has no type, so there are no fields to set a condition on
    // and nothing to apply.
    auto bare = DocumentTypeFilterForm::open(SearchView{});
    EXPECT_FALSE(bare.canAddCondition());
    EXPECT_FALSE(bare.filterIsValid());
    bare.chooseType(invoice);
    // Six calls against a limit of five: the sixth must change nothing.
    for (int i = 0; i < 6; ++i) bare.addCondition();
    EXPECT_EQ(bare.filterOperations.size(), 5u);
    EXPECT_FALSE(bare.canAddCondition());
    bare.removeCondition(0);
    EXPECT_TRUE(bare.canAddCondition());
    // Clearing the blank rows leaves the sort keys as the only thing that can make the form valid
    // further down.
    bare.filterOperations.clear();
    bare.applyReload(7, {invoice});
    bare.setSelectedOrderKeys({"DocumentName", "FileCreated", "FileModified"});
    // Gap 2 lies between FileCreated and FileModified, counted while DocumentName is still in
    // place. Once that is taken out of position 0 the gap becomes position 1, so the name lands in
    // the middle and not at the end.
    bare.moveOrderKey(0, 2);
    EXPECT_EQ(bare.selectedOrderKeys, (QStringList{"FileCreated", "DocumentName", "FileModified"}));
    EXPECT_TRUE(bare.filterIsValid());
    DocumentLibraryInfo mine;
    mine.lib.id = QStringLiteral("lib-1");
    // Invoice names "lib-1" and the user has that library, so it is handed on. Contract names
    // none, so the same list gives nothing below.
    EXPECT_EQ(bare.submitLibraries({mine}).size(), 1u);
    bare.chooseType(contract);
    bare.applyReload(8, {contract});
    EXPECT_TRUE(bare.submitLibraries({mine}).empty());
}

// The grid's header presses cycle date columns descending, ascending, none and the name column
// ascending, descending, none; the widths add up to 991.
TEST(SearchGridLogicTest, HeaderPressesAndWidths) {
    const auto columns = searchGridColumns(SearchView{});
    EXPECT_EQ(searchGridWidth(columns), 991);
    SearchView withColumn;
    withColumn.customFields = {kDue};
    // One extra column adds 140 to the base width: 991 + 140 = 1131.
    EXPECT_EQ(searchGridWidth(searchGridColumns(withColumn)), 1131);
    // Columns are picked by position, so a change in the grid's column order has to be followed
    // here. The references point into the list above, which must outlive the rows.
    const auto& name = columns[2];
    const auto& edited = columns[4];
    BackEndOrderOperation sort;
    sort.keyName = QStringLiteral("TagsEdited");
    struct Row {
        const SearchGridColumnInfo* column;
        std::optional<BackEndOrderOperation> current;
        SortPress expected;
    };
    auto desc = sort;
    desc.desc = true;
    auto byName = sort;
    byName.keyName = QStringLiteral("DocumentName");
    auto byNameDesc = byName;
    byNameDesc.desc = true;
    // Each row gives the pressed column, the sort before the press and the expected result. A sort
    // on another column counts as none: with the name sorted, a press on the edited column starts
    // its cycle at descending. The first column does not sort at all and gives an empty press.
    const Row rows[] = {
        {&edited, std::nullopt, {SortPress::Kind::sort, true}},
        {&edited, desc, {SortPress::Kind::sort, false}},
        {&edited, sort, {SortPress::Kind::clear, false}},
        {&name, std::nullopt, {SortPress::Kind::sort, false}},
        {&name, byName, {SortPress::Kind::sort, true}},
        {&name, byNameDesc, {SortPress::Kind::clear, false}},
        {&edited, byName, {SortPress::Kind::sort, true}},
        {&columns[0], std::nullopt, {}},
    };
    for (const auto& row : rows) EXPECT_EQ(headerPress(*row.column, row.current), row.expected);
    EXPECT_EQ(footerCountText(9960), "> 10.000");
    EXPECT_EQ(footerCountText(10000), "10000");
}

// A folder hit opens only with a name and path that neither climb nor stand still, and never
// on a local library.
TEST(SearchGridLogicTest, FolderHitsOpenOnlySafePaths) {
    // The starting hit is a well-formed folder, and each case below changes one thing, so a
    // refusal can be traced to that change.
    BackEndExternalDocumentResult hit;
    hit.isFolder = true;
    hit.documentName = QStringLiteral("2024");
    hit.externalPath = QStringLiteral("/drives/x/root:/Invoices");
    // The components name the parent here, so the folder's own name is added at the end.
    EXPECT_EQ(folderHitComponents(hit, {"Invoices"}, false, false),
              (QStringList{"Invoices", "2024"}));
    // With the first flag set the components already end with the folder, and its name must not be
    // added a second time.
    EXPECT_EQ(folderHitComponents(hit, {"Invoices", "2024"}, true, false),
              (QStringList{"Invoices", "2024"}));
    // One bad component refuses the whole path; it is not dropped to open what remains.
    EXPECT_FALSE(folderHitComponents(hit, {"Invoices", ".."}, false, false));
    EXPECT_FALSE(folderHitComponents(hit, {"."}, false, false));
    EXPECT_FALSE(folderHitComponents(hit, {"Invoices"}, false, true));
    auto unnamed = hit;
    // Without a name there is nothing to add to the parent, and opening the parent instead would
    // show the wrong folder.
    unnamed.documentName.reset();
    EXPECT_FALSE(folderHitComponents(unnamed, {"Invoices"}, false, false));
    auto dotted = hit;
    // The document's name has to meet the same rule as the path components.
    dotted.documentName = QStringLiteral("..");
    EXPECT_FALSE(folderHitComponents(dotted, {"Invoices"}, false, false));
}

// The saved-view tabs and their empty texts; the buttons beside the select.
TEST(SearchViewListsTest, TabsAndButtons) {
    SearchView publicFavorite;
    publicFavorite.id = 1;
    publicFavorite.name = QStringLiteral("Open invoices");
    publicFavorite.isPublic = true;
    publicFavorite.isFavorite = true;
    SearchView privateOne;
    privateOne.id = 2;
    privateOne.name = QStringLiteral("Mine");
    // Two views give one entry in each of three tabs, so a view can be listed in more than one
    // tab.
    const auto tabs = searchViewTabs({publicFavorite, privateOne}, std::nullopt);
    EXPECT_EQ(tabs[0].views.size(), 1u);
    EXPECT_EQ(tabs[1].views.size(), 1u);
    EXPECT_EQ(tabs[2].views.size(), 1u);
    // No view's name contains the query. The first tab then explains its emptiness with the query,
    // while the third tab's text leaves it out.
    const auto searched = searchViewTabs({publicFavorite}, QStringLiteral("zzz"));
    EXPECT_TRUE(searched[0].views.empty());
    EXPECT_TRUE(searched[0].emptyText.contains("zzz"));
    EXPECT_FALSE(searched[2].emptyText.contains("zzz"));

    SearchView empty;
    EXPECT_EQ(searchViewButtons(empty, false), SearchViewButtons{});
    EXPECT_EQ(searchViewButtons(empty, true), (SearchViewButtons{false, true, true, false}));
    // A copy of a saved view. Against the empty one the last button is added, and making it
    // editable then changes only the first.
    SearchView readOnly = publicFavorite;
    EXPECT_EQ(searchViewButtons(readOnly, true), (SearchViewButtons{false, true, true, true}));
    readOnly.editable = true;
    EXPECT_EQ(searchViewButtons(readOnly, true), (SearchViewButtons{true, true, true, true}));
}
