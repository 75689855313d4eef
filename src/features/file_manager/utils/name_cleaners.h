#pragma once

#include <QString>
#include <optional>

namespace corvanta {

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

}  // namespace corvanta
