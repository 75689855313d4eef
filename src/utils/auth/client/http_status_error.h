#pragma once

#include <QString>
#include <stdexcept>

#include "utils/auth/client/http_client.h"

namespace corvanta {

// A request answered with a status its caller does not accept (the client itself takes every
// status as an answer). Carries the answer, so that a listing can tell a missing folder (404)
// from a refused one (403) or a broken service (500).
class HttpStatusError : public std::runtime_error {
public:
    explicit HttpStatusError(HttpResponse answer, const QString& message = {})
        : std::runtime_error(
              (message.isEmpty()
                   ? QStringLiteral("Request failed with status code %1").arg(answer.status)
                   : message)
                  .toStdString()),
          response(std::move(answer)) {}

    int status() const { return response.status; }

    HttpResponse response;
};

}  // namespace corvanta
