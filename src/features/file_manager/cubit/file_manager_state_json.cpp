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

FileManagerState FileManagerState::fromStoreText(std::string_view text) {
    // The shown folder's children are read one by one as the parser completes them and are
    // left out of the tree: a large listing is never held as a whole tree, and each child's
    // memory is reused for the next.
    ItemList<FileManagerFile> files;
    ItemList<FileManagerDirectory> folders;
    std::string stateKey, folderKey;
    const json::parser_callback_t takeChildren = [&](int depth, json::parse_event_t event,
                                                     json& parsed) {
        if (event == json::parse_event_t::key) {
            if (depth == 1) {
                stateKey = parsed.get<std::string>();
                if (stateKey == "directory") files.clear(), folders.clear();
            } else if (depth == 2) {
                folderKey = parsed.get<std::string>();
            }
            return true;
        }
        if (depth != 3 || event != json::parse_event_t::object_end || stateKey != "directory")
            return true;
        if (folderKey == "files") {
            files.push_back(parsed.get<FileManagerFile>());
            return false;
        }
        if (folderKey == "directories") {
            folders.push_back(parsed.get<FileManagerDirectory>());
            return false;
        }
        return true;
    };
    FileManagerState s = fromJson(json::parse(text.begin(), text.end(), takeChildren));
    if (s.directory && (!files.empty() || !folders.empty())) {
        FileManagerDirectory folder = s.directory->get();
        folder.files = std::move(files);
        folder.directories = std::move(folders);
        s.directory = std::move(folder);
    }
    return s;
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
