#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace corvanta {

// The registry of the program's long-lived services, keyed by type. Start-up fills it once;
// only start-up's registration and the page builders read it, and everything else is handed
// what it needs. It owns what it holds.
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

    // Registers an object it shares with other owners (the process's persisted-state store).
    template <class T>
    T& registerShared(std::shared_ptr<T> instance) {
        T& ref = *instance;
        add(typeid(T), Entry{std::shared_ptr<void>(std::move(instance)), nullptr});
        return ref;
    }

    // Registers an object that outlives the registry and that it does not own (the process's
    // clock).
    template <class T>
    T& registerExternal(T& instance) {
        add(typeid(T), Entry{std::shared_ptr<void>(&instance, [](void*) {}), nullptr});
        return instance;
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

    // The service, or null when none is registered (a lazy one is made now).
    template <class T>
    T* find() {
        return isRegistered<T>() ? &get<T>() : nullptr;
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
    void* lookup(std::type_index type);

    std::unordered_map<std::type_index, Entry> entries_;
    std::vector<std::type_index> order_;
};

}  // namespace corvanta
