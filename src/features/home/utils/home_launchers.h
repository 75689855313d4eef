#pragma once

#include <QMap>
#include <QString>
#include <functional>

namespace corvanta {

// The entry points of features that open something from the home page's navigation (a file
// picker, a dialog). An entry whose launcher is not registered shows dimmed and does nothing.
class HomeLaunchers {
public:
    // Names of the launchers the home page asks for.
    static constexpr const char* smartUpload = "smartUpload";
    static constexpr const char* createTaskBoard = "createTaskBoard";
    static constexpr const char* smartSearch = "smartSearch";

    void set(const QString& name, std::function<void()> launch) {
        launchers_[name] = std::move(launch);
    }
    bool has(const QString& name) const { return launchers_.value(name) != nullptr; }
    // Runs the launcher; answers false when there is none.
    bool launch(const QString& name) const {
        const auto it = launchers_.find(name);
        if (it == launchers_.end() || !*it) return false;
        (*it)();
        return true;
    }

private:
    QMap<QString, std::function<void()>> launchers_;
};

}  // namespace corvanta
