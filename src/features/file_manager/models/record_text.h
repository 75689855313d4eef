/*
 * Collects a record's fields through chained add calls, all of which end in raw and append to one
 * string. done returns a copy with the closing bracket and leaves the builder as it was.
 */
#pragma once

// Builds the log text of a record: "Type(field: value, field: value)".
#include <QString>
#include <optional>

#include "features/file_manager/models/date_time.h"

namespace corvanta {

class RecordText {
public:
    explicit RecordText(const char* type) : text_(QString::fromLatin1(type) + '(') {}

    RecordText& add(const char* name, const QString& value) { return raw(name, value); }
    RecordText& add(const char* name, bool value) {
        return raw(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    RecordText& add(const char* name, qint64 value) { return raw(name, QString::number(value)); }
    RecordText& add(const char* name, const DateTime& value) { return raw(name, value.toIso()); }
    template <class T>
    RecordText& add(const char* name, const std::optional<T>& value) {
        // An unset optional prints as null, while a set false still prints as "name: false".
        if (!value) return raw(name, QStringLiteral("null"));
        return add(name, *value);
    }
    RecordText& raw(const char* name, const QString& value) {
        // The separator goes before a field, not after it, so a record without fields prints as
        // "Type()".
        if (!first_) text_ += QStringLiteral(", ");
        first_ = false;
        text_ += QString::fromLatin1(name) + QStringLiteral(": ") + value;
        return *this;
    }
    QString done() const { return text_ + ')'; }

private:
    QString text_;
    bool first_ = true;
};

}  // namespace corvanta
