#include "features/file_manager/cubit/file_manager_state.h"
#include "features/file_manager/models/item_json.h"

namespace corvanta {
namespace {

DirectoryList readDirectories(const json& value, const char* key) {
    if (!value.is_array()) itemjson::fail(key, "a list");
    DirectoryList out;
    out.reserve(value.size());
    for (const auto& d : value) out.push_back(d.get<FileManagerDirectory>());
    return out;
}

template <class Sink>
void writeState(Sink& o, const FileManagerState& s) {
    o.field("directory", s.dir());
    o.field("loading", s.loading);
    o.field("loadingMore", s.loadingMore);
    o.field("navigation", *s.navigation);
    o.field("customFields", *s.customFields);
    o.field("hasError", s.hasError);
    o.field("errorMessage", s.errorMessage);
    o.field("exceptionCode", s.exceptionCode);
    o.field("sortColumnDetails", SortColumnDetailsConverter::toJson(s.sortColumnDetails));
    o.field("directoryFilter", s.directoryFilter);
    o.field("navigationHistory", *s.navigationHistory);
    o.field("navigationHistoryIndex", s.navigationHistoryIndex);
    o.field("viewMode", directoryViewModeName(s.viewMode));
    o.field("directoryHasMoreItems", s.directoryHasMoreItems);
}

template <class J>
J stateTree(const FileManagerState& s) {
    J j;
    itemjson::TreeSink<J> sink(j);
    writeState(sink, s);
    return j;
}

// About the length of an item's stored form, so that the text is reserved once.
constexpr std::size_t kBytesPerItem = 640;

}  // namespace

ordered_json FileManagerState::toJson() const {
    return stateTree<ordered_json>(*this);
}

json FileManagerState::toStoreJson() const {
    return stateTree<json>(*this);
}

std::string FileManagerState::toStoreText() const {
    std::size_t items = navigation->size() + navigationHistory->size();
    if (const auto* folder = dir()) items += folder->files.size() + folder->directories.size();
    JsonTextWriter w(4096 + items * kBytesPerItem);
    itemjson::writeTextObject(w, [&](itemjson::TextSink& sink) { writeState(sink, *this); });
    return w.take();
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
