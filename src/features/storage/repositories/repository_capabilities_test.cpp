// What each storage service's repository tells the screens it offers, and where a search hit's
// folder leads in each of them.
#include <gtest/gtest.h>

#include "features/smart_search/utils/search_grid_logic.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "models/tenant_info.h"
#include "utils/backend/models/back_end_external_document.h"

using namespace corvanta;

namespace {

// The key picks the branch of the factory, and the library id is what tells two services under one
// key apart, as with the two Dorvik entries below; the name only labels failures.
struct Service {
    const char* name;
    const char* key;
    const char* libraryId;
};

// One library of the service, built as start-up builds it (nothing is sent).
std::unique_ptr<IFileManagerRepository> repositoryOf(const Service& service) {
    TenantInfo connection;
    connection.tenantId = QStringLiteral("conn");
    connection.key = QString::fromLatin1(service.key);
    connection.authConfig = BaseAuthConfig{};
    // The factory refuses a DRACOON connection whose host is missing or empty, so the host is set
    // for every service; authConfig has to hold a value before it is written through.
    connection.authConfig->host = QStringLiteral("host.test");
    DocumentLibraryInfo library;
    library.lib.id = QString::fromLatin1(service.libraryId);
    library.lib.name = QStringLiteral("Lib");
    library.tenantId = connection.tenantId;
    RepositoryServices services;
    // The factory checks only that this function is set, and throws for the networked kinds when
    // it is not. It may therefore return null here, as long as no request is sent.
    services.connectionClient = [](const QString&) -> HttpClient* { return nullptr; };
    return IFileManagerRepository::fromConfig(library, connection, std::move(services));
}

const Service kGraph{"Graph", "SP", "b!drive"};
const Service kDorvik{"Dorvik", "dorvik", "lib-1"};
// The id starts with the tenant id "conn" that repositoryOf sets, and marks the connection-wide
// library; its capabilities differ from kDorvik's only in firstPathComponentIsLibraryId.
const Service kDorvikGlobal{"Dorvik, global library", "dorvik", "conn_ALL_"};
const Service kDracoon{"DRACOON", "DRACOON", "host.test17"};
const Service kGoogleDrive{"Google Drive", "GDRIVE", "conn"};
const Service kLocal{"local disk", "local", "/srv/lib"};
const Service kICloud{"iCloud", "iCloud", "/srv/icloud"};

}  // namespace

TEST(RepositoryCapabilities, EachServiceOffersWhatItsRepositoryCanDo) {
    struct Row {
        Service service;
        bool recycleBin, history, fileSharing, folderSharing, searchPathIncludesItem,
            firstPathComponentIsLibraryId;
    };
    const Row rows[] = {
        {kGraph, false, true, true, true, false, false},
        {kDorvik, true, true, true, true, true, true},
        {kDorvikGlobal, true, true, true, true, true, false},
        {kDracoon, false, true, true, true, true, false},
        {kGoogleDrive, false, true, true, true, true, false},
        {kLocal, false, false, false, false, true, false},
        {kICloud, false, false, false, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.service.name);
        const auto repository = repositoryOf(row.service);
        EXPECT_EQ(repository->supportsRecycleBin(), row.recycleBin);
        EXPECT_EQ(repository->supportsHistory(), row.history);
        EXPECT_EQ(repository->supportsFileSharing(), row.fileSharing);
        EXPECT_EQ(repository->supportsFolderSharing(), row.folderSharing);
        EXPECT_EQ(repository->searchPathIncludesItem(), row.searchPathIncludesItem);
        EXPECT_EQ(repository->firstPathComponentIsLibraryId(), row.firstPathComponentIsLibraryId);
    }
}

// A hit on the folder "X" inside "A": the walk ends in X once, whatever way the service stores
// the path; the listing leaves out the library's own folder where the paths begin with it.
TEST(RepositoryCapabilities, AFolderHitLeadsToThatFolderInEveryService) {
    struct Row {
        Service service;
        const char* storedPath;
        QStringList walk;  // empty: the hit is not opened
    };
    // The Graph row stores only the parent's path, so "X" must be added from the hit's name: "/A"
    // gives A, X. The other opened rows already end in "X", and adding it again would give A, X,
    // X.
    const Row rows[] = {
        {kGraph, "/drives/b!drive/root:/A", {"A", "X"}},
        {kDorvik, "\\Lib\\A\\X", {"Lib", "A", "X"}},
        {kDorvikGlobal, "\\Lib\\A\\X", {"Lib", "A", "X"}},
        {kDracoon, "/Room/A/X", {"A", "X"}},
        {kGoogleDrive, "A/X", {"A", "X"}},
        {kLocal, "/srv/lib/A/X", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.service.name);
        const auto repository = repositoryOf(row.service);
        BackEndExternalDocumentResult hit;
        hit.isFolder = true;
        hit.documentName = QStringLiteral("X");
        hit.externalPath = QString::fromLatin1(row.storedPath);
        const bool local = QLatin1String(row.service.key) == QLatin1String(ConnectionKey::local);
        const auto walk = smart_search::folderHitWalk(*repository, hit, local);
        // An empty expected list stands for no walk at all, not for a walk without steps, so the
        // row ends here before the result is dereferenced.
        if (row.walk.isEmpty()) {
            EXPECT_FALSE(walk);
            continue;
        }
        ASSERT_TRUE(walk);
        EXPECT_EQ(*walk, row.walk);
        QStringList fromRoot = *walk;
        // For kDorvik the walk Lib, A, X becomes A, X; for kDorvikGlobal "Lib" stays, because
        // there it is a folder to open below the root.
        if (repository->firstPathComponentIsLibraryId()) fromRoot.removeFirst();
        EXPECT_EQ(fromRoot.last(), "X");
        // value() yields an empty string for an index out of range, so a walk of one name passes
        // this check instead of reading before the list.
        EXPECT_NE(fromRoot.value(fromRoot.size() - 2), "X") << "the folder's name twice";
    }
}
