/*
 * Answers a setting from the overrides, then the environment, then the values merged from the JSON
 * files. The files are read at construction and on reload, while the environment is consulted at
 * each lookup.
 */
#include "utils/service_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "utils/json.h"
#include "utils/logger.h"

namespace corvanta {

ServiceSettings& ServiceSettings::instance() {
    static ServiceSettings settings;
    return settings;
}

ServiceSettings::ServiceSettings() {
    reload();
}

void ServiceSettings::reload() {
    // Keys that have left the files disappear here; overrides live in their own table and survive
    // a reload.
    values_.clear();
    const QString name = QStringLiteral("settings.json");
    // The program's folder is known only once an application object exists; before that, its file
    // is skipped until a later reload. Files loaded later overwrite equal keys.
    if (QCoreApplication::instance())
        loadFile(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!userFolder.isEmpty()) loadFile(QDir(userFolder).filePath(name));
    const QString envFile = qEnvironmentVariable("CORVANTA_SETTINGS_FILE");
    if (!envFile.isEmpty()) loadFile(envFile);
}

void ServiceSettings::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    auto parsed = parseJson(file.readAll().toStdString());
    if (!parsed || !parsed->is_object()) {
        logger().e(QStringLiteral("Settings file %1 is not a JSON object").arg(path));
        return;
    }
    for (const auto& [key, value] : parsed->items()) {
        // Numbers and booleans are kept as their JSON text, so `true` becomes "true". Null, arrays
        // and nested objects are passed over, leaving an earlier file's value in place.
        if (value.is_string())
            values_[QString::fromStdString(key)] = QString::fromStdString(value.get<std::string>());
        else if (value.is_number() || value.is_boolean())
            values_[QString::fromStdString(key)] = QString::fromStdString(value.dump());
    }
}

QString ServiceSettings::value(const QString& key, const QString& fallback) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return *it;
    // For example, "update.baseUrl" is looked up as CORVANTA_SETTING_UPDATE_BASEURL.
    QString envName = QStringLiteral("CORVANTA_SETTING_") + key.toUpper();
    envName.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Presence is what counts: a variable set to empty text still hides the file's value and the
    // fallback.
    if (qEnvironmentVariableIsSet(envName.toLatin1().constData()))
        return qEnvironmentVariable(envName.toLatin1().constData());
    return values_.value(key, fallback);
}

void ServiceSettings::setOverride(const QString& key, const QString& value) {
    overrides_[key] = value;
}

void ServiceSettings::clearOverrides() {
    overrides_.clear();
}

}  // namespace corvanta
