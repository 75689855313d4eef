#pragma once

#include <functional>

#include "features/app_settings/app_settings_state.h"
#include "utils/hydrated_cubit.h"

namespace corvanta {

// The user's display preferences, stored under "AppSettingsCubit"; each setter replaces only
// its own field.
class AppSettingsCubit : public HydratedCubit<AppSettingsState> {
public:
    explicit AppSettingsCubit(CorvantaHydratedStorage& store, QObject* parent = nullptr);

    // Takes up, in place, what the store holds now (a workspace load replaced it).
    using HydratedCubit::restore;

    void setFileManagerDefaultSort(const SortColumn& column);
    void setSmartSearchDefaultSort(const SortColumn& column);
    void setFileManagerDefaultView(DirectoryViewMode mode);
    void setShowHiddenElements(bool show);
    void setTagsCompactMode(TagsCompactMode mode);

protected:
    std::optional<AppSettingsState> fromJson(const json& value) const override;
    std::optional<json> toJson(const AppSettingsState& state) const override;

private:
    // Emits a copy of the state with one field changed.
    void update(const std::function<void(AppSettingsState&)>& change);
};

}  // namespace corvanta
