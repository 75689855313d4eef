/*
 * Turns templates and field values into upload folders and file names. A template is cut once into
 * pieces and can then be filled for many files; filling formats dates and numbers, takes slashes
 * out of values and, for paths, cleans the levels. The results are gathered by folder in an upload
 * plan, and the numbering of repeated names runs over the finished plan, as it has to see every
 * name of a folder first. Several helpers hand out views into their arguments, so the text behind
 * them must outlive the result.
 */
#include "features/smart_upload/utils/smart_upload_naming.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QVarLengthArray>

#include "utils/backend/models/custom_field_type.h"

namespace corvanta {
namespace {

// Rounds the decimal text `digits` (integer part and fraction) to `places` decimals, half up.
// Answers the integer and fraction digits.
std::pair<QString, QString> roundDecimal(QString whole, QString fraction, int places) {
    // Nothing to round: "5" with two places is padded to "50".
    if (fraction.size() <= places) return {whole, fraction.leftJustified(places, u'0')};
    // The first dropped digit alone decides: 2.345 goes up to 2.35, 2.3449 down to 2.34.
    const bool up = fraction.at(places) >= u'5';
    // Both parts are joined so that a carry can cross the decimal point. 9.995 with two places
    // gives "999", the carry turns it into "000", the "1" put in front makes "1000", and the split
    // at the end answers "10" and "00".
    QString kept = whole + fraction.left(places);
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0) {
            if (kept[i] == u'9') {
                kept[i] = u'0';
                --i;
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) kept.prepend(u'1');
    }
    return {kept.left(kept.size() - places), kept.right(places)};
}

// The grouping size a pattern asks for: the digits after its last "," in the integer part;
// 0: no grouping.
int groupingOf(const QString& pattern) {
    // "#,##0.00" has the integer part "#,##0", five long with its comma at 1, which gives 5 - 1 -
    // 1 = 3.
    const QString integer = pattern.section(u'.', 0, 0);
    const int comma = int(integer.lastIndexOf(u','));
    if (comma < 0) return 0;
    return int(integer.size()) - comma - 1;
}

}  // namespace

// Works on the digits as text, so neither length nor binary fractions cost precision. With two
// places and the default pattern "-1234.565" becomes "-1,234.57" in the comma-thousands format and
// "-1.234,57" otherwise.
QString getFormattedNumberValue(const BackEndcustomFieldResult& field, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QString();
    const bool en = field.numberDisplayFormat == NumberDisplayFormat::commaThousandsDotDecimals;
    const QString pattern = field.customNumberPattern.value_or(QStringLiteral("###,###"));
    // Two places when the field names none; the clamp keeps a negative or huge setting from
    // reaching the string cuts in `roundDecimal`.
    const int places = std::clamp(field.decimalDigits.value_or(2), 0, 10);
    // Read with "en-US" conventions: sign, digits, an optional "." and digits.
    QString s = trimmed;
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s = s.mid(1);
    }
    // Commas count as grouping wherever they stand, so "1,5" is read as 15.
    s.remove(u',');
    const qsizetype dot = s.indexOf(u'.');
    QString whole = dot < 0 ? s : s.left(dot);
    QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    // `isDigit` also accepts digits of other scripts, but the rounding counts up from the ASCII
    // codes, hence the limit of 127. An empty part passes, which lets ".5" and "5." through.
    const auto allDigits = [](const QString& t) {
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > 127) return false;
        return true;
    };
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return text;  // not a number: as typed
    if (whole.isEmpty()) whole = QStringLiteral("0");
    // The leading zeros go after the rounding, with one digit always left: "007" becomes "7" and
    // "000" becomes "0".
    auto [intPart, fracPart] = roundDecimal(whole, fraction, places);
    while (intPart.size() > 1 && intPart.startsWith(u'0')) intPart.remove(0, 1);
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    // Asked after rounding, so that "-0.001" with two places reads as zero without a minus sign.
    const bool zero = intPart == QLatin1String("0") && fracPart.count(u'0') == fracPart.size();
    const QChar group = en ? u',' : u'.';
    const QChar decimal = en ? u'.' : u',';
    const int size = groupingOf(pattern);
    if (size > 0) {
        // Goes from right to left, so an insertion does not shift the places still to come:
        // "1234567" gets separators at 4 and then at 1. Stopping at 0 keeps "123456" from starting
        // with one.
        for (qsizetype i = intPart.size() - size; i > 0; i -= size) intPart.insert(i, group);
    }
    QString out = intPart;
    if (places > 0) out += decimal + fracPart;
    if (negative && !zero) out.prepend(u'-');
    return out;
}

std::optional<QString> formattedDateValue(const QString& value,
                                          const std::optional<QString>& format) {
    // Each layout is tried only while none before it has fitted; a bare date comes last and counts
    // as the start of its day.
    QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(value.trimmed(), Qt::ISODate);
        if (d.isValid()) dt = d.startOfDay();
    }
    if (!dt.isValid()) return std::nullopt;
    // The application's default locale, which decides the month and day names in the result.
    const QLocale locale;
    if (!format || format->trimmed().isEmpty())
        return locale.toString(dt.date(), QLocale::LongFormat) + u' ' +
               locale.toString(dt.time(), QStringLiteral("HH:mm:ss"));
    return locale.toString(dt, *format);
}

QStringView lastSegmentView(QStringView path) {
    // Both separators count on every platform; a path ending in one has an empty last segment.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString lastSegment(const QString& path) {
    const QStringView last = lastSegmentView(path);
    // Equal sizes mean nothing was cut, so the string itself is returned and shares its data
    // instead of being copied.
    return last.size() == path.size() ? path : last.toString();
}

QStringView fileSuffixView(QStringView path) {
    // `cut` is where the last segment starts. A dot at or before it is no suffix, which covers a
    // missing dot, a dot in a folder name ("a.b/c") and a leading one ("a/.env"). The suffix keeps
    // its dot, and "x.tar.gz" has just ".gz".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= cut) return QStringView();
    return path.mid(dot);
}

QString fileSuffix(const QString& path) {
    return fileSuffixView(path).toString();
}

// Answers the levels without slashes at either end: "/a//../b /" becomes "a/_/b". Only "/"
// separates levels here, so callers with backslashes must replace them first.
QString cleanPath(const QString& path) {
    QStringList levels;
    for (const QString& raw : path.split(u'/')) {
        const QString level = raw.trimmed();
        if (level.isEmpty()) continue;
        // Dot levels are replaced, not resolved, so a filled path cannot climb out of its folder.
        levels << ((level == QLatin1String(".") || level == QLatin1String(".."))
                       ? QStringLiteral("_")
                       : level);
    }
    return levels.join(u'/');
}

namespace {

// The replacement of one field's placeholder: the value itself where it needs no change (a view
// of it, no copy), else a text of its own.
struct PlaceholderText {
    // Must be set before `text` is pointed at it and left alone afterwards. QString keeps its
    // characters on the heap, so the view stays good when the struct is moved.
    QString own;
    QStringView text;
    // The value was there.
    bool present = true;
};

// The result may still point into `value` or `libraryName`, so both have to outlive it.
PlaceholderText placeholderValue(const BackEndCustomFieldOrder& order, QStringView value,
                                 const std::optional<QString>& libraryName, bool isPath) {
    const BackEndcustomFieldResult& f = order.customField;
    PlaceholderText out;
    out.text = value;
    // An empty value skips the formatting and counts as missing, also for a library selection
    // whose library name is known.
    if (!value.isEmpty()) {
        // The number is checked against the known range before the cast; one outside it is treated
        // as plain text.
        switch (f.typeNumber >= 0 && f.typeNumber < kAutoFormFieldTypeCount
                    ? AutoFormFieldType(f.typeNumber)
                    : AutoFormFieldType::string) {
            case AutoFormFieldType::date:
            case AutoFormFieldType::dateTime:
            case AutoFormFieldType::time: {
                // An unreadable date stays as typed.
                const QString typed = value.toString();
                out.own =
                    formattedDateValue(typed, isPath ? order.dateFormatPath : order.dateFormat)
                        .value_or(typed);
                out.text = out.own;
                break;
            }
            case AutoFormFieldType::doubleNumber:
                out.own = getFormattedNumberValue(f, value.toString());
                out.text = out.own;
                break;
            case AutoFormFieldType::librarySelection:
                // The value only tells that something was chosen; the text put in is the library's
                // name, and without one the field counts as missing.
                out.text = libraryName ? QStringView(*libraryName) : QStringView();
                break;
            default:
                break;
        }
    }
    // A missing value leaves the field's name in quotes, so the gap can be seen in the result, and
    // `present` lets `fill` mark it incomplete.
    if (out.text.isEmpty()) {
        out.own = u'\'' + f.customFieldName + u'\'';
        out.text = out.own;
        out.present = false;
        return out;
    }
    const bool slashes = out.text.contains(u'/') || out.text.contains(u'\\');
    // `front()` and `back()` need a text that is not empty, which the return above ensures.
    if (!slashes && !out.text.front().isSpace() && !out.text.back().isSpace()) return out;
    QString changed = out.text.toString();
    // A slash inside a value would open a new folder level: "2024/05" becomes "2024 05".
    if (slashes) changed.replace(u'/', u' ').replace(u'\\', u' ');
    // Slashes at the ends are blanks now too.
    changed = std::move(changed).trimmed();
    out.own = std::move(changed);
    out.text = out.own;
    return out;
}

// Tells whether `cleanPath` would change the path, so that clean ones are spared the split and
// join. A new rule in `cleanPath` needs its counterpart here, or `fill` will not apply it.
bool needsCleaning(const QString& path) {
    if (path.startsWith(u'/') || path.endsWith(u'/') || path.contains(QLatin1String("//")))
        return true;
    qsizetype levelStart = 0;
    // Runs one past the end, so the last level is checked like those that end at a slash.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'/') continue;
        const qsizetype len = i - levelStart;
        // Must come before the next check, which reads the first and last character of the level.
        if (len == 0) return true;
        if (path[levelStart].isSpace() || path[i - 1].isSpace()) return true;
        if (len <= 2 && path[levelStart] == u'.' && (len == 1 || path[levelStart + 1] == u'.'))
            return true;
        levelStart = i + 1;
    }
    return false;
}

}  // namespace

// Text pieces are offsets into the kept copy `templ_`, and field pieces lead to positions in the
// type's `customFields`. "A[[!7]]-[[!7]]" becomes the text "A", field slot 0, the text "-" and
// slot 0 again.
ParsedTemplate::ParsedTemplate(const QString& templ, const BackEndDocumentTypeResult& type,
                               bool isPath)
    : templ_(templ), isPath_(isPath) {
    // Each "[[!<id>]]" of a field of the type, or of the file's own name, is a piece of its own;
    // everything else is text as it stands.
    static const QString kOpen = QStringLiteral("[[!");
    const auto addText = [this](qsizetype from, qsizetype size) {
        if (size <= 0) return;
        // Text that directly follows the last text piece lengthens it, as happens when an unknown
        // placeholder is put back as text.
        if (!pieces_.empty() && pieces_.back().kind == Piece::text &&
            pieces_.back().from + pieces_.back().size == from)
            pieces_.back().size += size;
        else
            pieces_.push_back({Piece::text, from, size, 0});
    };
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = templ.indexOf(kOpen, pos);
        if (open < 0) break;
        const qsizetype close = templ.indexOf(QLatin1String("]]"), open + 3);
        // An opening without its "]]" ends the search, and the rest is added as text after the
        // loop.
        if (close < 0) break;
        bool ok = false;
        const int id = QStringView(templ).mid(open + 3, close - open - 3).toInt(&ok);
        addText(pos, open - pos);
        pos = close + 2;
        if (ok && id == -9999) {
            pieces_.push_back({Piece::ownName, 0, 0, 0});
            continue;
        }
        int field = -1;
        // The first field with the id wins. A field without an id never matches, so every position
        // in `fields_` has one, which `fillTemplate` relies on.
        if (ok)
            for (int f = 0; f < int(type.customFields.size()); ++f)
                if (type.customFields[f].customField.customFieldId == id) {
                    field = f;
                    break;
                }
        if (field < 0) {
            addText(open, pos - open);
            continue;
        }
        // `fields_` holds each used field once, in the order of first use. When the field is new,
        // `slot` equals the current size, which is just where the `push_back` places it.
        const auto known = std::find(fields_.begin(), fields_.end(), field);
        const int slot = int(known - fields_.begin());
        if (known == fields_.end()) {
            fields_.push_back(field);
            if (type.customFields[field].customField.typeNumber ==
                int(AutoFormFieldType::librarySelection))
                needsLibrary_ = true;
        }
        pieces_.push_back({Piece::field, 0, 0, slot});
    }
    addText(pos, templ.size() - pos);
}

// `type` must list its fields in the same order as at construction. `values` is indexed by that
// order, not by slot, and needs an entry for every field used; an empty view means no value.
FilledTemplate ParsedTemplate::fill(const BackEndDocumentTypeResult& type,
                                    const std::vector<QStringView>& values,
                                    const std::optional<QString>& libraryName,
                                    QStringView fileName) const {
    FilledTemplate out;
    out.text.reserve(templ_.size() + 32);
    // Each field's value is worked out once, also when its placeholder repeats.
    QVarLengthArray<std::optional<PlaceholderText>, 8> replacements(qsizetype(fields_.size()));
    for (const Piece& piece : pieces_) {
        switch (piece.kind) {
            case Piece::text:
                out.text += QStringView(templ_).mid(piece.from, piece.size);
                break;
            case Piece::ownName: {
                QStringView own = lastSegmentView(fileName);
                // As part of a file name "report.pdf" gives "report"; in a path it keeps its
                // suffix.
                if (!isPath_) own.chop(fileSuffixView(own).size());
                out.text += own;
                break;
            }
            case Piece::field: {
                auto& replacement = replacements[piece.slot];
                if (!replacement) {
                    const int field = fields_[size_t(piece.slot)];
                    replacement.emplace(placeholderValue(type.customFields[size_t(field)],
                                                         values[size_t(field)], libraryName,
                                                         isPath_));
                }
                if (!replacement->present) out.complete = false;
                out.text += replacement->text;
                break;
            }
        }
    }
    // Runs on the whole text, since values that are fine alone can form an empty or dotted level
    // together. File names are left as filled.
    if (isPath_ && needsCleaning(out.text)) out.text = cleanPath(out.text);
    return out;
}

FilledTemplate fillTemplate(const QString& templ, const BackEndDocumentTypeResult& type,
                            const TemplateInput& input, bool isPath) {
    const ParsedTemplate parsed(templ, type, isPath);
    // Owns the texts that `values` points into. It has its full size from the start, so no later
    // growth moves a string, and it lives until `fill` is done.
    std::vector<std::optional<QString>> texts(type.customFields.size());
    std::vector<QStringView> values(type.customFields.size());
    if (input.valueOf)
        for (const int f : parsed.fields()) {
            // Only fields the template uses are asked for; their ids are present because the
            // parser found them by id.
            auto& text = texts[size_t(f)];
            text = input.valueOf(*type.customFields[size_t(f)].customField.customFieldId);
            if (text) values[size_t(f)] = *text;
        }
    return parsed.fill(type, values, input.libraryName, input.fileName);
}

// Goes on from `h`, so hashing a text in two parts, with the first result handed to the second
// call, equals hashing it whole. `makeNamesUnique` builds on that.
size_t foldedTextHash(QStringView text, size_t h) {
    for (QChar c : text) {
        // Names compare folded by code point: a letter outside the basic plane folds as a
        // pair, so pairs stay out of the hash rather than hashing one case apart from the other.
        if (c.isSurrogate()) continue;
        char16_t u = c.unicode();
        // A shortcut for ASCII that has to agree with the folding below: "A" and "a" both enter as
        // "a".
        if (u < 128) {
            if (u >= 'A' && u <= 'Z') u = char16_t(u + 32);
        } else {
            u = c.toCaseFolded().unicode();
        }
        h = (h ^ u) * 1099511628211ULL;
    }
    return h;
}

size_t FoldedTextHash::operator()(const QString& text) const {
    return foldedTextHash(text);
}

std::vector<PathFilenameMapping>& UploadPlan::folder(const QString& folder) {
    // Storage services compare folder names ignoring case: one folder either way.
    const auto it = index_.find(folder);
    // `index_` keeps positions, not references, so it stays right when `folders_` grows. The
    // folder keeps the spelling of its first use.
    if (it != index_.end()) return folders_[it->second].second;
    // Comes before the `push_back`, while the size is still the position of the new entry.
    index_.emplace(folder, folders_.size());
    folders_.push_back({folder, {}});
    return folders_.back().second;
}

void addToPlan(UploadPlan& plan, const QString& folder, PathFilenameMapping mapping) {
    plan.folder(folder).push_back(std::move(mapping));
}

namespace {

// A planned name with its case-folded hash, worked out once.
struct PlannedNameKey {
    QString text;
    size_t hash = 0;
    // Unequal hashes settle most comparisons cheaply. That works only because names that differ
    // just in case have the same hash, so both must fold alike.
    bool operator==(const PlannedNameKey& o) const {
        return hash == o.hash && text.compare(o.text, Qt::CaseInsensitive) == 0;
    }
};
size_t qHash(const PlannedNameKey& key, size_t seed) {
    return key.hash ^ seed;
}
// How often a name occurs in its folder, and the last number given to its repeats.
struct PlannedNameUse {
    int count = 0;
    // Shared by all repeats of a name, so each search goes on where the last one stopped.
    int next = 0;
};

// Appends "-<n>" with at least three digits (n > 0).
void appendPlanNumber(QString& out, int n) {
    // The digits are collected lowest first and written out backwards: 7 gives "-007" and 1234
    // gives "-1234". Sixteen places are more than an int can fill.
    char16_t digits[16];
    int size = 0;
    for (; n > 0 || size < 3; n /= 10) digits[size++] = char16_t(u'0' + n % 10);
    out += u'-';
    while (size > 0) out += QChar(digits[--size]);
}

}  // namespace

// Numbers every holder of a repeated name, the first one included: "a.pdf", "A.pdf", "b.pdf"
// become "a-001.pdf", "A-002.pdf", "b.pdf". The first pass records all names of a folder before
// the second gives out any, so a number never lands on a name already there; with an "a-001.pdf"
// in the folder the search starts at 002.
void makeNamesUnique(UploadPlan& plan) {
    // Every name of the folder, original or given out, to its place in `uses` plus one; given-out
    // names have none (-1).
    QHash<PlannedNameKey, int> taken;
    std::vector<PlannedNameUse> uses;
    std::vector<int> useOf;
    for (auto& [folder, list] : plan) {
        if (list.size() < 2) continue;
        taken.clear();
        taken.reserve(qsizetype(list.size()));
        uses.clear();
        useOf.clear();
        bool repeated = false;
        for (const auto& m : list) {
            // A name not seen yet reads 0 here, which is why places are stored plus one.
            int& place = taken[PlannedNameKey{m.fileName, foldedTextHash(m.fileName)}];
            if (place == 0) {
                uses.emplace_back();
                place = int(uses.size());
            }
            // The count stands left of the `||` so that it still goes up once `repeated` is true.
            repeated = ++uses[size_t(place - 1)].count > 1 || repeated;
            useOf.push_back(place - 1);
        }
        if (!repeated) continue;
        for (size_t i = 0; i < list.size(); ++i) {
            PlannedNameUse& use = uses[size_t(useOf[i])];
            if (use.count < 2) continue;
            PathFilenameMapping& m = list[i];
            // Both views point into `m.fileName`, so the new name is built in `candidate` and
            // assigned only after the search.
            const QStringView suffix = fileSuffixView(m.fileName);
            const QStringView base = QStringView(m.fileName).chopped(suffix.size());
            const size_t baseHash = foldedTextHash(base);
            PlannedNameKey candidate;
            candidate.text.reserve(m.fileName.size() + 8);
            candidate.text += base;
            // Each try keeps the base and replaces just number and suffix; the hash likewise
            // starts from `baseHash` and covers only the new tail.
            do {
                candidate.text.truncate(base.size());
                appendPlanNumber(candidate.text, ++use.next);
                candidate.text += suffix;
                candidate.hash =
                    foldedTextHash(QStringView(candidate.text).mid(base.size()), baseHash);
            } while (taken.contains(candidate));
            m.fileName = candidate.text;
            // A name given out counts as taken for the files that follow.
            taken.insert(std::move(candidate), -1);
        }
    }
}

// Answers the part of `picked` below the template's folder, with its leading slash: for
// "Docs/2024", "Docs/2024/May" gives "/May", the folder itself an empty text, and anything outside
// it none. Letter case matters here.
std::optional<QString> relativeSubpath(const QString& picked, const QString& templatePath) {
    const QString base = u'/' + cleanPath(templatePath);
    QString p = picked;
    p.replace(u'\\', u'/');
    if (!p.startsWith(u'/')) p.prepend(u'/');
    const QString cleaned = u'/' + cleanPath(p);
    // Asked of the path before cleaning, because `cleanPath` has already turned ".." into "_" in
    // `cleaned`.
    if (p.split(u'/').contains(QStringLiteral(".."))) return std::nullopt;
    // An empty template path needs its own answer: the prefix test below would look for "//",
    // which no cleaned path starts with.
    if (base == QLatin1String("/")) return cleaned == QLatin1String("/") ? QString() : cleaned;
    if (cleaned == base) return QString();
    // The added slash keeps a sibling out: "/Docs/20245" is not below "/Docs/2024".
    if (!cleaned.startsWith(base + u'/')) return std::nullopt;
    return cleaned.mid(base.size());
}

}  // namespace corvanta
