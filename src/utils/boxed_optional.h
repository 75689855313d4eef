#pragma once

// An optional value kept on the heap: one pointer wide instead of the value's own size. For
// large members that most records leave empty (a listing of 100,000 files holds 100,000
// records, and every byte of them is memory the listing must touch). Copies share the value
// and a write through a non-const access copies it first, so it behaves as a plain value.
#include <memory>
#include <optional>
#include <utility>

namespace corvanta {

template <class T>
class BoxedOptional {
public:
    using value_type = T;

    BoxedOptional() = default;
    BoxedOptional(std::nullopt_t) {}  // NOLINT: as std::optional
    BoxedOptional(const T& value) : value_(std::make_shared<T>(value)) {}        // NOLINT
    BoxedOptional(T&& value) : value_(std::make_shared<T>(std::move(value))) {}  // NOLINT
    BoxedOptional(const std::optional<T>& value) {  // NOLINT: as std::optional
        if (value) value_ = std::make_shared<T>(*value);
    }
    BoxedOptional(std::optional<T>&& value) {  // NOLINT: as std::optional
        if (value) value_ = std::make_shared<T>(std::move(*value));
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    T& operator*() { return mutableValue(); }
    T* operator->() { return &mutableValue(); }
    const T& value() const {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }

    template <class... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_shared<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() { value_.reset(); }

    // A copy as a plain optional; explicit so that no temporary hides behind a reference.
    std::optional<T> toOptional() const {
        return value_ ? std::optional<T>(*value_) : std::nullopt;
    }

    friend bool operator==(const BoxedOptional& a, const BoxedOptional& b) {
        if (a.value_ == b.value_) return true;
        if (!a.value_ || !b.value_) return false;
        return *a.value_ == *b.value_;
    }
    friend bool operator==(const BoxedOptional& a, std::nullopt_t) { return !a.value_; }
    friend bool operator==(const BoxedOptional& a, const T& b) {
        return a.value_ && *a.value_ == b;
    }

private:
    T& mutableValue() {
        if (value_.use_count() > 1) value_ = std::make_shared<T>(*value_);
        return *value_;
    }

    std::shared_ptr<T> value_;
};

}  // namespace corvanta
