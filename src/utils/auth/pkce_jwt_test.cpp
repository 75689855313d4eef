/*
 * Checks the PKCE generator and the claims reader without network or stored data. Random output is
 * tested by its shape, by two draws differing and by recomputing the challenge; the reader gets
 * hand-built tokens with dummy outer parts.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include "utils/auth/jwt.h"
#include "utils/auth/pkce.h"

using namespace corvanta;

TEST(PkceTest, PairsAreFreshAndMatchS256) {
    // 32 bytes are 256 bits, at 6 bits a character 43 characters unpadded; this fits the verifier
    // and the SHA-256 digest alike.
    const QRegularExpression base64Url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const PkcePair a = generatePkceCodes();
    const PkcePair b = generatePkceCodes();
    EXPECT_NE(a.codeVerifier, b.codeVerifier);
    for (const PkcePair& p : {a, b}) {
        EXPECT_TRUE(base64Url.match(p.codeVerifier).hasMatch()) << p.codeVerifier.toStdString();
        EXPECT_TRUE(base64Url.match(p.codeChallenge).hasMatch());
        const QByteArray digest =
            QCryptographicHash::hash(p.codeVerifier.toUtf8(), QCryptographicHash::Sha256);
        EXPECT_EQ(p.codeChallenge.toLatin1(),
                  digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    EXPECT_NE(generateOAuthState(), generateOAuthState());
}

TEST(JwtTest, ReadsPayloadAndRejectsMalformedTokens) {
    // Payload {"tid":"t","name":"Zoë"} needs padding restored.
    const QByteArray payload =
        QByteArray(R"({"tid":"t","name":"Zoë"})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The payload's 25 UTF-8 bytes encode to 34 characters, so the reader has to add two '='.
    const json claims = readJwtClaims(QStringLiteral("h.") + QString::fromLatin1(payload) + ".s");
    EXPECT_EQ(claims["tid"], "t");
    EXPECT_EQ(claims["name"], "Zoë");

    // Valid base64url and valid JSON, so only the object check can refuse it.
    const QString notObject = QString::fromLatin1(
        QByteArray("[1]").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // In order: too few parts, too many, an array payload, and characters outside the base64url
    // alphabet.
    for (const QString& bad : {QStringLiteral("a.b"), QStringLiteral("a.b.c.d"),
                               QStringLiteral("h.") + notObject + ".s", QStringLiteral("h.!!.s")})
        EXPECT_THROW(readJwtClaims(bad), std::invalid_argument) << bad.toStdString();
}
