#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

namespace corvanta::runner {

// One running instance per user. The first start holds a lock in the user's runtime folder and
// listens on a local socket beside it; a later start sends its arguments there and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,     // this process holds the lock; call listen() once the application exists
        HandedOver,  // the arguments reached the running instance
        Unreachable  // an instance holds the lock but did not answer: start without hand-over
    };

    // `folder` empty: $XDG_RUNTIME_DIR, else a private folder in the temporary folder.
    explicit SingleInstance(QString folder = {});
    ~SingleInstance() override;

    // Works before the Qt application exists: plain system calls only.
    Role claim(const std::vector<std::string>& arguments,
               std::chrono::milliseconds patience = std::chrono::seconds(5));
    bool listen();
    // Listens once `window` has drawn its first frame, or after `latest` when it never shows:
    // the lock is held from claim() on, so a start in between waits for the listener instead of
    // taking over, and the first frame does not wait for the socket.
    void listenAfterFirstFrame(QWidget* window,
                               std::chrono::milliseconds latest = std::chrono::seconds(1));
    bool isListening() const { return server_.isListening(); }

    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    void commandLineReceived(const std::vector<std::string>& arguments);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool tryLock();
    bool handOver(const std::vector<std::string>& arguments, int timeoutMs);
    void onConnection();
    void listenOnce();

    QString folder_;
    int lockFd_ = -1;
    QLocalServer server_;
    QPointer<QWidget> window_;
    bool listenAsked_ = false;
};

}  // namespace corvanta::runner
