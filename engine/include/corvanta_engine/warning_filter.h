#pragma once

// Drops the Qt warnings that begin with one given text while it lives; every other message goes
// on as before. For a step that is known to warn and is done that way on purpose. One at a time,
// on the thread of the application object.
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <utility>

namespace corvanta::engine {

class ScopedWarningFilter {
public:
    explicit ScopedWarningFilter(QString beginning) {
        dropped() = std::move(beginning);
        previous() = qInstallMessageHandler(&handle);
    }
    ~ScopedWarningFilter() {
        qInstallMessageHandler(previous());
        previous() = nullptr;
    }
    ScopedWarningFilter(const ScopedWarningFilter&) = delete;
    ScopedWarningFilter& operator=(const ScopedWarningFilter&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.startsWith(dropped())) return;
        if (previous())
            previous()(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
    static QString& dropped() {
        static QString text;
        return text;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

}  // namespace corvanta::engine
