/*
 * Reads JSON members whose type or presence may vary.
 */
#include "utils/backend/models/record_reading.h"

namespace corvanta::record {

std::optional<QString> textForm(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    // Dumping a text would add quotes; a number 12 becomes "12" through the dump below.
    if (it->is_string()) return QString::fromStdString(it->get_ref<const std::string&>());
    return QString::fromStdString(it->dump());
}

const json& listOrEmpty(const json& j, const char* key) {
    // Static, because the function returns a reference that must outlive the call.
    static const json empty = json::array();
    const json* list = optionalArray(j, key);
    return list ? *list : empty;
}

}  // namespace corvanta::record
