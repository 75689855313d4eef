#pragma once

#include <optional>

#include "utils/hydrated_cubit.h"

namespace corvanta {

struct ActionsViewState {
    // The transfer side panel is open.
    bool showActions = true;
    bool operator==(const ActionsViewState&) const = default;
};

// Whether the transfer side panel is open, stored under "ActionsViewCubit".
class ActionsViewCubit : public HydratedCubit<ActionsViewState> {
public:
    explicit ActionsViewCubit(CorvantaHydratedStorage& store, QObject* parent = nullptr);

    // Sets the flag; without a value toggles it.
    void changeActionsViewVisibility(std::optional<bool> showActions = std::nullopt);

protected:
    std::optional<ActionsViewState> fromJson(const json& value) const override;
    std::optional<json> toJson(const ActionsViewState& state) const override;
};

}  // namespace corvanta
