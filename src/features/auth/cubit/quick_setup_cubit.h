#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "utils/cubit.h"

namespace corvanta {

// The host code of the last first-connection link; the initial state has none.
struct QuickSetupState {
    std::optional<QString> host;
    bool operator==(const QuickSetupState& other) const { return host == other.host; }
    QString toString() const;
};
size_t qHash(const QuickSetupState& state, size_t seed = 0);

// The host codes a link of the URL scheme carries for a first connection, in order: one per
// recognised form ("corvanta://quicksetup_firstconnection?host=" and the same with "/?host=").
// Everything after "host=" is the code, percent escapes decoded; a link whose escapes cannot be
// decoded gives none.
QStringList quickSetupHostCodes(const QString& link);

// Receives the links of the URL scheme and publishes each first-connection code once, as a
// state with the code followed at once by the initial state.
class QuickSetupCubit : public Cubit<QuickSetupState> {
    Q_OBJECT
public:
    struct Services {
        // The link the program was started with.
        std::function<QCoro::Task<std::optional<QString>>()> initialLink;
        // The hosts a code may stand for, found without asking any server.
        std::function<QStringList(const QString& code)> hostsOfCode;
        // The tenant ids of the connections now registered.
        std::function<QStringList()> connectionIds;
    };

    explicit QuickSetupCubit(Services services, QObject* parent = nullptr);

    // On the first call only: runs the start link.
    QCoro::Task<void> readInitalDeepLink();
    void onLinkReceived(const QString& link) { runDeepLinkAction(link); }
    void runDeepLinkAction(const QString& link);
    void fileDeepLink(const QString& host);
    // True when an individual-storage connection for the code's host exists (any case). The
    // caller shows the "already included" notice.
    bool connectionAlreadyExists(const QString& code) const;

Q_SIGNALS:
    // One pulse per first-connection link, with its host code.
    void hostReceived(QString host);

private:
    Services services_;
    bool initialRead_ = false;
};

}  // namespace corvanta
