#pragma once

// How the backend records code their values: the enumerations' tables, the server's "text
// form" (the text of whatever value arrives), and the server records read by their own
// fromBackEnd.
#include "utils/backend/models/backend_enums.h"
#include "utils/record_fields.h"

namespace corvanta::backend_codecs {

using namespace fields;

// Local JSON 0 or 1.
inline constexpr EnumTable<NumberDisplayFormat, 2> kNumberDisplayFormats{
    "NumberDisplayFormat",
    {{{NumberDisplayFormat::dotThousandsCommaDecimals, "DOT_THOUSANDS_COMMA_DECIMALS",
       "dotThousandsCommaDecimals"},
      {NumberDisplayFormat::commaThousandsDotDecimals, "COMMA_THOUSANDS_DOT_DECIMALS",
       "commaThousandsDotDecimals"}}}};
// Numbers 0 to 4, locally and on the server.
inline constexpr EnumTable<EmailOption, 5> kEmailOptions{"EmailOption",
                                                         {{{EmailOption::subject, "subject"},
                                                           {EmailOption::from, "from"},
                                                           {EmailOption::to, "to"},
                                                           {EmailOption::cc, "cc"},
                                                           {EmailOption::date, "date"}}}};
inline constexpr EnumTable<AIScanType, 3> kAiScanTypes{"AIScanType",
                                                       {{{AIScanType::all, "ALL", "all"},
                                                         {AIScanType::first, "FIRST", "first"},
                                                         {AIScanType::last, "LAST", "last"}}}};
inline constexpr EnumTable<TagType, 3> kTagTypes{"TagType",
                                                 {{{TagType::documentType, "documentType"},
                                                   {TagType::customField, "customField"},
                                                   {TagType::tag, "tag"}}}};

using NumberFormatByIndex = OptionalOf<NumberDisplayFormat, ByIndex<kNumberDisplayFormats>>;
using MailOption = OptionalOf<EmailOption, ByIndex<kEmailOptions>>;
using ScanType = OptionalOf<AIScanType, ByName<kAiScanTypes>>;

// The server's number format: its first member's text gives that member, any other value the
// second.
struct ServerNumberFormat : ByIndex<kNumberDisplayFormats> {
    template <class J>
    static void read(const J& v, NumberDisplayFormat& out) {
        out = v.is_string() &&
                      v.template get_ref<const std::string&>() == kNumberDisplayFormats.names[0].name
                  ? NumberDisplayFormat::dotThousandsCommaDecimals
                  : NumberDisplayFormat::commaThousandsDotDecimals;
    }
};

// The text of whatever value arrives: a text as it is, any other value as its JSON.
struct TextForm : Codec<QString> {
    template <class J>
    static void read(const J& v, QString& out) {
        out = QString::fromStdString(v.is_string() ? v.template get_ref<const std::string&>()
                                                   : v.dump());
    }
};
using OptionalTextForm = OptionalOf<QString, TextForm>;

// A nested server record, read by its own fromBackEnd.
template <class R>
struct Server {
    static void read(const json& v, R& out) {
        if (!v.is_object()) expected("an object", v);
        out = R::fromBackEnd(v);
    }
};
template <class R>
using ServerList = ListOf<std::vector<R>, Server<R>>;

}  // namespace corvanta::backend_codecs
