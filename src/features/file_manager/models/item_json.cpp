/*
 * Throws the readers' error: fail("id", "a text") reports "id" must be a text.
 */
#include "features/file_manager/models/item_json.h"

namespace corvanta::itemjson {

void fail(const char* key, const char* expected) {
    throw std::invalid_argument(std::string("\"") + key + "\" must be " + expected);
}

}  // namespace corvanta::itemjson
