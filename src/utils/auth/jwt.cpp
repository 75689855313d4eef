/*
 * Splits a token at its dots, then pads, decodes and parses the middle part; a malformed token
 * ends in std::invalid_argument.
 */
#include "utils/auth/jwt.h"

#include <QByteArray>
#include <stdexcept>

namespace corvanta {

json readJwtClaims(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    // Empty parts count too: "a..c" passes here and fails later, as empty text is no JSON.
    if (parts.size() != 3) throw std::invalid_argument("The token is no JSON Web Token");
    QByteArray payload = parts[1].toLatin1();
    while (payload.size() % 4 != 0) payload.append('=');
    // Without the abort flag Qt would skip invalid characters and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw std::invalid_argument("The token's payload is not base64url");
    auto claims = parseJson(decoded.decoded.toStdString());
    if (!claims || !claims->is_object())
        throw std::invalid_argument("The token's payload is no JSON object");
    return std::move(*claims);
}

}  // namespace corvanta
