#pragma once

#include <QString>
#include <optional>

#include "models/theme_mode.h"
#include "utils/hydrated_cubit.h"

namespace corvanta {

class PreferencesStore;

QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString& name);
// The mode a page's "themeMode" query parameter asks for: "light", "dark", else system.
ThemeMode themeModeFromQuery(const std::optional<QString>& value);

struct ThemeState {
    ThemeMode currentMode = ThemeMode::system;
    bool operator==(const ThemeState&) const = default;

    // From the preference "theme_mode" (0 system, 1 light, 2 dark; system when absent or other).
    static ThemeState initial(const PreferencesStore* preferences);
    json toJson() const;
    // None when "currentMode" is missing or not one of the three names.
    static std::optional<ThemeState> fromJson(const json& value);
};

// The user's appearance choice, stored under "ThemeCubit".
class ThemeCubit : public HydratedCubit<ThemeState> {
public:
    // The first state comes from `preferences` (none: system), then from `store`.
    explicit ThemeCubit(CorvantaHydratedStorage& store,
                        const PreferencesStore* preferences = nullptr, QObject* parent = nullptr);
    void changeTheme(ThemeMode mode) { emit(ThemeState{mode}); }

protected:
    std::optional<ThemeState> fromJson(const json& value) const override;
    std::optional<json> toJson(const ThemeState& state) const override;
};

}  // namespace corvanta
