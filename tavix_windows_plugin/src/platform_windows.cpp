// The Windows side of the plug-in: the version test, the shell's icons and the file attributes.
#include "platform_windows.h"

#include <shellapi.h>

#include <vector>

namespace tavix_windows {
namespace {

// Icons are at most 256 pixels a side; anything larger is not an icon bitmap.
constexpr LONG kMaxIconSide = 256;

bool versionAtLeast(DWORD major, DWORD minor) {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    version.wServicePackMajor = 0;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              mask) != FALSE;
}

}  // namespace

std::optional<std::wstring> toWide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    if (utf8.find('\0') != std::string::npos || utf8.size() > 0x7fffffff) return std::nullopt;
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           int(utf8.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(size_t(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()),
                            wide.data(), length) != length)
        return std::nullopt;
    return wide;
}

const GdiCalls& systemGdiCalls() {
    static const GdiCalls calls{GetIconInfo,  GetDC,      CreateCompatibleDC, GetObjectW,
                                SelectObject, GetDIBits,  DeleteDC,           ReleaseDC,
                                DeleteObject, DestroyIcon};
    return calls;
}

std::optional<IconPixels> iconPixels(HICON icon, const GdiCalls& gdi) {
    ICONINFO info{};
    HDC screen = nullptr;
    HDC memory = nullptr;
    std::optional<IconPixels> pixels;
    if (icon && gdi.getIconInfo(icon, &info) && info.hbmColor) {
        screen = gdi.getDC(nullptr);
        memory = screen ? gdi.createCompatibleDC(screen) : nullptr;
        BITMAP bitmap{};
        if (memory && gdi.getObject(info.hbmColor, sizeof bitmap, &bitmap) == sizeof bitmap &&
            bitmap.bmWidth > 0 && bitmap.bmHeight > 0 && bitmap.bmWidth <= kMaxIconSide &&
            bitmap.bmHeight <= kMaxIconSide) {
            const int width = int(bitmap.bmWidth);
            const int height = int(bitmap.bmHeight);
            IconPixels read{width, height, std::vector<uint8_t>(size_t(8) * width * height, 0)};
            // Twice the height, negative: rows arrive top row first, and the colour bitmap's H
            // lines fill the first half while the mask half stays zero.
            BITMAPINFO header{};
            header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            header.bmiHeader.biWidth = width;
            header.bmiHeader.biHeight = -2 * height;
            header.bmiHeader.biPlanes = 1;
            header.bmiHeader.biBitCount = 32;
            header.bmiHeader.biCompression = BI_RGB;
            HGDIOBJ previous = gdi.selectObject(memory, info.hbmColor);
            const int lines = gdi.getDIBits(memory, info.hbmColor, 0, UINT(2 * height),
                                            read.bgra.data(), &header, DIB_RGB_COLORS);
            if (previous) gdi.selectObject(memory, previous);
            // No line read is no icon, not a transparent one.
            if (lines > 0) pixels = std::move(read);
        }
    }
    // Released in this order on every path.
    if (memory) gdi.deleteDC(memory);
    if (screen) gdi.releaseDC(nullptr, screen);
    if (info.hbmColor) gdi.deleteObject(info.hbmColor);
    if (info.hbmMask) gdi.deleteObject(info.hbmMask);
    if (icon) gdi.destroyIcon(icon);
    return pixels;
}

std::string platformVersion() {
    std::string version = "Windows ";
    if (versionAtLeast(10, 0)) {
        version += "10+";
    } else if (versionAtLeast(6, 2)) {
        version += "8";
    } else if (versionAtLeast(6, 1)) {
        version += "7";
    }
    return version;
}

std::optional<IconPixels> iconForFileType(const std::string& nameUtf8) {
    const auto name = toWide(nameUtf8);
    if (!name) return std::nullopt;
    // With the file attributes given the shell goes by the name's extension alone: the file
    // need not exist and is never touched.
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name->c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                        SHGFI_ICON | SHGFI_USEFILEATTRIBUTES) ||
        !info.hIcon)
        return std::nullopt;
    return iconPixels(info.hIcon);
}

bool isFileHidden(const std::string& pathUtf8) {
    const auto path = toWide(pathUtf8);
    if (!path) return true;
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    return (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

}  // namespace tavix_windows
