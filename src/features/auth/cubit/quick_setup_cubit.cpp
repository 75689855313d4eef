/*
 * Extracts host codes from first-connection links and announces them to the program. The start
 * link and links received later take the same way: the codes are parsed out, and each one is
 * published as a state, a signal and a return to the initial state. A separate check compares a
 * code's possible hosts with the connections already registered.
 */
#include "features/auth/cubit/quick_setup_cubit.h"

#include <QHash>
#include <QUrl>
#include <cctype>

namespace corvanta {
namespace {

// Decodes a URI component; none when an escape is malformed or the bytes are not UTF-8.
std::optional<QString> decodeComponent(const QString& text) {
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') continue;
        // Two hex digits must follow each '%'. In "abc%" the sign is at index 3 of 4 bytes, so 3 +
        // 2 passes the end and the text is refused. The casts are needed because isxdigit is
        // undefined for negative values.
        if (i + 2 >= raw.size() || !isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
            !isxdigit(static_cast<unsigned char>(raw[i + 2])))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    const QString decoded = QString::fromUtf8(bytes);
    // fromUtf8 puts a replacement character where bytes are invalid, so encoding again gives other
    // bytes: "%ff" is one byte but comes back as three.
    if (decoded.toUtf8() != bytes) return std::nullopt;
    return decoded;
}

std::optional<QString> codeAfter(const QString& link, const QString& marker) {
    if (!link.toLower().contains(marker + QLatin1Char('?'))) return std::nullopt;
    const QString split = marker + QStringLiteral("?host=");
    const QStringList pieces = link.split(split);
    // When the split text occurs more than once, the part after the last occurrence is the code.
    return decodeComponent(pieces.last());
}

}  // namespace

QString QuickSetupState::toString() const {
    return QStringLiteral("QuickSetupState(host: ") + host.value_or(QStringLiteral("null")) +
           QLatin1Char(')');
}

size_t qHash(const QuickSetupState& state, size_t seed) {
    return ::qHash(QStringLiteral("QuickSetupState"), seed) ^
           ::qHash(state.host.value_or(QString()), seed);
}

QStringList quickSetupHostCodes(const QString& link) {
    QStringList codes;
    for (const QString& marker : {QStringLiteral("corvanta://quicksetup_firstconnection"),
                                  QStringLiteral("corvanta://quicksetup_firstconnection/")}) {
        if (const auto code = codeAfter(link, marker)) codes << *code;
    }
    return codes;
}

QuickSetupCubit::QuickSetupCubit(Services services, QObject* parent)
    : Cubit<QuickSetupState>(QuickSetupState{}, parent), services_(std::move(services)) {}

QCoro::Task<void> QuickSetupCubit::readInitalDeepLink() {
    if (initialRead_) co_return;
    // Set before the wait, so a second call made while the link is still being fetched returns at
    // once.
    initialRead_ = true;
    if (!services_.initialLink) co_return;
    const auto link = co_await services_.initialLink();
    if (link) runDeepLinkAction(*link);
}

void QuickSetupCubit::runDeepLinkAction(const QString& link) {
    for (const QString& code : quickSetupHostCodes(link)) fileDeepLink(code);
}

void QuickSetupCubit::fileDeepLink(const QString& host) {
    // Listeners see the state with the code before the signal. The return to the initial state
    // makes the same code a change again when its link comes twice.
    emit(QuickSetupState{host});
    Q_EMIT hostReceived(host);
    emit(QuickSetupState{});
}

bool QuickSetupCubit::connectionAlreadyExists(const QString& code) const {
    if (!services_.hostsOfCode || !services_.connectionIds) return false;
    const QStringList ids = services_.connectionIds();
    for (const QString& host : services_.hostsOfCode(code)) {
        if (host.isEmpty()) continue;
        // Tenant ids of this kind are the prefix plus the host: "DMS.Example.test" matches the id
        // "dorvikdms.example.test", as case is ignored.
        const QString wanted = QStringLiteral("dorvik") + host;
        for (const QString& id : ids)
            if (id.compare(wanted, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace corvanta
