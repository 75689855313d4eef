/*
 * Looks up display texts by dotted key in a JSON table read from the program's Qt resources.
 * Switching the locale only drops the old table and cache; the next lookup that misses the cache
 * reads the new table, and found texts stay cached until the next switch. Translation, plurals and
 * the existence check share that one lookup. Even const lookups change the table and cache, with
 * no lock, so calls must not overlap between threads.
 */
#include "utils/localization.h"

#include <QFile>
#include <QJsonDocument>

#include "utils/preferences_store.h"

namespace corvanta {

namespace {

const QString kLocaleKey = QStringLiteral("locale");

// Answers an empty object when the resource cannot be opened or holds no JSON object; lookups then
// find nothing and translate() shows the keys.
QJsonObject readTable(const QString& localeName) {
    QFile file(QStringLiteral(":/translations/%1.json").arg(localeName));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void collectKeys(const QJsonObject& node, const QString& prefix, QStringList& out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it.value().isObject()) {
            collectKeys(it.value().toObject(), key, out);
        } else if (it.value().isString()) {
            out.push_back(key);
        }
    }
}

QString fillArguments(QString text, const QStringList& arguments) {
    qsizetype from = 0;
    for (const QString& argument : arguments) {
        const qsizetype at = text.indexOf(QLatin1String("{}"), from);
        if (at < 0) break;
        text.replace(at, 2, argument);
        // Goes on behind the inserted text, so a "{}" within an argument is not filled by the next
        // one.
        from = at + argument.size();
    }
    return text;
}

}  // namespace

Localization& Localization::instance() {
    static Localization localization;
    return localization;
}

Localization::Localization() {
    load(QStringLiteral("en"));
}

QStringList Localization::supportedLocales() {
    return {QStringLiteral("de"), QStringLiteral("en")};
}

QString Localization::resolveLocale(const QString& localeName) {
    const QString language =
        localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    for (const QString& supported : supportedLocales()) {
        if (supported == language) return supported;
    }
    return QStringLiteral("en");
}

void Localization::loadStartLocale(const PreferencesStore* preferences, const QLocale& system) {
    std::optional<QString> saved;
    if (preferences) saved = preferences->getString(kLocaleKey);
    load(resolveLocale(saved && !saved->isEmpty() ? *saved : system.name()));
}

void Localization::load(const QString& localeName) {
    const QString resolved = resolveLocale(localeName);
    // locale_ starts empty, so the constructor's load() gets past this check. Loading the current
    // locale again keeps the table and cache.
    if (resolved == locale_) return;
    locale_ = resolved;
    table_.reset();
    cache_.clear();
}

void Localization::changeLocale(const QString& localeName, PreferencesStore* preferences) {
    const QString before = locale_;
    load(localeName);
    // Saves the resolved code, not the name given: "fr_FR" is stored as "en". This happens even
    // when the locale stays the same, and before listeners are told.
    if (preferences) preferences->setString(kLocaleKey, locale_);
    if (before != locale_) Q_EMIT localeChanged();
}

// The pointer leads into cache_, so it holds only until the next insertion or load(); callers use
// it at once. Misses are not cached and are searched again each time.
const QString* Localization::find(const QString& key) const {
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) return &it.value();
    if (!table_) table_ = readTable(locale_);
    const QJsonObject& table = *table_;
    QJsonValue found;
    if (key.contains(QLatin1Char('.'))) {
        QJsonValue node = table;
        for (const QString& segment : key.split(QLatin1Char('.'))) {
            node = node.isObject() ? node.toObject().value(segment) : QJsonValue();
            if (node.isUndefined() || node.isNull()) break;
        }
        if (node.isString()) found = node;
    }
    // Tries the whole key as a top-level name: the only lookup for a key without dots, and the
    // fallback for a dotted one whose path ends at no text.
    if (!found.isString() && table.value(key).isString()) found = table.value(key);
    if (!found.isString()) return nullptr;
    return &cache_.insert(key, found.toString()).value();
}

bool Localization::contains(const QString& key) const {
    return find(key) != nullptr;
}

QString Localization::translate(const QString& key, const QStringList& arguments) const {
    const QString* text = find(key);
    return fillArguments(text ? *text : key, arguments);
}

QString Localization::plural(const QString& key, qint64 count) const {
    // German and English know only "other" beyond the fixed cases of 0, 1 and 2.
    const char* form = count == 0 ? "zero" : count == 1 ? "one" : count == 2 ? "two" : "other";
    QString caseKey = key + QLatin1Char('.') + QLatin1String(form);
    // For a count of 1, "title.one" is tried before "title.other". When both are missing,
    // translate() shows "title.other" as the text.
    if (!contains(caseKey)) caseKey = key + QLatin1String(".other");
    return translate(caseKey, {QString::number(count)});
}

QStringList Localization::keysOf(const QString& localeName) {
    QStringList keys;
    collectKeys(readTable(localeName), {}, keys);
    return keys;
}

QString tr(const QString& key, const QStringList& arguments) {
    return Localization::instance().translate(key, arguments);
}

QString plural(const QString& key, qint64 count) {
    return Localization::instance().plural(key, count);
}

}  // namespace corvanta
