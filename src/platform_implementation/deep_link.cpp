/*
 * Parses the link forms through which an upload path, an item or a setup host reaches the program.
 * Links are percent-decoded before they are split, whereas the hand-over file's text is split as
 * it stands. Both routes end in the same four-field reader, which fixes the field order.
 */
#include "platform_implementation/deep_link.h"

#include <QUrl>

namespace corvanta {

namespace {

// The text after the last occurrence of `prefix`, ignoring case; none when it does not occur.
std::optional<QString> afterLast(const QString& link, const QString& prefix) {
    const qsizetype at = link.lastIndexOf(prefix, -1, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    return link.mid(at + prefix.size());
}

QString decoded(const QString& text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Reads site, drive, tenant and document from index first on; further parts are ignored, and too
// few give none rather than a half-filled record.
std::optional<DeepLinkStart> fourFields(const QStringList& parts, qsizetype first) {
    if (parts.size() < first + 4) return std::nullopt;
    DeepLinkStart start;
    start.siteName = parts[first];
    start.driveId = parts[first + 1];
    start.tenantId = parts[first + 2];
    start.documentId = parts[first + 3];
    return start;
}

}  // namespace

HandOverLink parseHandOverLink(const QString& link) {
    struct Form {
        const char* prefix;
        const char* separator;  // null: one path
    };
    static const Form forms[] = {
        {"corvanta://smartupload?", nullptr},
        {"corvanta://smartupload/?", nullptr},
        {"corvanta://openfile?", "?"},
        {"corvanta://openfile/?", "?"},
        {"corvanta://sp/?", "/?"},
    };
    for (const Form& form : forms) {
        const auto arguments = afterLast(link, QString::fromLatin1(form.prefix));
        if (!arguments) continue;
        const QString text = decoded(*arguments);
        if (!form.separator) return SmartUploadLink{text};
        // The first matching prefix is final: a link with too few fields does not go on to the
        // later forms.
        if (auto start = fourFields(text.split(QLatin1String(form.separator)), 0)) return *start;
        return std::monostate{};
    }
    return std::monostate{};
}

std::optional<QString> parseQuickSetupLink(const QString& link) {
    for (const char* prefix :
         {"corvanta://quicksetup_firstconnection?", "corvanta://quicksetup_firstconnection/?"}) {
        const QString form = QString::fromLatin1(prefix);
        if (!link.contains(form, Qt::CaseInsensitive)) continue;
        const QString withHost = form + QStringLiteral("host=");
        const qsizetype at = link.indexOf(withHost, 0, Qt::CaseInsensitive);
        // "host=" must follow the prefix directly; otherwise the link is refused without trying
        // the other spelling.
        if (at < 0) return std::nullopt;
        return decoded(link.mid(at + withHost.size()));
    }
    return std::nullopt;
}

std::optional<DeepLinkStart> parseDeepLinkFile(const QString& text) {
    return fourFields(text.split(QStringLiteral("/?")), 1);
}

ordered_json DeepLinkStart::toJson() const {
    ordered_json j = ordered_json::object();
    j["siteName"] = siteName.toStdString();
    j["tenantId"] = tenantId.toStdString();
    j["documentId"] = documentId.toStdString();
    j["driveId"] = driveId.toStdString();
    return j;
}

QString DeepLinkStart::toString() const {
    // One arg call fills all places in a single pass, so a "%1" inside a value is not replaced
    // again.
    return QStringLiteral("DeepLinkStart(siteName: %1, tenantId: %2, documentId: %3, driveId: %4)")
        .arg(siteName, tenantId, documentId, driveId);
}

}  // namespace corvanta
