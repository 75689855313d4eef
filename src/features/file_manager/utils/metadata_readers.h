#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <map>
#include <optional>

#include "utils/backend/models/backend_enums.h"

namespace corvanta {

// The headers of an e-mail file a field can be filled from. Empty when the file was not read;
// otherwise all five keys: text for the addresses and the subject ("" when not found), a local
// date-time or a null value for the date.
using EmailMeta = std::map<EmailOption, QVariant>;

// One EXIF tag: its display text and its raw bytes.
struct ExifValue {
    QString display;
    QByteArray raw;
    bool operator==(const ExifValue&) const = default;
};
// Tag key ("Image Make", "EXIF DateTimeOriginal") to value.
using ImageMeta = QMap<QString, ExifValue>;

// The most of an e-mail file that is read for its headers.
inline constexpr qint64 kEmailHeaderLimit = 1 << 20;

// Reads the headers of an ".eml" file (any case): only the header block, at most 1 MiB; header
// names compared whole and without regard to case; the first header of a name wins; encoded
// words (RFC 2047) decoded; the date's offset applied. Never fails: the empty map instead.
EmailMeta readEmailMeta(const QString& path);
// The same on the header block of a message text.
EmailMeta emailMetaOfText(const QByteArray& headers);
// The first address of a header value: inside angle brackets, else a bare address.
QString firstAddress(const QString& value);
// A header value with its encoded words decoded.
QString decodeEncodedWords(const QString& value);
// A date of an e-mail header as a UTC time with its offset applied; none when no pattern fits.
std::optional<QDateTime> tryParseDate(const QString& text);
// The EXIF tags of an image file; the empty map for other files and unreadable data.
ImageMeta readImageMeta(const QString& path);

QCoro::Task<EmailMeta> getEmailMeta(QString path);
QCoro::Task<ImageMeta> getImageMeta(QString path);

}  // namespace corvanta
