/*
 * Parses JSON from a string or a byte array through one template that reports bad text as nullopt
 * instead of throwing.
 */
#include "utils/json.h"

namespace corvanta {
namespace {

template <class Iterator>
std::optional<json> parsedOrNone(Iterator first, Iterator last) {
    json value = json::parse(first, last, nullptr, /*allow_exceptions=*/false);
    // The text "null" is valid JSON and gives a json null, not nullopt.
    if (value.is_discarded()) return std::nullopt;
    return std::optional<json>(std::in_place, std::move(value));
}

}  // namespace

std::optional<json> parseJson(const std::string& text) {
    return parsedOrNone(text.cbegin(), text.cend());
}

std::optional<json> parseJson(const QByteArray& text) {
    return parsedOrNone(text.cbegin(), text.cend());
}

}  // namespace corvanta
