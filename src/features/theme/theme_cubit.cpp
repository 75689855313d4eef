#include "features/theme/theme_cubit.h"

#include "utils/preferences_store.h"

namespace corvanta {

QString themeModeName(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            return QStringLiteral("light");
        case ThemeMode::dark:
            return QStringLiteral("dark");
        case ThemeMode::system:
            break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (themeModeName(mode) == name) return mode;
    }
    return std::nullopt;
}

ThemeMode themeModeFromQuery(const std::optional<QString>& value) {
    if (value == QStringLiteral("light")) return ThemeMode::light;
    if (value == QStringLiteral("dark")) return ThemeMode::dark;
    return ThemeMode::system;
}

ThemeState ThemeState::initial(const PreferencesStore* preferences) {
    const std::optional<int> stored =
        preferences ? preferences->getInt(QStringLiteral("theme_mode")) : std::nullopt;
    // Values outside 0 to 2 are never written; they count as system.
    if (stored == 1) return {ThemeMode::light};
    if (stored == 2) return {ThemeMode::dark};
    return {ThemeMode::system};
}

json ThemeState::toJson() const {
    return json{{"currentMode", themeModeName(currentMode).toStdString()}};
}

std::optional<ThemeState> ThemeState::fromJson(const json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto it = value.find("currentMode");
    if (it == value.end() || !it->is_string()) return std::nullopt;
    const auto mode = themeModeFromName(QString::fromStdString(it->get<std::string>()));
    if (!mode) return std::nullopt;
    return ThemeState{*mode};
}

ThemeCubit::ThemeCubit(CorvantaHydratedStorage& store, const PreferencesStore* preferences,
                       QObject* parent)
    : HydratedCubit(store, ThemeState::initial(preferences), QStringLiteral("ThemeCubit"), {},
                    parent) {
    hydrate();
}

std::optional<ThemeState> ThemeCubit::fromJson(const json& value) const {
    return ThemeState::fromJson(value);
}

std::optional<json> ThemeCubit::toJson(const ThemeState& state) const {
    return state.toJson();
}

}  // namespace corvanta
