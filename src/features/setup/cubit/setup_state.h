#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "models/document_library_info.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/json.h"

namespace corvanta {

// The first-run wizard: sign in, choose a library, pick document-type templates.
struct SetupState {
    bool firstSetupCompleted = false;
    bool signInCompleted = false;
    std::optional<DocumentLibraryInfo> documentLibrary;
    bool saving = false;
    // The gallery; none until loaded.
    std::optional<std::vector<BackEndDocumentTypeResult>> docTypesTemplates;
    std::vector<BackEndDocumentTypeResult> selectedDocTypesTemplates;
    // Whether the user owns the chosen library; none until known.
    std::optional<bool> userCanConfigureDocumentTypes;
    // A sign-out started from the wizard is still running (not stored).
    bool signingOut = false;

    // A new wizard, and one just finished.
    static SetupState start(bool signInCompleted);
    static SetupState finished();

    // 2 with a library, else 1 once signed in, else 0.
    int step() const { return documentLibrary ? 2 : signInCompleted ? 1 : 0; }
    bool isSelected(const BackEndDocumentTypeResult& type) const;

    bool operator==(const SetupState&) const = default;
    QString toString() const;
    // The stored fields only.
    ordered_json toJson() const;
    // `signInCompleted` comes from the holder; throws on a malformed value.
    static SetupState fromJson(const json& value, bool signInCompleted);
};

std::size_t qHash(const SetupState& state, std::size_t seed = 0);

}  // namespace corvanta
