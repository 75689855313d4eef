#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace corvanta {

// The process-wide registry of long-lived services, keyed by type. It owns what it holds.
class ServiceRegistry {
public:
    ~ServiceRegistry() { reset(); }

    // Registers an object made now.
    template <class T>
    T& registerSingleton(std::unique_ptr<T> instance) {
        T& ref = *instance;
        add(typeid(T), Entry{std::shared_ptr<void>(std::move(instance)), nullptr});
        return ref;
    }

    // Registers a factory run at the first lookup; that object is kept.
    template <class T>
    void registerLazySingleton(std::function<std::unique_ptr<T>()> factory) {
        add(typeid(T), Entry{nullptr, [factory = std::move(factory)]() -> std::shared_ptr<void> {
                                 return std::shared_ptr<void>(factory());
                             }});
    }

    // Throws for a type that is not registered; a factory's error reaches the caller.
    template <class T>
    T& get() {
        return *static_cast<T*>(lookup(typeid(T)));
    }

    // Removes the registration (and the object it holds), so another can take its place.
    template <class T>
    void unregister() {
        remove(typeid(T));
    }

    template <class T>
    bool isRegistered() const {
        return entries_.count(typeid(T)) != 0;
    }

    // Drops every registration, newest first.
    void reset();

private:
    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
    };
    void add(std::type_index type, Entry entry);
    void remove(std::type_index type);
    void* lookup(std::type_index type);

    std::unordered_map<std::type_index, Entry> entries_;
    std::vector<std::type_index> order_;
};

extern ServiceRegistry getIt;

}  // namespace corvanta
