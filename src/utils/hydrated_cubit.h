#pragma once

#include <QString>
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
        if (auto stored = readStored()) this->replaceState(std::move(*stored));
        persist(this->state());
    }

    // Goes back, in place, to what construction would give now: the stored state, else the
    // initial one. Listeners hear of it like of any change.
    void restore() {
        this->emit(readStored().value_or(initial_));
        persist(this->state());
    }

    void onChange(const State& state) override { persist(state); }

private:
    std::optional<State> readStored() const {
        auto stored = storage_.read(token_);
        if (!stored) return std::nullopt;
        try {
            return fromJson(*stored);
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
