/*
 * Reduces the saved application state to a TempWorkspace, a fingerprint that can be compared with
 * another. One entry point reads a single JSON document, the other reads separate entries of the
 * hydrated store; both fill the same Members and hand them to fingerprint. Members only borrows
 * pointers into the JSON, so the values must outlive that call. The two differ when the
 * connections array is missing: the document gives no result, the store gives a fingerprint
 * without connections.
 */
#include "features/workspace_sync/temp_workspace.h"

#include <algorithm>

#include "features/home/favorites/models/favorites_state.h"
#include "models/document_libraries_state.h"
#include "utils/corvanta_hydrated_storage.h"

namespace corvanta {
namespace {

// Gives nullptr for a non-object as well as for a missing name, so lookups chain into text without
// checks. A member holding JSON null still gives a pointer, and text then turns it down.
const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> text(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

bool isLocalKey(const QString& key) {
    return key == QLatin1String("local") || key == QLatin1String("iCloud");
}

// A tab holder counts for `tabs` when its connection is a cloud connection of the registry.
bool countsForTabs(const QString& tenantId, const DocumentLibrariesState* registry) {
    // Without a registry no holder counts, so `tabs` stays empty. A connection lacking a key
    // doesn't count either, and tenant ids match whatever their case.
    if (!registry) return false;
    const auto& list = registry->connectionList();
    return std::any_of(list.begin(), list.end(), [&](const TenantInfo& c) {
        return c.key && !isLocalKey(*c.key) &&
               c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0;
    });
}

// What the fingerprint reads of the whole document: the registry's member, favourites and theme
// by name, and the tab holders in name order.
struct Members {
    const json* registry = nullptr;
    const json* favorites = nullptr;
    const json* theme = nullptr;
    std::vector<std::pair<QString, const json*>> tabHolders;
};

std::optional<TempWorkspace> fingerprint(const Members& m, const DocumentLibrariesState* registry,
                                         bool requireConnections) {
    TempWorkspace w;
    const json* connections = m.registry ? member(*m.registry, "connections") : nullptr;
    if (!connections || !connections->is_array()) {
        if (requireConnections) return std::nullopt;
    } else {
        for (const json& c : *connections) {
            const auto id = text(member(c, "tenantId"));
            if (id) w.connections.append(*id);
            const auto key = text(member(c, "key"));
            const auto name = text(member(c, "customName"));
            // A connection without a key still gives its custom name; only the two local keys are
            // left out.
            if (name && !(key && isLocalKey(*key))) w.customNames.append(*name);
            const json* primary = member(c, "isPrimary");
            // The first primary connection wins. If it has no tenant id, an empty string is
            // stored, which still keeps a later primary from taking its place.
            if (!w.primaryTenantId && primary && primary->is_boolean() && primary->get<bool>())
                w.primaryTenantId = id.value_or(QString());
        }
    }
    if (m.registry) w.selectedWorkspaceId = text(member(*m.registry, "selectedWorkspaceId"));
    // Library ids come from the parsed registry, not from the JSON, so they stay empty when it is
    // null even if connections were read.
    if (registry) {
        for (const auto& library : registry->cloudLibraries())
            w.cloudLibraryIds.append(library.lib.id);
    }
    // The favourites' content hash; a member that is no favourites state is hashed as compact
    // text. Either way equal favourites in equal order give equal hashes.
    if (m.favorites) {
        try {
            w.favoritesHash = FavoritesState::fromJson(*m.favorites).hash();
        } catch (const std::exception&) {
            w.favoritesHash = std::hash<std::string>{}(m.favorites->dump());
        }
    }
    if (m.theme) {
        if (auto mode = text(member(*m.theme, "currentMode"))) w.currentMode = *mode;
    }
    for (const auto& [tenantId, holder] : m.tabHolders) {
        if (countsForTabs(tenantId, registry)) {
            const json* panes = member(*holder, "tabViews");
            // Only the first pane's tabs are taken.
            if (panes && panes->is_array() && !panes->empty() && panes->front().is_array()) {
                for (const json& tab : panes->front()) {
                    const auto id = text(member(tab, "id"));
                    if (!id) continue;
                    // Id "7" with name "Plan" gives "7 -  Plan"; a tab without a name keeps the
                    // separator at its end. Changing this text makes fingerprints differ from
                    // those built before.
                    w.tabs.append(*id + QStringLiteral(" -  ") +
                                  text(member(tab, "name")).value_or(QString()));
                }
            }
        }
        // Open tabs are gathered from each holder, including those that don't count for `tabs`.
        // The ids are kept, the pane names dropped.
        const json* open = member(*holder, "openTabs");
        if (open && open->is_object()) {
            for (const auto& [pane, id] : open->items()) {
                if (auto value = text(&id)) w.openTabIds.append(*value);
            }
        }
    }
    return w;
}

}  // namespace

// A name equal to the prefix gives an empty string, not nullopt, which is kept for names that
// don't start with it.
std::optional<QString> memberSuffix(const std::string& name, std::string_view prefix) {
    if (!std::string_view(name).starts_with(prefix)) return std::nullopt;
    return QString::fromUtf8(name.data() + prefix.size(), qsizetype(name.size() - prefix.size()));
}

std::optional<TempWorkspace> tempWorkspaceFromMap(const json& document,
                                                  const DocumentLibrariesState* registry) {
    if (!document.is_object()) return std::nullopt;
    Members m;
    m.registry = member(document, "DocumentLibrariesCubit");
    m.favorites = member(document, kFavoritesKey);
    m.theme = member(document, kThemeKey);
    // An object's members come in name order.
    for (const auto& [name, value] : document.items()) {
        if (auto id = memberSuffix(name, kTabsManagerPrefix))
            m.tabHolders.emplace_back(*id, &value);
    }
    // An empty connections array is accepted here; a missing one, or one of another type, gives
    // nullopt.
    return fingerprint(m, registry, true);
}

TempWorkspace tempWorkspaceFromStorage(const CorvantaHydratedStorage& store,
                                       const DocumentLibrariesState* registry) {
    // Kept alive while the fingerprint is taken.
    std::vector<std::shared_ptr<const json>> held;
    auto read = [&](const std::string& key) -> const json* {
        auto value = store.readShared(key);
        if (!value) return nullptr;
        // The raw pointer refers to the shared JSON value, not to the vector's slot, so it stays
        // valid when the vector grows.
        held.push_back(std::move(value));
        return held.back().get();
    };
    Members m;
    m.registry = read("DocumentLibrariesCubit");
    m.favorites = read(kFavoritesKey);
    m.theme = read(kThemeKey);
    std::vector<std::string> holders;
    for (const auto& key : store.keys()) {
        if (std::string_view(key).starts_with(kTabsManagerPrefix)) holders.push_back(key);
    }
    // Sorted to match the name order of a document's members, since the order of holders decides
    // the order of `tabs` and the lists are compared in order.
    std::sort(holders.begin(), holders.end());
    for (const auto& key : holders) {
        if (const json* value = read(key))
            m.tabHolders.emplace_back(*memberSuffix(key, kTabsManagerPrefix), value);
    }
    // With requireConnections false, fingerprint has no path that returns nullopt, so the
    // dereference holds.
    return *fingerprint(m, registry, false);
}

bool workspacesEquals(const TempWorkspace& a, const TempWorkspace& b) {
    // Order matters: connections a, b differ from b, a. Primary tenant, selected workspace,
    // favourites hash, theme mode and open tabs are not compared, so a change in those alone
    // leaves two workspaces equal.
    return a.connections == b.connections && a.cloudLibraryIds == b.cloudLibraryIds &&
           a.tabs == b.tabs && a.customNames == b.customNames;
}

}  // namespace corvanta
