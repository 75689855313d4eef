/*
 * Turns a backend record into a SearchView and back into a save request, and builds the default
 * view. Reading is strict: small helpers fetch a key, check its type and hand list elements to the
 * models' own readers, and failures surface as JsonFieldError naming the key. Several lists travel
 * as JSON text inside the JSON record, so they are decoded a second time on reading and dumped
 * separately on writing. The request is not the mirror image of the response, since it sends ids
 * where the response carries whole objects.
 */
#include "models/search_view.h"

#include "utils/json_fields.h"

namespace corvanta {

namespace {

// Returns a reference into j, so j must outlive the result. A key that is present with null counts
// as found; the callers' type checks decide about it.
const json& keyOf(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) throw JsonFieldError(key, "missing");
    return *it;
}

bool booleanAt(const json& j, const char* key) {
    const json& v = keyOf(j, key);
    if (!v.is_boolean()) throw JsonFieldError(key, "expected a boolean");
    return v.get<bool>();
}

// The text form of any value ("name" may come as a number).
QString textForm(const json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return QStringLiteral("null");
    // A number becomes its JSON spelling, so 12 gives "12".
    return QString::fromStdString(v.dump());
}

// A list kept as JSON text inside the record: it must be there and decode to a list.
json decodedList(const json& j, const char* key) {
    const json& v = keyOf(j, key);
    if (!v.is_string()) throw JsonFieldError(key, "expected a JSON text");
    // The last argument turns parse exceptions off: broken text yields a discarded value, which
    // the next check reports under the key like any other field error.
    json decoded = json::parse(v.get<std::string>(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_array())
        throw JsonFieldError(key, "expected a JSON list");
    return decoded;
}

// Applies read to the elements in order and stops at the first failure, so the caller gets the
// full list or an exception, never a shortened list.
template <class T, class Read>
std::vector<T> readEach(const json& list, const char* key, Read read) {
    std::vector<T> out;
    std::size_t index = 0;
    for (const json& element : list) {
        try {
            out.push_back(read(element));
        } catch (JsonFieldError& e) {
            // The place is added from the inside out, first the position and then the list. A bad
            // third filter is thus reported with index 2 within "filterOperationsJsonText". The
            // error is caught by reference, so the bare throw passes on this same, extended
            // object.
            e.within(index);
            e.within(key);
            throw;
        } catch (const std::exception& e) {
            // Other exceptions, such as a type error of the JSON library, are recast so that
            // callers need to handle just one error type for a bad record.
            JsonFieldError error(key, e.what());
            throw error;
        }
        ++index;
    }
    return out;
}

std::string jsonText(const ordered_json& value) {
    return value.dump();
}

}  // namespace

SearchView SearchView::defaultView(const SortColumnDetails& defaultSort) {
    SearchView view;
    BackEndOrderOperation sort;
    sort.keyName = defaultSort.name;
    sort.desc = defaultSort.sortDirection == SortDirection::descending;
    // A default column that the grid's table doesn't know gets type -1; the sort is set all the
    // same.
    sort.type = SearchGridColums::getType(defaultSort.name);
    view.tableSortOperation = sort;
    return view;
}

// Fills a local view and returns it at the end, so a throw midway leaves nothing half-read behind.
SearchView SearchView::fromResponseMap(const json& j) {
    if (!j.is_object()) throw JsonFieldError("expected an object");
    SearchView view;
    const json& id = keyOf(j, "id");
    // Checked before get<int>, which would otherwise quietly cut a fraction: 3.7 is refused rather
    // than read as 3.
    if (!id.is_number_integer()) throw JsonFieldError("id", "expected an integer");
    view.id = id.get<int>();
    view.name = textForm(keyOf(j, "name"));
    view.editable = booleanAt(j, "editable");
    // The backend stores the opposite flag; toRequestMap negates it again on the way out.
    view.isPublic = !booleanAt(j, "isPrivate");
    view.isFavorite = booleanAt(j, "isFavorite");
    const json& drives = keyOf(j, "selectedDrives");
    if (!drives.is_array()) throw JsonFieldError("selectedDrives", "expected a list");
    view.selectedDrives = readEach<DocumentLibraryInfo>(
        drives, "selectedDrives", [](const json& e) { return DocumentLibraryInfo::fromJson(e); });
    const json& types = keyOf(j, "selectedDocumentTypes");
    if (!types.is_array()) throw JsonFieldError("selectedDocumentTypes", "expected a list");
    view.selectedDocumentTypes = readEach<BackEndDocumentTypeResult>(
        types, "selectedDocumentTypes",
        [](const json& e) { return BackEndDocumentTypeResult::fromBackEnd(e); });
    // This list and the next two must be present even when empty, as the text "[]"; an empty text
    // doesn't parse and throws.
    view.selectedTags =
        readEach<BackEndQuickResult>(decodedList(j, "selectedTagsJsonText"), "selectedTagsJsonText",
                                     [](const json& e) { return BackEndQuickResult::fromJson(e); });
    view.filterOperations = readEach<BackEndFilterOperation>(
        decodedList(j, "filterOperationsJsonText"), "filterOperationsJsonText",
        [](const json& e) { return BackEndFilterOperation::fromJson(e); });
    view.orderOperations = readEach<BackEndOrderOperation>(
        decodedList(j, "orderOperationsJsonText"), "orderOperationsJsonText",
        [](const json& e) { return BackEndOrderOperation::fromJson(e); });
    // The grid's sort, stored as one object; empty or absent: none.
    if (const auto it = j.find("tableSortOperationJsonText"); it != j.end() && !it->is_null()) {
        if (!it->is_string())
            throw JsonFieldError("tableSortOperationJsonText", "expected a JSON text");
        const std::string text = it->get<std::string>();
        // Empty text leaves the sort unset. The text "null" is different: it parses, but is no
        // object, and throws.
        if (!text.empty()) {
            const json decoded = json::parse(text, nullptr, false);
            if (decoded.is_discarded() || !decoded.is_object())
                throw JsonFieldError("tableSortOperationJsonText", "expected a JSON object");
            try {
                view.tableSortOperation = BackEndOrderOperation::fromJson(decoded);
            } catch (JsonFieldError& e) {
                e.within("tableSortOperationJsonText");
                throw;
            }
        }
    }
    // Unlike the other lists, this one may be absent or null, which leaves customFields empty.
    if (const auto it = j.find("selectedAddtionalCustomFields"); it != j.end() && !it->is_null()) {
        if (!it->is_array())
            throw JsonFieldError("selectedAddtionalCustomFields", "expected a list");
        view.customFields = readEach<BackEndcustomFieldResult>(
            *it, "selectedAddtionalCustomFields",
            [](const json& e) { return BackEndcustomFieldResult::fromBackEnd(e); });
    }
    return view;
}

// Leaves out editable and isFavorite, so saving a view doesn't transmit a change to either.
ordered_json SearchView::toRequestMap() const {
    ordered_json out;
    out["id"] = id;
    out["name"] = name.toStdString();
    out["isPrivate"] = !isPublic;
    ordered_json typeIds = ordered_json::array();
    // A type without an id is sent as null instead of being skipped, so the list keeps its length
    // and positions.
    for (const auto& type : selectedDocumentTypes)
        typeIds.push_back(type.documentTypeId ? ordered_json(*type.documentTypeId)
                                              : ordered_json());
    out["selectedDocumentTypesIds"] = std::move(typeIds);
    ordered_json driveIds = ordered_json::array();
    for (const auto& drive : selectedDrives) driveIds.push_back(drive.lib.id.toStdString());
    out["selectedDriveIds"] = std::move(driveIds);
    // Without a sort the key is still written, as null, which fromResponseMap reads back as none.
    out["tableSortOperationJsonText"] =
        tableSortOperation ? ordered_json(jsonText(tableSortOperation->toJson())) : ordered_json();
    ordered_json tags = ordered_json::array();
    for (const auto& tag : selectedTags) tags.push_back(tag.toJson());
    out["selectedTagsJsonText"] = jsonText(tags);
    ordered_json filters = ordered_json::array();
    // Uses the saved-view form, not toWireJson, because the shown value and the field must survive
    // for the view to be displayed again.
    for (const auto& row : filterOperations) filters.push_back(row.toSearchRequestMap());
    out["filterOperationsJsonText"] = jsonText(filters);
    ordered_json orders = ordered_json::array();
    for (const auto& order : orderOperations) orders.push_back(order.toJson());
    out["orderOperationsJsonText"] = jsonText(orders);
    ordered_json columns = ordered_json::array();
    for (const auto& field : customFields)
        columns.push_back(field.customFieldId ? ordered_json(*field.customFieldId)
                                              : ordered_json());
    // Written under another key than the one fromResponseMap reads the columns from, and as ids
    // instead of objects.
    out["selectedAdditionalTagsIds"] = std::move(columns);
    return out;
}

// A plain nested form: lists are real arrays and isPublic isn't negated. fromResponseMap can't
// read it, as it requires "isPrivate" and the JSON text keys.
ordered_json SearchView::toJson() const {
    ordered_json out;
    out["name"] = name.toStdString();
    out["id"] = id;
    out["editable"] = editable;
    out["isPublic"] = isPublic;
    out["isFavorite"] = isFavorite;
    const auto each = [](const auto& list) {
        // Starts as an array so that an empty list is written as [] and not as null.
        ordered_json array = ordered_json::array();
        for (const auto& item : list) array.push_back(item.toJson());
        return array;
    };
    out["selectedTags"] = each(selectedTags);
    out["tableSortOperation"] = tableSortOperation ? tableSortOperation->toJson() : ordered_json();
    out["selectedDrives"] = each(selectedDrives);
    out["selectedDocumentTypes"] = each(selectedDocumentTypes);
    out["filterOperations"] = each(filterOperations);
    out["orderOperations"] = each(orderOperations);
    out["customFields"] = each(customFields);
    return out;
}

// The comparison is exact and case-sensitive, so "documentname" gives -1.
int SearchGridColums::getType(const QString& columnKey) {
    if (columnKey == QLatin1String("DocumentName")) return 0;
    if (columnKey == QLatin1String("FileModified") || columnKey == QLatin1String("TagsEdited") ||
        columnKey == QLatin1String("TagsModifiedBy"))
        return 3;
    if (columnKey == QLatin1String("LastChange")) return 4;
    return -1;
}

}  // namespace corvanta
