/*
 * Keeps the process-wide pointer to the installed services; while it is null, instance hands out
 * an inert object, so callers need no null check.
 */
#include "features/file_manager/cubit/file_manager_services.h"

#include <stdexcept>

namespace corvanta {
namespace {

class NoServices : public FileManagerServices {
public:
    std::optional<QString> libraryName(const QString&) override { return std::nullopt; }
    bool isLocalConnection(const QString&) override { return true; }
    QCoro::Task<TagMap> getTags(QStringList, QString) override { co_return TagMap{}; }
    void addStorageConnections(const QString&, const QString&) override {}
    std::vector<DocumentLibraryInfo> cloudLibraries() override { return {}; }
    QCoro::Task<DocumentLibraryInfo> configBySelection(LibrarySelectionItem) override {
        throw std::runtime_error("Unsupported connection type");
        co_return DocumentLibraryInfo{};
    }
};

// Returns a reference to the pointer itself, so that setInstance can assign through it.
FileManagerServices*& current() {
    static FileManagerServices* services = nullptr;
    return services;
}

}  // namespace

FileManagerServices& FileManagerServices::instance() {
    static NoServices none;
    return current() ? *current() : none;
}

// Takes no ownership: the object must outlive its use through instance. Null brings the inert
// object back.
void FileManagerServices::setInstance(FileManagerServices* services) {
    current() = services;
}

}  // namespace corvanta
