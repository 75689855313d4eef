/*
 * Keeps the theme mode and converts it between enum, name, query parameter, stored preference and
 * JSON. A new cubit takes its first state from the preference, then hydrates from the store, so a
 * readable record replaces the preference. The name table serves both the JSON field and the name
 * lookups, which keeps the spellings in one place.
 */
#include "features/theme/theme_cubit.h"

#include "utils/preferences_store.h"
#include "utils/record_fields.h"

namespace corvanta {

namespace {

constexpr fields::EnumTable<ThemeMode, 3> kModes{
    "ThemeMode",
    {{{ThemeMode::system, "system"}, {ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}}}};

constexpr auto kThemeCubitFields = fields::table(
    "ThemeState", fields::field<fields::ByName<kModes>>("currentMode", &ThemeState::currentMode));

}  // namespace

QString themeModeName(ThemeMode mode) {
    return QString::fromLatin1(kModes.nameOf(mode));
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
    // The comparison is case-sensitive: "dark" gives dark, while "Dark" gives none.
    for (const auto& entry : kModes.names)
        if (name == QLatin1String(entry.name)) return entry.value;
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
    return fields::tree<json>(kThemeCubitFields, *this);
}

std::optional<ThemeState> ThemeState::fromJson(const json& value) {
    try {
        // Reading throws on a missing key or an unknown name; only that error type becomes "none",
        // others pass on.
        return fields::read<ThemeState>(kThemeCubitFields, value);
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

ThemeCubit::ThemeCubit(CorvantaHydratedStorage& store, const PreferencesStore* preferences,
                       QObject* parent)
    : HydratedCubit(store, ThemeState::initial(preferences), QStringLiteral("ThemeCubit"), {},
                    parent) {
    // Runs in this body because the fromJson override can't be reached while the base is still
    // being constructed.
    hydrate();
}

std::optional<ThemeState> ThemeCubit::fromJson(const json& value) const {
    return ThemeState::fromJson(value);
}

std::optional<json> ThemeCubit::toJson(const ThemeState& state) const {
    return state.toJson();
}

}  // namespace corvanta
