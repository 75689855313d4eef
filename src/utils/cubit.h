#pragma once

#include <QObject>
#include <utility>

namespace corvanta {

// The signal half of a state holder; templates cannot carry Qt signals themselves.
class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The state was replaced by one that differs from it.
    void changed();
};

// Holds one immutable state record. `emit` replaces it and signals only when the new record
// differs from the current one.
template <class State>
class Cubit : public CubitBase {
public:
    explicit Cubit(State initial, QObject* parent = nullptr)
        : CubitBase(parent), state_(std::move(initial)) {}

    const State& state() const { return state_; }

    void emit(State next) {
        if (next == state_) return;
        state_ = std::move(next);
        onChange(state_);
        Q_EMIT changed();
    }

protected:
    // Runs after every real change, before listeners hear of it.
    virtual void onChange(const State&) {}
    // Sets the state without a change notification (restoring at construction).
    void replaceState(State next) { state_ = std::move(next); }
    // Changes the state in place, for a large state whose copy per change would cost too much.
    // `change` edits it and answers whether anything differs; only then listeners hear of it.
    template <class Change>
    void modify(Change&& change) {
        if (!change(state_)) return;
        onChange(state_);
        Q_EMIT changed();
    }

private:
    State state_;
};

}  // namespace corvanta
