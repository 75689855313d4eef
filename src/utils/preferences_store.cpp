/*
 * Keeps small typed values in an INI file through one QSettings object. The typed getters share
 * typed(), which answers nullopt for an absent or unconvertible value, so the choice of a default
 * stays with the caller. Every change is synced at once, at the cost of a file access per call,
 * and only writeAndSync tells whether that worked.
 */
#include "utils/preferences_store.h"

#include <QDir>
#include <QStandardPaths>

namespace corvanta {

PreferencesStore::PreferencesStore(const QString& filePath) {
    // The default folder depends on the application's name, which must therefore be set before a
    // store is made without a path.
    const QString path =
        filePath.isEmpty()
            ? QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                  .filePath(QStringLiteral("preferences.ini"))
            : filePath;
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

namespace {
template <class T>
std::optional<T> typed(const QSettings& s, const QString& key) {
    const QVariant v = s.value(key);
    if (!v.isValid() || !v.canConvert<T>()) return std::nullopt;
    // Values read back from an INI file are text, and canConvert looks at the types alone: "abc"
    // passes it for int, and only `ok` shows that toInt failed.
    bool ok = true;
    if constexpr (std::is_same_v<T, int>) {
        int n = v.toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    } else if constexpr (std::is_same_v<T, double>) {
        double d = v.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    } else {
        // Text converts to false when it is empty, "0" or "false" and to true otherwise, so "no"
        // reads as true.
        return v.value<T>();
    }
}
}  // namespace

std::optional<int> PreferencesStore::getInt(const QString& key) const {
    return typed<int>(*settings_, key);
}
std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    return typed<double>(*settings_, key);
}
std::optional<QString> PreferencesStore::getString(const QString& key) const {
    return typed<QString>(*settings_, key);
}
std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    return typed<bool>(*settings_, key);
}
void PreferencesStore::setInt(const QString& key, int value) {
    settings_->setValue(key, value);
    settings_->sync();
}
void PreferencesStore::setDouble(const QString& key, double value) {
    settings_->setValue(key, value);
    settings_->sync();
}
void PreferencesStore::setString(const QString& key, const QString& value) {
    settings_->setValue(key, value);
    settings_->sync();
}
void PreferencesStore::setBool(const QString& key, bool value) {
    settings_->setValue(key, value);
    settings_->sync();
}
bool PreferencesStore::writeAndSync(const QString& key, const QString& value) {
    settings_->setValue(key, value);
    settings_->sync();
    // sync() returns nothing, so a failed write shows only in the status.
    return settings_->status() == QSettings::NoError;
}
QString PreferencesStore::fileName() const {
    return settings_->fileName();
}
bool PreferencesStore::containsKey(const QString& key) const {
    return settings_->contains(key);
}
// Keys grouped below this one go with it: removing "a" also removes "a/b".
void PreferencesStore::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
}

}  // namespace corvanta
