/*
 * Converts the listing state to and from its stored form, with one field table behind the trees,
 * the streamed text and the reading, so a key added to the table reaches them all. Reading from
 * text takes a detour for size: a parser callback turns the shown folder's children into records
 * as they complete and drops them from the tree, the small remaining tree goes through the
 * ordinary reader, and the children are then put back into the folder.
 */
#include "features/file_manager/cubit/file_manager_state.h"
#include "features/file_manager/models/directory_view_mode_names.h"
#include "features/storage/models/date_time_codec.h"
#include "utils/record_fields.h"

namespace corvanta {
namespace fields {

// A shared immutable value is coded as the value it holds.
template <class T, class Inner = Codec<T>>
struct FrozenOf {
    // Decodes into a fresh value and replaces `out` only at the end, so when the inner read
    // throws, `out` still holds what it had before.
    template <class J>
    static void read(const J& v, Frozen<T>& out) {
        T value = T();
        Inner::read(v, value);
        out = Frozen<T>(std::move(value));
    }
    template <class J>
    static J tree(const Frozen<T>& value) {
        return Inner::template tree<J>(*value);
    }
    static void text(JsonTextWriter& w, const Frozen<T>& value) { Inner::text(w, *value); }
    static QString describe(const Frozen<T>& value) { return Inner::describe(*value); }
    static std::size_t hash(const Frozen<T>& value) { return Inner::hash(*value); }
};
// Lets the table list `Frozen` members without naming a codec. `customFields` names its own,
// because its elements need the `JsonObject` codec.
template <class T>
struct Codec<Frozen<T>> : FrozenOf<T> {};

}  // namespace fields
namespace {

using namespace fields;

using CustomFields = FrozenOf<std::vector<CustomFieldJson>,
                              ListOf<std::vector<CustomFieldJson>, JsonObject<CustomFieldJson>>>;

// The persisted fields; the selection and the select mode are not stored.
constexpr auto kFileManagerStateJsonFields =
    table("FileManagerState", field("directory", &FileManagerState::directory, optional),
          field("loading", &FileManagerState::loading),
          field("loadingMore", &FileManagerState::loadingMore, optional),
          field("navigation", &FileManagerState::navigation),
          field<CustomFields>("customFields", &FileManagerState::customFields),
          field("hasError", &FileManagerState::hasError),
          field("errorMessage", &FileManagerState::errorMessage),
          field("exceptionCode", &FileManagerState::exceptionCode, optional),
          field("sortColumnDetails", &FileManagerState::sortColumnDetails, optional),
          field("directoryFilter", &FileManagerState::directoryFilter, optional),
          field("navigationHistory", &FileManagerState::navigationHistory, optional),
          field("navigationHistoryIndex", &FileManagerState::navigationHistoryIndex, optional),
          field<ByName<kDirectoryViewModes>>("viewMode", &FileManagerState::viewMode, optional),
          field("directoryHasMoreItems", &FileManagerState::directoryHasMoreItems, optional));

// About the length of an item's stored form, so that the text is reserved once.
constexpr std::size_t kBytesPerItem = 640;

}  // namespace

ordered_json FileManagerState::toJson() const {
    return tree<ordered_json>(kFileManagerStateJsonFields, *this);
}

json FileManagerState::toStoreJson() const {
    return tree<json>(kFileManagerStateJsonFields, *this);
}

// The estimate counts each breadcrumb and history folder and each shown child as one item. With 2
// + 3 such folders, 100 files and 5 subfolders that is 110 items, so 4096 + 110 * 640 = 74496
// bytes.
std::string FileManagerState::toStoreText() const {
    std::size_t items = navigation->size() + navigationHistory->size();
    if (const auto* folder = dir()) items += folder->files.size() + folder->directories.size();
    JsonTextWriter w(4096 + items * kBytesPerItem);
    writeStoreText(w);
    return w.take();
}

void FileManagerState::writeStoreText(JsonTextWriter& w) const {
    text(kFileManagerStateJsonFields, w, *this);
}

FileManagerState FileManagerState::fromStoreText(std::string_view text) {
    // The shown folder's children are read one by one as the parser completes them and are
    // left out of the tree: a large listing is never held as a whole tree, and each child's
    // memory is reused for the next.
    ItemList<FileManagerFile> files;
    ItemList<FileManagerDirectory> folders;
    std::string stateKey, folderKey;
    // Serves both lists, taking the record type from the list it is given.
    auto take = [&](auto& list, const json& parsed) {
        try {
            list.push_back(parsed.get<typename std::decay_t<decltype(list)>::value_type>());
        } catch (JsonFieldError& e) {
            // A child is decoded on its own, so its error knows only the path inside the child.
            // The outer steps are added from the inside out: index, list key, state key. The
            // failed child was not appended, so the size is its index: after 3 good files the
            // fourth fails as index 3.
            e.within(list.size());
            e.within(folderKey);
            e.within(stateKey);
            throw;
        }
    };
    // The parser counts the root object as depth 0, its keys as depth 1, the keys inside
    // "directory" as depth 2 and an object in its "files" array as depth 3. Keys within a child
    // are deeper still, so they never overwrite the two remembered keys.
    const json::parser_callback_t takeChildren = [&](int depth, json::parse_event_t event,
                                                     json& parsed) {
        if (event == json::parse_event_t::key) {
            if (depth == 1) {
                stateKey = parsed.get<std::string>();
                // If the key is repeated, the later value replaces the earlier one in the tree, so
                // children gathered from the earlier one must go as well.
                if (stateKey == "directory") files.clear(), folders.clear();
            } else if (depth == 2) {
                folderKey = parsed.get<std::string>();
            }
            return true;
        }
        // The key check matters because objects nested in the breadcrumb or history folders can
        // also end at depth 3; they stay in the tree.
        if (depth != 3 || event != json::parse_event_t::object_end || stateKey != "directory")
            return true;
        if (folderKey == "files") {
            take(files, parsed);
            // Returning false discards just this object; the array itself stays in the tree,
            // without it.
            return false;
        }
        if (folderKey == "directories") {
            take(folders, parsed);
            return false;
        }
        return true;
    };
    FileManagerState s = fromJson(json::parse(text.begin(), text.end(), takeChildren));
    // When no child was taken, the folder is already complete and the copy is spared.
    if (s.directory && (!files.empty() || !folders.empty())) {
        // The frozen folder is shared and immutable, so a copy is filled and frozen anew. The
        // children taken out are not in it yet, which keeps the copy small.
        FileManagerDirectory folder = s.directory->get();
        folder.files = std::move(files);
        folder.directories = std::move(folders);
        s.directory = std::move(folder);
    }
    return s;
}

// The selection and the select mode have no key in the table, so nothing is read for them.
FileManagerState FileManagerState::fromJson(const json& j) {
    return read<FileManagerState>(kFileManagerStateJsonFields, j);
}

}  // namespace corvanta
