#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "utils/cancel_token.h"

namespace corvanta {

// The one error type of file actions: repositories raise it, transfers hand it to their
// progress callbacks, listing holders turn it into error state.
class ActionException : public std::exception {
public:
    // `message` is always derived from `cause`; there is no separate message.
    explicit ActionException(QString title, std::optional<QString> cause = std::nullopt,
                             std::optional<int> statusCode = std::nullopt);

    static ActionException noAccess();
    // Wraps any unexpected error (so spelt).
    static ActionException unknow(const QString& error);
    static ActionException fromStatusCode(int statusCode, const QString& statusMessage);
    static ActionException createCopyError(const QString& fileName);
    static ActionException canceled();

    const QString& title() const { return title_; }
    // The text of the cause; "" without one.
    QString message() const { return cause_.value_or(QString()); }
    const std::optional<QString>& cause() const { return cause_; }
    std::optional<int> statusCode() const { return statusCode_; }

    // The cause's text, or "ActionException: " and the title without a cause.
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

    // A cancellation is recognised by its title.
    bool isCanceled() const { return title_ == canceled().title_; }

    bool operator==(const ActionException& o) const {
        return title_ == o.title_ && cause_ == o.cause_ && statusCode_ == o.statusCode_;
    }

private:
    QString title_;
    std::optional<QString> cause_;
    std::optional<int> statusCode_;
    std::string what_;
};

}  // namespace corvanta
