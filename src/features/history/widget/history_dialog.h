#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/history/cubit/history_rules.h"
#include "features/storage/models/file_manager_file.h"
#include "utils/backend/backend_client.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QTableWidget;
class QVBoxLayout;

namespace corvanta {

class CVToggleButtons;
class CorvantaDialog;
class DownloadFileCubit;
class FilePicker;
class IFileManagerRepository;
class InAppNotificationUtils;

// What the history dialog reads and starts besides the repository.
struct HistoryServices {
    // The backend's metadata history of a document (document id, library id, connection id).
    std::function<QCoro::Task<BackendClient::TagHistory>(QString, QString, std::optional<QString>)>
        tagHistory;
    DownloadFileCubit* downloads = nullptr;
    InAppNotificationUtils* notifications = nullptr;
    // The save dialog over a screen; none: the platform's.
    std::function<std::unique_ptr<FilePicker>(QWidget*)> picker;
};

// The table of a file's versions with a download button per version.
class VersionHistory : public QWidget {
public:
    VersionHistory(QWidget* parent = nullptr);
    void setVersions(std::vector<FileHistory> versions, std::optional<FileManagerFile> file);
    QTableWidget* table() const { return table_; }
    // Pressed on a row's download button.
    std::function<void(const FileHistory&)> onDownload;

private:
    QTableWidget* table_;
    std::vector<FileHistory> versions_;
};

// The rename or move of one metadata entry: old name struck through above the new one, and the
// two folders compared.
class NameDifDisplay : public QWidget {
    Q_OBJECT
public:
    explicit NameDifDisplay(const BackEndTagHistory& entry, QWidget* parent = nullptr);
    const NameDif& dif() const { return dif_; }

private:
    NameDif dif_;
};

// Two path lines, old above new, each part after a grey "/".
class PathComparison : public QWidget {
public:
    PathComparison(const QString& oldPath, const QString& newPath, QWidget* parent = nullptr);
    // The lines as rich text (parts escaped), for the labels and for tests.
    static QString lineHtml(const std::vector<PathPart>& parts, const QColor& grey);
};

// The metadata revisions, latest first, each with its editor, time and changes. A long history
// is laid out a page of revisions at a time: the first at once, each next one as the list is
// scrolled near its end.
class MetaHistory : public QWidget {
public:
    static constexpr int kRevisionsPerPage = 6;
    MetaHistory(QWidget* parent = nullptr);
    void setHistory(const BackendClient::TagHistory& history, const QString& driveId);
    void setError(const QString& text);
    // How many revisions are laid out, and how many the history has.
    int revisionsShown() const { return shown_; }
    int revisionCount() const { return int(history_.size()); }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    // Lays out the next page of revisions when the list's end is in sight.
    void fillToEnd();
    void addPage();

    QScrollArea* scroll_;
    QVBoxLayout* list_;
    BackendClient::TagHistory history_;
    QString driveId_;
    std::vector<QWidget*> pages_;
    int shown_ = 0;
};

// The history dialog's content: the versions or the metadata history of one file.
class HistoryDialog : public QWidget {
    Q_OBJECT
public:
    HistoryDialog(QString fileId, std::shared_ptr<IFileManagerRepository> repository,
                  HistoryServices services, QWidget* parent = nullptr);
    // The switch between the two histories, shown once the file is read.
    CVToggleButtons* viewSwitch() const { return switch_; }
    bool versionsShown() const { return versionsShown_; }
    void setVersionsShown(bool shown);
    VersionHistory* versionTable() const { return versions_; }
    MetaHistory* metaHistory() const { return meta_; }
    const std::optional<FileManagerFile>& file() const { return file_; }
    // Asks for a path and downloads the version there.
    QCoro::Task<void> download(FileHistory version);

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<void> loadVersions();
    QCoro::Task<void> loadMetadata();

    QString fileId_;
    std::shared_ptr<IFileManagerRepository> repository_;
    HistoryServices services_;
    CVToggleButtons* switch_;
    QStackedLayout* stack_;
    VersionHistory* versions_;
    MetaHistory* meta_;
    std::optional<FileManagerFile> file_;
    bool versionsShown_ = true;
};

CorvantaDialog* makeHistoryDialog(QWidget* context, QString fileId,
                                  std::shared_ptr<IFileManagerRepository> repository,
                                  HistoryServices services);
// Opens the history of a file; completes when it is closed.
QCoro::Task<void> showHistoryDialog(QWidget* context, QString fileId,
                                    std::shared_ptr<IFileManagerRepository> repository,
                                    HistoryServices services);

}  // namespace corvanta
