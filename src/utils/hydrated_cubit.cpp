/*
 * Keeps the program's one persisted-state store in a function-local static, which set, get and
 * isSet share.
 */
#include "utils/hydrated_cubit.h"

namespace corvanta {
namespace {
std::shared_ptr<CorvantaHydratedStorage>& current() {
    static std::shared_ptr<CorvantaHydratedStorage> storage;
    return storage;
}
}  // namespace

void HydratedStorage::set(std::shared_ptr<CorvantaHydratedStorage> storage) {
    current() = std::move(storage);
}

CorvantaHydratedStorage& HydratedStorage::get() {
    // Also thrown after set was given null, as there is then nothing to refer to.
    if (!current()) throw std::logic_error("no persisted-state store: build it before any holder");
    return *current();
}

bool HydratedStorage::isSet() {
    return current() != nullptr;
}

}  // namespace corvanta
