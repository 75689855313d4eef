#pragma once

#include <memory>

namespace corvanta {

// An immutable value shared between state records: copying a record that holds a large
// listing costs a reference count, and "unchanged" is a pointer comparison.
template <class T>
class Frozen {
public:
    Frozen() : value_(empty()) {}
    Frozen(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const T& get() const { return *value_; }
    // Keeps the value alive for views into it.
    std::shared_ptr<const T> share() const { return value_; }

    // The very same value, not only an equal one.
    bool sameAs(const Frozen& other) const { return value_ == other.value_; }
    bool operator==(const Frozen& other) const {
        return value_ == other.value_ || *value_ == *other.value_;
    }

private:
    static const std::shared_ptr<const T>& empty() {
        static const std::shared_ptr<const T> value = std::make_shared<const T>();
        return value;
    }
    std::shared_ptr<const T> value_;
};

}  // namespace corvanta
