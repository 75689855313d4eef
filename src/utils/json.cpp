#include "utils/json.h"

namespace corvanta {

std::optional<json> parseJson(const std::string& text) {
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return std::optional<json>(std::in_place, std::move(value));
}

}  // namespace corvanta
