#pragma once

// The document-type editor's services on a BackendClient (in tests: the backend peer's), with the
// libraries' connections of the fake registry.
#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "support/fake_backend.h"
#include "utils/backend/backend_client.h"

namespace corvanta::test {

inline DocumentTypeEditServices editServicesOn(BackendClient& client,
                                               const FakeBackendConnections& connections) {
    return {
        [&client](BackEndcustomFieldResult f) { return client.updateCustomField(std::move(f)); },
        [&client](BackEndDocumentTypeResult t) { return client.editDocumentType(std::move(t)); },
        [&connections](const QString& drive) {
            return connections.tenantForDrive(drive).value_or(QString());
        },
        [&client](BackEndDocumentTypeResult t) { return client.deleteDocumentType(std::move(t)); }};
}

}  // namespace corvanta::test
