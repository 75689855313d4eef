/*
 * Holds the user's display preferences and publishes each change as a new state. The setters go
 * through update(), and the JSON conversions are left to AppSettingsState.
 */
#include "features/app_settings/app_settings_cubit.h"

namespace corvanta {

AppSettingsCubit::AppSettingsCubit(CorvantaHydratedStorage& store, QObject* parent)
    : HydratedCubit(store, AppSettingsState{}, QStringLiteral("AppSettingsCubit"), {}, parent) {
    // Called in this constructor's body because virtual calls made from the base constructor would
    // not reach this class's fromJson().
    hydrate();
}

void AppSettingsCubit::setFileManagerDefaultSort(const SortColumn& column) {
    update([&](AppSettingsState& next) { next.fileManagerDefaultSortColumn = column; });
}

void AppSettingsCubit::setSmartSearchDefaultSort(const SortColumn& column) {
    update([&](AppSettingsState& next) { next.smartSearchDefaultSortColumn = column; });
}

void AppSettingsCubit::setFileManagerDefaultView(DirectoryViewMode mode) {
    update([&](AppSettingsState& next) { next.directoryViewMode = mode; });
}

void AppSettingsCubit::setShowHiddenElements(bool show) {
    update([&](AppSettingsState& next) { next.showHiddenElements = show; });
}

void AppSettingsCubit::setTagsCompactMode(TagsCompactMode mode) {
    update([&](AppSettingsState& next) { next.tagsCompactMode = mode; });
}

// Changes a copy and emits it whole, so the fields a setter does not touch keep their values and
// the current state is never altered in place.
void AppSettingsCubit::update(const std::function<void(AppSettingsState&)>& change) {
    AppSettingsState next = state();
    change(next);
    emit(std::move(next));
}

std::optional<AppSettingsState> AppSettingsCubit::fromJson(const json& value) const {
    return AppSettingsState::fromJson(value);
}

std::optional<json> AppSettingsCubit::toJson(const AppSettingsState& state) const {
    return state.toJson();
}

}  // namespace corvanta
