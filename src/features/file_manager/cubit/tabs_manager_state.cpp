/*
 * Converts the tabs state to and from JSON through field tables that serve both directions, so a
 * key is named in one place only. Panes and tabs go through nested list codecs, while the map of
 * open tabs has its own codec because JSON object keys are text and the pane indexes are numbers.
 */
#include "features/file_manager/cubit/tabs_manager_state.h"

#include <charconv>

#include "utils/record_fields.h"

namespace corvanta {
namespace {

using namespace fields;

constexpr auto kTabFields = table("FileManagerTab", field("id", &FileManagerTab::id),
                                  field("name", &FileManagerTab::name, optional),
                                  field("config", &FileManagerTab::config, optional));

struct TabCodec {
    template <class J>
    static void read(const J& v, FileManagerTab& out) {
        fields::read(kTabFields, v, out);
    }
    template <class J>
    static J tree(const FileManagerTab& tab) {
        return fields::tree<J>(kTabFields, tab);
    }
};

// Pane index to tab id, as an object whose keys are the indexes in decimal.
struct OpenTabsCodec {
    template <class J>
    static void read(const J& v, std::map<int, QString>& out) {
        if (!v.is_object()) expected("an object", v);
        // Reading replaces the map, so indexes held before do not mix with the ones read.
        out.clear();
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& key = it.key();
            int index = 0;
            const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
            // The whole key must be a number that fits an int: "2" gives 2, while "2a" stops
            // before its end and an empty key gives an error, so both throw.
            if (error != std::errc() || end != key.data() + key.size())
                throw JsonFieldError(key, "expected a pane index as the key");
            try {
                Codec<QString>::read(it.value(), out[index]);
            } catch (JsonFieldError& e) {
                // Adds the pane's key to the error on its way out, so the message tells which
                // entry was bad.
                e.within(key);
                throw;
            }
        }
    }
    template <class J>
    static J tree(const std::map<int, QString>& open) {
        J out = J::object();
        for (const auto& [index, id] : open) out[std::to_string(index)] = utf8Text(id);
        return out;
    }
};

using Panes = ListOf<std::vector<TabPane>, ListOf<TabPane, TabCodec>>;

// Both fields are declared without the optional mark that a tab's name and config carry.
constexpr auto kTabsManagerStateFields =
    table("TabsManagerState", field<Panes>("tabViews", &TabsManagerState::tabViews),
          field<OpenTabsCodec>("openTabs", &TabsManagerState::openTabs));

}  // namespace

ordered_json FileManagerTab::toJson() const {
    return tree<ordered_json>(kTabFields, *this);
}

FileManagerTab FileManagerTab::fromJson(const json& j) {
    return read<FileManagerTab>(kTabFields, j);
}

json TabsManagerState::toJson() const {
    return tree<json>(kTabsManagerStateFields, *this);
}

TabsManagerState TabsManagerState::fromJson(const json& j) {
    return read<TabsManagerState>(kTabsManagerStateFields, j);
}

}  // namespace corvanta
