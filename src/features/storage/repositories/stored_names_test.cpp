// The names each storage service stores for a smart upload's files and folders: one cleaning step
// per service, which smart upload plans with and the upload applies. A table per service of
// the characters that matter (Windows' reserved ones, controls, "#", blanks, trailing dots).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "features/storage/repositories/dorvik_repository.h"
#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "features/storage/repositories/local_repository.h"
#include "features/storage/repositories/sharepoint_repository.h"

using namespace corvanta;

namespace {

DocumentLibraryInfo storedNamesLibrary(const QString& id) {
    DocumentLibraryInfo info;
    info.lib.id = id;
    info.lib.name = QStringLiteral("Invoices");
    info.tenantId = QStringLiteral("T1");
    return info;
}

TenantInfo storedNamesConnection(const QString& key) {
    TenantInfo t;
    t.tenantId = QStringLiteral("T1");
    t.key = key;
    return t;
}

struct StoredNameCase {
    const char* given;
    const char* stored;
};

void expectStoredNames(const IFileManagerRepository& repository,
                       std::initializer_list<StoredNameCase> cases, const char* service) {
    for (const auto& c : cases) {
        const QString given = QString::fromUtf8(c.given);
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(repository.storedFolderName(given), stored)
            << service << " folder of \"" << c.given << "\"";
        EXPECT_EQ(repository.storedFileName(given + QStringLiteral(".pdf")),
                  stored.isEmpty() ? QStringLiteral(".pdf") : stored + QStringLiteral(".pdf"))
            << service << " file of \"" << c.given << "\"";
        // Cleaning twice changes nothing: the planned name is the stored one.
        EXPECT_EQ(repository.storedFolderName(stored), stored) << service << " " << c.given;
    }
}

}  // namespace

// Graph refuses " * : < > ? / \ | & in names (and the program never sends them): each becomes a
// blank, and a run of blanks one, so "ACME / Ltd" and "ACME Ltd" are one name there.
TEST(StoredNames, GraphReplacesItsRefusedCharactersByBlanks) {
    SharePointRepository graph(storedNamesLibrary(QStringLiteral("lib-1")), QStringLiteral("SP"),
                               {});
    expectStoredNames(graph,
                      {{"ACME / Ltd", "ACME Ltd"},
                       {"ACME: Ltd", "ACME Ltd"},
                       {"Q?*\"<>|&", "Q"},
                       {"a\\b", "a b"},
                       {"No. #7", "No. -7"},
                       {"line\nbreak", "linebreak"},
                       {"tab\x01here", "tabhere"},
                       {"trailing. ", "trailing"},
                       {"CON", "CON_"},
                       {"Ümlaut Straße", "Ümlaut Straße"}},
                      "graph");
}

// The local disk (and a Windows target) takes no < > : " / \ | ? * or control characters: they
// go, so a folder made from a field value is valid on every platform.
TEST(StoredNames, TheLocalDiskDropsWhatAFileSystemRefuses) {
    QTemporaryDir dir;
    LocalRepository local(storedNamesLibrary(dir.path()), storedNamesConnection("local"));
    expectStoredNames(local,
                      {{"ACME / Ltd", "ACME Ltd"},
                       {"12:30", "1230"},
                       {"Why?*", "Why"},
                       {"a\\b|c", "abc"},
                       {"tab\x01here", "tabhere"},
                       {"No. #7", "No. -7"},
                       {"dots...", "dots"},
                       {"nul", "nul_"},
                       {"???", ""}},
                      "local");
}

// The individual storage files separators as "-"; other characters stay.
TEST(StoredNames, TheIndividualStorageFilesSeparatorsAsDashes) {
    DorvikRepository dorvik(storedNamesLibrary(QStringLiteral("lib-1")),
                            storedNamesConnection("dorvik"), {});
    expectStoredNames(dorvik,
                      {{"ACME / Ltd", "ACME - Ltd"},
                       {"a\\b", "a-b"},
                       {"12:30", "12:30"},
                       {"No. #7", "No. -7"},
                       {"tab\x01here", "tabhere"},
                       {"two  blanks", "two blanks"}},
                      "dorvik");
}

// Google Drive and DRACOON take the smart upload's general cleaning only.
TEST(StoredNames, DriveAndDracoonTakeTheGeneralCleaning) {
    GoogleDriveRepository drive(storedNamesLibrary(QStringLiteral("lib-1")),
                                storedNamesConnection("gdrive"), {});
    DracoonRepository dracoon(storedNamesLibrary(QStringLiteral("1")),
                              QStringLiteral("https://dracoon.test"), {});
    for (const IFileManagerRepository* r :
         std::initializer_list<const IFileManagerRepository*>{&drive, &dracoon})
        expectStoredNames(*r,
                          {{"12:30", "12:30"},
                           {"No. #7", "No. -7"},
                           {"line\nbreak", "linebreak"},
                           {"two  blanks", "two blanks"},
                           {"end.", "end"}},
                          "drive or dracoon");
}
