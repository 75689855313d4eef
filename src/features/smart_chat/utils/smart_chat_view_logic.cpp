#include "features/smart_chat/utils/smart_chat_view_logic.h"

#include <QUrlQuery>
#include <algorithm>

namespace corvanta {

namespace {

// The label of a thread changed on local `day`; `wholeDays` gives the whole days from the change
// to now, asked only when the day of the week could make it this week's.
template <typename WholeDays>
QString labelOfDay(QDate day, QDate today, QDate yesterday, WholeDays wholeDays) {
    if (day == today) return QStringLiteral("common.today");
    if (day == yesterday) return QStringLiteral("common.yesterday");
    if (day.dayOfWeek() <= today.dayOfWeek()) {
        const qint64 whole = wholeDays();
        if (whole < 7 && whole >= 0) return QStringLiteral("common.this_week");
    }
    if (day.year() == today.year() && day.month() == today.month())
        return QStringLiteral("common.this_month");
    return QString::number(day.year());
}

}  // namespace

QString chatGroupLabel(const QDateTime& changed, const QDateTime& now) {
    return labelOfDay(changed.toLocalTime().date(), now.toLocalTime().date(),
                      now.toLocalTime().addSecs(-86400).date(),
                      [&] { return changed.secsTo(now) / 86400; });
}

namespace {

// chatGroupLabel for many threads against one `now`. A conversion to local time asks the C
// library, which looks at the zone file each time: the days and months around `now` are found
// once, and a thread's own local day is read from its time where that is kept in local time, or
// looked up among them. Beyond the days around `now` only the month and the year tell the label.
class ChatGroupLabels {
public:
    explicit ChatGroupLabels(const QDateTime& now) : now_(now), today_(now.toLocalTime().date()) {
        yesterday_ = now.toLocalTime().addSecs(-86400).date();
        // A thread less than a week (in whole days) before `now`, or less than a day after it,
        // falls within these days whatever the daylight saving.
        firstDay_ = today_.addDays(-kDaysBefore);
        for (int i = 0; i <= kDaysBefore + kDaysAfter; ++i)
            dayStarts_.push_back(startOf(firstDay_.addDays(i)));
        const QDate month(today_.year(), today_.month(), 1);
        monthStart_ = startOf(month);
        monthEnd_ = startOf(month.addMonths(1));
    }

    QString of(const QDateTime& changed) {
        if (!changed.isValid()) return chatGroupLabel(changed, now_);
        QDate day;
        if (changed.timeSpec() == Qt::LocalTime) {
            day = changed.date();
        } else {
            const qint64 at = changed.toMSecsSinceEpoch();
            if (at >= dayStarts_.front() && at < dayStarts_.back()) {
                int i = 0;
                while (at >= dayStarts_[i + 1]) ++i;
                day = firstDay_.addDays(i);
            } else if (at >= monthStart_ && at < monthEnd_) {
                return QStringLiteral("common.this_month");
            } else {
                return QString::number(yearOf(at));
            }
        }
        // Outside the days around `now` a thread is more than a week away: its whole days are
        // not worked out.
        const bool near = day >= firstDay_ && day < firstDay_.addDays(kDaysBefore + kDaysAfter);
        return labelOfDay(day, today_, yesterday_,
                          [&]() -> qint64 { return near ? changed.secsTo(now_) / 86400 : -1; });
    }

private:
    static constexpr int kDaysBefore = 9;
    static constexpr int kDaysAfter = 3;
    struct Year {
        qint64 start, end;
        int year;
    };

    static qint64 startOf(QDate day) { return day.startOfDay().toMSecsSinceEpoch(); }

    int yearOf(qint64 at) {
        for (const Year& y : years_)
            if (at >= y.start && at < y.end) return y.year;
        const int year = QDateTime::fromMSecsSinceEpoch(at).toLocalTime().date().year();
        years_.push_back({startOf(QDate(year, 1, 1)), startOf(QDate(year + 1, 1, 1)), year});
        return year;
    }

    QDateTime now_;
    QDate today_;
    QDate yesterday_;
    QDate firstDay_;
    std::vector<qint64> dayStarts_;
    qint64 monthStart_ = 0;
    qint64 monthEnd_ = 0;
    std::vector<Year> years_;
};

}  // namespace

std::vector<ChatPanelEntry> chatPanelEntries(const std::vector<ChatModel>& chats,
                                             const QDateTime& now) {
    // Each thread's time is taken out once, not at every comparison.
    std::vector<std::pair<QDateTime, const ChatModel*>> ordered;
    ordered.reserve(chats.size());
    for (const ChatModel& chat : chats) ordered.emplace_back(chat.changedAt(), &chat);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    ChatGroupLabels labels(now);
    std::vector<ChatPanelEntry> out;
    out.reserve(ordered.size() + 8);
    QString last;
    for (const auto& [changed, chat] : ordered) {
        QString label = labels.of(changed);
        if (out.empty() || label != last) out.push_back({label, {}});
        last = std::move(label);
        out.push_back({std::nullopt, *chat});
    }
    return out;
}

std::optional<QString> chunkIdOfLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("chunkId"))) return std::nullopt;
    return query.queryItemValue(QStringLiteral("chunkId"), QUrl::FullyDecoded);
}

std::optional<SmartChatSourceDocument> sourceOfChunk(
    const std::vector<SmartChatSourceDocument>& files, const QString& chunkId) {
    for (const auto& f : files)
        if (f.chunkId == chunkId) return f;
    return std::nullopt;
}

SourceOpening sourceOpening(const SmartChatSourceDocument& source, bool driveConnected) {
    if (source.link && !source.link->isEmpty()) {
        const QUrl url(*source.link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            return SourceOpening::webAddress;
        return SourceOpening::refused;
    }
    return driveConnected ? SourceOpening::properties : SourceOpening::missingLibrary;
}

int exampleCardWidth(int available) {
    return (available >= 650 ? available / 2 : available) - 16;
}

std::vector<MessageModel> shownMessages(const SmartChatState& state) {
    std::vector<MessageModel> out = state.messages;
    if (!out.empty() && out.back().isBot() && out.back().message().isEmpty()) out.pop_back();
    return out;
}

}  // namespace corvanta
