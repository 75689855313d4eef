/*
 * Turns the raw command line into UTF-8 strings, with an empty string in place of text that is
 * null or badly encoded.
 */
#include "arguments.h"

#include <cstring>

#include "corvanta_engine/standard_codec.h"

namespace corvanta::runner {

std::string toUtf8(const char* text) {
    if (!text) return {};
    const size_t size = std::strlen(text);
    if (!engine::isValidUtf8(reinterpret_cast<const uint8_t*>(text), size)) return {};
    return std::string(text, size);
}

std::vector<std::string> collectArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    // An invalid argument keeps its place as an empty string, so those after it do not shift.
    for (int i = 1; i < argc; ++i) arguments.push_back(toUtf8(argv[i]));
    return arguments;
}

}  // namespace corvanta::runner
