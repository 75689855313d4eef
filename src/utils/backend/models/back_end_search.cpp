/*
 * Reads a page of search hits from the server's JSON and writes it back in local form. The counts
 * and the list are checked first, then each hit is tested for dates that its reader would not
 * take; a hit with such a date is copied, mended and read from the copy. Other errors in a hit are
 * not caught here and end the read of the whole page.
 */
#include "utils/backend/models/back_end_search.h"

#include <QDateTime>
#include <algorithm>
#include <climits>

#include "utils/json_fields.h"

namespace corvanta {

namespace {

int countAt(const json& j, const char* key) {
    const auto it = j.find(key);
    // Only integer JSON numbers pass; 5.0 and "5" are both refused.
    if (it == j.end() || !it->is_number_integer()) throw JsonFieldError(key, "expected an integer");
    const auto value = it->get<long long>();
    // The value is read as long long so that the range can be tested before narrowing: 3000000000
    // throws instead of wrapping into a wrong int.
    if (value < INT_MIN || value > INT_MAX) throw JsonFieldError(key, "out of range");
    return int(value);
}

constexpr const char* kDateKeys[] = {"fileCreated", "fileModified", "tagsLastEditedDateTime",
                                     "lastModified"};

// A date the hit reader does not take: neither null nor an ISO 8601 text.
bool unreadableDate(const json& date) {
    return !date.is_null() &&
           !(date.is_string() &&
             QDateTime::fromString(QString::fromStdString(date.get<std::string>()),
                                   Qt::ISODateWithMs)
                 .isValid());
}

// Calls itself for the mapped documents, so a bad date at any depth is found. It must look at the
// same keys as dropUnreadableDates, or a hit in need of mending would be read unchanged.
bool hasUnreadableDates(const json& hit) {
    if (!hit.is_object()) return false;
    for (const char* key : kDateKeys)
        if (const auto it = hit.find(key); it != hit.end() && unreadableDate(*it)) return true;
    const auto mapped = hit.find("mappedDocuments");
    if (mapped == hit.end() || !mapped->is_array()) return false;
    return std::any_of(mapped->begin(), mapped->end(), hasUnreadableDates);
}

// Dates the hit reader does not take are dropped before reading.
void dropUnreadableDates(json& hit) {
    // Anything but an object is left as it is, for the hit reader to judge.
    if (!hit.is_object()) return;
    for (const char* key : kDateKeys)
        if (const auto it = hit.find(key); it != hit.end() && unreadableDate(*it)) *it = nullptr;
    if (const auto mapped = hit.find("mappedDocuments"); mapped != hit.end() && mapped->is_array())
        for (json& inner : *mapped) dropUnreadableDates(inner);
}

}  // namespace

BackEndSearchResultV2 BackEndSearchResultV2::fromBackEnd(const json& j) {
    if (!j.is_object()) throw JsonFieldError("expected an object");
    BackEndSearchResultV2 page;
    page.pageIndex = countAt(j, "pageIndex");
    page.pageSize = countAt(j, "pageSize");
    page.totalItemsCount = countAt(j, "totalItemsCount");
    const auto documents = j.find("documents");
    if (documents == j.end() || !documents->is_array())
        throw JsonFieldError("documents", "expected a list");
    page.files.reserve(documents->size());
    // No line below names this object; it is held for its lifetime, which spans the reads of all
    // hits. Moving it into the loop would end it after each hit.
    const CustomFieldReadCache fields;
    for (const json& hit : *documents) {
        // Copied only to be mended: most answers have no unreadable date.
        if (!hasUnreadableDates(hit)) {
            page.files.push_back(BackEndExternalDocumentResult::fromBackEnd(hit));
            continue;
        }
        // The incoming JSON is const, so the dates are set to null in a copy.
        json mended = hit;
        dropUnreadableDates(mended);
        page.files.push_back(BackEndExternalDocumentResult::fromBackEnd(mended));
    }
    return page;
}

ordered_json BackEndSearchResultV2::toJson() const {
    ordered_json out;
    out["pageIndex"] = pageIndex;
    out["pageSize"] = pageSize;
    out["totalItemsCount"] = totalItemsCount;
    ordered_json list = ordered_json::array();
    for (const auto& hit : files) list.push_back(hit.toJson());
    // The local key is "files" where the server sends "documents", so fromBackEnd does not read
    // this form.
    out["files"] = std::move(list);
    return out;
}

}  // namespace corvanta
