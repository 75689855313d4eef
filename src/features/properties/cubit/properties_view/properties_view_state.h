#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_file.h"
#include "features/storage/repositories/repository_types.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_external_document.h"

namespace corvanta {

class IFileManagerRepository;

// What the dialog needs of the task board an item belongs to.
struct PropertiesTaskBoard {
    int id = 0;
    std::optional<BackEndDocumentTypeResult> documentType;
    // The field whose value is the item's title.
    std::optional<BackEndcustomFieldResult> titleField;
    // Document types whose files go through smart upload instead of a plain upload.
    std::vector<BackEndDocumentTypeResult> smartUploadDocumentTypes;
    // The board's connection, which smart upload of its items' files starts with.
    std::optional<QString> tenantId;
    bool operator==(const PropertiesTaskBoard&) const = default;
};

// Tab of the wide layout's switch and of the narrow layout.
enum PropertiesTab { kTagsTab = 0, kChatTab = 1, kFilesTab = 2 };

// One opened item of the properties dialog. The values of the custom-field form live here under
// "cf_<id>"; the form mirrors them, so no rebuild of the form can drop one.
struct PropertiesViewState {
    int updater = 0;
    bool loading = true;
    // Replaced on every move to another item, so that the field grid is built afresh.
    int cfListKey = 0;
    bool hasChanges = false;
    bool saveInProgress = false;
    std::optional<QString> docLibId;
    int selectedTabIndex = kTagsTab;
    bool isMobile = false;
    std::optional<QString> tenantId;
    std::optional<bool> subscribed;
    // The subscription change is on its way: the button waits for the answer.
    bool subscribeBusy = false;
    std::optional<QString> fileId;
    std::optional<FileManagerFile> file;
    std::optional<BackEndExternalDocumentResult> externalFile;
    std::optional<std::vector<BackEndCustomFieldOrder>> customFields;
    std::optional<QString> previewUrl;
    std::optional<QByteArray> previewImage;
    // The PDF downloaded for the in-app viewer, or why it could not be.
    std::optional<QString> pdfPath;
    std::optional<QString> pdfError;
    std::optional<int> navigationIndex;
    std::optional<BackEndDocumentTypeResult> docType;
    std::optional<PropertiesTaskBoard> taskBoard;
    std::shared_ptr<IFileManagerRepository> repo;
    std::vector<CorvantaLocalFile> localFiles;
    std::optional<QString> newItemMarkup;
    bool aiTextLoading = false;

    // The form's values by "cf_<id>": text, a flag or a date-time; a null value is "no value".
    QVariantMap values;
    // The values as stored for the item (none until they were loaded, or for a new item).
    std::optional<QVariantMap> referenceValues;
    bool valuesLoading = false;
    // The stored values could not be read: saving is off until they are.
    std::optional<QString> valuesError;
    // Keys whose stored text could not be read for the field's kind.
    QStringList unreadableValues;

    bool operator==(const PropertiesViewState&) const = default;
};

// Derived values.
// No id, file or record: an item being created.
bool isNewItem(const PropertiesViewState& s);
bool hasDocument(const PropertiesViewState& s);
bool isTaskItem(const PropertiesViewState& s);
bool isPdf(const PropertiesViewState& s);
bool isLastItemInNavigation(const PropertiesViewState& s, int count);
// Every required field has a value that is neither none nor "".
bool checkRequiredFields(const PropertiesViewState& s);
// The names of the required fields without such a value, in the fields' order.
QStringList missingRequiredFields(const PropertiesViewState& s);
// The id the item's values are stored under: the file's id, else the record's.
std::optional<QString> documentIdOf(const PropertiesViewState& s);
// The document a people search is for (its id, name and stored path): the file, else the
// backend's record; none for an item being created.
std::optional<FileManagerFile> peopleSearchDocument(const PropertiesViewState& s);

// The text a form value is stored as: "true"/"false" for flags, date-times in the stored form,
// none for no value.
std::optional<QString> valueText(const QVariant& value);
// "cf_<id>".
QString fieldKey(int customFieldId);
// Field id to text of every "cf_" value that differs from the reference ("null" for a value
// cleared). Without reference, values that are absent are not sent.
std::vector<std::pair<int, QString>> changedValues(const QVariantMap& values,
                                                   const std::optional<QVariantMap>& reference);

}  // namespace corvanta
