/*
 * Checks that a listing of local files follows the hidden-entry setting as it changes, without
 * wiring again. The fixture fills a temporary folder with one plain and one hidden file and wires
 * the services before a settings object exists. The test then registers one, flips it and counts
 * the listed files each time.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/repository_wiring.h"
#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/models/file_manager_directory.h"
#include "features/file_manager/repositories/local_repository.h"
#include "features/file_manager/repositories/repository_file_watch.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/service_registry.h"

namespace corvanta {
namespace {

class RepositoryWiringTest : public ::testing::Test {
protected:
    test::TempHydratedStore store;
    QTemporaryDir dir;
    void SetUp() override {
        getIt.reset();
        test::writeFile(dir.filePath("shown.txt"), "a");
        test::writeFile(dir.filePath("marked.key"), "b");
        // The suffix decides here: shown.txt stays visible and marked.key is hidden, so a listing
        // counts 1 file or 2.
        LocalRepository::setHiddenTest([](QString path) -> QCoro::Task<bool> {
            co_return path.endsWith(QStringLiteral(".key"));
        });
        wireRepositoryServices();
    }
    void TearDown() override {
        // These hooks are static and would outlive the fixture, so they are cleared before another
        // test can meet them.
        LocalRepository::setShowHiddenElements(nullptr);
        LocalRepository::setHiddenTest(nullptr);
        RepositoryFileWatch::setFailureListener(nullptr);
        getIt.reset();
    }
    qsizetype listedFiles() {
        DocumentLibraryInfo info;
        info.lib.id = dir.path();
        info.lib.name = QStringLiteral("Lokal");
        LocalRepository repo(info);
        return test::runTask(repo.getRoot()).files.size();
    }
};

TEST_F(RepositoryWiringTest, HiddenEntriesFollowTheAppSetting) {
    // No settings service yet: hidden entries stay out.
    EXPECT_EQ(listedFiles(), 1);
    auto& settings = getIt.registerSingleton(std::make_unique<AppSettingsCubit>());
    EXPECT_EQ(listedFiles(), 1);
    settings.setShowHiddenElements(true);
    EXPECT_EQ(listedFiles(), 2);
    settings.setShowHiddenElements(false);
    EXPECT_EQ(listedFiles(), 1);
}

}  // namespace
}  // namespace corvanta
