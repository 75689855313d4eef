#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// This computer's fully qualified DNS name; none when the system names no host.
std::optional<QString> getDeviceId();

}  // namespace corvanta
