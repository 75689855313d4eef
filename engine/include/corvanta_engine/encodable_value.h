#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvanta::engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;
using EncodableBytes = std::vector<uint8_t>;

// One value of the standard codec: null, bool, 32/64-bit integers, double, UTF-8 string,
// bytes, lists and maps. Plain C++ so that plug-ins built without Qt can use it. It holds its
// variant rather than being one: the standard comparisons of a self-containing variant do not
// compile, so equality and order are defined here.
class EncodableValue {
public:
    using Variant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                                 EncodableBytes, EncodableList, EncodableMap>;

    EncodableValue() = default;
    // Without this a string literal would pick the bool alternative.
    EncodableValue(const char* text) : value_(std::string(text)) {}
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, EncodableValue> &&
                                                std::is_constructible_v<Variant, T&&>>>
    EncodableValue(T&& value) : value_(std::forward<T>(value)) {}

    const Variant& variant() const { return value_; }
    size_t index() const { return value_.index(); }
    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }

    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&value_);
    }

    // Either integer width as a 64-bit value.
    std::optional<int64_t> toInt() const {
        if (auto v = getIf<int32_t>()) return *v;
        if (auto v = getIf<int64_t>()) return *v;
        return std::nullopt;
    }

private:
    Variant value_;
};

bool operator==(const EncodableValue& a, const EncodableValue& b);
inline bool operator!=(const EncodableValue& a, const EncodableValue& b) {
    return !(a == b);
}
// Orders by kind first, then by content; maps of values are keyed with it.
bool operator<(const EncodableValue& a, const EncodableValue& b);

}  // namespace corvanta::engine
