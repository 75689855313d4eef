#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "features/properties/cubit/properties_view/properties_navigation.h"
#include "features/properties/cubit/properties_view/properties_view_state.h"
#include "utils/cubit.h"

namespace corvanta {

class BackendClient;

// What `showPropertiesDialog` is opened with.
struct PropertiesArgs {
    std::optional<QString> docLibId;
    std::optional<BackEndExternalDocumentResult> backEndFile;
    std::optional<int> currentIndex;
    std::optional<BackEndDocumentTypeResult> docType;
    std::optional<FileManagerFile> file;
    std::optional<QString> fileId;
    bool filesTabSelected = false;
    QVariantMap initialValues;
    bool openChat = false;
    std::optional<PropertiesTaskBoard> taskBoard;
    std::optional<QString> tenantId;
    bool isMobile = false;
};

// One attachment to upload for an item.
struct AttachmentUpload {
    QString localPath;
    QString fileName;
    std::shared_ptr<IFileManagerRepository> repository;
    // The filled path template, split at "/".
    QStringList folderPath;
};

// The services the holder uses; each may be left empty where the caller has none.
struct PropertiesServices {
    using RepositoryLookup = std::function<std::shared_ptr<IFileManagerRepository>(
        const QString& libraryId, const std::optional<QString>& tenantId)>;
    BackendClient* backend = nullptr;
    // The registered repository of a library (with the connection's whole-connection fallback).
    RepositoryLookup repository;
    // Local disk and iCloud connections have no backend.
    std::function<bool(const std::optional<QString>& libraryId,
                       const std::optional<QString>& tenantId)>
        isLocal;
    // Downloads a PDF for the in-app viewer: its local path, none when it failed.
    std::function<QCoro::Task<std::optional<QString>>(FileManagerFile,
                                                      std::shared_ptr<IFileManagerRepository>)>
        downloadForViewing;
    // Queues an upload; `done` hears the stored file (none: nothing stored). Runs beyond the
    // dialog.
    std::function<void(AttachmentUpload, std::function<void(std::optional<FileManagerFile>)>)>
        queueUpload;
    // Files for the smart upload of a task board's item.
    std::function<void(QStringList paths, PropertiesTaskBoard board, QString itemId)> smartUpload;
    // A board learns of a file attached to one of its items.
    std::function<void(QString itemId, int boardId, BackEndExternalDocumentResult record)>
        addFileToItem;
    std::function<QDateTime()> now;
};

// The state of one opened properties dialog: loads the item, owns the custom-field values,
// saves them, moves to the previous or next item of the list it was opened from.
class PropertiesViewCubit : public Cubit<PropertiesViewState> {
    Q_OBJECT
public:
    // `navigation`: the folder listing or search the item comes from; none for single items.
    PropertiesViewCubit(PropertiesArgs args, PropertiesServices services,
                        std::unique_ptr<PropertiesNavigation> navigation = nullptr,
                        QObject* parent = nullptr);
    ~PropertiesViewCubit() override;

    // Starts the first load (the constructor does not, so that callers connect first).
    void start();
    QCoro::Task<void> init();

    const QVariantMap& initialValues() const { return initialValues_; }
    PropertiesNavigation* navigation() const { return navigation_.get(); }
    int navigationCount() const { return navigation_ ? navigation_->count() : 0; }
    bool isLastItem() const { return isLastItemInNavigation(state(), navigationCount()); }
    bool canNavigate(bool next) const;

    struct Update {
        std::optional<std::vector<BackEndCustomFieldOrder>> customFields;
        std::optional<BackEndDocumentTypeResult> docType;
        std::optional<BackEndExternalDocumentResult> externalFile;
        std::optional<FileManagerFile> file;
        std::optional<bool> hasChanges;
        std::optional<bool> isMobile;
        std::optional<int> navigationIndex;
        std::optional<int> selectedTabIndex;
        std::optional<bool> subscribed;
        std::shared_ptr<IFileManagerRepository> repo;
        bool trigerBuild = false;
        // Given empty: clears the type and its fields (a type without fields).
        bool clearType = false;
    };
    void updateState(Update update);

    // A field edited by the user.
    void setValue(const QString& key, const QVariant& value);
    // A suggestion with a linked value: this field and the linked one.
    void applySuggestion(const QString& key, const QString& value,
                         std::optional<int> mappedCustomField, std::optional<QString> mappedValue);

    // Loads the stored values (none for a new item); a failure is kept in `valuesError`.
    QCoro::Task<void> getCustomFieldValues();
    QCoro::Task<void> loadMappedDocuments();
    // Saves; true when the backend took the values. A failure keeps the values and says so.
    QCoro::Task<bool> save(bool navigateNext = false);
    QCoro::Task<void> navigateDocuments(bool next);
    QString replaceTemplateWihtCustomField(const QString& text, bool isPathTemplate,
                                           const QString& libraryName) const;
    void addLocalFile(const CorvantaLocalFile& file);
    void removeLocalFile(const CorvantaLocalFile& file);
    QCoro::Task<void> generateAiMarkup();
    void setMarkup(const QString& markup);
    QCoro::Task<void> refreshPreview();
    // Asks the backend to flip the subscription and shows its answer.
    QCoro::Task<void> changeSubscription();
    // Deletes a task item without a file; true when it is gone.
    QCoro::Task<bool> deleteTaskItem();

    // The upload names of the local files for a base name: base_<n>.<ext>.
    static QStringList uploadNames(const std::vector<CorvantaLocalFile>& files,
                                   const QString& baseName);
    // A value made safe for a path segment or a file name.
    static QString cleanPathValue(const QString& value);

Q_SIGNALS:
    // A message for the user (a translation key and the texts it names).
    void message(const QString& key, const QStringList& arguments = {});
    // The dialog should close.
    void closeRequested();

private:
    QCoro::Task<void> loadItem(quint64 generation);
    // Reads the item's backend record anew (its last edit of the values among it); the attached
    // documents and a description edited meanwhile stay as they are.
    QCoro::Task<void> loadRecord(quint64 generation);
    QCoro::Task<void> loadPreview(quint64 generation);
    QCoro::Task<void> loadSubscription(quint64 generation);
    // Queues the uploads of the local files for the stored item. Made before a save waits for
    // the backend, it holds all it needs, so the files go up once the item is stored even when
    // the dialog closed meanwhile; empty without local files.
    std::function<void(const QString& itemId)> handleUpload() const;
    void applyDefaults();
    std::optional<QString> connectionId() const;
    bool isLocal() const;
    std::shared_ptr<IFileManagerRepository> repositoryOf(const BackEndExternalDocumentResult& r);
    void showEntry(const PropertiesNavigationEntry& entry, int position);
    // Emits a change of the current state.
    template <class Change>
    void change(Change&& edit) {
        PropertiesViewState next = state();
        edit(next);
        emit(std::move(next));
    }

    PropertiesServices services_;
    std::unique_ptr<PropertiesNavigation> navigation_;
    QVariantMap initialValues_;
    // The item shown; answers for an item the dialog has left are dropped.
    quint64 generation_ = 0;
    quint64 valuesRequest_ = 0;
    QPointer<PropertiesViewCubit> self_;
};

}  // namespace corvanta
