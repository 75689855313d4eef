// The names each storage service stores for a smart upload's files and folders: one cleaning step
// per service, which smart upload plans with and the upload applies. A table per service of
// the characters that matter (Windows' reserved ones, controls, "#", blanks, trailing dots).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "features/storage/repositories/dorvik_repository.h"
#include "features/storage/repositories/dracoon_repository.h"
#include "features/storage/repositories/google_drive_repository.h"
#include "features/storage/repositories/local_repository.h"
#include "features/storage/repositories/sharepoint_repository.h"
#include "support/test_support.h"
#include "utils/backend/models/back_end_document_type.h"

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
    // The folder's name, and the file's for the given name with ".pdf" (a dot or blank left
    // before the extension stays: it is no longer the name's end).
    const char* folder;
    const char* file;
};

void expectStoredNames(const IFileManagerRepository& repository,
                       std::initializer_list<StoredNameCase> cases, const char* service) {
    for (const auto& c : cases) {
        const QString given = QString::fromUtf8(c.given);
        const QString folder = QString::fromUtf8(c.folder);
        const QString file = QString::fromUtf8(c.file);
        EXPECT_EQ(repository.storedFolderName(given), folder)
            << service << " folder of \"" << c.given << "\"";
        EXPECT_EQ(repository.storedFileName(given + QStringLiteral(".pdf")), file)
            << service << " file of \"" << c.given << "\"";
        // Cleaning twice changes nothing: the planned name is the stored one.
        EXPECT_EQ(repository.storedFolderName(folder), folder) << service << " " << c.given;
        EXPECT_EQ(repository.storedFileName(file), file) << service << " " << c.given;
    }
}

}  // namespace

// Graph refuses " * : < > ? / \ | & in names (and the program never sends them): each becomes a
// blank, and a run of blanks one, so "ACME / Ltd" and "ACME Ltd" are one name there.
TEST(StoredNames, GraphReplacesItsRefusedCharactersByBlanks) {
    SharePointRepository graph(storedNamesLibrary(QStringLiteral("lib-1")), QStringLiteral("SP"),
                               {});
    expectStoredNames(graph,
                      {{"ACME / Ltd", "ACME Ltd", "ACME Ltd.pdf"},
                       {"ACME: Ltd", "ACME Ltd", "ACME Ltd.pdf"},
                       {"Q?*\"<>|&", "Q", "Q .pdf"},
                       {"a\\b", "a b", "a b.pdf"},
                       {"No. #7", "No. -7", "No. -7.pdf"},
                       {"line\nbreak", "linebreak", "linebreak.pdf"},
                       {"tab\x01here", "tabhere", "tabhere.pdf"},
                       {"trailing. ", "trailing", "trailing. .pdf"},
                       {"CON", "CON_", "CON_.pdf"},
                       {"Ümlaut Straße", "Ümlaut Straße", "Ümlaut Straße.pdf"}},
                      "graph");
}

// The local disk (and a Windows target) takes no < > : " / \ | ? * or control characters: they
// go, so a folder made from a field value is valid on every platform.
TEST(StoredNames, TheLocalDiskDropsWhatAFileSystemRefuses) {
    QTemporaryDir dir;
    LocalRepository local(storedNamesLibrary(dir.path()), storedNamesConnection("local"));
    expectStoredNames(local,
                      {{"ACME / Ltd", "ACME Ltd", "ACME Ltd.pdf"},
                       {"12:30", "1230", "1230.pdf"},
                       {"Why?*", "Why", "Why.pdf"},
                       {"a\\b|c", "abc", "abc.pdf"},
                       {"tab\x01here", "tabhere", "tabhere.pdf"},
                       {"No. #7", "No. -7", "No. -7.pdf"},
                       {"dots...", "dots", "dots....pdf"},
                       {"nul", "nul_", "nul_.pdf"},
                       {"???", "", ".pdf"}},
                      "local");
}

// The individual storage files separators as "-"; other characters stay.
TEST(StoredNames, TheIndividualStorageFilesSeparatorsAsDashes) {
    DorvikRepository dorvik(storedNamesLibrary(QStringLiteral("lib-1")),
                            storedNamesConnection("dorvik"), {});
    expectStoredNames(dorvik,
                      {{"ACME / Ltd", "ACME - Ltd", "ACME - Ltd.pdf"},
                       {"a\\b", "a-b", "a-b.pdf"},
                       {"12:30", "12:30", "12:30.pdf"},
                       {"No. #7", "No. -7", "No. -7.pdf"},
                       {"tab\x01here", "tabhere", "tabhere.pdf"},
                       {"two  blanks", "two blanks", "two blanks.pdf"}},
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
                          {{"12:30", "12:30", "12:30.pdf"},
                           {"No. #7", "No. -7", "No. -7.pdf"},
                           {"line\nbreak", "linebreak", "linebreak.pdf"},
                           {"two  blanks", "two blanks", "two blanks.pdf"},
                           {"end.", "end", "end..pdf"}},
                          "drive or dracoon");
}

// A smart upload to the local disk makes its folders and names its file by the same step the
// planner uses: a time and a question in field values leave valid names behind.
TEST(StoredNames, ASmartUploadToTheLocalDiskMakesFoldersAndTheFileByItsCleaning) {
    QTemporaryDir library;
    QTemporaryDir source;
    const QString local = source.filePath("scan.pdf");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("scan");
    }
    LocalRepository repo(storedNamesLibrary(library.path()), storedNamesConnection("local"));
    AutoUploadRequest request;
    request.documentType = std::make_shared<BackEndDocumentTypeResult>();
    request.filename = QStringLiteral("Why? 12:30.pdf");
    request.localPath = local;
    request.smartPathComponents = QStringList{QStringLiteral("ACME / Ltd"), QStringLiteral("Q3: *")};
    QString failure;
    request.onProgress = [&failure](double, bool, const std::optional<ActionException>& e) {
        if (e) failure = e->title() + QStringLiteral(": ") + e->message();
    };
    const auto stored = corvanta::test::runTask(repo.autoUploadLocalFile(request));
    ASSERT_TRUE(stored) << failure.toStdString();
    EXPECT_EQ(stored->name, QStringLiteral("Why 1230.pdf"));
    EXPECT_TRUE(QFileInfo::exists(library.filePath("ACME Ltd/Q3/Why 1230.pdf")));
    // Without a path the file goes to the library's top folder.
    request.smartPathComponents = QStringList{};
    request.filename = QStringLiteral("top.pdf");
    ASSERT_TRUE(corvanta::test::runTask(repo.autoUploadLocalFile(request)));
    EXPECT_TRUE(QFileInfo::exists(library.filePath("top.pdf")));
}
