/*
 * Decides with a file lock whether this process runs as the one instance or passes its command
 * line to the one that does. claim() alternates between tryLock() and handOver(), which sends a
 * frame over a local socket and waits for a one-byte answer. The lock holder opens that socket
 * later, through listen() directly or once its first frame is drawn, and onConnection() reads the
 * frames, answers and emits the arguments. The lock descriptor stays open for the object's life,
 * since closing it gives up the role.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QEvent>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <thread>

#include "hand_over_frame.h"

namespace corvanta::runner {
namespace {

constexpr uint8_t kAck = 1;

QString defaultFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return QString::fromLocal8Bit(runtime);
    return QDir::temp().filePath(QStringLiteral("corvanta-%1").arg(::getuid()));
}

bool waitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    // A time-out (0), an error (-1) and a wake-up without the wanted event all count as not ready.
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & events);
}

}  // namespace

SingleInstance::SingleInstance(QString folder)
    : folder_(folder.isEmpty() ? defaultFolder() : folder) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: once the lock is free, another start may bind its own
    // socket at the same path, and a removal after that would delete it.
    if (server_.isListening()) {
        server_.close();
        QFile::remove(socketPath());
    }
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(QStringLiteral("corvanta.lock"));
}
QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(QStringLiteral("corvanta.sock"));
}

bool SingleInstance::tryLock() {
    // The descriptor outlives a failed attempt, so a retry from claim() skips the folder check and
    // only asks for the lock again.
    if (lockFd_ < 0) {
        const QByteArray folder = QFile::encodeName(folder_);
        ::mkdir(folder.constData(), 0700);
        // lstat() does not follow a link, so a link in place of the folder fails the directory
        // test. A mode of 0755 fails too, as 0755 & 077 is 055.
        struct stat info;
        // Only a private folder of our own: anyone else could answer in our place.
        if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid() || (info.st_mode & 077))
            return false;
        lockFd_ = ::open(QFile::encodeName(lockPath()).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ < 0) return false;
    }
    // The kernel drops the lock with the process, so a crashed instance never blocks a start.
    return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

SingleInstance::Role SingleInstance::claim(const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds patience) {
    // The deadline is tested after a round, so even a patience of zero gives one attempt, and a
    // slow hand-over can carry the call past it.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    do {
        if (tryLock()) return Role::Primary;
        // The running instance may still be starting and not listen yet: try again shortly.
        if (handOver(arguments, 2000)) return Role::HandedOver;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return Role::Unreachable;
}

bool SingleInstance::handOver(const std::vector<std::string>& arguments, int timeoutMs) {
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused as well, to keep the terminating zero from the initialisation:
    // with the 108 bytes of Linux the longest path is 107.
    if (size_t(path.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool delivered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const auto bytes = encodeHandOverFrame(arguments);
        size_t sent = 0;
        // send() may take only part of the frame, so the loop goes on from the sent count.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a signal that ends the
        // process.
        while (sent < bytes.size() && waitFd(fd, POLLOUT, timeoutMs)) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        uint8_t ack = 0;
        // A completed connect() and send() are not enough, as the kernel can queue both before the
        // listener reads; the answer byte shows that the frame was decoded.
        delivered = sent == bytes.size() && waitFd(fd, POLLIN, timeoutMs) &&
                    ::recv(fd, &ack, 1, 0) == 1 && ack == kAck;
    }
    ::close(fd);
    return delivered;
}

bool SingleInstance::listen() {
    // Holding the lock means that any socket left at the path is a dead instance's.
    QLocalServer::removeServer(socketPath());
    return server_.listen(socketPath());
}

void SingleInstance::listenAfterFirstFrame(QWidget* window, std::chrono::milliseconds latest) {
    window_ = window;
    if (window) window->installEventFilter(this);
    QTimer::singleShot(latest, this, [this] { listenOnce(); });
}

bool SingleInstance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) {
        // The native window exists once the widget is shown; its first exposure draws the frame.
        window_->removeEventFilter(this);
        if (QWindow* native = window_->windowHandle()) native->installEventFilter(this);
    } else if (event->type() == QEvent::Expose && watched->isWindowType() &&
               static_cast<QWindow*>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        // Queued: the exposure paints the frame before control comes back to the loop.
        QMetaObject::invokeMethod(this, &SingleInstance::listenOnce, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void SingleInstance::listenOnce() {
    // The timer and the first exposure both end here; whichever comes first opens the socket and
    // the other returns.
    if (listenAsked_) return;
    listenAsked_ = true;
    if (window_) {
        window_->removeEventFilter(this);
        if (QWindow* native = window_->windowHandle()) native->removeEventFilter(this);
    }
    listen();
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard) return;
            // A frame can arrive in pieces. Peeking leaves them in the socket, so the next
            // readyRead sees the frame from its start: a body of 10 needs 14 bytes, and with 7
            // there the handler just returns.
            QByteArray buffer = guard->peek(guard->bytesAvailable());
            if (buffer.size() < 4) return;
            const uint32_t size =
                handOverBodySize(reinterpret_cast<const uint8_t*>(buffer.constData()));
            if (size > kMaxHandOverBody) {
                guard->abort();
                return;
            }
            if (buffer.size() < qsizetype(4 + size)) return;
            guard->read(4 + size);
            const auto arguments = decodeHandOverFrame(
                reinterpret_cast<const uint8_t*>(buffer.constData()), size_t(4 + size));
            if (!arguments) {
                guard->abort();
                return;
            }
            const char ack = char(kAck);
            guard->write(&ack, 1);
            // The answer leaves before the signal, because directly connected slots run inside the
            // emit and the sender waits only a limited time.
            guard->flush();
            Q_EMIT commandLineReceived(*arguments);
        });
    }
}

}  // namespace corvanta::runner
