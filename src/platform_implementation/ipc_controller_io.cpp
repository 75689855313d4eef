/*
 * Picks up text that other writers leave in two files and passes it to a receiver. The watcher's
 * signals go to onFolderEvent, which drops events too close to the last handling, queues the rest
 * and runs readFile for each; that hands the text on and truncates both files. Truncating changes
 * the watched files again, so the time check also keeps a handling from setting off the next one.
 * The watcher exists only once startSmartUploadListener has run.
 */
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QStandardPaths>

#include "platform_implementation/deep_link.h"
#include "platform_implementation/ipc_controller.h"
#include "utils/clock.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

// With `empty` false an existing file keeps its content; otherwise the file is created or cut to
// nothing. The folder is made first because QFile does not create missing folders.
bool ensureFile(const QString& path, bool empty) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!empty && QFile::exists(path)) return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString applicationDataFolder() {
    QString folder = qEnvironmentVariable("APPDATA");
#ifndef Q_OS_WIN
    // Outside Windows the user's data folder plays the part of "APPDATA".
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    return folder;
}

// lastHandled_ starts at the time of construction, so changes arriving within the first second
// after it are dropped too.
IpcControllerDefault::IpcControllerDefault(QString dataFolder,
                                           std::function<HandOverReceiver*()> receiver,
                                           Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), receiver_(std::move(receiver)), lastHandled_(clock.now()) {
    const QDir listener(QDir(dataFolder).filePath(QStringLiteral("Corvanta/Listener")));
    smartUploadFile_ = listener.filePath(QStringLiteral("smartupload.json"));
    deepLinkFile_ = listener.filePath(QStringLiteral("deeplink.json"));
}

IpcControllerDefault::~IpcControllerDefault() = default;

void IpcControllerDefault::startSmartUploadListener(std::function<void()> bringToFront) {
    bringToFront_ = std::move(bringToFront);
    // A later call only swaps the callback; a second watcher would deliver each change twice.
    if (started_) return;
    started_ = true;
    // Must come before addPath, which cannot watch a path that does not exist; this call makes the
    // folder as well as the file.
    ensureFile(smartUploadFile_, false);
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QFileInfo(smartUploadFile_).absolutePath());
    watchFiles();
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& path) { onFolderEvent(path); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { onFolderEvent(path); });
}

void IpcControllerDefault::watchFiles() {
    // The folder watch sees files come and go; content changes need a watch on each file, which
    // is lost when a writer replaces the file.
    if (!watcher_) return;
    for (const QString& file : {smartUploadFile_, deepLinkFile_}) {
        if (QFile::exists(file) && !watcher_->files().contains(file)) watcher_->addPath(file);
    }
}

void IpcControllerDefault::onFolderEvent(const QString& path) {
    // The division below cuts fractions: 999 ms gives 0 and is dropped, 1000 ms gives 1 and
    // passes.
    const QDateTime now = clock_.now();
    // Whole seconds since the last handling; the program's own emptying lands inside it.
    if (lastHandled_.msecsTo(now) / 1000 < 1) return;
    queued_.push_back(path);
    if (handling_) return;  // runs after the handling in progress, in arrival order
    // If a handling leads back into this method, the inner call only queues its path, and this
    // loop picks it up once readFile returns.
    handling_ = true;
    while (!queued_.empty()) {
        const QString next = queued_.front();
        queued_.erase(queued_.begin());
        lastHandled_ = clock_.now();
        logger().d(QStringLiteral("IPC event: ") + next);
        readFile();
    }
    handling_ = false;
    // Renews watches lost to replaced files, and adds one for the deep-link file if writeEmptyFile
    // has just created it.
    watchFiles();
}

void IpcControllerDefault::readFile() {
    const std::optional<QString> smartUpload = readText(smartUploadFile_);
    // The deep link is reached only past this check, so it depends on the smart-upload file
    // existing, which startSmartUploadListener sees to.
    if (!smartUpload) return;  // nothing handed over, nothing emptied
    if (!smartUpload->isEmpty()) {
        bringToFront();
        if (HandOverReceiver* receiver = receiver_())
            receiver->fileReadyForSmartUpload(*smartUpload);
    } else if (QFile::exists(deepLinkFile_)) {
        const std::optional<QString> text = readText(deepLinkFile_);
        if (!text) {
            qDebug().noquote() << "IPC Utils: cannot read" << deepLinkFile_;
        } else if (!text->isEmpty()) {
            bringToFront();
            if (const auto start = parseDeepLinkFile(*text)) {
                if (HandOverReceiver* receiver = receiver_())
                    receiver->fileDeepLink(start->documentId, start->driveId, start->siteName,
                                           start->tenantId);
            } else {
                qDebug().noquote() << "IPC Utils: the item link has fewer than five parts";
            }
        }
    }
    writeEmptyFile();
}

void IpcControllerDefault::writeEmptyFile() {
    ensureFile(smartUploadFile_, true);
    ensureFile(deepLinkFile_, true);
}

void IpcControllerDefault::bringToFront() {
    if (bringToFront_) bringToFront_();
}

}  // namespace corvanta
