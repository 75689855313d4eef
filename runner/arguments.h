#pragma once

#include <string>
#include <vector>

namespace corvanta::runner {

// The text as UTF-8, or the empty string when it is not valid UTF-8.
std::string toUtf8(const char* text);
// The command line without the program path, each argument as UTF-8.
std::vector<std::string> collectArguments(int argc, char** argv);

}  // namespace corvanta::runner
