#include "features/smart_chat/utils/smart_chat_view_logic.h"

#include <QUrlQuery>
#include <algorithm>

namespace corvanta {

QString chatGroupLabel(const QDateTime& changed, const QDateTime& now) {
    const QDate day = changed.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today) return QStringLiteral("common.today");
    if (day == now.toLocalTime().addSecs(-86400).date()) return QStringLiteral("common.yesterday");
    const qint64 wholeDays = changed.secsTo(now) / 86400;
    if (day.dayOfWeek() <= today.dayOfWeek() && wholeDays < 7 && wholeDays >= 0)
        return QStringLiteral("common.this_week");
    if (day.year() == today.year() && day.month() == today.month())
        return QStringLiteral("common.this_month");
    return QString::number(day.year());
}

std::vector<ChatPanelEntry> chatPanelEntries(const std::vector<ChatModel>& chats,
                                             const QDateTime& now) {
    std::vector<ChatModel> ordered = chats;
    std::stable_sort(ordered.begin(), ordered.end(), [](const ChatModel& a, const ChatModel& b) {
        return a.changedAt() > b.changedAt();
    });
    std::vector<ChatPanelEntry> out;
    out.reserve(ordered.size() + 8);
    QString last;
    for (const ChatModel& chat : ordered) {
        const QString label = chatGroupLabel(chat.changedAt(), now);
        if (out.empty() || label != last) out.push_back({label, {}});
        last = label;
        out.push_back({std::nullopt, chat});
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
