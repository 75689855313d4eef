/*
 * Gives tests control over when storage and backend answers arrive and whether they fail. Apart
 * from getFile, a repository request is recorded first, then waits at a gate under its key, and
 * only after that looks for a failure and answers from the prepared folders and pages. A test can
 * therefore see a held request, change what it will answer, and then release it. The services use
 * the same gates for tag requests and hand out new fake repositories on demand.
 */
#pragma once

// Fakes for the listing holder's tests: a repository whose answers can be held back or made
// to fail per folder, and backend services that count tag requests.
#include <QHash>
#include <QSet>
#include <coroutine>
#include <map>
#include <stdexcept>

#include "features/file_manager/cubit/file_manager_services.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "models/action_exception.h"

namespace corvanta::test {

// Answers that wait until the test lets them through; answers for keys that are not held come
// at once, so a test decides the order in which answers arrive.
class Gates {
public:
    // Affects callers that arrive from now on; one that has already passed the gate is not
    // stopped.
    void hold(const QString& key) { held_.insert(key); }
    // Lets the waiting and every later answer for the key through, in the order they waited.
    void release(const QString& key) {
        // The key is freed and the waiting list moved out before anything resumes. A resumed
        // coroutine may come back to the same gate at once, and it must find the key open and must
        // not change the list being walked.
        held_.remove(key);
        auto it = waiters_.find(key);
        if (it == waiters_.end()) return;
        auto waiting = std::move(it->second);
        waiters_.erase(it);
        for (auto handle : waiting) handle.resume();
    }
    std::size_t waiting(const QString& key) const {
        // Looks up without inserting, so asking about a key nobody waits on gives 0 and leaves no
        // entry behind.
        auto it = waiters_.find(key);
        return it == waiters_.end() ? 0 : it->second.size();
    }

    // An open key makes await_ready true, so the caller continues without suspending. Otherwise
    // its handle joins the key's list. The awaiter keeps its own copy of the key, so it does not
    // depend on the caller's string.
    auto pass(const QString& key) {
        struct Awaiter {
            Gates* gates;
            QString key;
            bool await_ready() const { return !gates->held_.contains(key); }
            void await_suspend(std::coroutine_handle<> handle) {
                gates->waiters_[key].push_back(handle);
            }
            void await_resume() const {}
        };
        return Awaiter{this, key};
    }

private:
    QSet<QString> held_;
    // The handles do not own their coroutines, so a waiting coroutine has to stay alive until its
    // key is released.
    std::map<QString, std::vector<std::coroutine_handle<>>> waiters_;
};

inline DocumentLibraryInfo libraryInfo(const QString& libraryId, const QString& tenantId = "t1") {
    DocumentLibraryInfo info;
    info.lib.id = libraryId;
    info.lib.name = QStringLiteral("Library ") + libraryId;
    info.tenantId = tenantId;
    return info;
}

// The id "a" gives the name "a.txt", so a test notices when id and name are mixed up.
inline FileManagerFile makeFile(const QString& id, const QString& parentId = "A",
                                bool isNew = false) {
    FileManagerFile f;
    f.name = id + QStringLiteral(".txt");
    f.id = id;
    f.parentId = parentId;
    f.isNew = isNew;
    return f;
}

inline FileManagerDirectory makeFolder(const QString& id, std::vector<FileManagerFile> files = {},
                                       std::optional<QString> parentId = std::nullopt) {
    FileManagerDirectory d;
    d.name = QStringLiteral("Folder ") + id;
    d.id = id;
    d.files = std::move(files);
    d.parentId = std::move(parentId);
    return d;
}

class FakeRepository : public IFileManagerRepository {
public:
    // Some operations reuse the fields: create and rename put the new name in filter, and
    // getDirectoryByPath puts the joined path in id.
    struct Call {
        QString op;
        QString id;
        std::optional<int> limit;
        std::optional<QString> filter;
        std::optional<SortDescription> sort;
    };

    // The tenant goes both into the library info and into the public member that tenantId() reads,
    // so changing the member later does not change the info.
    explicit FakeRepository(const QString& libraryId = "lib1", const QString& tenantId = "t1")
        : IFileManagerRepository(libraryInfo(libraryId, tenantId)), tenant(tenantId) {}

    QString tenantId() const override { return tenant; }
    bool firstPathComponentIsLibraryId() const override { return firstIsLibrary; }

    QCoro::Task<FileManagerDirectory> getDirectory(FileManagerDirectory folder,
                                                   std::optional<int> limit,
                                                   std::optional<QString> filter,
                                                   std::optional<SortDescription> sort) override {
        // Recorded before the wait, so a test sees a held request in calls.
        calls.push_back({"getDirectory", folder.id, limit, filter, sort});
        co_await wait(folder.id);
        // The plain folder id fails with 404 and the id with ":403" appended fails with 403; for
        // folder "A" the entries are "A" and "A:403". If both are present, 404 wins.
        if (failing.contains(folder.id)) throw ActionException("fail", "listing failed", 404);
        if (failing.contains(folder.id + ":403"))
            throw ActionException("fail", "no access with this account", 403);
        // A folder without a prepared answer comes back as it was passed in.
        auto it = folders.find(folder.id);
        co_return FileManagerDirectory(it == folders.end() ? folder : it->second);
    }

    QCoro::Task<FileManagerDirectory> getRoot(std::optional<QString> filter) override {
        calls.push_back({"getRoot", root.id, std::nullopt, filter, std::nullopt});
        co_await wait(root.id);
        // This is a plain runtime_error, unlike the ActionException of getDirectory, so callers
        // also meet an error without a status code.
        if (failing.contains(root.id)) throw std::runtime_error("root failed");
        // A copy: the compiler would move from a member named in co_return.
        co_return FileManagerDirectory(root);
    }

    QCoro::Task<FileManagerDirectory> loadMore(FileManagerDirectory folder,
                                               std::optional<SortDescription>) override {
        calls.push_back({"loadMore", folder.id, std::nullopt, std::nullopt, std::nullopt});
        // One key serves the pages of all folders, both for holding and for failing.
        co_await wait(QStringLiteral("loadMore"));
        if (failing.contains(QStringLiteral("loadMore"))) throw std::runtime_error("page failed");
        // With no prepared page left the folder returns unchanged. Otherwise the front page is
        // used up and appended to the files passed in: three files and pages of two and one give
        // five, then six, if the caller passes each result back.
        if (pages.empty()) co_return folder;
        auto page = pages.front();
        pages.erase(pages.begin());
        for (auto& f : page) folder.files.push_back(f);
        co_return folder;
    }

    QCoro::Task<std::optional<FileManagerDirectory>> getDirectoryByPath(
        QStringList names) override {
        calls.push_back(
            {"getDirectoryByPath", names.join('/'), std::nullopt, std::nullopt, std::nullopt});
        co_await wait(names.join('/'));
        // The joined path is both gate key and id, while the name is the last part: "a", "b" gives
        // id "a/b" and name "b". The list needs at least one name for last() to be valid.
        FileManagerDirectory d = makeFolder(names.join('/'));
        d.name = names.last();
        co_return d;
    }

    QCoro::Task<FileManagerDirectory> createDirectory(
        QString name, std::optional<FileManagerDirectory> parent) override {
        calls.push_back(
            {"createDirectory", parent ? parent->id : QString(), std::nullopt, name, std::nullopt});
        co_await wait(QStringLiteral("create"));
        // Both failures wait under "create": "create" throws an ActionException with 403,
        // "createOther" a plain runtime_error.
        if (failing.contains(QStringLiteral("create"))) throw ActionException("No", "denied", 403);
        if (failing.contains(QStringLiteral("createOther"))) throw std::runtime_error("broken");
        co_return makeFolder(name, {}, parent ? std::optional(parent->id) : std::nullopt);
    }

    // A file of the root or of a held folder, by id.
    QCoro::Task<std::optional<FileManagerFile>> getFile(QString fileId) override {
        // Neither recorded nor held, and the root is searched before the prepared folders.
        for (const auto& f : root.files)
            if (f.id == fileId) co_return f;
        for (const auto& [id, folder] : folders)
            for (const auto& f : folder.files)
                if (f.id == fileId) co_return f;
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<AnyItem>> renameItem(bool isFolder, QString itemId,
                                                   QString newName) override {
        calls.push_back({isFolder ? "renameFolder" : "renameFile", itemId, std::nullopt, newName,
                         std::nullopt});
        co_await wait(itemId);
        if (failing.contains(itemId)) throw ActionException("Rename", "rename failed");
        // Success answers without an item, so the caller has to go on with the old id. The
        // prepared folders keep the old name.
        co_return std::nullopt;
    }

    QCoro::Task<void> deleteItem(QString itemId, bool isFolder) override {
        calls.push_back({isFolder ? "deleteFolder" : "deleteFile", itemId, std::nullopt,
                         std::nullopt, std::nullopt});
        co_await wait(itemId);
        // A successful deletion leaves the prepared folders as they are; a later listing still
        // contains the item unless the test removes it.
        if (failing.contains(itemId)) throw ActionException("Delete", "delete failed");
    }

    // Answers for a folder id (or an operation name) that the test holds back.
    Gates gates;
    // Read after the wait, so a test may add or remove a key while the request is held.
    QSet<QString> failing;
    std::map<QString, FileManagerDirectory> folders;
    FileManagerDirectory root = [] {
        auto r = makeFolder("root");
        r.isRoot = true;
        return r;
    }();
    std::vector<std::vector<FileManagerFile>> pages;
    std::vector<Call> calls;
    QString tenant;
    bool firstIsLibrary = false;

    std::vector<Call> callsOf(const QString& op) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }

private:
    // Takes the key by value so that it lives in the coroutine while the caller is suspended.
    QCoro::Task<void> wait(QString key) { co_await gates.pass(key); }
};

class FakeServices : public FileManagerServices {
public:
    std::optional<QString> libraryName(const QString& libraryId) override {
        return names.contains(libraryId) ? std::optional(names.value(libraryId)) : std::nullopt;
    }
    bool isLocalConnection(const QString& tenantId) override {
        return localTenants.contains(tenantId);
    }
    QCoro::Task<TagMap> getTags(QStringList keys, QString tenantId) override {
        // Recorded before the gate, so held requests count too. An empty list waits under "tags:",
        // because value(0) then gives an empty string.
        tagRequests.push_back(keys);
        lastTenant = tenantId;
        // Held per first key, so a test can hold back the tags of one listing only.
        co_await gates.pass(QStringLiteral("tags:") + keys.value(0));
        TagMap out;
        // Keys without prepared tags are left out of the answer rather than mapped to an empty
        // entry.
        for (const auto& key : keys)
            if (tags.contains(key)) out.insert(key, tags.value(key));
        co_return out;
    }
    void addStorageConnections(const QString& libraryId, const QString&) override {
        registered << libraryId;
    }
    std::vector<DocumentLibraryInfo> cloudLibraries() override { return libraries; }
    QCoro::Task<DocumentLibraryInfo> configBySelection(LibrarySelectionItem) override {
        // Without a prepared selection the request fails, which stands for a connection the
        // services can't handle.
        if (!selection) throw std::runtime_error("Unsupported connection type");
        co_return DocumentLibraryInfo(*selection);
    }
    TenantInfo connectionOf(const DocumentLibraryInfo& library) override {
        TenantInfo connection;
        connection.tenantId = library.tenantIdText();
        connection.key = connectionKey;
        return connection;
    }
    std::shared_ptr<IFileManagerRepository> newRepository(const DocumentLibraryInfo& library,
                                                          const TenantInfo&) override;
    FileManagerDefaults defaults() override { return listingDefaults; }

    QHash<QString, QString> names;
    QSet<QString> localTenants;
    TagMap tags;
    Gates gates;
    std::vector<QStringList> tagRequests;
    QString lastTenant;
    QStringList registered;
    std::vector<DocumentLibraryInfo> libraries;
    std::optional<DocumentLibraryInfo> selection;
    QString connectionKey = QStringLiteral("SP");
    FileManagerDefaults listingDefaults;
};

inline std::shared_ptr<IFileManagerRepository> FakeServices::newRepository(
    const DocumentLibraryInfo& library, const TenantInfo&) {
    // Each call makes a new repository, so folders, gates or failures set on one do not carry over
    // to the next.
    return std::make_shared<FakeRepository>(library.lib.id, library.tenantIdText());
}

inline FileTag tag(const char* text) {
    return FileTag{{"text", text}, {"value", text}, {"tagType", "tag"}};
}

}  // namespace corvanta::test
