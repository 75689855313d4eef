#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// Every cleaner below also reduces what Windows would change or take for a device, on every
// platform, so that a stored name behaves the same once it meets Windows: dots and blanks at the
// end go ("report.pdf." would silently become "report.pdf" there and replace that file), and a
// device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM and LPT with a superscript digit,
// in any case, with or without an extension) gets "_" after the device word ("con.txt" gives
// "con_.txt").

// Removes < > : " / \ | ? * and the characters with codes 0 to 31: a name fit for the local
// file system.
QString replaceSpecialCharactersFs(const QString& name);

// Replaces each of " * : < > ? / \ | & by one blank: an upload name fit for Microsoft Graph.
QString replaceSpecialChars(const QString& name);

// Cleans a folder or file name typed or predicted for smart upload: control characters not
// followed by white space, line breaks and runs of blanks go, "#" becomes "-", ends trimmed.
QString removeInvisibleCharsExceptSpace(const QString& text);

// A name from outside (a server, another connection, a link) reduced to one base name that
// stays inside the folder it is joined to: no separators, no control characters, not "." or
// "..", not empty. Nullopt when nothing usable is left.
std::optional<QString> safeBaseName(const QString& name);

// The reduction the cleaners share: trailing dots and blanks removed, a device name marked.
QString windowsSafeName(const QString& name);
// Whether Windows reads the name as a device, whatever the extension ("NUL", "com1.txt").
bool isWindowsDeviceName(const QString& name);

// A name that joined to a folder names an entry directly inside it, and the same entry on every
// platform: not empty, not "." or "..", no separator or NUL, no dot or blank at its end, no
// device name.
bool isPlainName(const QString& name);

}  // namespace corvanta
