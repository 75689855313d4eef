#pragma once

// Pastes between real temporary folders: libraries of the local disk under two connection ids,
// tabs that show their folders, the queue on a fake clock and a scripted conflict question.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <deque>
#include <map>

#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/storage/repositories/local_repository.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace corvanta::test {

// Answers conflict questions from a script and records what was asked.
class ScriptedPrompt : public FileExistsPrompt {
public:
    std::deque<FileExistsAnswer> answers;
    std::vector<FileExistsPromptText> asked;

    QCoro::Task<std::optional<FileExistsAnswer>> ask(FileExistsCubit&,
                                                     FileExistsPromptText text) override {
        asked.push_back(text);
        if (answers.empty()) co_return std::nullopt;
        FileExistsAnswer a = answers.front();
        answers.pop_front();
        co_return a;
    }
};

using Tree = std::map<QString, QByteArray>;

// Every file below `root` by its relative path, with its content.
inline Tree readTree(const QString& root) {
    Tree out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QDir(root).relativeFilePath(path)] = readFile(path);
    }
    return out;
}

// "path=content" per file, for readable failures.
inline std::string treeText(const Tree& tree) {
    QStringList out;
    for (const auto& [path, bytes] : tree) out << path + "=" + QString::fromUtf8(bytes);
    return out.join(", ").toStdString();
}

inline void writeTree(const QString& root, const Tree& tree) {
    for (const auto& [relative, bytes] : tree) {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, bytes);
    }
}

inline QStringList failedNames(const PasteAction& entry) {
    QStringList out;
    for (const auto& f : entry.failedOperations) out << f.name;
    return out;
}

class PasteFixture : public testing::Test {
protected:
    QTemporaryDir tmp;
    FakeClock clock;
    ActionsQueueCubit queue{clock};
    ScriptedPrompt prompt;
    FileExistsCubit fileExists{&prompt};
    // Connection id to kind.
    std::map<QString, QString> kinds{{"pc1", "local"}, {"pc2", "local"}};
    std::unique_ptr<CopyActionCubit> clipboard;
    // The tabs' listing services.
    FakeServices listing;

    // The repositories that search hits find, by library id.
    std::map<QString, std::shared_ptr<IFileManagerRepository>> searchLibraries;

    void SetUp() override {
        CopyActionServices services{queue, fileExists, clock, nullptr,
                                    [this](const QString& tenant) {
                                        auto it = kinds.find(tenant);
                                        return it == kinds.end() ? QString() : it->second;
                                    }};
        services.repositoryForExternalFile = [this](const QString& library,
                                                    const std::optional<QString>&) {
            auto it = searchLibraries.find(library);
            return it == searchLibraries.end() ? nullptr : it->second;
        };
        clipboard = std::make_unique<CopyActionCubit>(std::move(services));
    }
    void TearDown() override { clipboard.reset(); }

    // A library of the local disk at `folder` (made when missing) on connection `tenant`.
    std::shared_ptr<IFileManagerRepository> localLibrary(const QString& folder,
                                                         const QString& tenant) {
        QDir().mkpath(folder);
        DocumentLibraryInfo info;
        info.lib.id = folder;
        info.lib.name = QFileInfo(folder).fileName();
        info.tenantId = tenant;
        RepositoryServices services;
        services.clock = &clock;
        services.askFileExists = fileExists.asker();
        services.hiddenTest = [](QString) -> QCoro::Task<bool> { co_return false; };
        TenantInfo connection;
        connection.tenantId = tenant;
        connection.key = QStringLiteral("local");
        return std::make_shared<LocalRepository>(info, connection, std::move(services));
    }
    // A tab of the repository that shows the folder with id `folderId`, with all its pages
    // when asked.
    std::shared_ptr<FileManagerCubit> tabShowing(std::shared_ptr<IFileManagerRepository> repo,
                                                 const QString& folderId, bool allPages = false) {
        auto tab = std::make_shared<FileManagerCubit>(
            repo, QString(), ListingEnvironment{listing, clock, nullptr}, false);
        auto folder = runTask(repo->getEmptyDirectory(folderId));
        EXPECT_TRUE(folder.has_value()) << folderId.toStdString();
        if (folder) runTask(tab->navigateTo(*folder));
        for (int page = 0;
             allPages && page < 100 && tab->state().directoryHasMoreItems.value_or(true); ++page)
            runTask(tab->handleLoadMoreRows());
        return tab;
    }
    // Selects the named items of the tab's folder and puts them into the clipboard.
    void take(const std::shared_ptr<FileManagerCubit>& tab, CopyActionType kind,
              const QStringList& names) {
        IdList folders;
        IdList files;
        for (const auto& d : tab->state().dir()->directories)
            if (names.contains(d.name)) folders.push_back(d.id);
        for (const auto& f : tab->state().dir()->files)
            if (names.contains(f.name)) files.push_back(f.id);
        EXPECT_EQ(qsizetype(folders.size() + files.size()), names.size());
        tab->setSelected(folders, files);
        clipboard->copyToClipboardFromFileManager(kind, file_manager::DisplayMode::multiple,
                                                  std::nullopt, tab);
    }
    // The one paste entry of the queue.
    PasteAction lastPaste() const {
        if (queue.state().currentActions.empty()) {
            ADD_FAILURE() << "No paste was queued";
            return PasteAction();
        }
        auto a = std::dynamic_pointer_cast<const PasteAction>(queue.state().currentActions.back());
        return a ? *a : PasteAction();
    }
};

}  // namespace corvanta::test
