#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace corvanta {

class Clock;

// "APPDATA" on Windows, the user's data folder elsewhere; empty when there is none.
QString applicationDataFolder();

// Who gets what the hand-over files carry.
class HandOverReceiver {
public:
    virtual ~HandOverReceiver() = default;
    virtual void fileReadyForSmartUpload(const QString& path) = 0;
    virtual void fileDeepLink(const QString& documentId, const QString& driveId,
                              const QString& siteName, const QString& tenantId) = 0;
};

// The single-instance channel: two hand-over files in "Corvanta/Listener" under the user's
// application-data folder, watched while the program runs. A change handled less than a whole
// second after the last handled one is dropped; handlings run one after the other.
class IpcControllerDefault : public QObject {
public:
    // `dataFolder`: the application-data folder (applicationDataFolder). `receiver` is asked
    // for at each hand-over, so it may come and go; `clock` measures the second between
    // handlings.
    IpcControllerDefault(QString dataFolder, std::function<HandOverReceiver*()> receiver,
                         Clock& clock, QObject* parent = nullptr);
    ~IpcControllerDefault() override;

    QString smartUploadFile() const { return smartUploadFile_; }
    QString deepLinkFile() const { return deepLinkFile_; }

    // Remembers how to bring the window to the front; the first call creates the smart-upload
    // file and starts watching the folder.
    void startSmartUploadListener(std::function<void()> bringToFront);
    // A change in the folder arrived (from the watcher, or a test).
    void onFolderEvent(const QString& path);
    // Reads both files, hands their content on and empties them.
    void readFile();
    void writeEmptyFile();
    bool started() const { return started_; }

private:
    void bringToFront();
    void watchFiles();
    Clock& clock_;
    QString smartUploadFile_;
    QString deepLinkFile_;
    std::function<HandOverReceiver*()> receiver_;
    std::function<void()> bringToFront_;
    QDateTime lastHandled_;
    bool started_ = false;
    bool handling_ = false;
    std::vector<QString> queued_;
    QFileSystemWatcher* watcher_ = nullptr;
};

}  // namespace corvanta
