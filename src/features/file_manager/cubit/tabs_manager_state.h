#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "models/document_library_info.h"
#include "utils/json.h"

namespace corvanta {

// One tab of the file manager; compared by value, and found by value by the tab operations.
struct FileManagerTab {
    // A new random UUID when the tab is opened; also the id of the tab's listing holder.
    QString id;
    std::optional<QString> name;
    // The library the tab shows; none until one is chosen.
    std::optional<DocumentLibraryInfo> config;

    bool operator==(const FileManagerTab&) const = default;

    // Keys "id", "name", "config", always all three, in that order.
    ordered_json toJson() const;
    // Throws when "id" is no text or the library cannot be read.
    static FileManagerTab fromJson(const json& value);
};

using TabPane = std::vector<FileManagerTab>;

// The tabs of one connection as panes from left to right, with the open tab of each pane.
struct TabsManagerState {
    std::vector<TabPane> tabViews;
    // Pane index to the id of the tab it shows.
    std::map<int, QString> openTabs;

    bool operator==(const TabsManagerState&) const = default;

    // "openTabs" keys are the pane indexes as decimal text.
    json toJson() const;
    static TabsManagerState fromJson(const json& value);
};

}  // namespace corvanta
