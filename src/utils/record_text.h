#pragma once

// The diagnostic text form and hash of value records: "Type(field: value, ...)" with the fields
// in declaration order; empty optional values show as "null".
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

namespace corvanta {

class RecordDescription {
public:
    explicit RecordDescription(const char* type) : text_(QString::fromLatin1(type) + u'(') {}
    RecordDescription& add(const char* name, const QString& value);
    RecordDescription& add(const char* name, const std::optional<QString>& value);
    RecordDescription& add(const char* name, bool value);
    RecordDescription& add(const char* name, const std::optional<bool>& value);
    RecordDescription& add(const char* name, const QStringList& values);
    QString done() const { return text_ + u')'; }

private:
    QString text_;
    bool first_ = true;
};

// Combines field hashes in order; an empty optional hashes apart from any value.
class RecordHash {
public:
    explicit RecordHash(std::size_t seed) : seed_(seed) {}
    RecordHash& add(std::size_t fieldHash);
    RecordHash& add(const QString& value);
    RecordHash& add(bool value);
    RecordHash& add(const std::optional<QString>& value);
    RecordHash& add(const std::optional<bool>& value);
    RecordHash& add(const QStringList& values);
    std::size_t value() const { return seed_; }

private:
    std::size_t seed_;
};

}  // namespace corvanta
