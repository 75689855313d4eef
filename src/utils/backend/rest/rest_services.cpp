/*
 * Builds addresses on the OCR service's host and decides whether a code may be used as one label
 * of a host name.
 */
#include "utils/backend/rest/rest_services.h"

#include "utils/service_settings.h"

namespace corvanta {

// The path must bring its own leading slash, since it follows the host directly.
QUrl ocrServiceUrl(const QString& path, const QString& host) {
    return QUrl(QStringLiteral("https://%1%2")
                    .arg(host.isEmpty() ? ServiceSettings::instance().value(
                                              QLatin1String(restSettings::kOcrHost))
                                        : host,
                         path));
}

bool isHostLabel(const QString& code) {
    if (code.isEmpty() || code.size() > 63) return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace corvanta
