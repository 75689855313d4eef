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
    // With `deferSyncedWrite`, a write that must be synced (a mimeapps.list holding other
    // programs' entries, replaced) waits for writeDeferred(): start-up calls that once the first
    // window has been drawn, so that the window waits for no disk sync.
    QCoro::Task<bool> registerScheme(QString scheme, QString executablePath = {},
                                     bool deferSyncedWrite = false);
    // Does the write registerScheme put off, on the file as it is now (another program may have
    // changed it meanwhile); true when none is left to do.
    bool writeDeferred();
    bool hasDeferredWrite() const { return deferred_.has_value(); }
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
    // The mimeapps.list to set the default handler in: its path, the MIME type and the entry.
    struct DefaultApplication {
        QString mimeappsPath;
        QString mimeType;
        QString desktopFile;
    };
    std::optional<DefaultApplication> deferred_;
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
