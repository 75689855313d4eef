#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// The URL scheme: registered for the current user at every start; links of later starts arrive
// as received-URL events over the channel "protocol_handler".
class ProtocolHandlerDefault : public QObject {
public:
    // `messenger`: the engine's. Start-up makes the program's one.
    explicit ProtocolHandlerDefault(engine::BinaryMessenger& messenger, QObject* parent = nullptr);

    // Makes this program the handler of `scheme` for the current user. Linux: a desktop entry
    // in the user's applications folder and the default in mimeapps.list; Windows: the
    // registry key under HKEY_CURRENT_USER\Software\Classes. Answers false when it could not.
    QCoro::Task<bool> registerScheme(QString scheme, QString executablePath = {});
    // `listener` gets the full text of every link that a later start passes on, while
    // `context` lives.
    void addListener(QObject* context, std::function<void(const QString&)> listener);
    // The link this instance was started with; none when there was none or it was empty.
    QCoro::Task<std::optional<QString>> getInitialUrl();

private:
    void dispatch(const QString& url);
    engine::BinaryMessenger* messenger_;
    struct Listener {
        QPointer<QObject> context;
        std::function<void(const QString&)> call;
    };
    std::vector<Listener> listeners_;
};

// The command the Windows registry runs for a link: the quoted executable, a blank, "%1" quoted.
QString windowsOpenCommand(const QString& executablePath);
// One argument of a desktop entry's Exec line, quoted and escaped as the Desktop Entry format
// requires; none for a path that cannot stand in one (a line break).
std::optional<QString> desktopExecArgument(const QString& argument);
// The desktop entry that opens links of `scheme` with the executable.
std::optional<QString> desktopEntryFor(const QString& scheme, const QString& executablePath);
// mimeapps.list content with the default handler of `mimeType` set to `desktopFile`, keeping
// every other line.
QString withDefaultApplication(const QString& mimeapps, const QString& mimeType,
                               const QString& desktopFile);

}  // namespace corvanta
