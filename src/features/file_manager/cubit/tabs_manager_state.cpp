#include "features/file_manager/cubit/tabs_manager_state.h"

#include "features/file_manager/models/item_json.h"

namespace corvanta {

ordered_json FileManagerTab::toJson() const {
    ordered_json j = ordered_json::object();
    j["id"] = id.toStdString();
    j["name"] = itemjson::textOrNull<ordered_json>(name);
    j["config"] = config ? ordered_json(config->toJson()) : ordered_json(nullptr);
    return j;
}

FileManagerTab FileManagerTab::fromJson(const json& j) {
    if (!j.is_object()) itemjson::fail("tab", "an object");
    FileManagerTab tab;
    tab.id = itemjson::reqText(j, "id");
    tab.name = itemjson::optText(j, "name");
    if (const json* config = itemjson::member(j, "config"))
        tab.config = DocumentLibraryInfo::fromJson(*config);
    return tab;
}

json TabsManagerState::toJson() const {
    json panes = json::array();
    for (const auto& pane : tabViews) {
        json tabs = json::array();
        for (const auto& tab : pane) tabs.push_back(json(tab.toJson()));
        panes.push_back(std::move(tabs));
    }
    json open = json::object();
    for (const auto& [index, id] : openTabs) open[std::to_string(index)] = id.toStdString();
    return json{{"tabViews", std::move(panes)}, {"openTabs", std::move(open)}};
}

TabsManagerState TabsManagerState::fromJson(const json& j) {
    if (!j.is_object()) itemjson::fail("tabs", "an object");
    TabsManagerState state;
    const json& panes = itemjson::required(j, "tabViews");
    if (!panes.is_array()) itemjson::fail("tabViews", "a list");
    for (const auto& pane : panes) {
        if (!pane.is_array()) itemjson::fail("tabViews", "a list of lists");
        TabPane tabs;
        for (const auto& tab : pane) tabs.push_back(FileManagerTab::fromJson(tab));
        state.tabViews.push_back(std::move(tabs));
    }
    const json& open = itemjson::required(j, "openTabs");
    if (!open.is_object()) itemjson::fail("openTabs", "an object");
    for (auto it = open.begin(); it != open.end(); ++it) {
        std::size_t used = 0;
        const int index = std::stoi(it.key(), &used);
        if (used != it.key().size()) itemjson::fail("openTabs", "pane indexes as keys");
        state.openTabs[index] = itemjson::text(it.value(), "openTabs");
    }
    return state;
}

}  // namespace corvanta
