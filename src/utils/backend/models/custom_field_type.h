#pragma once

namespace corvanta {

// The kinds of custom field; a field's type number is its position in this list.
enum class AutoFormFieldType {
    string,
    boolean,
    integer,
    doubleNumber,
    date,
    dateTime,
    time,
    select,
    tags,
    librarySelection,
    people,
};
inline constexpr int kAutoFormFieldTypeCount = 11;

}  // namespace corvanta
