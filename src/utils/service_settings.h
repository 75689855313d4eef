#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace corvanta {

// Addresses, client ids and secrets of the outside services. Read, lowest first, from
// "settings.json" beside the program, "settings.json" in the user's configuration folder, the
// file named by CORVANTA_SETTINGS_FILE, and environment variables CORVANTA_SETTING_<KEY>
// (the key upper-cased, dots as underscores). Tests may override single keys.
class ServiceSettings {
public:
    static ServiceSettings& instance();

    QString value(const QString& key, const QString& fallback = {}) const;
    void setOverride(const QString& key, const QString& value);
    void clearOverrides();
    // Reads the files again.
    void reload();

    // Known keys.
    static constexpr const char* kUpdateFeedBase = "update.baseUrl";
    static constexpr const char* kExtraCaCertificates = "tls.extraCaCertificates";
    // The folders the local disk offers as its drives instead of the mounted file systems,
    // separated as in PATH: a test keeps the program's local connection inside its own folder.
    static constexpr const char* kLocalVolumes = "local.volumes";

private:
    ServiceSettings();
    void loadFile(const QString& path);
    QHash<QString, QString> values_;
    QHash<QString, QString> overrides_;
};

}  // namespace corvanta
