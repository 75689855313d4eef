/*
 * Builds the error for a JSON field that could not be read, and checks integers before they are
 * narrowed. The error starts at the innermost value; each enclosing reader calls within as it
 * passes the error outwards, so the path grows from the back to the front.
 */
#include "utils/json_fields.h"

namespace corvanta {

JsonFieldError::JsonFieldError(std::string problem)
    : std::runtime_error(problem), problem_(std::move(problem)), text_(problem_) {}

JsonFieldError::JsonFieldError(std::string_view key, std::string problem)
    : JsonFieldError(std::move(problem)) {
    within(key);
}

void JsonFieldError::within(std::string_view key) {
    prefix(std::string(key));
}

void JsonFieldError::within(std::size_t index) {
    prefix('[' + std::to_string(index) + ']');
}

void JsonFieldError::prefix(std::string step) {
    // For "files[3].size" the steps come as "size", 3, "files": the index gets a dot before
    // "size", while "files" gets none before "[3]".
    if (!path_.empty() && path_.front() != '[') step += '.';
    path_ = std::move(step) + path_;
    text_ = path_ + ": " + problem_;
}

namespace fields {
namespace {

[[noreturn]] void outOfRange(const std::string& value, std::int64_t min, std::int64_t max) {
    throw JsonFieldError("expected an integer from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", got " + value);
}

}  // namespace

std::int64_t checkedInteger(std::int64_t value, std::int64_t min, std::int64_t max) {
    if (value < min || value > max) outOfRange(std::to_string(value), min, max);
    return value;
}

std::int64_t checkedInteger(std::uint64_t value, std::int64_t min, std::int64_t max) {
    // A negative max is tested first, as its conversion to unsigned would give a huge limit.
    if (max < 0 || value > std::uint64_t(max)) outOfRange(std::to_string(value), min, max);
    return std::int64_t(value);
}

}  // namespace fields
}  // namespace corvanta
