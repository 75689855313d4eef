/*
 * Lets record field tables treat a DateTime as one plain value, throwing on JSON that isn't a
 * readable date text.
 */
#pragma once

// How records code their DateTime members: the ISO 8601 text of DateTime::isoText, read back
// by DateTime::parseUtf8.
#include <QHashFunctions>

#include "features/storage/models/date_time.h"
#include "utils/record_fields.h"

namespace corvanta::fields {

template <>
struct Codec<DateTime> {
    template <class J>
    static void read(const J& v, DateTime& out) {
        if (!v.is_string()) expected("a text", v);
        auto parsed = DateTime::parseUtf8(v.template get_ref<const std::string&>());
        if (!parsed)
            throw JsonFieldError(
                "expected an ISO 8601 date-time within the years -290308 to 294247");
        // Assigned only after a successful parse, so a failed read leaves the old value.
        out = *parsed;
    }
    template <class J>
    static J tree(const DateTime& d) {
        // The view points into a temporary buffer that lives only until this statement ends.
        return J(d.isoText().view());
    }
    static void text(JsonTextWriter& w, const DateTime& d) { w.value(d.isoText().view()); }
    static QString describe(const DateTime& d) { return d.toIso(); }
    // Hashes the same two members that equality compares, so equal dates hash alike.
    static std::size_t hash(const DateTime& d) {
        return qHashMulti(0, d.microsecondsSinceEpoch(), d.isUtc());
    }
};

}  // namespace corvanta::fields
