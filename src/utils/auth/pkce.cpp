/*
 * Makes the random strings of an OAuth sign-in: verifier and state come from one helper, and the
 * challenge is derived from the verifier.
 */
#include "utils/auth/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace corvanta {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString randomBase64Url(int bytes) {
    // `bytes` must be a multiple of 4, as whole 32-bit words are filled (32 gives 8); a remainder
    // would stay uninitialized.
    QByteArray raw(bytes, Qt::Uninitialized);
    // The system generator draws from the operating system's secure source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(kBase64Url));
}

}  // namespace

PkcePair generatePkceCodes() {
    const QString verifier = randomBase64Url(32);
    // Hashes the 43-character text, not the 32 raw bytes behind it.
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return {verifier, QString::fromLatin1(digest.toBase64(kBase64Url))};
}

QString generateOAuthState() {
    return randomBase64Url(32);
}

}  // namespace corvanta
