// The portable side of the plug-in: icons from the desktop's icon theme by MIME type, hidden
// files by the leading-dot convention.
#include <sys/stat.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QStyle>
#include <QSysInfo>

#include "platform.h"

namespace tavix_windows {
namespace {
// The system's large icon size.
constexpr int kIconSize = 32;
}  // namespace

std::string platformVersion() {
    return QSysInfo::prettyProductName().toStdString();
}

std::optional<IconPixels> iconForFileType(const std::string& nameUtf8) {
    const QString name = QString::fromUtf8(nameUtf8);
    // Only the name is matched and the file is not opened, so a name without a file still gets a
    // type.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    // Widget styles need a QApplication; under another kind of application object, or none, the
    // cast gives null and this fallback is skipped.
    if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    if (icon.isNull()) return std::nullopt;
    // The pixmap can be smaller or larger than asked for, so it is stretched to exactly 32x32.
    // ARGB32 is not premultiplied and lets each pixel be read as a QRgb below.
    QImage image = icon.pixmap(kIconSize, kIconSize)
                       .toImage()
                       .scaled(kIconSize, kIconSize)
                       .convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    IconPixels pixels{image.width(), image.height(), {}};
    pixels.bgra.reserve(size_t(4) * pixels.width * pixels.height);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            pixels.bgra.insert(pixels.bgra.end(), {uint8_t(qBlue(p)), uint8_t(qGreen(p)),
                                                   uint8_t(qRed(p)), uint8_t(qAlpha(p))});
        }
    }
    return pixels;
}

bool isFileHidden(const std::string& pathUtf8) {
    struct stat info;
    // For a path without a trailing slash, lstat reads a link itself, so a dangling link is still
    // judged by its own name.
    if (::lstat(pathUtf8.c_str(), &info) != 0) return true;
    // Trailing slashes are dropped so that "/a/.cache/" yields ".cache" and counts as hidden. "/"
    // keeps its slash, yields an empty name and is not hidden.
    std::string path = pathUtf8;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

}  // namespace tavix_windows
