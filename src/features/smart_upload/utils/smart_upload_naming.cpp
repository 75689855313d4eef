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
    if (fraction.size() <= places) return {whole, fraction.leftJustified(places, u'0')};
    const bool up = fraction.at(places) >= u'5';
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
    const QString integer = pattern.section(u'.', 0, 0);
    const int comma = int(integer.lastIndexOf(u','));
    if (comma < 0) return 0;
    return int(integer.size()) - comma - 1;
}

}  // namespace

QString getFormattedNumberValue(const BackEndcustomFieldResult& field, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QString();
    const bool en = field.numberDisplayFormat == NumberDisplayFormat::commaThousandsDotDecimals;
    const QString pattern = field.customNumberPattern.value_or(QStringLiteral("###,###"));
    const int places = std::clamp(field.decimalDigits.value_or(2), 0, 10);
    // Read with "en-US" conventions: sign, digits, an optional "." and digits.
    QString s = trimmed;
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s = s.mid(1);
    }
    s.remove(u',');
    const qsizetype dot = s.indexOf(u'.');
    QString whole = dot < 0 ? s : s.left(dot);
    QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    const auto allDigits = [](const QString& t) {
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > 127) return false;
        return true;
    };
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return text;  // not a number: as typed
    if (whole.isEmpty()) whole = QStringLiteral("0");
    auto [intPart, fracPart] = roundDecimal(whole, fraction, places);
    while (intPart.size() > 1 && intPart.startsWith(u'0')) intPart.remove(0, 1);
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    const bool zero = intPart == QLatin1String("0") && fracPart.count(u'0') == fracPart.size();
    const QChar group = en ? u',' : u'.';
    const QChar decimal = en ? u'.' : u',';
    const int size = groupingOf(pattern);
    if (size > 0) {
        for (qsizetype i = intPart.size() - size; i > 0; i -= size) intPart.insert(i, group);
    }
    QString out = intPart;
    if (places > 0) out += decimal + fracPart;
    if (negative && !zero) out.prepend(u'-');
    return out;
}

std::optional<QString> formattedDateValue(const QString& value,
                                          const std::optional<QString>& format) {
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
    const QLocale locale;
    if (!format || format->trimmed().isEmpty())
        return locale.toString(dt.date(), QLocale::LongFormat) + u' ' +
               locale.toString(dt.time(), QStringLiteral("HH:mm:ss"));
    return locale.toString(dt, *format);
}

QString lastSegment(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString fileSuffix(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= cut) return QString();
    return path.mid(dot);
}

QString cleanPath(const QString& path) {
    QStringList levels;
    for (const QString& raw : path.split(u'/')) {
        const QString level = raw.trimmed();
        if (level.isEmpty()) continue;
        levels << ((level == QLatin1String(".") || level == QLatin1String(".."))
                       ? QStringLiteral("_")
                       : level);
    }
    return levels.join(u'/');
}

namespace {

// The replacement of one field's placeholder, and whether its value was there.
std::pair<QString, bool> placeholderValue(const BackEndCustomFieldOrder& order,
                                          const TemplateInput& input, bool isPath) {
    const BackEndcustomFieldResult& f = order.customField;
    std::optional<QString> value = input.valueOf ? input.valueOf(*f.customFieldId) : std::nullopt;
    if (value && !value->isEmpty()) {
        switch (f.typeNumber >= 0 && f.typeNumber < kAutoFormFieldTypeCount
                    ? AutoFormFieldType(f.typeNumber)
                    : AutoFormFieldType::string) {
            case AutoFormFieldType::date:
            case AutoFormFieldType::dateTime:
            case AutoFormFieldType::time:
                // An unreadable date stays as typed.
                value = formattedDateValue(*value, isPath ? order.dateFormatPath : order.dateFormat)
                            .value_or(*value);
                break;
            case AutoFormFieldType::doubleNumber:
                value = getFormattedNumberValue(f, *value);
                break;
            case AutoFormFieldType::librarySelection:
                value = input.libraryName;
                break;
            default:
                break;
        }
    }
    if (!value || value->isEmpty()) return {u'\'' + f.customFieldName + u'\'', false};
    QString t = std::move(*value);
    if (t.contains(u'/') || t.contains(u'\\')) t.replace(u'/', u' ').replace(u'\\', u' ');
    if (!t.isEmpty() && (t.front().isSpace() || t.back().isSpace())) t = t.trimmed();
    return {std::move(t), true};
}

bool needsCleaning(const QString& path) {
    if (path.startsWith(u'/') || path.endsWith(u'/') || path.contains(QLatin1String("//")))
        return true;
    qsizetype levelStart = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'/') continue;
        const qsizetype len = i - levelStart;
        if (len == 0) return true;
        if (path[levelStart].isSpace() || path[i - 1].isSpace()) return true;
        if (len <= 2 && path[levelStart] == u'.' && (len == 1 || path[levelStart + 1] == u'.'))
            return true;
        levelStart = i + 1;
    }
    return false;
}

}  // namespace

FilledTemplate fillTemplate(const QString& templ, const BackEndDocumentTypeResult& type,
                            const TemplateInput& input, bool isPath) {
    // One pass over the template: each "[[!<id>]]" of a field of the type is replaced once,
    // by its value; others stay as they are.
    FilledTemplate out;
    out.text.reserve(templ.size() + 32);
    static const QString kOpen = QStringLiteral("[[!");
    qsizetype pos = 0;
    // Each field's value is worked out once, also when its placeholder repeats.
    QVarLengthArray<std::pair<int, std::pair<QString, bool>>, 8> cache;
    while (true) {
        const qsizetype open = templ.indexOf(kOpen, pos);
        if (open < 0) break;
        const qsizetype close = templ.indexOf(QLatin1String("]]"), open + 3);
        if (close < 0) break;
        bool ok = false;
        const int id = QStringView(templ).mid(open + 3, close - open - 3).toInt(&ok);
        out.text += QStringView(templ).mid(pos, open - pos);
        pos = close + 2;
        const BackEndCustomFieldOrder* order = nullptr;
        if (ok && id != -9999)
            for (const auto& o : type.customFields)
                if (o.customField.customFieldId == id) {
                    order = &o;
                    break;
                }
        if (ok && id == -9999) {
            QString own = lastSegment(input.fileName);
            if (!isPath) own.chop(fileSuffix(own).size());
            own.replace(u'/', u' ').replace(u'\\', u' ');
            out.text += own;
            continue;
        }
        if (!order) {
            out.text += QStringView(templ).mid(open, pos - open);
            continue;
        }
        const auto cached =
            std::find_if(cache.begin(), cache.end(), [id](const auto& c) { return c.first == id; });
        const auto& [replacement, present] =
            cached != cache.end()
                ? cached->second
                : cache.emplace_back(id, placeholderValue(*order, input, isPath)).second;
        if (!present) out.complete = false;
        out.text += replacement;
    }
    out.text += QStringView(templ).mid(pos);
    if (isPath && needsCleaning(out.text)) out.text = cleanPath(out.text);
    return out;
}

size_t FoldedTextHash::operator()(const QString& text) const {
    size_t h = 1469598103934665603ULL;
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u < 128) {
            if (u >= 'A' && u <= 'Z') u = char16_t(u + 32);
        } else {
            u = c.toCaseFolded().unicode();
        }
        h = (h ^ u) * 1099511628211ULL;
    }
    return h;
}

std::vector<PathFilenameMapping>& UploadPlan::folder(const QString& folder) {
    // Storage services compare folder names ignoring case: one folder either way.
    const auto it = index_.find(folder);
    if (it != index_.end()) return folders_[it->second].second;
    index_.emplace(folder, folders_.size());
    folders_.push_back({folder, {}});
    return folders_.back().second;
}

void addToPlan(UploadPlan& plan, const QString& folder, PathFilenameMapping mapping) {
    plan.folder(folder).push_back(std::move(mapping));
}

void makeNamesUnique(UploadPlan& plan) {
    using FoldedCounts = std::unordered_map<QString, int, FoldedTextHash, FoldedTextEqual>;
    for (auto& [folder, list] : plan) {
        if (list.size() < 2) continue;
        FoldedCounts counts;
        bool repeated = false;
        for (const auto& m : list) repeated = ++counts[m.fileName] > 1 || repeated;
        if (!repeated) continue;
        FoldedCounts next;
        std::unordered_map<QString, bool, FoldedTextHash, FoldedTextEqual> taken;
        for (const auto& m : list) taken.emplace(m.fileName, true);
        for (auto& m : list) {
            if (counts[m.fileName] < 2) continue;
            const QString suffix = fileSuffix(m.fileName);
            const QString base = m.fileName.left(m.fileName.size() - suffix.size());
            int& n = next[m.fileName];
            QString candidate;
            do {
                ++n;
                candidate = base + u'-' + QString::number(n).rightJustified(3, u'0') + suffix;
            } while (taken.count(candidate));
            taken.emplace(candidate, true);
            m.fileName = candidate;
        }
    }
}

std::optional<QString> relativeSubpath(const QString& picked, const QString& templatePath) {
    const QString base = u'/' + cleanPath(templatePath);
    QString p = picked;
    p.replace(u'\\', u'/');
    if (!p.startsWith(u'/')) p.prepend(u'/');
    const QString cleaned = u'/' + cleanPath(p);
    if (p.split(u'/').contains(QStringLiteral(".."))) return std::nullopt;
    if (base == QLatin1String("/")) return cleaned == QLatin1String("/") ? QString() : cleaned;
    if (cleaned == base) return QString();
    if (!cleaned.startsWith(base + u'/')) return std::nullopt;
    return cleaned.mid(base.size());
}

}  // namespace corvanta
