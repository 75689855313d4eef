/*
 * Keeps one instance per service type, built by its factory at the first lookup() and returned
 * again by later ones. Registering a type twice or looking up an unknown one throws. The order of
 * registration is kept beside the entries, for reset() to walk backwards.
 */
#include "utils/service_registry.h"

namespace corvanta {

void ServiceRegistry::add(std::type_index type, Entry entry) {
    if (entries_.count(type))
        throw std::logic_error(std::string("service registered twice: ") + type.name());
    entries_.emplace(type, std::move(entry));
    order_.push_back(type);
}

void* ServiceRegistry::lookup(std::type_index type) {
    auto it = entries_.find(type);
    if (it == entries_.end())
        throw std::logic_error(std::string("service not registered: ") + type.name());
    Entry& entry = it->second;
    if (!entry.instance) entry.instance = entry.factory();
    return entry.instance.get();
}

void ServiceRegistry::reset() {
    // Newest first, so that a service goes before the ones it was built on.
    while (!order_.empty()) {
        // The entry is out of both containers before its instance is let go.
        auto node = entries_.extract(order_.back());
        order_.pop_back();
        node.mapped().instance.reset();
    }
    entries_.clear();
}

}  // namespace corvanta
