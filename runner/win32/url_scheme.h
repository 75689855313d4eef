#pragma once

#include <string>

namespace corvanta::runner {

// The command the shell runs for a link: the program's path and the link, each quoted, so that
// a blank in the path cannot start another program.
std::wstring openCommandFor(const std::wstring& executablePath);
// Makes the executable the current user's handler of `scheme` (which must be a valid scheme
// name): HKEY_CURRENT_USER\Software\Classes\<scheme> with the empty "URL Protocol" value and
// the open command below it. False when a key or value could not be written.
bool registerUrlScheme(const std::string& scheme, const std::wstring& executablePath);

}  // namespace corvanta::runner
