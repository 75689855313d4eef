/*
 * Restores one boolean state from the store on construction and writes it back as JSON through a
 * single field table. An entry that the table cannot read yields no state, which leaves the panel
 * open as by default.
 */
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"

#include "utils/record_fields.h"

namespace corvanta {
namespace {

constexpr auto kActionsViewFields =
    fields::table("ActionsViewState", fields::field("showActions", &ActionsViewState::showActions));

}  // namespace

ActionsViewCubit::ActionsViewCubit(CorvantaHydratedStorage& store, QObject* parent)
    : HydratedCubit(store, ActionsViewState{}, QStringLiteral("ActionsViewCubit"), {}, parent) {
    // Runs in this constructor's body because virtual calls reach this class's fromJson only after
    // the base is built.
    hydrate();
}

void ActionsViewCubit::changeActionsViewVisibility(std::optional<bool> showActions) {
    emit(ActionsViewState{showActions.value_or(!state().showActions)});
}

std::optional<ActionsViewState> ActionsViewCubit::fromJson(const json& value) const {
    try {
        return fields::read<ActionsViewState>(kActionsViewFields, value);
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

std::optional<json> ActionsViewCubit::toJson(const ActionsViewState& state) const {
    return fields::tree<json>(kActionsViewFields, state);
}

}  // namespace corvanta
