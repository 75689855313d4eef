#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "features/smart_chat/models/smart_chat_models.h"

class QWidget;

namespace corvanta {

class Clock;
class SmartChatCubit;

// What the AI chat screens need from the rest of the program.
struct SmartChatScreenServices {
    SmartChatScreenServices(SmartChatCubit& cubit, Clock& clock) : cubit(cubit), clock(clock) {}
    SmartChatCubit& cubit;
    Clock& clock;
    // The drive picker limited to the AI drives; reports a choice with `onChosen`.
    std::function<QWidget*(QWidget* parent, std::function<void(QString driveId)> onChosen)>
        libraryPicker;
    // Updates a picker made by `libraryPicker`.
    std::function<void(QWidget* picker, const QStringList& ids,
                       const std::optional<QString>& selected, bool enabled)>
        updatePicker;
    // The application toolbar in its chat mode; none: left out.
    std::function<QWidget*(QWidget* parent)> toolbar;
    // The drives the AI chat still indexes, of those given.
    std::function<QCoro::Task<QStringList>(QStringList ids)> indexingLibraries;
    // Whether a drive is a connected library here, and the site name to name when it is not.
    std::function<bool(const QString& driveId)> driveConnected;
    // A source without a link: the document's properties (connected by the program's wiring).
    std::function<void(QWidget* context, const SmartChatSourceDocument& source)> openProperties;
    // The missing-library notice for a source whose library is not connected.
    std::function<void(QWidget* context, const QString& siteName)> showMissingLibrary;
    // Hands a web address to the system; default: the desktop's browser.
    std::function<bool(const QUrl& url)> openUrl;
    // An error toast.
    std::function<void(const QString& text)> showError;
    // Opens the home page's end drawer (the threads on narrow windows).
    std::function<void()> openEndDrawer;
    // Closes it (a choice in the drawer).
    std::function<void()> closeEndDrawer;
    // Whether the AI chat service's address is set.
    bool serviceConfigured = true;
};

}  // namespace corvanta
