#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "utils/json.h"

namespace corvanta {

class CorvantaHydratedStorage;
struct DocumentLibrariesState;

// The fingerprint of a workspace: the parts whose change matters to the synchronisation.
struct TempWorkspace {
    QStringList connections;
    // Always from the connection registry's current state, never from the document.
    QStringList cloudLibraryIds;
    // "<id> -  <name>" of the first pane's tabs of every cloud connection.
    QStringList tabs;
    QStringList customNames;
    std::size_t favoritesHash = 0;
    QString currentMode = QStringLiteral("system");
    std::optional<QString> selectedWorkspaceId;
    std::optional<QString> primaryTenantId;
    QStringList openTabIds;

    bool operator==(const TempWorkspace&) const = default;
};

// Key prefixes of the members the fingerprint and the upload look into.
inline constexpr std::string_view kTabsManagerPrefix = "TabsManagerCubit";
inline constexpr std::string_view kFileManagerPrefix = "FileManagerCubit";
inline constexpr const char* kFavoritesKey = "FavoritesCubit";
inline constexpr const char* kThemeKey = "ThemeCubit";
inline constexpr const char* kSyncDeviceIdKey = "SyncDeviceID";
// Set when the program closed before its last workspace change reached the backend; this
// computer's own mark, never uploaded.
inline constexpr const char* kUnsentWorkspaceKey = "WorkspaceUnsent";

// The fingerprint of a workspace document; none when it is no object or has no
// "DocumentLibrariesCubit" with a "connections" list. `registry` is the connection registry's
// current state (null while none is registered: no cloud libraries, no counted tabs).
std::optional<TempWorkspace> tempWorkspaceFromMap(const json& document,
                                                  const DocumentLibrariesState* registry);
// The fingerprint of the whole store. Cached listings are never read; a missing or unreadable
// member counts as absent.
TempWorkspace tempWorkspaceFromStorage(const CorvantaHydratedStorage& store,
                                       const DocumentLibrariesState* registry);
// Equal in connections, cloud libraries, tabs and custom names; the rest is not compared.
bool workspacesEquals(const TempWorkspace& a, const TempWorkspace& b);

// Whether a member name is the tab holder of a connection or a tab's listing, and the id after
// the prefix.
std::optional<QString> memberSuffix(const std::string& name, std::string_view prefix);

}  // namespace corvanta
