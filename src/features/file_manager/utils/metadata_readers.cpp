/*
 * Reads the headers of e-mail files and the EXIF tags of images into maps. An e-mail goes from the
 * head of its file to unfolded header lines, and from there through encoded-word decoding, address
 * picking and date parsing. An image is selected by its file name and then read with libexif,
 * which is loaded on first use and called through a table of function pointers that lasts as long
 * as the program. Both readers answer with an empty map when they get nothing usable, and the
 * coroutines at the end wrap them without suspending.
 */
#include "features/file_manager/utils/metadata_readers.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>
#include <libexif/exif-log.h>

#include <QFile>
#include <QLibrary>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

#include "utils/logger.h"

namespace corvanta {
namespace {

// The header block: up to the first empty line, unfolded into one line per header.
std::vector<std::pair<QString, QString>> headerLines(const QByteArray& block) {
    std::vector<std::pair<QString, QString>> headers;
    const QList<QByteArray> lines = block.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        // The empty line ends the headers, so body lines that look like headers are not taken for
        // them.
        if (line.isEmpty()) break;
        // A line starting with a blank continues the header before it, joined by one space:
        // "Subject: a" followed by " b" gives "a b".
        if ((line.startsWith(' ') || line.startsWith('\t')) && !headers.empty()) {
            headers.back().second += QLatin1Char(' ') + QString::fromUtf8(line.trimmed());
            continue;
        }
        const int colon = line.indexOf(':');
        // A line without a name before a colon is skipped and does not end the block. Only the
        // first colon splits, so "Subject: Re: x" keeps "Re: x" as its value.
        if (colon <= 0) continue;
        headers.emplace_back(QString::fromLatin1(line.left(colon)).trimmed(),
                             QString::fromUtf8(line.mid(colon + 1)).trimmed());
    }
    return headers;
}

QString headerValue(const std::vector<std::pair<QString, QString>>& headers, const char* name) {
    const QString wanted = QLatin1String(name);
    for (const auto& [key, value] : headers)
        if (key.compare(wanted, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Decodes the "Q" form of an encoded word to bytes, not text, because one character may take
// several escapes: "=C3=A4" gives two bytes that become "ä" only once the caller applies the
// charset.
QByteArray decodeQ(const QString& text) {
    QByteArray out;
    const QByteArray in = text.toLatin1();
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '_') {
            out += ' ';
        } else if (in[i] == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
            } else {
                // Without a hexadecimal number after it, the "=" stays as plain text.
                out += in[i];
            }
        } else {
            out += in[i];
        }
    }
    return out;
}

// libexif's functions this reader calls. The library is opened with the first image read, not
// with the program: most starts read none.
#define CORVANTA_EXIF_FUNCTIONS(X) \
    X(exif_log_new)                \
    X(exif_log_set_func)           \
    X(exif_log_unref)              \
    X(exif_loader_new)             \
    X(exif_loader_log)             \
    X(exif_loader_write_file)      \
    X(exif_loader_get_data)        \
    X(exif_loader_unref)           \
    X(exif_data_unref)             \
    X(exif_tag_get_name_in_ifd)    \
    X(exif_entry_get_value)

// One pointer for each function in the list above, typed from libexif's headers. decltype does not
// call or link the function, so a name added to the list gets its member here and its lookup in
// exif().
struct Exif {
#define CORVANTA_EXIF_MEMBER(name) decltype(&::name) name = nullptr;
    CORVANTA_EXIF_FUNCTIONS(CORVANTA_EXIF_MEMBER)
#undef CORVANTA_EXIF_MEMBER
};

// The library's functions, opened once; null when it cannot be opened (logged).
const Exif* exif() {
    // A static's initialiser runs once, even with several threads, and its result stays: after a
    // failed load later calls get null without another try.
    static const Exif* const loaded = []() -> const Exif* {
        static Exif functions;
        // The QLibrary object going out of scope does not unload the library, so the pointers
        // taken from it stay valid.
        QLibrary library(QStringLiteral(CORVANTA_LIBEXIF));
        if (!library.load()) {
            logger().e(QStringLiteral("The EXIF reader"), library.errorString());
            return nullptr;
        }
#define CORVANTA_EXIF_RESOLVE(name)                                               \
    functions.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name)); \
    if (!functions.name) {                                                        \
        logger().e(QStringLiteral("The EXIF reader"), library.errorString());     \
        return nullptr;                                                           \
    }
        // One missing function fails the whole table, so a caller needs to test only the returned
        // pointer.
        CORVANTA_EXIF_FUNCTIONS(CORVANTA_EXIF_RESOLVE)
#undef CORVANTA_EXIF_RESOLVE
        return &functions;
    }();
    return loaded;
}

}  // namespace

QString decodeEncodedWords(const QString& value) {
    // The last group swallows white space between two encoded words, but only when another "=?"
    // follows: "=?UTF-8?Q?a?= =?UTF-8?Q?b?=" gives "ab", while a space before ordinary text is
    // kept.
    static const QRegularExpression word(
        QStringLiteral("=\\?([^?]+)\\?([QqBb])\\?([^?]*)\\?=(\\s+(?==\\?))?"));
    QString out;
    qsizetype last = 0;
    auto it = word.globalMatch(value);
    while (it.hasNext()) {
        const auto m = it.next();
        out += value.mid(last, m.capturedStart() - last);
        // The charset may carry a language after a star: "UTF-8*de" is read as "UTF-8".
        const QString charset = m.captured(1).section(QLatin1Char('*'), 0, 0);
        const QByteArray bytes = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(m.captured(3).toLatin1())
                                     : decodeQ(m.captured(3));
        QStringDecoder decoder(charset.toLatin1().constData());
        // For a charset Qt does not know, each byte is taken as a Latin-1 character, so the word
        // is not dropped.
        out += decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
        last = m.capturedEnd();
    }
    out += value.mid(last);
    return out;
}

QString firstAddress(const QString& value) {
    static const QRegularExpression angled(QStringLiteral("<([^<>\\s]+@[^<>\\s]+)>"));
    static const QRegularExpression bare(QStringLiteral("([^\\s<>,;\"]+@[^\\s<>,;\"]+)"));
    if (const auto m = angled.match(value); m.hasMatch()) return m.captured(1);
    if (const auto m = bare.match(value); m.hasMatch()) return m.captured(1);
    return {};
}

std::optional<QDateTime> tryParseDate(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // RFC 2822 with its offset (a trailing comment such as "(CEST)" is dropped first).
    QString rfc = text;
    rfc.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
    QDateTime parsed = QDateTime::fromString(rfc, Qt::RFC2822Date);
    // The offset is worked in here: 10:00 +0200 becomes 08:00 UTC.
    if (parsed.isValid()) return parsed.toUTC();
    parsed = QDateTime::fromString(text, Qt::ISODate);
    if (parsed.isValid()) return parsed.toUTC();
    parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (parsed.isValid()) {
        parsed.setTimeSpec(Qt::UTC);
        return parsed;
    }
    return std::nullopt;
}

EmailMeta emailMetaOfText(const QByteArray& block) {
    // A NUL byte marks the data as binary, and all of it is refused.
    if (block.isEmpty() || block.contains('\0')) return {};
    const auto headers = headerLines(block);
    if (headers.empty()) return {};
    EmailMeta meta;
    // From here on each of the five keys is set, with empty text for a header that is missing, so
    // callers can tell "no such header" from "not read".
    meta[EmailOption::from] = firstAddress(decodeEncodedWords(headerValue(headers, "From")));
    meta[EmailOption::to] = firstAddress(decodeEncodedWords(headerValue(headers, "To")));
    meta[EmailOption::cc] = firstAddress(decodeEncodedWords(headerValue(headers, "Cc")));
    meta[EmailOption::subject] = decodeEncodedWords(headerValue(headers, "Subject"));
    const auto date = tryParseDate(headerValue(headers, "Date"));
    meta[EmailOption::date] = date ? QVariant(date->toLocalTime()) : QVariant();
    return meta;
}

EmailMeta readEmailMeta(const QString& path) {
    if (!path.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(kEmailHeaderLimit);
    // The cut keeps body bytes out, where a NUL would make emailMetaOfText refuse the message. One
    // byte of the line break stays: "A: b" with CRLF ends is cut to "A: b\r", and headerLines
    // drops the "\r". Without an empty line the whole head is used.
    qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) end = head.indexOf("\n\n");
    return emailMetaOfText(end < 0 ? head : head.left(end + 1));
}

ImageMeta readImageMeta(const QString& path) {
    // Only the name decides the type, so no content is read for other files and libexif is not
    // loaded for them.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || !type.name().startsWith(QLatin1String("image"))) return {};
    const Exif* const x = exif();
    if (!x) return {};
    // Read through a loader whose log tells of corrupt data: a damaged block gives nothing
    // rather than whatever the reader made of it.
    bool corrupt = false;
    ExifLog* log = x->exif_log_new();
    // A lambda passed as a C callback cannot capture, so the flag travels through the user
    // pointer. The flag is declared before `data` and therefore outlives everything that may still
    // log to it.
    x->exif_log_set_func(
        log,
        [](ExifLog*, ExifLogCode code, const char*, const char*, va_list, void* flag) {
            if (code == EXIF_LOG_CODE_CORRUPT_DATA) *static_cast<bool*>(flag) = true;
        },
        &corrupt);
    ExifLoader* loader = x->exif_loader_new();
    // The log has to be attached before the file is read, or corruption found on the way would go
    // unnoticed.
    x->exif_loader_log(loader, log);
    x->exif_loader_write_file(loader, QFile::encodeName(path).constData());
    std::unique_ptr<ExifData, decltype(x->exif_data_unref)> data(x->exif_loader_get_data(loader),
                                                                 x->exif_data_unref);
    // The loader and the log can go now; `data` holds its own reference and is released when the
    // function returns.
    x->exif_loader_unref(loader);
    x->exif_log_unref(log);
    if (!data || corrupt) return {};
    ImageMeta meta;
    const auto add = [&meta, x](ExifContent* content, ExifIfd ifd, const QString& prefix) {
        if (!content) return;
        for (unsigned i = 0; i < content->count; ++i) {
            ExifEntry* entry = content->entries[i];
            if (!entry) continue;
            // Tag numbers have a meaning only within their directory, hence the directory in the
            // lookup. Tags without a name get no key.
            const char* name = x->exif_tag_get_name_in_ifd(entry->tag, ifd);
            if (!name) continue;
            QString tag = QString::fromLatin1(name);
            // The two pixel dimensions are filed under other names than libexif's, so look them up
            // as "EXIF ExifImageWidth" and "EXIF ExifImageLength".
            if (tag == QLatin1String("PixelXDimension")) tag = QStringLiteral("ExifImageWidth");
            if (tag == QLatin1String("PixelYDimension")) tag = QStringLiteral("ExifImageLength");
            char text[1024] = {};
            x->exif_entry_get_value(entry, text, sizeof text);
            // The buffer limits only the display text; the raw bytes are copied in full, since the
            // entry's memory goes away with `data`.
            meta.insert(prefix + QLatin1Char(' ') + tag,
                        ExifValue{QString::fromUtf8(text).trimmed(),
                                  QByteArray(reinterpret_cast<const char*>(entry->data),
                                             int(entry->size))});
        }
    };
    // Only these two directories are read. The prefix keeps a tag that occurs in both under
    // separate keys.
    add(data->ifd[EXIF_IFD_0], EXIF_IFD_0, QStringLiteral("Image"));
    add(data->ifd[EXIF_IFD_EXIF], EXIF_IFD_EXIF, QStringLiteral("EXIF"));
    // The pointer to the Exif directory is not kept as an entry by the reader.
    if (data->ifd[EXIF_IFD_EXIF] && data->ifd[EXIF_IFD_EXIF]->count &&
        !meta.contains(QStringLiteral("Image ExifOffset")))
        meta.insert(QStringLiteral("Image ExifOffset"), ExifValue{QString(), QByteArray()});
    return meta;
}

// The file is read in the calling thread, before the task is handed back.
QCoro::Task<EmailMeta> getEmailMeta(QString path) {
    co_return readEmailMeta(path);
}

QCoro::Task<ImageMeta> getImageMeta(QString path) {
    co_return readImageMeta(path);
}

}  // namespace corvanta
