#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace corvanta {

// The platform preferences store: small typed values by key ("windowheight", "locale", ...).
class PreferencesStore {
public:
    // Defaults to the user's configuration folder.
    explicit PreferencesStore(const QString& filePath = {});

    std::optional<int> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    void setInt(const QString& key, int value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    // Sets the text and writes the store to disk now; false when that failed.
    bool writeAndSync(const QString& key, const QString& value);
    bool containsKey(const QString& key) const;
    // The file the values live in.
    QString fileName() const;
    void remove(const QString& key);

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace corvanta
