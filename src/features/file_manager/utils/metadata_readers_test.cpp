// The e-mail and EXIF readers on real files: headers only, names whole and without regard to
// case, the first header wins, encoded words decoded, offsets applied; EXIF written by libexif.
#include <gtest/gtest.h>

#include <libexif/exif-data.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

#include "features/file_manager/utils/metadata_readers.h"

using namespace corvanta;

namespace {

// An existing file of that name is overwritten, and the file is closed on return, so the bytes can
// be read back at once. An empty path means it could not be opened.
QString writeMetaFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

// Adds a text tag to a directory, replacing whatever default data libexif gives it.
void setAsciiEntry(ExifData* data, ExifIfd ifd, ExifTag tag, const char* text) {
    ExifEntry* e = exif_entry_new();
    // The entry joins its directory before it is initialised, because libexif finds the byte order
    // through the entry's parents.
    exif_content_add_entry(data->ifd[ifd], e);
    exif_entry_initialize(e, tag);
    // EXIF text counts its closing NUL: "Canon" takes 6 bytes.
    const std::size_t n = std::strlen(text) + 1;
    std::free(e->data);
    // The memory must come from malloc, since libexif's default allocator later releases it with
    // free.
    e->data = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(e->data, text, n);
    e->format = EXIF_FORMAT_ASCII;
    e->components = n;
    e->size = static_cast<unsigned int>(n);
    // The directory keeps its own reference, so this gives up only the one from exif_entry_new.
    exif_entry_unref(e);
}

// Leaves the value to libexif; the tests ask only whether these tags are present.
void setDefaultEntry(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* e = exif_entry_new();
    exif_content_add_entry(data->ifd[ifd], e);
    exif_entry_initialize(e, tag);
    exif_entry_unref(e);
}

// A JPEG whose APP1 segment holds EXIF data written by libexif.
QByteArray jpegWithExif() {
    ExifData* data = exif_data_new();
    // Set before the entries, whose default numbers are written in this byte order.
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    setAsciiEntry(data, EXIF_IFD_0, EXIF_TAG_MAKE, "Canon");
    setAsciiEntry(data, EXIF_IFD_0, EXIF_TAG_MODEL, "EOS 80D");
    setAsciiEntry(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2024:05:01 10:15:00");
    setDefaultEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
    setDefaultEntry(data, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS);
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    // The saved block already begins with the "Exif" header, so only the segment's marker and
    // length are added below. The buffer is allocated by libexif and freed here.
    exif_data_save_data(data, &bytes, &size);
    exif_data_unref(data);
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    // The segment length counts its own two bytes but not the marker, and goes high byte first
    // even though the EXIF data inside is little-endian: a block of 298 bytes gives 300, written
    // as 01 2C.
    const int length = int(size) + 2;
    jpeg.append(char(length >> 8)).append(char(length & 0xFF));
    jpeg.append(reinterpret_cast<const char*>(bytes), int(size));
    std::free(bytes);
    jpeg.append("\xFF\xD9", 2);
    return jpeg;
}

// Turns the reader's local time back into UTC, so the table can state fixed times: 10:00 +0200 is
// expected as 08:00.
QString dateText(const QVariant& v) {
    return v.isNull() ? QStringLiteral("none")
                      : v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

TEST(EmailMeta, HeadersAreReadWholeFirstDecodedAndWithTheirOffset) {
    struct Case {
        const char* name;
        QByteArray text;
        const char* from;
        const char* to;
        const char* cc;
        const char* subject;
        const char* date;
    };
    // In the encoded case "_" becomes a space and "=C3=A4" an "ä", while the second word's bytes
    // C3 B6 make an "ö". The folded line's blank lies between two encoded words and vanishes,
    // which leaves "Rechnung äö".
    const std::vector<Case> cases{
        {"display names and a bare copy address",
         "From: Anna Weber <anna@demo.test>\r\nTo: <max@demo.test>, <eva@demo.test>\r\n"
         "Cc: boss@demo.test\r\nSubject: Rechnung\r\nDate: Tue, 1 Oct 2024 10:00:00 +0200\r\n\r\n"
         "body\r\n",
         "anna@demo.test", "max@demo.test", "boss@demo.test", "Rechnung", "2024-10-01 08:00"},
        {"reply-to and quoted lines do not win",
         "To: <first@demo.test>\nReply-To: <other@demo.test>\nFrom: a@demo.test\n\n"
         "From: Quoted <quoted@demo.test>\nTo: <late@demo.test>\n",
         "a@demo.test", "first@demo.test", "", "", "none"},
        {"names in any case, the first wins",
         "FROM: <one@demo.test>\nfrom: <two@demo.test>\nsubject: one\nSUBJECT: two\n\n",
         "one@demo.test", "", "", "one", "none"},
        {"encoded words and folded lines",
         "Subject: =?UTF-8?Q?Rechnung_=C3=A4?=\r\n =?UTF-8?B?w7Y=?=\r\nFrom: "
         "=?ISO-8859-1?Q?J=FCrgen?= "
         "<j@demo.test>\r\n\r\n",
         "j@demo.test", "", "", "Rechnung äö", "none"},
        {"iso date", "Date: 2024-10-01T10:00:00Z\n\n", "", "", "", "", "2024-10-01 10:00"},
        {"plain date taken as UTC", "Date: 2024-10-01 10:00:00\n\n", "", "", "", "",
         "2024-10-01 10:00"},
        {"unreadable date keeps the rest", "Subject: x\nDate: someday\n\n", "", "", "", "x",
         "none"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The upper-case ending also checks that the extension is matched without regard to case.
        const EmailMeta meta = readEmailMeta(writeMetaFile(dir, "mail.EML", c.text));
        // Missing headers still have their keys. The test stops here otherwise, because at()
        // throws for an absent key.
        ASSERT_EQ(meta.size(), 5u);
        EXPECT_EQ(meta.at(EmailOption::from).toString().toStdString(), c.from);
        EXPECT_EQ(meta.at(EmailOption::to).toString().toStdString(), c.to);
        EXPECT_EQ(meta.at(EmailOption::cc).toString().toStdString(), c.cc);
        EXPECT_EQ(meta.at(EmailOption::subject).toString().toStdString(), c.subject);
        EXPECT_EQ(dateText(meta.at(EmailOption::date)).toStdString(), c.date);
    }
}

TEST(EmailMeta, OtherFilesBinaryAndHugeOnesGiveTheEmptyMapFast) {
    QTemporaryDir dir;
    EXPECT_TRUE(readEmailMeta(writeMetaFile(dir, "mail.txt", "From: <a@b.test>\n\n")).empty());
    EXPECT_TRUE(readEmailMeta(dir.filePath("missing.eml")).empty());
    // The name and the size would pass; the NUL bytes alone make the reader give up.
    QByteArray binary(4096, '\0');
    binary[10] = 'x';
    EXPECT_TRUE(readEmailMeta(writeMetaFile(dir, "binary.eml", binary)).empty());
    // A file far beyond the header limit: only its head is read.
    const QString huge = dir.filePath("huge.eml");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Exactly the header limit, filled with one line that has no colon: the reader sees no NUL
        // byte, finds no header and so returns the empty map.
        f.write(QByteArray(1 << 20, 'a'));
        // The length is cast first because 2 << 30 does not fit a 32-bit int.
        ASSERT_TRUE(f.resize(qint64(2) << 30));
    }
    QElapsedTimer timer;
    timer.start();
    const EmailMeta meta = readEmailMeta(huge);
    // Reading all 2 GiB would have to finish within this bound to go unnoticed.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(meta.empty());
}

TEST(ImageMeta, TagsWrittenByLibexifAreReadUnderTheirKeys) {
    QTemporaryDir dir;
    const ImageMeta meta = readImageMeta(writeMetaFile(dir, "photo.jpg", jpegWithExif()));
    ASSERT_FALSE(meta.isEmpty());
    EXPECT_EQ(meta.value("Image Make").display, "Canon");
    EXPECT_EQ(meta.value("Image Model").display, "EOS 80D");
    EXPECT_EQ(meta.value("EXIF DateTimeOriginal").display, "2024:05:01 10:15:00");
    // Written as PixelXDimension and found under the reader's own name for it.
    EXPECT_TRUE(meta.contains("EXIF ExifImageWidth"));
    EXPECT_TRUE(meta.contains("EXIF ISOSpeedRatings"));
    // The test file's writer sets no such entry; the reader adds the key itself when the Exif
    // directory has entries.
    EXPECT_TRUE(meta.contains("Image ExifOffset"));
}

TEST(ImageMeta, OtherFilesAndBrokenDataGiveTheEmptyMap) {
    QTemporaryDir dir;
    QByteArray broken = jpegWithExif();
    // Marker, length and "Exif" header take 12 bytes, the TIFF header 8 and the entry count 2, so
    // a cut at 30 falls inside the first entry. The filler then stands where the remaining entries
    // were.
    broken.truncate(30);
    broken.append(QByteArray(200, '\x7f'));
    EXPECT_TRUE(readImageMeta(writeMetaFile(dir, "broken.jpg", broken)).isEmpty());
    // Only the start and end markers: a JPEG without any segment to hold EXIF data.
    EXPECT_TRUE(readImageMeta(writeMetaFile(dir, "plain.jpg", "\xFF\xD8\xFF\xD9")).isEmpty());
    // A PDF is not read at all, whatever it holds.
    EXPECT_TRUE(readImageMeta(writeMetaFile(dir, "photo.pdf", jpegWithExif())).isEmpty());
    // Images of 2 GB whose head is broken or holds no EXIF: nothing, and at once.
    const std::vector<std::pair<const char*, QByteArray>> heads{
        {"huge broken.jpg", broken},
        {"huge plain.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)},
        {"huge noise.jpg", QByteArray("\xFF\xD8", 2) + QByteArray(4096, '\xFF')},
    };
    for (const auto& [name, head] : heads) {
        SCOPED_TRACE(name);
        const QString huge = writeMetaFile(dir, name, head);
        {
            QFile f(huge);
            // ReadWrite keeps the head just written; WriteOnly alone would truncate the file
            // before it is grown.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.resize(qint64(2) << 30));
        }
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(readImageMeta(huge).isEmpty());
        EXPECT_LT(timer.elapsed(), 2000);
        // Removed after each round, so that the 2 GiB files do not add up in the temporary folder.
        QFile::remove(huge);
    }
}
