#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// The part of a name from its last dot to the end, dot included, in the name's own case; empty
// when the name has no dot or its only dot leads it (".env").
QString nameExtension(const QString& name);
// The name without `nameExtension`.
QString nameStem(const QString& name);

// What is wrong with a name typed for a new or renamed item, as the translation key of the
// field's message; none when it may be used. `typed` is the field's text (checked for blank and
// length); `fullName` is the name the item would get. Separators, "." and "..", characters that
// file systems or storage services refuse, and names Windows would alter are refused rather than
// quietly changed by the repository, so the item never gets a name other than the one shown.
std::optional<QString> itemNameProblem(const QString& typed, const QString& fullName,
                                       int maxLength);

}  // namespace corvanta
