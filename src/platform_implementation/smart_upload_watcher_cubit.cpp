/*
 * Turns hand-over links and direct hand-overs into short-lived states. A link comes from the
 * protocol handler's listener or from the start-up read, is parsed in runDeepLinkAction() and ends
 * as a path to upload or an item to open. Each hand-over emits the filled state and then the empty
 * one, so a listener has to act on the emission itself, as the data is gone when it looks later.
 */
#include "platform_implementation/smart_upload_watcher_cubit.h"

#include <QDebug>
#include <QPointer>

#include "platform_implementation/protocol_handler.h"

namespace corvanta {

SmartUploadWatcherCubit::SmartUploadWatcherCubit(ProtocolHandlerDefault& protocolHandler,
                                                 QObject* parent)
    : Cubit({}, parent), protocolHandler_(protocolHandler) {
    protocolHandler_.addListener(this, [this](const QString& url) {
        qDebug().noquote() << "Url received: " + url + ")";
        runDeepLinkAction(url);
    });
}

void SmartUploadWatcherCubit::runDeepLinkAction(const QString& link) {
    const HandOverLink parsed = parseHandOverLink(link);
    if (const auto* upload = std::get_if<SmartUploadLink>(&parsed)) {
        emit({QStringList{upload->path}, state().deepLinkStart});
        // The empty state in between makes the same path, handed over twice, a change both times.
        emit({});
    } else if (const auto* item = std::get_if<DeepLinkStart>(&parsed)) {
        fileDeepLink(item->documentId, item->driveId, item->siteName, item->tenantId);
    }
}

void SmartUploadWatcherCubit::fileReadyForSmartUpload(const QString& path) {
    emit({QStringList{path}, state().deepLinkStart});
    emit({});
}

void SmartUploadWatcherCubit::fileDeepLink(const QString& documentId, const QString& driveId,
                                           const QString& siteName, const QString& tenantId) {
    // DeepLinkStart takes site and tenant first, unlike the parameters; all four are text, so a
    // mixed-up order would still compile.
    emit({state().paths, DeepLinkStart{siteName, tenantId, documentId, driveId}});
    emit({});
}

QCoro::Task<void> SmartUploadWatcherCubit::readInitalDeepLink() {
    // The cubit may be destroyed while the coroutine waits; the pointer is then null and the link
    // is dropped instead of run on a dead object.
    QPointer<SmartUploadWatcherCubit> self(this);
    const std::optional<QString> url = co_await protocolHandler_.getInitialUrl();
    if (self && url) runDeepLinkAction(*url);
}

QString SmartUploadWatcherState::toString() const {
    return QStringLiteral("SmartUploadWatcherState(paths: %1, deepLinkStart: %2)")
        .arg(paths ? u'[' + paths->join(QStringLiteral(", ")) + u']' : QStringLiteral("null"),
             deepLinkStart ? deepLinkStart->toString() : QStringLiteral("null"));
}

}  // namespace corvanta
