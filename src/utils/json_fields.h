#pragma once

// The one error of reading records from JSON: names the field that was wrong by its path from
// the value read ("files[3].size") and what was wrong with it ("expected an integer").
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvanta {

class JsonFieldError : public std::runtime_error {
public:
    // `problem` of the value read itself; enclosing readers add their keys with `within`.
    explicit JsonFieldError(std::string problem);
    JsonFieldError(std::string_view key, std::string problem);

    // The value read was the member `key` (or element `index`) of an enclosing value.
    void within(std::string_view key);
    void within(std::size_t index);

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }
    // "path: problem", or the problem alone for the value read itself.
    const char* what() const noexcept override { return text_.c_str(); }

private:
    void prefix(std::string step);

    std::string path_;
    std::string problem_;
    std::string text_;
};

// A required value missing or of another type (the backend records' name for it).
using RecordTypeError = JsonFieldError;

// A value outside its enumeration's table; the problem names the value and the supported ones.
class RecordArgumentError : public JsonFieldError {
public:
    using JsonFieldError::JsonFieldError;
};

namespace fields {

// Range checks of JSON integers: nlohmann keeps non-negative numbers unsigned, so both halves
// are checked before a value is narrowed. Throw JsonFieldError outside [min, max].
std::int64_t checkedInteger(std::int64_t value, std::int64_t min, std::int64_t max);
std::int64_t checkedInteger(std::uint64_t value, std::int64_t min, std::int64_t max);

}  // namespace fields
}  // namespace corvanta
