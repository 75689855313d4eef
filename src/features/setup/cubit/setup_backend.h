#pragma once

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/setup/cubit/setup_cubit.h"

namespace corvanta {

class BackendClient;
class Clock;

// Sets the wizard's backend hooks: the gallery from `backend`, and each new type stored through
// its own document-type editor.
void useSetupBackend(SetupServices& services, BackendClient& backend,
                     DocumentTypeEditServices editing, Clock& clock);

}  // namespace corvanta
