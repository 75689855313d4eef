#include "features/file_manager/cubit/file_manager_state.h"
#include "features/file_manager/models/item_json.h"

namespace corvanta {
namespace {

template <class J>
J directoriesJson(const DirectoryList& list) {
    J out = J::array();
    for (const auto& d : list) out.push_back(J(d));
    return out;
}

DirectoryList readDirectories(const json& value, const char* key) {
    if (!value.is_array()) itemjson::fail(key, "a list");
    DirectoryList out;
    out.reserve(value.size());
    for (const auto& d : value) out.push_back(d.get<FileManagerDirectory>());
    return out;
}

template <class J>
J stateJson(const FileManagerState& s) {
    J j = J::object();
    j["directory"] = s.directory ? J(s.directory->get()) : J(nullptr);
    j["loading"] = s.loading;
    j["loadingMore"] = s.loadingMore;
    j["navigation"] = directoriesJson<J>(*s.navigation);
    J custom = J::array();
    for (const auto& field : *s.customFields) custom.push_back(J(field));
    j["customFields"] = std::move(custom);
    j["hasError"] = s.hasError;
    j["errorMessage"] = s.errorMessage.toStdString();
    j["exceptionCode"] = s.exceptionCode ? J(*s.exceptionCode) : J(nullptr);
    j["sortColumnDetails"] = J(SortColumnDetailsConverter::toJson(s.sortColumnDetails));
    j["directoryFilter"] = itemjson::textOrNull<J>(s.directoryFilter);
    j["navigationHistory"] = directoriesJson<J>(*s.navigationHistory);
    j["navigationHistoryIndex"] = s.navigationHistoryIndex;
    j["viewMode"] = directoryViewModeName(s.viewMode).toStdString();
    j["directoryHasMoreItems"] = s.directoryHasMoreItems ? J(*s.directoryHasMoreItems) : J(nullptr);
    return j;
}

}  // namespace

ordered_json FileManagerState::toJson() const {
    return stateJson<ordered_json>(*this);
}

json FileManagerState::toStoreJson() const {
    return stateJson<json>(*this);
}

FileManagerState FileManagerState::fromJson(const json& j) {
    using namespace itemjson;
    if (!j.is_object()) fail("state", "an object");
    FileManagerState s;
    if (const json* d = member(j, "directory")) s.directory = d->get<FileManagerDirectory>();
    s.loading = reqBool(j, "loading");
    s.loadingMore = optBool(j, "loadingMore", false);
    s.navigation = readDirectories(required(j, "navigation"), "navigation");
    const json& custom = required(j, "customFields");
    if (!custom.is_array()) fail("customFields", "a list");
    std::vector<CustomFieldJson> fields;
    for (const auto& f : custom) {
        if (!f.is_object()) fail("customFields", "a list of objects");
        fields.emplace_back(f);
    }
    s.customFields = std::move(fields);
    s.hasError = reqBool(j, "hasError");
    s.errorMessage = reqText(j, "errorMessage");
    if (auto code = optInt(j, "exceptionCode")) s.exceptionCode = int(*code);
    auto sort = j.find("sortColumnDetails");
    s.sortColumnDetails =
        sort == j.end() ? std::nullopt : SortColumnDetailsConverter::fromJson(*sort);
    s.directoryFilter = optText(j, "directoryFilter");
    if (const json* h = member(j, "navigationHistory"))
        s.navigationHistory = readDirectories(*h, "navigationHistory");
    s.navigationHistoryIndex = int(optInt(j, "navigationHistoryIndex").value_or(-1));
    if (auto mode = optText(j, "viewMode")) {
        auto parsed = directoryViewModeFromName(*mode);
        if (!parsed) fail("viewMode", "list, tile or tileBig");
        s.viewMode = *parsed;
    }
    if (const json* more = member(j, "directoryHasMoreItems")) {
        if (!more->is_boolean()) fail("directoryHasMoreItems", "a boolean");
        s.directoryHasMoreItems = more->get<bool>();
    }
    return s;
}

}  // namespace corvanta
