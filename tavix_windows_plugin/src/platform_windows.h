#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform.h"

namespace tavix_windows {

// The text as UTF-16; none when it is not UTF-8 or holds a NUL, which would make a Windows
// call read the name of another file.
std::optional<std::wstring> toWide(const std::string& utf8);

// The GDI and icon calls the icon reading makes, so that tests can watch each object's release.
struct GdiCalls {
    BOOL(WINAPI* getIconInfo)(HICON, PICONINFO);
    HDC(WINAPI* getDC)(HWND);
    HDC(WINAPI* createCompatibleDC)(HDC);
    int(WINAPI* getObject)(HANDLE, int, LPVOID);
    HGDIOBJ(WINAPI* selectObject)(HDC, HGDIOBJ);
    int(WINAPI* getDIBits)(HDC, HBITMAP, UINT, UINT, LPVOID, LPBITMAPINFO, UINT);
    BOOL(WINAPI* deleteDC)(HDC);
    int(WINAPI* releaseDC)(HWND, HDC);
    BOOL(WINAPI* deleteObject)(HGDIOBJ);
    BOOL(WINAPI* destroyIcon)(HICON);
};
const GdiCalls& systemGdiCalls();

// The icon's colour bitmap read top row first as 32-bit pixels, followed by the zeroed mask
// area (8*W*H bytes in all). Takes the icon: it and every object made on the way are released
// on every path. None for an icon without a colour bitmap (a monochrome icon) or one that
// cannot be read.
std::optional<IconPixels> iconPixels(HICON icon, const GdiCalls& gdi = systemGdiCalls());

}  // namespace tavix_windows
