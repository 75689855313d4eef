/*
 * Turns the fields of a record into text or a hash, one add() at a time. The overloads for flags,
 * optionals and lists reduce their value to strings or numbers and hand them to one basic
 * overload, which alone changes the state. The result therefore depends on the order of the calls.
 */
#include "utils/record_text.h"

#include <QHashFunctions>

namespace corvanta {

RecordDescription& RecordDescription::add(const char* name, const QString& value) {
    if (!first_) text_ += QStringLiteral(", ");
    first_ = false;
    text_ += QString::fromLatin1(name) + QStringLiteral(": ") + value;
    return *this;
}

RecordDescription& RecordDescription::add(const char* name, const std::optional<QString>& value) {
    return add(name, value ? *value : QStringLiteral("null"));
}

RecordDescription& RecordDescription::add(const char* name, bool value) {
    return add(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

RecordDescription& RecordDescription::add(const char* name, const std::optional<bool>& value) {
    return value ? add(name, *value) : add(name, QStringLiteral("null"));
}

RecordDescription& RecordDescription::add(const char* name, const QStringList& values) {
    return add(name, u'[' + values.join(QStringLiteral(", ")) + u']');
}

RecordHash& RecordHash::add(std::size_t h) {
    seed_ ^= h + 0x9e3779b9u + (seed_ << 6) + (seed_ >> 2);
    return *this;
}

RecordHash& RecordHash::add(const QString& value) {
    return add(qHash(value));
}
RecordHash& RecordHash::add(bool value) {
    // 1 and 2 leave 0 for the empty optional, so false and unset mix in different numbers.
    return add(std::size_t(value ? 2 : 1));
}

RecordHash& RecordHash::add(const std::optional<QString>& value) {
    return value ? add(qHash(*value) + 1) : add(std::size_t(0));
}

RecordHash& RecordHash::add(const std::optional<bool>& value) {
    return value ? add(*value) : add(std::size_t(0));
}

RecordHash& RecordHash::add(const QStringList& values) {
    // The count goes in first to keep neighbouring lists apart: [a], [b] mixes 1, a, 1, b, but [a,
    // b], [] mixes 2, a, b, 0.
    add(std::size_t(values.size()));
    for (const QString& v : values) add(v);
    return *this;
}

}  // namespace corvanta
