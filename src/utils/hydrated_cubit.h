#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "utils/corvanta_hydrated_storage.h"
#include "utils/cubit.h"

namespace corvanta {

// The store that persisted holders use; `main` sets it before the first holder exists.
class HydratedStorage {
public:
    static void set(std::shared_ptr<CorvantaHydratedStorage> storage);
    // Throws when no store was set: a holder cannot work without one.
    static CorvantaHydratedStorage& get();
    static bool isSet();
};

// A state holder that keeps its state in the store under its kind plus an instance id.
// Subclasses call `hydrate()` at the end of their constructor.
template <class State>
class HydratedCubit : public Cubit<State> {
public:
    HydratedCubit(State initial, QString storagePrefix, QString id = {}, QObject* parent = nullptr)
        : Cubit<State>(std::move(initial), parent),
          storage_(HydratedStorage::get()),
          token_((storagePrefix + id).toStdString()) {}

    const std::string& storageToken() const { return token_; }

    // Deletes the stored state.
    void clear() { storage_.remove(token_); }

protected:
    // Nullopt when the stored value cannot be read; the initial state then stays.
    virtual std::optional<State> fromJson(const json& value) const = 0;
    // Nullopt: nothing is written for this state.
    virtual std::optional<json> toJson(const State& state) const = 0;

    void hydrate() {
        const std::shared_ptr<const json> stored = storage_.readShared(token_);
        if (stored) {
            std::optional<State> restored;
            try {
                restored = fromJson(*stored);
            } catch (const std::exception&) {
                restored.reset();
            }
            if (restored) this->replaceState(std::move(*restored));
        }
        // Written back only when it differs from what is stored: an unchanged start writes
        // nothing and waits for no disk.
        if (auto value = toJson(this->state()); value && (!stored || *value != *stored))
            storage_.write(token_, std::move(*value));
    }

    void onChange(const State& state) override { persist(state); }

private:
    void persist(const State& state) {
        if (auto value = toJson(state)) storage_.write(token_, std::move(*value));
    }

    CorvantaHydratedStorage& storage_;
    std::string token_;
};

}  // namespace corvanta
