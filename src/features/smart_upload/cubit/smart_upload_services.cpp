/*
 * Fills part of a services record with functions that forward to one backend client, leaving the
 * record's other members as they were. Each function keeps a plain pointer to the client, so the
 * client must outlive the record and every copy of it. Arguments arrive by value, and the client's
 * own task goes back to the caller to await. The document record lookup differs: it runs a
 * coroutine of its own to turn a failure into an empty answer.
 */
#include "features/smart_upload/cubit/smart_upload_services.h"

#include "utils/backend/backend_client.h"

namespace corvanta {

void addBackendServices(SmartUploadServices& s, BackendClient& backend) {
    BackendClient* b = &backend;
    s.predictDrives = [b](QString path, std::optional<QString> tenant) {
        return b->predictDrives(std::move(path), std::move(tenant));
    };
    s.predictDocumentTypes = [b](QString path, QStringList drives, std::optional<qint64> cache) {
        return b->predictDocumentTypes(std::move(path), std::move(drives), cache);
    };
    s.predictGlobalDocumentTypes = [b](QString path, QString tenant) {
        return b->predictGlobalDocumentTypes(std::move(path), std::move(tenant));
    };
    s.predictTags = [b](QString mapping, qint64 cache, QString path, bool global) {
        return global ? b->predictGlobalTags(std::move(mapping), cache, std::move(path))
                      : b->predictTags(std::move(mapping), cache, std::move(path));
    };
    s.predictOpenAiTags = [b](int type, QString path) {
        return b->predictOpenAiTags(type, std::move(path));
    };
    s.documentTypesByDocLib = [b](QStringList drives, QStringList tenants) {
        // An empty tenant list is passed on as nullopt, not as an empty list.
        return b->getDocumentTypesByDocLib(
            std::move(drives), true, tenants.isEmpty() ? std::nullopt : std::optional(tenants));
    };
    s.documentTypesByTenant = [b](QString tenant) {
        return b->getDocumentTypesByTenant(std::move(tenant));
    };
    s.templates = [b] { return b->loadDocumentTypeTemplates(); };
    s.mapDocumentToTask = [b](QString id, QString name, QString task, QString drive,
                              QString tenant) {
        return b->mapDocumentToTaskId(std::move(id), std::move(name), std::move(task),
                                      std::move(drive), std::move(tenant));
    };
    s.documentRecord =
        [b](QString drive, QString id,
            QString tenant) -> QCoro::Task<std::vector<BackEndExternalDocumentResult>> {
        // The coroutine lambda captures nothing and gets the client and ids as parameters: its
        // frame copies parameters, while captures would die with the temporary closure at the
        // first suspension.
        return [](BackendClient* c, QString d, QString i,
                  QString t) -> QCoro::Task<std::vector<BackEndExternalDocumentResult>> {
            try {
                QStringList ids(i);
                co_return co_await c->getExternalDocumentsByIds(d, ids, t);
            } catch (const std::exception&) {
                // The caller cannot tell a failed request from a document without a record.
                co_return std::vector<BackEndExternalDocumentResult>{};
            }
        }(b, std::move(drive), std::move(id), std::move(tenant));
    };
}

}  // namespace corvanta
