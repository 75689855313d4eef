/*
 * Creates, prints, stores and hashes the value that holds the wizard's progress. toJson() writes
 * four of the fields and fromJson() reads the same four back; sign-in, saving, signing out and the
 * loaded gallery are left out of the JSON. qHash() builds on toJson() and mixes those left-out
 * fields in separately, so a field added to the state needs a place in each of them.
 */
#include "features/setup/cubit/setup_state.h"

#include <QHash>

namespace corvanta {
namespace {

QString flag(bool value) {
    return QString::fromLatin1(value ? "true" : "false");
}

// None becomes "null". A bool has no toString(), so it gets its own branch at compile time; any
// other T must offer toString().
template <class T>
QString optionalText(const std::optional<T>& value) {
    if (!value) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, bool>) {
        return flag(*value);
    } else {
        return value->toString();
    }
}

QString listText(const std::vector<BackEndDocumentTypeResult>& list) {
    QStringList parts;
    for (const auto& t : list) parts.append(t.toString());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

SetupState SetupState::start(bool signInCompleted) {
    SetupState s;
    s.signInCompleted = signInCompleted;
    return s;
}

// signInCompleted stays false and no library is set, so step() gives 0 here too; only
// firstSetupCompleted tells this state from a new wizard.
SetupState SetupState::finished() {
    SetupState s;
    s.firstSetupCompleted = true;
    return s;
}

// Goes by the id alone, so a selected copy whose name or path was edited still matches its gallery
// entry.
bool SetupState::isSelected(const BackEndDocumentTypeResult& type) const {
    return std::any_of(selectedDocTypesTemplates.begin(), selectedDocTypesTemplates.end(),
                       [&](const auto& s) { return s.documentTypeId == type.documentTypeId; });
}

QString SetupState::toString() const {
    // All values go into one arg() call, which fills the places in a single pass: a "%1" inside a
    // library's text is not taken for a place.
    return QStringLiteral(
               "SetupState(firstSetupCompleted: %1, signInCompleted: %2, documentLibrary: %3, "
               "saving: %4, docTypesTemplates: %5, selectedDocTypesTemplates: %6, "
               "userCanConfigureDocumentTypes: %7)")
        .arg(flag(firstSetupCompleted), flag(signInCompleted), optionalText(documentLibrary),
             flag(saving),
             docTypesTemplates ? listText(*docTypesTemplates) : QStringLiteral("null"),
             listText(selectedDocTypesTemplates), optionalText(userCanConfigureDocumentTypes));
}

ordered_json SetupState::toJson() const {
    ordered_json selected = ordered_json::array();
    for (const auto& t : selectedDocTypesTemplates) selected.push_back(t.toJson());
    return {
        {"firstSetupCompleted", firstSetupCompleted},
        {"documentLibrary", documentLibrary ? documentLibrary->toJson() : ordered_json()},
        {"selectedDocTypesTemplates", std::move(selected)},
        {"userCanConfigureDocumentTypes", userCanConfigureDocumentTypes
                                              ? ordered_json(*userCanConfigureDocumentTypes)
                                              : ordered_json()},
    };
}

SetupState SetupState::fromJson(const json& value, bool signInCompleted) {
    if (!value.is_object()) throw std::runtime_error("The setup state is no object");
    SetupState s;
    s.signInCompleted = signInCompleted;
    // A missing key means false, but a null here throws, while for the keys below null reads like
    // a missing key.
    s.firstSetupCompleted = value.value("firstSetupCompleted", json(false)).get<bool>();
    if (const auto it = value.find("documentLibrary"); it != value.end() && !it->is_null())
        s.documentLibrary = DocumentLibraryInfo::fromJson(*it);
    if (const auto it = value.find("selectedDocTypesTemplates");
        it != value.end() && !it->is_null()) {
        for (const json& t : it->get_ref<const json::array_t&>())
            s.selectedDocTypesTemplates.push_back(BackEndDocumentTypeResult::fromJson(t));
    }
    if (const auto it = value.find("userCanConfigureDocumentTypes");
        it != value.end() && !it->is_null())
        s.userCanConfigureDocumentTypes = it->get<bool>();
    return s;
}

// The gallery counts by its size only, plus 1, so that an empty loaded gallery (1) differs from
// one not loaded (0). Galleries of equal size may collide, which a hash allows.
std::size_t qHash(const SetupState& state, std::size_t seed) {
    return qHash(QString::fromStdString(state.toJson().dump()), seed) ^
           qHashMulti(seed, state.signInCompleted, state.saving, state.signingOut,
                      state.docTypesTemplates ? state.docTypesTemplates->size() + 1 : 0);
}

}  // namespace corvanta
