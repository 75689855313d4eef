#pragma once

#include <string>
#include <vector>

namespace corvanta::runner {

// The text as UTF-8; the empty string for none or for text that is not valid UTF-16 (an
// unpaired surrogate).
std::string toUtf8(const wchar_t* text);
// A command line split by the shell's rules, without the program path, each argument as
// UTF-8; empty when it cannot be split.
std::vector<std::string> collectArguments(const wchar_t* commandLine);

}  // namespace corvanta::runner
