/*
 * Supplies the library pickers and dropdowns with their choices. LibrarySelectionLoader fetches
 * them asynchronously: load() numbers each request and starts run(), which stores and announces
 * the result only if its number is still the newest. The free functions work on data already at
 * hand: they filter and sort the registry's libraries, settle which entry stays selected, and
 * build the dropdown's items. Those that sort use pickerConnectionName for the connection part of
 * the key.
 */
#include "features/document_library/utils/library_pickers.h"

#include "features/document_library/utils/library_dialogs.h"

#include <QPointer>
#include <algorithm>

namespace corvanta {

QString pickerConnectionName(const TenantInfo& connection) {
    // A custom name that is set but empty counts as not given.
    return connection.customName && !connection.customName->isEmpty() ? *connection.customName
                                                                      : connection.displayName;
}

LibrarySelectionLoader::LibrarySelectionLoader(Source source, Registry registry, QObject* parent)
    : QObject(parent), source_(std::move(source)), registry_(std::move(registry)) {}

void LibrarySelectionLoader::setLoading(bool loading) {
    // A load started while another is running therefore emits no second loadingChanged(true).
    if (loading_ == loading) return;
    loading_ = loading;
    Q_EMIT loadingChanged(loading);
}

void LibrarySelectionLoader::load(QString tenantId, QStringList additionalTenantIds) {
    // Raising the number first makes any run still waiting stale. The task of run() isn't awaited;
    // a QCoro task starts at once and goes on without its task object, which is why run() takes
    // its arguments by value.
    const int generation = ++generation_;
    setLoading(true);
    run(generation, std::move(tenantId), std::move(additionalTenantIds));
}

QCoro::Task<void> LibrarySelectionLoader::run(int generation, QString tenantId,
                                              QStringList additional) {
    // The loader may be destroyed while an answer is awaited. This pointer then turns null, so it
    // is tested after each wait before a member is touched.
    QPointer<LibrarySelectionLoader> self(this);
    std::vector<LibrarySelectionItem> items;
    try {
        // Thrown inside the try block, so a missing source is reported through failed() like an
        // error of the source itself.
        if (!source_) throw std::runtime_error("No source of library choices");
        items = co_await source_(tenantId);
        for (const QString& id : additional) {
            if (!self) co_return;
            if (!registry_) break;
            // Read anew in each round, because the connections may have changed during the
            // previous wait.
            const auto& connections = registry_().connectionList();
            const bool known = std::any_of(connections.begin(), connections.end(),
                                           [&](const TenantInfo& t) { return t.tenantId == id; });
            if (!known) continue;
            // If this throws, the choices gathered so far are dropped as well: a load delivers
            // everything or fails as a whole.
            auto more = co_await source_(id);
            items.insert(items.end(), more.begin(), more.end());
        }
    } catch (const std::exception& e) {
        // A stale failure stays silent and leaves the loading state to the newer load. The pointer
        // is tested first, since generation_ is a member.
        if (!self || generation != generation_) co_return;
        setLoading(false);
        Q_EMIT failed(QString::fromUtf8(e.what()));
        co_return;
    }
    // A newer load started meanwhile: this answer is stale.
    if (!self || generation != generation_) co_return;
    // The items are stored before any signal goes out, so a slot of loadingChanged already sees
    // the new list.
    items_ = std::move(items);
    setLoading(false);
    Q_EMIT loaded(items_);
}

std::optional<LibrarySelectionItem> selectionItemOf(const std::vector<LibrarySelectionItem>& items,
                                                    const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    for (const auto& item : items)
        if (item.id1 == *value) return item;
    return std::nullopt;
}

std::vector<DocumentLibraryInfo> simpleLibraryChoices(const DocumentLibrariesState& state,
                                                      const QStringList& libraryIds) {
    std::vector<std::pair<QString, DocumentLibraryInfo>> keyed;
    for (const DocumentLibraryInfo& library : state.myLibraries) {
        if (!libraryIds.contains(library.lib.id)) continue;
        const auto connection = state.tryTenantOf(library);
        const QString name = connection ? pickerConnectionName(*connection) : QString();
        // The key isn't lower-cased here, so "Zeta" comes before "alpha". A library without a
        // connection gets a key that starts with a blank and sorts ahead of names that start with
        // a letter.
        keyed.emplace_back(name + u' ' + library.site.displayName, library);
    }
    return sortedByTextKey(std::move(keyed));
}

std::optional<DocumentLibraryInfo> simpleLibrarySelection(
    const std::vector<DocumentLibraryInfo>& items,
    const std::optional<DocumentLibraryInfo>& current,
    const std::optional<QString>& selectedLibraryId) {
    auto withId = [&](const QString& id) -> std::optional<DocumentLibraryInfo> {
        for (const auto& item : items)
            if (item.lib.id == id) return item;
        return std::nullopt;
    };
    // Matching goes by library id alone, and the entry of the new list is returned, not the old
    // copy, so changed details are picked up. If the id is gone, the next candidate is tried.
    if (current)
        if (auto same = withId(current->lib.id)) return same;
    if (selectedLibraryId)
        if (auto offered = withId(*selectedLibraryId)) return offered;
    if (items.empty()) return std::nullopt;
    return items.front();
}

QString documentLibraryDropdownTypeText(DocumentLibraryDropdownType type) {
    switch (type) {
        case DocumentLibraryDropdownType::documentLibraryOnly:
            return QStringLiteral("DocumentLibraryDropdownType.documentLibraryOnly");
        case DocumentLibraryDropdownType::globalOnly:
            return QStringLiteral("DocumentLibraryDropdownType.globalOnly");
        // Leaves the switch so that the return below serves this value and also ends the function
        // on every path.
        case DocumentLibraryDropdownType::globalAndDocumentLibraryOnly:
            break;
    }
    return QStringLiteral("DocumentLibraryDropdownType.globalAndDocumentLibraryOnly");
}

std::vector<DocumentLibraryInfo> dropdownCandidates(const DocumentLibrariesState& state,
                                                    const std::optional<QString>& tenantId) {
    std::vector<std::pair<QString, DocumentLibraryInfo>> keyed;
    for (const DocumentLibraryInfo& library : state.cloudLibraries()) {
        // A library whose flag isn't set counts as an ordinary one.
        if (library.lib.isGlobalLibrary.value_or(false)) continue;
        const auto connection = state.tryTenantOf(library);
        // With a tenant given, a library whose connection isn't found is dropped; without one it
        // stays, sorted under an empty connection name.
        if (tenantId && (!connection || connection->tenantId != *tenantId)) continue;
        const QString name = connection ? pickerConnectionName(*connection) : QString();
        keyed.emplace_back((name + u' ' + library.site.displayName).toLower(), library);
    }
    return sortedByTextKey(std::move(keyed));
}

std::vector<TenantLibraryInfo> dropdownItems(DocumentLibraryDropdownType type,
                                             const std::vector<TenantInfo>& administered,
                                             const std::vector<DocumentLibraryInfo>& owned) {
    // Both lists keep the order they come in. With two connections and three libraries the
    // combined type gives five items, connections first; documentLibraryOnly gives three and
    // globalOnly two. A connection item carries true and no library id.
    std::vector<TenantLibraryInfo> out;
    if (offersConnections(type))
        for (const TenantInfo& connection : administered)
            out.push_back({true, connection.tenantId, std::nullopt});
    if (offersLibraries(type))
        for (const DocumentLibraryInfo& library : owned)
            out.push_back({false, library.tenantIdText(), library.lib.id});
    return out;
}

}  // namespace corvanta
