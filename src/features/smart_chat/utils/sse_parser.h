#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace corvanta {

// An event stream grew past the parser's limit without a blank line.
class SseOverflowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads server-sent events from pieces cut anywhere (inside a line, a CR LF or a UTF-8
// sequence): collects the "data:" lines of each event, each followed by a line feed, and hands
// the event's data on at its blank line. Comments, event names, ids and "retry" lines are
// skipped; an event without data is dropped.
class SseParser {
public:
    static constexpr qsizetype kDefaultLimit = 4 * 1024 * 1024;
    explicit SseParser(std::function<void(const QString& data)> onEvent,
                       qsizetype limit = kDefaultLimit)
        : onEvent_(std::move(onEvent)), limit_(limit) {}

    // Throws SseOverflowError when an unfinished event holds more than the limit.
    void feed(const QByteArray& piece);

private:
    void line(QByteArray text);
    std::function<void(const QString&)> onEvent_;
    qsizetype limit_;
    QByteArray pending_;
    QByteArray data_;
};

}  // namespace corvanta
