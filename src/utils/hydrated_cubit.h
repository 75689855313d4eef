#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "utils/corvanta_hydrated_storage.h"
#include "utils/cubit.h"

namespace corvanta {

// A state holder that keeps its state in the store under its kind plus an instance id.
// Subclasses call `hydrate()` at the end of their constructor.
template <class State>
class HydratedCubit : public Cubit<State> {
public:
    HydratedCubit(CorvantaHydratedStorage& storage, State initial, QString storagePrefix,
                  QString id = {}, QObject* parent = nullptr)
        : Cubit<State>(initial, parent),
          storage_(storage),
          initial_(std::move(initial)),
          token_((storagePrefix + id).toStdString()) {}

    const std::string& storageToken() const { return token_; }
    CorvantaHydratedStorage& storage() const { return storage_; }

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
            if (auto restored = parse(*stored)) this->replaceState(std::move(*restored));
        }
        // Written back only when it differs from what is stored: an unchanged start writes
        // nothing and waits for no disk.
        if (auto value = toJson(this->state()); value && (!stored || *value != *stored))
            storage_.write(token_, std::move(*value));
    }

    // Goes back, in place, to what construction would give now: the stored state, else the
    // initial one. Listeners hear of it like of any change.
    void restore() {
        const std::shared_ptr<const json> stored = storage_.readShared(token_);
        std::optional<State> restored = stored ? parse(*stored) : std::nullopt;
        this->emit(restored ? std::move(*restored) : initial_);
        persist(this->state());
    }

    void onChange(const State& state) override { persist(state); }

private:
    std::optional<State> parse(const json& stored) const {
        try {
            return fromJson(stored);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    void persist(const State& state) {
        if (auto value = toJson(state)) storage_.write(token_, std::move(*value));
    }

    CorvantaHydratedStorage& storage_;
    State initial_;
    std::string token_;
};

}  // namespace corvanta
