#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "models/document_libraries_state.h"
#include "models/library_selection_item.h"

namespace corvanta {

// A connection's name in the pickers: its own name when the user gave one, else its display name.
QString pickerConnectionName(const TenantInfo& connection);

// Loads the choices of the library-selection pickers: those of a connection, then those of the
// further connections the registry holds (others are skipped). Only the newest load counts: an
// older one that answers late changes nothing. A failed load keeps the items it had, ends the
// loading state and reports the failure instead of an empty list.
class LibrarySelectionLoader : public QObject {
    Q_OBJECT
public:
    using Source = std::function<QCoro::Task<std::vector<LibrarySelectionItem>>(QString tenantId)>;
    using Registry = std::function<const DocumentLibrariesState&()>;
    LibrarySelectionLoader(Source source, Registry registry, QObject* parent = nullptr);

    void load(QString tenantId, QStringList additionalTenantIds = {});
    bool loading() const { return loading_; }
    const std::vector<LibrarySelectionItem>& items() const { return items_; }

Q_SIGNALS:
    void loadingChanged(bool loading);
    void loaded(const std::vector<LibrarySelectionItem>& items);
    void failed(const QString& message);

private:
    QCoro::Task<void> run(int generation, QString tenantId, QStringList additional);
    void setLoading(bool loading);

    Source source_;
    Registry registry_;
    std::vector<LibrarySelectionItem> items_;
    bool loading_ = false;
    int generation_ = 0;
};

// The item whose `id1` is `value`; none when no item has it.
std::optional<LibrarySelectionItem> selectionItemOf(const std::vector<LibrarySelectionItem>& items,
                                                    const std::optional<QString>& value);

// The registry's libraries (local ones too) whose id is listed, by connection name, a blank and
// site name.
std::vector<DocumentLibraryInfo> simpleLibraryChoices(const DocumentLibrariesState& state,
                                                      const QStringList& libraryIds);
// The choice after the list was (re)built: the current one while it is offered, else the one the
// caller holds (`selectedLibraryId`) while it is offered, else the first; none for no libraries.
std::optional<DocumentLibraryInfo> simpleLibrarySelection(
    const std::vector<DocumentLibraryInfo>& items,
    const std::optional<DocumentLibraryInfo>& current,
    const std::optional<QString>& selectedLibraryId);

// What a `DocumentLibraryDropdown` offers: libraries, whole connections, or both (connections
// first).
enum class DocumentLibraryDropdownType {
    documentLibraryOnly,
    globalOnly,
    globalAndDocumentLibraryOnly
};
// "DocumentLibraryDropdownType." and the value's name.
QString documentLibraryDropdownTypeText(DocumentLibraryDropdownType type);
inline bool offersConnections(DocumentLibraryDropdownType type) {
    return type != DocumentLibraryDropdownType::documentLibraryOnly;
}
inline bool offersLibraries(DocumentLibraryDropdownType type) {
    return type != DocumentLibraryDropdownType::globalOnly;
}

// The libraries a library dropdown may offer: cloud libraries that do not stand for a whole
// connection, by connection name and site name (lower-cased), of `tenantId`'s connection only
// when it is given.
std::vector<DocumentLibraryInfo> dropdownCandidates(const DocumentLibrariesState& state,
                                                    const std::optional<QString>& tenantId);
// The dropdown's items: a whole-connection item per administered connection (in the given
// order) when the type offers connections, then a library item per owned library.
std::vector<TenantLibraryInfo> dropdownItems(DocumentLibraryDropdownType type,
                                             const std::vector<TenantInfo>& administered,
                                             const std::vector<DocumentLibraryInfo>& owned);

}  // namespace corvanta
