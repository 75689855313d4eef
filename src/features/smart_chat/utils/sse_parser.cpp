/*
 * Cuts the incoming bytes into lines, keeps the unfinished tail in pending_ for the next piece,
 * and gathers values in data_ until an empty line decodes and delivers them.
 */
#include "features/smart_chat/utils/sse_parser.h"

namespace corvanta {

void SseParser::feed(const QByteArray& piece) {
    pending_.append(piece);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = pending_.indexOf('\n', start);
        if (end < 0) break;
        line(pending_.mid(start, end - start));
        start = end + 1;
    }
    pending_.remove(0, start);
    if (pending_.size() + data_.size() > limit_) {
        pending_.clear();
        data_.clear();
        throw SseOverflowError("The event stream sent an event larger than its limit");
    }
}

void SseParser::line(QByteArray text) {
    if (text.endsWith('\r')) text.chop(1);
    if (text.isEmpty()) {
        if (!data_.isEmpty()) {
            // data_ is emptied before the callback runs, so the next event starts clean even if
            // the callback throws.
            const QString data = QString::fromUtf8(data_);
            data_.clear();
            onEvent_(data);
        }
        return;
    }
    if (!text.startsWith("data:")) return;  // comments, event names, ids, retry
    QByteArray value = text.mid(5);
    // One space at most goes: a value sent with two leading spaces keeps the second.
    if (value.startsWith(' ')) value.remove(0, 1);
    if (data_.size() + value.size() > limit_) {
        pending_.clear();
        data_.clear();
        throw SseOverflowError("The event stream sent an event larger than its limit");
    }
    data_.append(value);
    data_.append('\n');
}

}  // namespace corvanta
