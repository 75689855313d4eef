#pragma once

#include <QHash>
#include <QJsonObject>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvanta {

class PreferencesStore;

// The German and English translation tables built into the program (":/translations/<code>.json",
// nested groups addressed by dotted keys) and the current locale. It lives for the whole process,
// above the app root, so a restart of the root keeps the locale.
class Localization : public QObject {
    Q_OBJECT
public:
    static Localization& instance();

    // "de" then "en": the order in which a locale is matched.
    static QStringList supportedLocales();
    // The first supported locale whose language code equals the given locale's; "en" otherwise.
    // Country codes are ignored ("de_AT" gives "de").
    static QString resolveLocale(const QString& localeName);

    // The start locale: the saved preference "locale" when there is one, else the system's.
    void loadStartLocale(const PreferencesStore* preferences,
                         const QLocale& system = QLocale::system());
    // Loads the table of the locale without saving it.
    void load(const QString& localeName);
    // A change by the user: loads the table, saves the locale under "locale" and tells listeners.
    void changeLocale(const QString& localeName, PreferencesStore* preferences);

    QString locale() const { return locale_; }

    // The text of the key; the key itself when the current table has no text for it.
    QString translate(const QString& key, const QStringList& arguments = {}) const;
    // The plural entry of `key` for the count, with the first "{}" replaced by the count.
    QString plural(const QString& key, qint64 count) const;
    // Whether the current table has a text for the key.
    bool contains(const QString& key) const;

    // Every dotted key with a text in the table of the locale (for checks of the tables).
    static QStringList keysOf(const QString& localeName);

Q_SIGNALS:
    // The locale changed: screens rebuild their texts.
    void localeChanged();

private:
    Localization();
    const QString* find(const QString& key) const;

    QString locale_;
    // Read with the first text asked for: the start's first window shows none.
    mutable std::optional<QJsonObject> table_;
    mutable QHash<QString, QString> cache_;
};

// Translates a key in the current locale, each "{}" replaced by the next argument. Inside a
// QObject class write `corvanta::tr`, or QObject::tr is picked instead.
QString tr(const QString& key, const QStringList& arguments = {});
inline QString tr(const char* key, const QStringList& arguments = {}) {
    return tr(QString::fromUtf8(key), arguments);
}
// The plural text of the key for a count.
QString plural(const QString& key, qint64 count);

}  // namespace corvanta
