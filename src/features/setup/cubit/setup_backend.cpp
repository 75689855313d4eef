/*
 * Hooks the wizard up with lambdas that hold `backend` and `clock` by reference, so both must
 * outlive the services, while `editing` is copied.
 */
#include "features/setup/cubit/setup_backend.h"

#include "utils/backend/backend_client.h"

namespace corvanta {

void useSetupBackend(SetupServices& services, BackendClient& backend,
                     DocumentTypeEditServices editing, Clock& clock) {
    services.loadTemplates = [&backend] { return backend.loadDocumentTypeTemplates(); };
    services.saveDocumentType = [editing, &clock](BackEndDocumentTypeResult type)
        -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> {
        // The coroutine owns the editor, which therefore lives until its save has ended.
        auto editor = std::make_unique<DocumentTypeEditCubit>(std::move(type), editing, clock);
        co_return co_await editor->save();
    };
}

}  // namespace corvanta
