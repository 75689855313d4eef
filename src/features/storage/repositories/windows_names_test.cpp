// Names that Windows would change or take for a device, given to the local-disk repository: an
// upload, a new folder or a rename gets the reduced name, so the same stored names work the same
// once they meet Windows.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "features/storage/repositories/local_repository.h"
#include "support/test_support.h"

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::runTask;
using corvanta::test::writeFile;

TEST(WindowsNames, LocalRepositoryStoresTheReducedNameAndNeverReplacesTheFileItWouldReach) {
    QTemporaryDir tmp;
    const QString root = tmp.filePath("Library");
    QDir().mkpath(root);
    writeFile(root + "/report.pdf", "old");
    const QString source = tmp.filePath("new.pdf");
    writeFile(source, "new");
    DocumentLibraryInfo info;
    info.lib.id = root;
    info.lib.name = "Library";
    LocalRepository repo(info, TenantInfo{});
    const FileManagerDirectory top = *runTask(repo.getEmptyDirectory(root));

    // "report.pdf." reaches "report.pdf" on Windows: it goes through the name-conflict step
    // under that name, and nobody answering keeps the file there.
    std::vector<std::optional<ActionException>> errors;
    const UploadProgress progress = [&](double, bool, const std::optional<ActionException>& e) {
        errors.push_back(e);
    };
    const auto upload = [&](const QString& name) {
        return runTask(repo.uploadLocalFile(name, source, top, {}, progress, nullptr, {}, nullptr,
                                            QString("batch"), false));
    };
    for (const QString& name : {QStringLiteral("report.pdf."), QStringLiteral("report.pdf ")}) {
        EXPECT_FALSE(upload(name)) << name.toStdString();
        EXPECT_EQ(readFile(root + "/report.pdf"), "old");
        EXPECT_FALSE(QFile::exists(root + "/" + name)) << name.toStdString();
    }

    const struct {
        QString given;
        QString stored;
    } uploads[] = {{"CON.txt", "CON_.txt"}, {"lpt1", "lpt1_"}, {"notes.txt...", "notes.txt"}};
    for (const auto& c : uploads) {
        const auto stored = upload(c.given);
        ASSERT_TRUE(stored) << c.given.toStdString();
        EXPECT_EQ(stored->name, c.stored);
        EXPECT_EQ(readFile(root + "/" + c.stored), "new");
    }

    const FileManagerDirectory folder = runTask(repo.createDirectory("NUL", top));
    EXPECT_EQ(folder.name, "NUL_");
    EXPECT_TRUE(QFileInfo(root + "/NUL_").isDir());
    runTask(repo.renameItem(false, root + "/notes.txt", "aux.log"));
    EXPECT_EQ(readFile(root + "/aux_.log"), "new");

    // A name that is no plain entry name answers as absent rather than as another entry.
    EXPECT_FALSE(runTask(repo.checkIfFileWithNameExists(root, "report.pdf.")));
    EXPECT_TRUE(runTask(repo.checkIfFileWithNameExists(root, "report.pdf")));
}
