// Opening a local file through the local repository: programs start only after the user agreed
// through the screens' asker, and never when no asker is installed.
#include "features/storage/utils/open_local_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/storage/repositories/local_repository.h"
#include "support/recording_asker.h"
#include "support/test_support.h"

using namespace corvanta;

namespace {

// Each case runs getFile and then openFile on a new repository over the same temporary folder, and
// compares two recordings: the names the asker was questioned about and the URLs handed to the
// opener.
TEST(LocalFileOpenQuestion, ProgramsStartOnlyWhenTheUserAgrees) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    test::writeFile(root + "/notes.txt", "notes");
    test::writeFile(root + "/setup.exe", "MZ");
    DocumentLibraryInfo info;
    info.lib.id = root;
    info.lib.name = "Library";

    QList<QUrl> opened;
    TenantInfo connection;
    connection.key = QString(ConnectionKey::local);
    struct Case {
        const char* name;
        std::optional<bool> answer;  // none: no asker installed
        const char* file;
        bool asked;
        bool opens;
    };
    // The "document, not asked" row carries a declining answer and still expects the file to open,
    // so a question put by mistake would show up in both recordings.
    const Case cases[] = {
        {"program, user agrees", true, "setup.exe", true, true},
        {"program, user declines", false, "setup.exe", true, false},
        {"program, nobody to ask", std::nullopt, "setup.exe", false, false},
        {"document, not asked", false, "notes.txt", false, true},
        {"document, nobody to ask", std::nullopt, "notes.txt", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The asker is built in every case, but a case without an answer passes null to the
        // services, so the false used here is never given as a reply.
        test::RecordingAsker asker(c.answer.value_or(false));
        RepositoryServices services;
        services.asker = c.answer ? &asker : nullptr;
        // Stands in for the system's opener, so no real program starts. It reports success, and
        // the list it fills is declared outside the loop and therefore outlives the repository.
        services.openUrl = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        LocalRepository repository(info, connection, std::move(services));
        const auto file = test::runTask(repository.getFile(root + "/" + c.file));
        ASSERT_TRUE(file);
        test::runTask(repository.openFile(*file, {}, nullptr));
        EXPECT_EQ(asker.asked, c.asked ? QStringList{c.file} : QStringList{});
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{QUrl::fromLocalFile(file->id)} : QList<QUrl>{});
    }
}

}  // namespace
