#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <stdexcept>

namespace corvanta {

// Setting keys of the plain HTTP services.
namespace restSettings {
// The OCR and conversion service's host (with a port when needed), reached over HTTPS.
inline constexpr const char* kOcrHost = "ocr.host";
// The domain under which each individual-storage installation has its host
// "<code>.storage.<domain>".
inline constexpr const char* kStorageHostSuffix = "individualStorage.hostSuffix";
// The fixed host codes: a JSON object of code to host.
inline constexpr const char* kHostCodes = "individualStorage.hostCodes";
}  // namespace restSettings

// A service refused or garbled what it was asked for.
class RestServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The address of a path on the OCR and conversion service's host; `host` empty: the setting's.
QUrl ocrServiceUrl(const QString& path, const QString& host = {});
// One DNS label: ASCII letters, digits and hyphens, 1 to 63 characters. Only such a code may
// become part of a host name.
bool isHostLabel(const QString& code);

}  // namespace corvanta
