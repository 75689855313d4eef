#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// The moment a share link chosen "valid until" a day ("dd.MM.yyyy") stops working: the end of
// that day on this computer's clock, written in UTC with milliseconds
// ("2025-03-05T22:59:59.999Z" for 05.03.2025 in Berlin). A link must stay usable for the whole
// day the user picked, not end at its first hour. None for a text that is not such a day.
std::optional<QString> linkExpiryUtc(const QString& day);

}  // namespace corvanta
