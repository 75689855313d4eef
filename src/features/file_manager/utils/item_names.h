#pragma once

#include <QString>
#include <optional>

namespace corvanta {

// The part of a name from its last dot to the end, dot included, in the name's own case; empty
// when the name has no dot or its only dot leads it (".env").
QString nameExtension(const QString& name);
// The name without `nameExtension`.
QString nameStem(const QString& name);

// The n-th free-name candidate of a taken name: "_n" before its extension ("Invoice.pdf", 2 gives
// "Invoice_2.pdf"; "Makefile", 1 gives "Makefile_1"). The name is data: markers such as "%1" in
// it are kept as they are.
QString numberedName(const QString& name, int n);
// The same of a name given as its stem and its extension (dot included, or empty).
QString numberedName(const QString& stem, int n, const QString& extension);

// What is wrong with a name typed for a new or renamed item, as the translation key of the
// field's message; none when it may be used. `typed` is the field's text (checked for blank and
// length); `fullName` is the name the item would get. Separators, "." and "..", characters that
// file systems or storage services refuse, and names Windows would alter are refused rather than
// quietly changed by the repository, so the item never gets a name other than the one shown.
std::optional<QString> itemNameProblem(const QString& typed, const QString& fullName,
                                       int maxLength);

}  // namespace corvanta
