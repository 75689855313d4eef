#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

#include "corvanta_engine/method_channel.h"
#include "platform_implementation/method_channel_call.h"
#include "platform_implementation/protocol_handler.h"
#include "utils/logger.h"

namespace corvanta {

namespace {
const std::string kProtocolChannel = "protocol_handler";

QString desktopFileName(const QString& scheme) {
    return scheme + QStringLiteral("-url-handler.desktop");
}

// Writes `text` to `path` by way of a new file renamed over it, so a reader never sees half of it.
// The disk is synced first only where the write replaces text that is not ours alone (`keep`:
// another program's entries); a file of ours alone, or a new one, is written again at the next
// start should a crash lose it, so a new user's first window waits for no sync.
bool writeText(const QString& path, const QString& text, bool keep) {
    const QByteArray bytes = text.toUtf8();
    // Every start registers again; a file that already says the same is left alone, which spares
    // the start-up a synchronised write.
    QFile current(path);
    const bool existed = current.exists();
    if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() &&
        current.readAll() == bytes)
        return true;
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (keep && existed) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(bytes);
        return file.commit();
    }
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}
}  // namespace

QString windowsOpenCommand(const QString& executablePath) {
    // Quoted, so that a path with a blank cannot start another program.
    return QLatin1Char('"') + QDir::toNativeSeparators(executablePath) +
           QStringLiteral("\" \"%1\"");
}

std::optional<QString> desktopExecArgument(const QString& argument) {
    if (argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r')))
        return std::nullopt;
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
            // The quoting rule's backslash, itself escaped for the string value.
            quoted += QStringLiteral("\\\\");
            quoted += c;
        } else if (c == QLatin1Char('\\')) {
            // Escaped for the quoting rule, then again for the string value.
            quoted += QStringLiteral("\\\\\\\\");
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::optional<QString> desktopEntryFor(const QString& scheme, const QString& executablePath) {
    const auto exec = desktopExecArgument(executablePath);
    if (!exec) return std::nullopt;
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=dorvik\n"
               "Exec=%1 %u\n"
               "Terminal=false\n"
               "NoDisplay=true\n"
               "MimeType=x-scheme-handler/%2;\n")
        .arg(*exec, scheme);
}

QString withDefaultApplication(const QString& mimeapps, const QString& mimeType,
                               const QString& desktopFile) {
    const QString section = QStringLiteral("[Default Applications]");
    const QString entry = mimeType + QLatin1Char('=') + desktopFile;
    QStringList lines = mimeapps.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    qsizetype sectionAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == section) sectionAt = i;
    }
    if (sectionAt < 0) {
        lines << section << entry;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    qsizetype i = sectionAt + 1;
    for (; i < lines.size() && !lines[i].trimmed().startsWith(QLatin1Char('[')); ++i) {
        if (lines[i].section(QLatin1Char('='), 0, 0).trimmed() == mimeType) {
            lines[i] = entry;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    lines.insert(i, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ProtocolHandlerDefault::ProtocolHandlerDefault(engine::BinaryMessenger& messenger, QObject* parent)
    : QObject(parent), messenger_(&messenger) {
    QPointer<ProtocolHandlerDefault> self(this);
    engine::MethodChannel(messenger_, kProtocolChannel)
        .setMethodCallHandler(
            [self](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                if (call.method != "onProtocolUrlReceived" || !self) {
                    result->notImplemented();
                    return;
                }
                if (const auto* url = call.arguments.getIf<std::string>())
                    self->dispatch(QString::fromStdString(*url));
                result->success();
            });
}

void ProtocolHandlerDefault::addListener(QObject* context,
                                         std::function<void(const QString&)> listener) {
    listeners_.push_back({context, std::move(listener)});
}

void ProtocolHandlerDefault::dispatch(const QString& url) {
    std::erase_if(listeners_, [](const Listener& l) { return l.context.isNull(); });
    const auto current = listeners_;
    for (const Listener& listener : current) {
        if (listener.context) listener.call(url);
    }
}

QCoro::Task<std::optional<QString>> ProtocolHandlerDefault::getInitialUrl() {
    engine::EncodableValue value;
    try {
        value = co_await invokeChannelMethod(messenger_, kProtocolChannel, "getInitialUrl");
    } catch (const PlatformChannelError&) {
        co_return std::nullopt;  // no program side (tests, embedding without the runner)
    }
    const auto* url = value.getIf<std::string>();
    if (!url || url->empty()) co_return std::nullopt;
    co_return QString::fromStdString(*url);
}

namespace {

// Sets the default handler in mimeapps.list as the file is now: written at once where that needs
// no sync (a new file, or the same text), else only when `now`; true when nothing is left.
bool setDefaultApplication(const QString& mimeappsPath, const QString& mimeType,
                           const QString& desktopFile, bool now) {
    QFile existing(mimeappsPath);
    const bool existed = existing.exists();
    QString mimeapps;
    if (existing.open(QIODevice::ReadOnly)) mimeapps = QString::fromUtf8(existing.readAll());
    existing.close();
    const QString text = withDefaultApplication(mimeapps, mimeType, desktopFile);
    if (!now && existed && text != mimeapps) return false;
    return writeText(mimeappsPath, text, true);
}

}  // namespace

bool ProtocolHandlerDefault::writeDeferred() {
    if (!deferred_) return true;
    const DefaultApplication pending = *std::exchange(deferred_, std::nullopt);
    return setDefaultApplication(pending.mimeappsPath, pending.mimeType, pending.desktopFile, true);
}

QCoro::Task<bool> ProtocolHandlerDefault::registerScheme(QString scheme, QString executablePath,
                                                         bool deferSyncedWrite) {
    const QString executable =
        executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath;
#ifdef Q_OS_WIN
    Q_UNUSED(deferSyncedWrite);  // the registry's writes are not synced
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\") + scheme,
                      QSettings::NativeFormat);
    classes.setValue(QStringLiteral("URL Protocol"), QString());
    classes.setValue(QStringLiteral("shell/open/command/."), windowsOpenCommand(executable));
    classes.sync();
    co_return classes.status() == QSettings::NoError;
#else
    const auto entry = desktopEntryFor(scheme, executable);
    if (!entry) {
        logger().e(
            QStringLiteral("URL scheme not registered: the program path cannot stand in a "
                           "desktop entry"));
        co_return false;
    }
    const QString applications =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("applications"));
    const QString desktopFile = desktopFileName(scheme);
    if (!writeText(QDir(applications).filePath(desktopFile), *entry, false)) co_return false;
    const QString mimeappsPath =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("mimeapps.list"));
    DefaultApplication wanted{mimeappsPath, QStringLiteral("x-scheme-handler/") + scheme,
                              desktopFile};
    deferred_.reset();
    if (setDefaultApplication(wanted.mimeappsPath, wanted.mimeType, wanted.desktopFile,
                              !deferSyncedWrite))
        co_return true;
    if (!deferSyncedWrite) co_return false;
    deferred_ = std::move(wanted);
    co_return true;
#endif
}

}  // namespace corvanta
