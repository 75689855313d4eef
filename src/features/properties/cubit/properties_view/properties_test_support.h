#pragma once

// A repository, a navigation and backend data for the properties dialog's tests.
#include <QDateTime>
#include <map>
#include <vector>

#include "features/properties/cubit/properties_view/properties_navigation.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/json.h"

namespace corvanta::test {

inline DocumentLibraryInfo propertiesLibrary(const QString& id, const QString& tenant) {
    DocumentLibraryInfo info;
    info.lib.id = id;
    info.lib.name = QStringLiteral("Library ") + id;
    info.tenantId = tenant;
    return info;
}

inline FileManagerFile propertiesFile(const QString& id, const QString& name, qint64 size = 1000) {
    FileManagerFile f;
    f.id = id;
    f.name = name;
    f.size = size;
    // A fixed time in UTC gives the same file on each run and in each time zone; the creation time
    // is the same moment.
    f.lastModified = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    f.creatad = f.lastModified;
    return f;
}

// A library whose files are named in `files`; previews by address or image as set.
class PropertiesRepository : public IFileManagerRepository {
public:
    // The default tenant "T1" is the one propertiesRecord() writes, so a record and this
    // repository agree unless a test passes another.
    explicit PropertiesRepository(const QString& id = "L1", const QString& tenant = "T1")
        : IFileManagerRepository(propertiesLibrary(id, tenant)) {}
    QString tenantId() const override { return info().tenantIdText(); }
    QStringList pathComponents(const QString& path, bool) const override {
        return path.split(u'/', Qt::SkipEmptyParts);
    }
    bool previewUriSupported(const FileManagerFile&) const override { return uri; }
    bool previewPngSupported(const FileManagerFile&) const override { return png; }
    bool supportsHistory() const override { return history; }
    QCoro::Task<std::optional<QString>> loadPreviewUri(QString fileId) override {
        // The loads leave a prefixed entry here, such as "uri:F1", "png:F1" or "file:F1", so a
        // test can check which route was taken and in which order.
        calls.push_back("uri:" + fileId);
        co_return QStringLiteral("https://preview.example.test/") + fileId;
    }
    QCoro::Task<std::optional<PreviewImage>> loadPreviewImage(QString fileId) override {
        calls.push_back("png:" + fileId);
        // Only the bytes are filled and no local file is named, so the caller has to use `image`,
        // which is empty until a test sets it.
        co_return PreviewImage{std::nullopt, std::nullopt, image};
    }
    QCoro::Task<std::optional<FileManagerFile>> getFile(QString fileId) override {
        calls.push_back("file:" + fileId);
        const auto it = files.find(fileId);
        // An id missing from the map answers with no file rather than an exception, which is the
        // "not found" case of the caller.
        if (it == files.end()) co_return std::nullopt;
        co_return it->second;
    }
    QCoro::Task<std::vector<FileUser>> searchUsers(QString,
                                                   std::optional<FileManagerFile>) override {
        co_return std::vector<FileUser>{};
    }
    bool supportsFileSharing() const override { return sharing; }
    bool uri = false;
    bool png = false;
    bool history = false;
    bool sharing = true;
    QByteArray image;
    std::map<QString, FileManagerFile> files;
    QStringList calls;
};

// A list of entries in pages of 60, loaded on request; empty slots stand for unloaded pages.
class FakeNavigation : public PropertiesNavigation {
public:
    // The slots exist from the start but hold nothing: count() is already the full number while
    // at() gives no entry, as with search pages that are not loaded.
    FakeNavigation(int slots, bool search) : search_(search), entries_(std::size_t(slots)) {}
    bool isSearch() const override { return search_; }
    int count() const override { return int(entries_.size()); }
    bool busy() const override { return busyFlag; }
    std::optional<PropertiesNavigationEntry> at(int position) const override {
        if (position < 0 || position >= count()) return std::nullopt;
        return entries_[std::size_t(position)];
    }
    std::optional<int> indexOf(const QString& id) const override {
        for (int i = 0; i < count(); ++i) {
            const auto& e = entries_[std::size_t(i)];
            // Slots without an entry are skipped, so an item on an unloaded page is not found even
            // though its position exists.
            if (!e) continue;
            if ((e->file && e->file->id == id) || (e->record && e->record->documentGuid == id))
                return i;
        }
        return std::nullopt;
    }
    QCoro::Task<void> loadPage(int page) override {
        pagesLoaded.push_back(page);
        // The last page may be short: with 130 slots, page 1 covers positions 60 to 119 and page 2
        // covers 120 to 129. Slots already filled are kept, so an entry placed by set() survives,
        // and without a `source` nothing is filled although the page is still recorded and
        // changed() is emitted.
        for (int i = page * kPageSize; i < std::min(count(), (page + 1) * kPageSize); ++i)
            if (!entries_[std::size_t(i)] && source) entries_[std::size_t(i)] = source(i);
        Q_EMIT changed();
        co_return;
    }
    QCoro::Task<void> reloadItem(QString id) override {
        reloaded.push_back(id);
        co_return;
    }
    // Like clear(), this does not check the position, which must be from 0 to count() - 1.
    void set(int position, PropertiesNavigationEntry e) { entries_[std::size_t(position)] = e; }
    void clear(int position) { entries_[std::size_t(position)].reset(); }
    void resize(int slots) { entries_.resize(std::size_t(slots)); }

    // Builds the entry for a position the first time loadPage() reaches its empty slot.
    std::function<PropertiesNavigationEntry(int)> source;
    std::vector<int> pagesLoaded;
    QStringList reloaded;
    bool busyFlag = false;

private:
    bool search_;
    std::vector<std::optional<PropertiesNavigationEntry>> entries_;
};

// A backend record in the server's form.
inline json propertiesRecord(const QString& id, const QString& library, const QString& name,
                             bool taskItem = false) {
    // The library id is written twice, on the record and inside the nested library, and the tenant
    // is "T1" whatever the arguments are.
    return {{"documentGuid", id.toStdString()},
            {"documentLibraryGuid", library.toStdString()},
            {"documentName", name.toStdString()},
            {"isFolder", false},
            {"isTaskBoardItem", taskItem},
            {"documentLibrary",
             {{"siteName", "Finance"},
              {"documentLibraryGuid", library.toStdString()},
              {"tenantId", "T1"}}}};
}

// A type with a text, a select, a date and a decimal field.
inline json propertiesType() {
    const auto field = [](int id, const char* name, int kind, json extra = json::object()) {
        json f = {{"customFieldId", id},
                  {"customFieldName", name},
                  {"customFieldTypeENumber", kind},
                  {"type", "x"}};
        // Keys in `extra` are added to the common ones and replace those with the same name; this
        // is how the options of the select and the digits of the decimal get in.
        f.update(extra);
        return f;
    };
    // The four fields cover different rules: Customer is required, Status has a default that is
    // one of its options, Due date defaults to "[today]", and Amount is managed by a workflow.
    // Both templates refer to fields by id, so changing an id here means changing the templates
    // too.
    json type = {{"documentTypeId", 10},
                 {"name", "Invoice"},
                 {"namingTemplate", "Invoice [[!11]]"},
                 {"pathTemplate", "[[!11]]/[[!13]]"},
                 {"tagGroups", {{{"name", "Invoice data"}, {"guid", "g1"}, {"order", 0}}}},
                 {"customFieldDocumentTypes",
                  {{{"group", "g1"},
                    {"order", 0},
                    {"required", true},
                    {"customField", field(11, "Customer", 0)}},
                   {{"group", "g1"},
                    {"order", 1},
                    {"defaultValue", "Open"},
                    {"customField", field(12, "Status", 7,
                                          {{"customFieldSelectionItems",
                                            {{{"id", 1}, {"text", "Open"}, {"order", 0}},
                                             {{"id", 2}, {"text", "Paid"}, {"order", 1}}}}})}},
                   {{"group", "g1"},
                    {"order", 2},
                    {"defaultValue", "[today]"},
                    {"dateFormat", "dd.MM.yyyy|yyyy"},
                    {"customField", field(13, "Due date", 4)}},
                   {{"group", "g1"},
                    {"order", 3},
                    {"workflowManaged", true},
                    {"customField", field(14, "Amount", 3, {{"decimalDigits", 2}})}}}}};
    // Fills in the flags a field did not set. The contains() test keeps those set above, such as
    // `workflowManaged` on Amount and `required` on Customer; `saveHistory` is set on each field
    // regardless.
    for (json& p : type["customFieldDocumentTypes"]) {
        for (const char* flag : {"workflowManaged", "overallSearch", "isAiKeyColumn",
                                 "isAiPredictionColumn", "isAiContectColumn"})
            if (!p.contains(flag)) p[flag] = false;
        if (!p.contains("required")) p["required"] = false;
        p["saveHistory"] = true;
    }
    type["isActive"] = true;
    type["aIScanPageNumber"] = 0;
    type["isListType"] = false;
    type["isAiDetectionEnabled"] = false;
    return type;
}

}  // namespace corvanta::test
