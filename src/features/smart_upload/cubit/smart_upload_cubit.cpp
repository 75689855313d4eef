/*
 * Drives the upload of a batch of files that share one document type: it predicts a target library
 * and type, collects field values per file and hands the files to the upload queue. Choosing a
 * connection starts a prediction, choosing a type fills in defaults and file metadata, and
 * upload() validates and plans the whole batch before it queues anything. State changes go through
 * change(), while the visible form holds the values of the file at selectedIndex, so these are
 * copied back into fbValues before another file is shown. Overlapping requests are told apart by
 * counters: a coroutine keeps its number and drops its answer when the counter has moved on.
 */
#include "features/smart_upload/cubit/smart_upload_cubit.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/models/custom_field_type.h"
#include "utils/clock.h"

namespace corvanta {
namespace {

// The files of one smart-upload batch whose transfers have not ended yet, and the names of
// those stored so far.
struct BatchOutcome {
    // Set to the batch size before the first file is handed over, so that an early finish cannot
    // bring it to zero while files are still to be queued.
    int left = 0;
    // Filled by the finish callbacks. When it is still empty at the end no toast is shown, so a
    // batch that failed completely gets no confirmation.
    QStringList stored;

    // `count` more files ended (or will never start); the last one confirms what was stored.
    void ended(int count, const std::function<void(const Toast&)>& toast) {
        // With 3 files where queuing the second throws, upload() calls this with 2 and the first
        // file's callback with 1, so zero is reached once, whichever call comes last.
        left -= count;
        if (left == 0 && toast && !stored.isEmpty())
            toast({Toast::Kind::success,
                   {},
                   stored.size() == 1
                       ? tr("file_manager.smart_upload.uploaded_one", {stored.front()})
                       : tr("file_manager.smart_upload.uploaded_many",
                            {QString::number(stored.size())}),
                   {}});
    }
};

bool isKind(const BackEndcustomFieldResult& f, AutoFormFieldType kind) {
    return f.typeNumber == int(kind);
}

// The pointer refers into `type.customFields`, so it is valid only while that type lives and its
// field list is unchanged. It is null for an id the type does not have; an order without an id
// matches nothing.
const BackEndCustomFieldOrder* fieldOf(const BackEndDocumentTypeResult& type, int id) {
    for (const auto& o : type.customFields)
        if (o.customField.customFieldId == id) return &o;
    return nullptr;
}

// The values a type's fields start with, as in the properties dialog: a field's default
// ("Open"), "[today]" for a date as now, a select's default only when it is one of its options.
QVariantMap defaultValuesOf(const BackEndDocumentTypeResult& type, const QDateTime& now) {
    QVariantMap out;
    for (const BackEndCustomFieldOrder& o : type.customFields) {
        // A field without an id has no key to store under, and an empty default counts as no
        // default. Skipped fields get no key in the result at all.
        if (!o.customField.customFieldId || !o.defaultValue || o.defaultValue->isEmpty()) continue;
        const QString text = *o.defaultValue;
        const int kind = o.customField.typeNumber;
        const bool date = kind == int(AutoFormFieldType::date) ||
                          kind == int(AutoFormFieldType::dateTime) ||
                          kind == int(AutoFormFieldType::time);
        QVariant value;
        // Tested before the date parsing below, which would reject the placeholder as invalid. On
        // a field that is not a date it is dropped, so the literal text does not end up as a
        // value.
        if (text.compare(QLatin1String("[today]"), Qt::CaseInsensitive) == 0) {
            if (!date) continue;
            value = now;
        } else if (date) {
            // Text that is no ISO date and time leaves the field without a default instead of
            // storing an invalid date.
            const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!parsed.isValid()) continue;
            value = parsed;
        } else if (kind == int(AutoFormFieldType::boolean)) {
            // Any text other than "true" in some letter case becomes false, which is a real value
            // and not a gap.
            value = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (kind == int(AutoFormFieldType::select)) {
            const auto& items = o.customField.dropdownItems;
            // The match is exact, including case: a default "open" is dropped when the option is
            // "Open". A select without an option list gets no default either.
            if (!items || std::none_of(items->begin(), items->end(),
                                       [&](const auto& item) { return item.text == text; }))
                continue;
            value = text;
        } else {
            // The remaining kinds, numbers included, keep their default as text.
            value = text;
        }
        out.insert(cfKey(*o.customField.customFieldId), value);
    }
    return out;
}

// `values` with each default whose field has no value.
QVariantMap withDefaults(QVariantMap values, const QVariantMap& defaults) {
    // The map was taken by value, so the caller's values change only if it assigns the result.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (isMissingFormValue(values.value(it.key()))) values.insert(it.key(), it.value());
    return values;
}

QVariantMap withoutEmpty(QVariantMap values) {
    // erase() already returns the next entry, so the iterator moves on only in the other branch.
    // Zero and false are values and stay.
    for (auto it = values.begin(); it != values.end();) {
        if (!it->isValid() || it->isNull())
            it = values.erase(it);
        else
            ++it;
    }
    return values;
}

}  // namespace

// init() is started and not awaited: it runs inside the constructor up to its first real wait, so
// the services are called before the caller has the object. The members it reads must be
// initialised above, not after the call.
SmartUploadCubit::SmartUploadCubit(SmartUploadServices services,
                                   std::vector<BackEndDocumentTypeResult> types, QStringList paths,
                                   std::optional<TenantInfo> connection, bool showContinue,
                                   std::optional<int> taskBoardId, std::optional<QString> taskId,
                                   bool isMobile, QObject* parent)
    : Cubit(SmartUploadState::initial(std::move(types), std::move(paths), connection, showContinue,
                                      isMobile),
            parent),
      services_(std::move(services)),
      taskBoardId_(taskBoardId),
      taskId_(std::move(taskId)),
      skipConnectionSelect_(connection.has_value()) {
    init();
}

// Waiting coroutines hold a QPointer, which Qt clears only in the QObject destructor. The flag
// covers the time between this body and that point.
SmartUploadCubit::~SmartUploadCubit() {
    closed_ = true;
}

// Sets a flag and cancels nothing: service calls in progress run to their end, and the coroutines
// that test the flag then drop the answers. Files already handed to the upload queue go on.
void SmartUploadCubit::close() {
    closed_ = true;
}

// Returns false when the object is gone or closed. A caller must then leave without touching a
// member, which is why the callers here test the result first.
QCoro::Task<bool> SmartUploadCubit::pause(int ms) {
    QPointer<SmartUploadCubit> self(this);
    // Without a clock there is no wait at all, and the callers carry on at once.
    if (services_.clock) co_await delayOn(*services_.clock, std::chrono::milliseconds(ms));
    // `self` is tested first, since closed_ may be read only from a living object.
    co_return self && !self->closed_;
}

QCoro::Task<void> SmartUploadCubit::init() {
    QPointer<SmartUploadCubit> self(this);
    // Types given by the caller are kept as they are. Otherwise they are loaded before a
    // connection is chosen, with whatever connection the state has at that point.
    if (state().documentTypes.empty()) {
        co_await loadDocTyps();
        if (!self || closed_) co_return;
    }
    // Not awaited: template suggestions are independent of the connection and may arrive at any
    // later time.
    runTemplatePrediction();
    const auto connections =
        services_.cloudConnections ? services_.cloudConnections() : std::vector<TenantInfo>{};
    // A connection already in the state goes first, then a sole connected one. With none or
    // several nothing is chosen here, and no library or type prediction starts until
    // selectConnection() is called.
    if (state().selectedConnection)
        co_await selectConnection(state().selectedConnection);
    else if (connections.size() == 1)
        co_await selectConnection(connections.front());
    // selectConnection() starts its prediction without waiting for it, so started_ can be set
    // while predictions are still loading.
    if (self) started_ = true;
}

// Gives the library ids of one tenant, or of all tenants when no id is passed. An unset service
// gives an empty list, the same as no matching library.
QStringList SmartUploadCubit::docLibIds(const std::optional<QString>& tenantId) const {
    QStringList ids;
    if (!services_.libraries) return ids;
    for (const auto& [library, tenant] : services_.libraries())
        if (!tenantId || tenant == *tenantId) ids << library;
    return ids;
}

// ---- steps and predictions ----

QCoro::Task<void> SmartUploadCubit::selectConnection(std::optional<TenantInfo> connection) {
    // Answers of the previous connection no longer apply.
    ++driveRequest_;
    ++docTypeRequest_;
    // Compared before change() below overwrites the old connection.
    const bool changed = connection != state().selectedConnection;
    change([&](SmartUploadState& s) {
        s.selectedConnection = connection;
        s.drivePredictions.clear();
        // The loading flags are cleared here because the outdated coroutines leave as soon as they
        // see the raised counters, without resetting the flags themselves.
        s.drivePredictionLoading = false;
        s.docTypePredictionLoading = false;
        s.predictionError.reset();
        // Choosing the same connection again keeps the preselected library and the type
        // predictions, while the library predictions above are dropped in either case.
        if (changed) {
            s.noLibrariesfound.reset();
            s.preSelectedLibraryId.reset();
            s.prediction.clear();
        }
    });
    if (!connection) co_return;
    // For this kind of connection the library step can be skipped; the file is then matched
    // against document types of the whole connection. Otherwise libraries are predicted first.
    // Neither prediction is awaited.
    if (connection->keyText() == QLatin1String("dorvik") && state().skipDirvePrediction())
        runGlobalDocumentTypePrediction();
    else
        runDrivePrediction();
}

QCoro::Task<void> SmartUploadCubit::loadDocTyps() {
    // The counter is shared with reloadDocTypsForConnectionSlection(), so of the two kinds of load
    // the one started last fills the list.
    const quint64 request = ++typesRequest_;
    QPointer<SmartUploadCubit> self(this);
    std::vector<BackEndDocumentTypeResult> types;
    const auto connection = state().selectedConnection;
    // With a connection the types are asked for by tenant, without one by the libraries of all
    // connections. If the matching service is unset, `types` stays empty and replaces the list all
    // the same.
    if (connection && services_.documentTypesByTenant)
        types = co_await services_.documentTypesByTenant(connection->tenantId);
    else if (!connection && services_.documentTypesByDocLib) {
        // Arguments are built first: GCC 12 mishandles braced temporaries inside co_await.
        QStringList ids = docLibIds(std::nullopt);
        QStringList noTenants;
        types = co_await services_.documentTypesByDocLib(ids, noTenants);
    }
    if (!self || request != typesRequest_) co_return;
    std::erase_if(types, [](const auto& t) { return t.isListType; });
    change([&](SmartUploadState& s) { s.documentTypes = std::move(types); });
}

QCoro::Task<void> SmartUploadCubit::reloadDocTypsForConnectionSlection() {
    // Raised before the early return below, so that a load still running is dropped even when
    // there is no connection to load from.
    const quint64 request = ++typesRequest_;
    QPointer<SmartUploadCubit> self(this);
    // Emptied before the wait, so that types of the previous connection cannot be picked while the
    // new ones load.
    change([](SmartUploadState& s) { s.documentTypes.clear(); });
    const auto connection = state().selectedConnection;
    if (!connection || !services_.documentTypesByDocLib) co_return;
    QStringList ids = docLibIds(connection->tenantId);
    QStringList tenants(connection->tenantId);
    auto types = co_await services_.documentTypesByDocLib(ids, tenants);
    if (!self || request != typesRequest_) co_return;
    std::erase_if(types, [](const auto& t) { return t.isListType; });
    // The tenant is written into the types and into each of their fields, so both carry the
    // connection they were loaded for.
    for (auto& t : types) {
        t.tenantId = connection->tenantId;
        for (auto& o : t.customFields) o.customField.tenantId = connection->tenantId;
    }
    change([&](SmartUploadState& s) { s.documentTypes = std::move(types); });
}

QCoro::Task<void> SmartUploadCubit::runDrivePrediction() {
    // This reference is used only before the first wait. Later lines read state() anew, since it
    // may have changed in the meantime.
    const SmartUploadState& s0 = state();
    if (s0.isMultiFileUpload() || s0.filePath.isEmpty() ||
        !BackendClient::isPredicitonSupported(s0.filePath.front()) || !services_.predictDrives)
        co_return;
    // Taken after the checks above, so a call that cannot predict does not invalidate a request in
    // progress.
    const quint64 request = ++driveRequest_;
    QPointer<SmartUploadCubit> self(this);
    change([](SmartUploadState& s) {
        s.drivePredictionLoading = true;
        s.predictionError.reset();
    });
    const auto tenant = state().selectedConnection
                            ? std::optional<QString>(state().selectedConnection->tenantId)
                            : std::nullopt;
    auto answer = co_await services_.predictDrives(state().filePath.front(), tenant);
    // A late answer leaves the loading flag alone, because by then it belongs to the newer request
    // or was cleared by selectConnection().
    if (!self || closed_ || request != driveRequest_) co_return;
    if (answer.failed()) {
        // Said so with a retry; the library step is not skipped for a failure.
        change([&](SmartUploadState& s) {
            s.predictionError = answer.error;
            s.drivePredictionLoading = false;
        });
        co_return;
    }
    if (answer.items.empty()) {
        // With no library to offer, the type is predicted straight away across the libraries of
        // the connection. The library loading flag stays on until that ends, so the two steps
        // appear as one wait.
        change([](SmartUploadState& s) { s.noLibrariesfound = true; });
        co_await runDocumentTypePrediction();
        // Checked again, as another connection may have been chosen during the type prediction.
        if (!self || request != driveRequest_) co_return;
    } else {
        change([&](SmartUploadState& s) { s.drivePredictions = std::move(answer.items); });
    }
    change([](SmartUploadState& s) { s.drivePredictionLoading = false; });
}

// With a library the answer is limited to it and the cacheId of its prediction is passed along.
// Without one the libraries of the selected connection are searched, or all known ones when no
// connection is selected.
QCoro::Task<void> SmartUploadCubit::runDocumentTypePrediction(
    std::optional<BackEndDrivePrediction> drive) {
    if (!state().predictionSupported() || !services_.predictDocumentTypes) co_return;
    // Named, not temporaries of the co_await: the helper refers to them while it waits.
    const std::optional<QString> library = drive ? std::optional(drive->driveId) : std::nullopt;
    // The lambda uses `this`, which holds because predictDocumentTypes() calls it before its first
    // wait.
    const DocumentTypeAsk ask = [this, drive] {
        QStringList ids;
        if (drive)
            ids << drive->driveId;
        else
            ids = docLibIds(state().selectedConnection
                                ? std::optional(state().selectedConnection->tenantId)
                                : std::nullopt);
        return services_.predictDocumentTypes(state().filePath.front(), ids,
                                              drive ? drive->cacheId : std::nullopt);
    };
    // The pointer is set even when the optional is empty. An empty optional clears the preselected
    // library, whereas the null pointer in the global variant leaves it as it was.
    co_await predictDocumentTypes(&library, ask);
}

QCoro::Task<void> SmartUploadCubit::runGlobalDocumentTypePrediction() {
    if (!state().predictionSupported() || state().isMultiFileUpload() ||
        !services_.predictGlobalDocumentTypes)
        co_return;
    // Without a connection this stays empty, and the shared helper then asks nothing: it shows
    // loading, pauses if the prediction list is empty, and ends.
    DocumentTypeAsk ask;
    if (state().selectedConnection)
        ask = [this, file = state().filePath.front(),
               tenant = state().selectedConnection->tenantId] {
            return services_.predictGlobalDocumentTypes(file, tenant);
        };
    co_await predictDocumentTypes(nullptr, ask, true);
}

// The steps both document-type predictions share: loading shown (with the library the list is
// for, when `library` is given), a late answer (a newer request was made, or the holder closed)
// dropped, and "loading" kept a short moment after an empty answer so the list does not flicker.
// Without `ask` there is nothing to predict from; `global` marks connection-wide answers.
QCoro::Task<void> SmartUploadCubit::predictDocumentTypes(const std::optional<QString>* library,
                                                         const DocumentTypeAsk& ask, bool global) {
    // selectConnection() and clearSelectedDrive() raise the same counter, so either of them also
    // cancels an answer that is still on its way.
    const quint64 request = ++docTypeRequest_;
    QPointer<SmartUploadCubit> self(this);
    change([&](SmartUploadState& s) {
        s.docTypePredictionLoading = true;
        s.predictionError.reset();
        if (library) s.preSelectedLibraryId = *library;
    });
    if (ask) {
        auto answer = co_await ask();
        if (!self || closed_ || request != docTypeRequest_) co_return;
        // selectPredicted() hands this mark on when it asks for the field values, so it has to be
        // set before the list is stored.
        if (global)
            for (auto& p : answer.items) p.isGlobal = true;
        // Items and error are stored in one change, so no observer sees a new list beside an old
        // error.
        change([&](SmartUploadState& s) {
            s.prediction = std::move(answer.items);
            s.predictionError = answer.error;
        });
    }
    if (state().prediction.empty()) {
        if (!co_await pause(kEmptyPredictionPauseMs)) co_return;
        // pause() only tells that the object is alive and open. A request started during the pause
        // owns the loading flag now, so it must not be cleared here.
        if (request != docTypeRequest_) co_return;
    }
    change([](SmartUploadState& s) { s.docTypePredictionLoading = false; });
}

QCoro::Task<void> SmartUploadCubit::runTemplatePrediction() {
    const SmartUploadState& s0 = state();
    if (s0.isMultiFileUpload() || s0.filePath.isEmpty() ||
        !BackendClient::isPredicitonSupported(s0.filePath.front()) || !services_.templates)
        co_return;
    QPointer<SmartUploadCubit> self(this);
    auto templates = co_await services_.templates();
    if (!self) co_return;
    change([&](SmartUploadState& s) { s.templateSuggestions = std::move(templates); });
}

// Limits the predicted libraries to those that are connected, in the predicted order. If the
// selected connection has a library whose id contains "_ALL_", every prediction passes, whether or
// not its own id is in the list.
std::vector<BackEndDrivePrediction> SmartUploadCubit::driveCandidates() const {
    const auto& s = state();
    QSet<QString> connected;
    bool whole = false;
    if (services_.libraries)
        for (const auto& [library, tenant] : services_.libraries()) {
            connected.insert(library);
            if (s.selectedConnection &&
                tenant.compare(s.selectedConnection->tenantId, Qt::CaseInsensitive) == 0 &&
                library.contains(QLatin1String("_ALL_")))
                whole = true;
        }
    std::vector<BackEndDrivePrediction> out;
    for (const auto& p : s.drivePredictions)
        if (whole || connected.contains(p.driveId)) out.push_back(p);
    return out;
}

void SmartUploadCubit::clearSelectedDrive() {
    // Drops a type prediction still running for that library. Its coroutine then leaves without
    // resetting the loading flag, so that is done below.
    ++docTypeRequest_;
    change([](SmartUploadState& s) {
        s.preSelectedLibraryId.reset();
        s.docTypePredictionLoading = false;
        s.prediction.clear();
    });
}

void SmartUploadCubit::setSelectedTemplate(std::optional<BackEndDocumentTypeResult> templ) {
    change([&](SmartUploadState& s) { s.selectedTemplate = std::move(templ); });
}

// ---- per-file values ----

void SmartUploadCubit::updateState(SmartUploadUpdate u) {
    const bool typeGiven = u.selectedDocumentType.has_value();
    // Read once, so that "[today]" gives the same moment for every file of the batch.
    const QDateTime now = services_.clock ? services_.clock->now() : QDateTime::currentDateTime();
    change([&](SmartUploadState& s) {
        if (u.changedPredictionGuids) s.changedPredictionGuids = *u.changedPredictionGuids;
        if (u.customFilename) s.customFilename = *u.customFilename;
        if (u.customSubpath) s.customSubpath = *u.customSubpath;
        // A new path replaces that of the shown file only; an index out of range changes nothing.
        if (u.filePath && s.selectedIndex >= 0 && s.selectedIndex < s.filePath.size())
            s.filePath[s.selectedIndex] = *u.filePath;
        if (u.isMobile) s.isMobile = *u.isMobile;
        if (u.prediction) s.prediction = *u.prediction;
        // Must come before the document type below, which looks into the predictions to decide
        // which defaults to leave out.
        if (u.predictions) s.predictions = *u.predictions;
        if (u.selectedDocumentType) {
            s.selectedDocumentType = *u.selectedDocumentType;
            s.docTypePredictionLoading = false;
            // Every file starts with the type's defaults where it holds no value and nothing
            // was predicted for the field (the form shows a predicted value instead).
            QVariantMap defaults = defaultValuesOf(*u.selectedDocumentType, now);
            if (s.predictions)
                for (auto it = s.predictions->begin(); it != s.predictions->end(); ++it)
                    defaults.remove(cfKey(it.key()));
            if (!defaults.isEmpty())
                for (auto& values : s.fbValues) values = withDefaults(values, defaults);
        }
        if (u.selectedLibrary) s.selectedLibrary = *u.selectedLibrary;
        // The counter's new value is the whole rebuild signal; no other state changes for it.
        if (u.trigerBuild) s.updater += 1;
    });
    // Started after the change, because both helpers read the chosen type from the state. Neither
    // is awaited, so updateState() returns before they finish.
    if (typeGiven) {
        runAutofill();
        loadLibrarySelectionItems();
    }
}

// Copies what the form holds at this moment, saved or not, whereas refreshSavedFbKeys() copies the
// last saved values. Both replace the whole map of the shown file, not single keys.
void SmartUploadCubit::saveFbKeyToState() {
    auto* f = form();
    if (!f) return;
    const QVariantMap values = f->currentValues();
    change([&](SmartUploadState& s) {
        if (s.selectedIndex >= 0 && s.selectedIndex < int(s.fbValues.size()))
            s.fbValues[s.selectedIndex] = values;
    });
}

void SmartUploadCubit::refreshSavedFbKeys() {
    auto* f = form();
    if (!f) return;
    const QVariantMap values = f->savedValues();
    change([&](SmartUploadState& s) {
        if (s.selectedIndex >= 0 && s.selectedIndex < int(s.fbValues.size()))
            s.fbValues[s.selectedIndex] = values;
    });
}

void SmartUploadCubit::customFieldValueChanged(const QVariant& value) {
    // A value of this type is a chosen library. It becomes the library of the batch at once, while
    // the field's own value follows with the delayed store below.
    if (value.userType() == qMetaTypeId<LibrarySelectionItem>()) {
        SmartUploadUpdate u;
        u.selectedLibrary = value.value<LibrarySelectionItem>();
        updateState(std::move(u));
    }
    storeLater();
}

QCoro::Task<void> SmartUploadCubit::storeLater() {
    // Only the newest change stores, so a burst of typing stores once.
    const quint64 request = ++storeRequest_;
    if (!co_await pause(kStoreDelayMs)) co_return;
    // Three quick changes take the numbers 1, 2 and 3. After their pauses the counter stands at 3,
    // so the first two leave here.
    if (request != storeRequest_) co_return;
    // Stored without building the form anew: here that would make its fields again and take
    // away the one being typed in. The names and the path follow the new record.
    refreshSavedFbKeys();
}

// Writes one field in all files. Without `overwrite` a file that already has a value for it keeps
// that value.
void SmartUploadCubit::overWriteValue(int id, const QVariant& value, bool overwrite) {
    change([&](SmartUploadState& s) {
        for (auto& values : s.fbValues)
            if (overwrite || isMissingFormValue(values.value(cfKey(id))))
                values.insert(cfKey(id), value);
    });
}

// Replaces the value of one file without looking at the old one; an index out of range is ignored.
// The form is not touched, so a caller changing the shown file has to patch it as well.
void SmartUploadCubit::overWriteValueAtIndex(int index, int id, const QVariant& value) {
    change([&](SmartUploadState& s) {
        if (index >= 0 && index < int(s.fbValues.size()))
            s.fbValues[index].insert(cfKey(id), value);
    });
}

QCoro::Task<void> SmartUploadCubit::leaveFile(int delta) {
    // With 3 files and the last one shown, 2 + 1 gives 3 and nothing happens; stepping back from
    // the first gives -1, likewise.
    const int target = state().selectedIndex + delta;
    if (target < 0 || target >= int(state().fbValues.size())) co_return;
    // The values as typed now, not as of the last save, so recent typing is kept.
    if (auto* f = form()) {
        f->save();
        const QVariantMap values = withoutEmpty(f->currentValues());
        // Stored while selectedIndex still names the file being left. After the next change the
        // same line would write these values over the target file's.
        change([&](SmartUploadState& s) { s.fbValues[s.selectedIndex] = values; });
    }
    change([&](SmartUploadState& s) { s.selectedIndex = target; });
    handleFormBuilderPageChange();
    co_return;
}

QCoro::Task<void> SmartUploadCubit::previousFile() {
    co_await leaveFile(-1);
}

QCoro::Task<void> SmartUploadCubit::nextFile() {
    co_await leaveFile(1);
}

void SmartUploadCubit::handleFormBuilderPageChange() {
    const auto& s = state();
    if (!s.selectedDocumentType) return;
    if (auto* f = form()) {
        // A file's stored map can lack the keys of its empty fields. Blanking the type's fields
        // first keeps the previous file's values from staying in them.
        QVariantMap cleared;
        for (const auto& o : s.selectedDocumentType->customFields)
            if (o.customField.customFieldId)
                cleared.insert(cfKey(*o.customField.customFieldId), {});
        f->patch(cleared);
        if (s.selectedIndex >= 0 && s.selectedIndex < int(s.fbValues.size()))
            f->patch(s.fbValues[s.selectedIndex]);
        // Saved so that savedValues() belongs to the new file; a later refreshSavedFbKeys() would
        // otherwise write the old file's values into the new slot.
        f->save();
    }
    SmartUploadUpdate u;
    u.trigerBuild = true;
    updateState(std::move(u));
}

QCoro::Task<void> SmartUploadCubit::jumpToFileWithMissingTags() {
    if (auto* f = form()) f->saveAndValidate();
    const auto& s = state();
    std::vector<int> required;
    if (s.selectedDocumentType)
        for (const auto& o : s.selectedDocumentType->customFields)
            if (o.required && o.customField.customFieldId)
                required.push_back(*o.customField.customFieldId);
    // Taken before the modulo below, which needs a count above zero.
    const int n = int(s.fbValues.size());
    if (n == 0) co_return;
    std::optional<int> targetIndex;
    for (int k = 0; k < n && !targetIndex; ++k) {
        // The search starts at the shown file and wraps around: with 4 files and index 2 it visits
        // 2, 3, 0, 1. It looks at the stored values, not at what the form holds.
        const int i = (s.selectedIndex + k) % n;
        for (int id : required)
            if (isMissingFormValue(s.fbValues[i].value(cfKey(id)))) {
                targetIndex = i;
                break;
            }
    }
    // An empty targetIndex differs from any index, so when no file lacks a value the code goes on
    // and reloads the form with the same file.
    if (targetIndex == s.selectedIndex) co_return;
    // As in leaveFile(), the form's values are stored under the old index before the index moves.
    if (auto* f = form()) {
        const QVariantMap values = withoutEmpty(f->currentValues());
        change([&](SmartUploadState& st) { st.fbValues[st.selectedIndex] = values; });
    }
    if (targetIndex) change([&](SmartUploadState& st) { st.selectedIndex = *targetIndex; });
    handleFormBuilderPageChange();
    if (!co_await pause(kStoreDelayMs)) co_return;
    if (auto* f = form()) f->saveAndValidate();
}

QCoro::Task<void> SmartUploadCubit::runAutofill() {
    // Waits first, so the type change that started this has settled. Fields that hold a value by
    // the time the metadata is read are not overwritten.
    if (!co_await pause(kAutofillDelayMs)) co_return;
    QPointer<SmartUploadCubit> self(this);
    // A copy, because the state's list can change during the waits of the loop.
    const QStringList paths = state().filePath;
    for (int i = 0; i < paths.size(); ++i) {
        EmailMeta email;
        ImageMeta exif;
        if (services_.emailMeta) email = co_await services_.emailMeta(paths[i]);
        if (!self || closed_) co_return;
        if (services_.imageMeta) exif = co_await services_.imageMeta(paths[i]);
        if (!self || closed_) co_return;
        // Files without mail or image data are passed over; one rebuild after the loop serves the
        // whole batch.
        if (email.empty() && exif.isEmpty()) continue;
        co_await updateCfsFromFileData(std::move(email), std::move(exif), i);
        if (!self || closed_) co_return;
    }
    if (!co_await pause(kStoreDelayMs)) co_return;
    SmartUploadUpdate u;
    u.trigerBuild = true;
    updateState(std::move(u));
}

QCoro::Task<void> SmartUploadCubit::updateCfsFromFileData(EmailMeta email, ImageMeta exif,
                                                          int index) {
    const auto& s = state();
    // Checked here again because the type or the number of files may have changed while the
    // metadata was being read.
    if (!s.selectedDocumentType || index < 0 || index >= int(s.fbValues.size())) co_return;
    // The shown file is judged by what its form holds now.
    QVariantMap values = s.fbValues[index];
    if (index == s.selectedIndex)
        if (auto* f = form()) values = f->currentValues();
    QVariantMap filled;
    for (const auto& o : s.selectedDocumentType->customFields) {
        const auto& f = o.customField;
        if (!f.customFieldId) continue;
        const QString key = cfKey(*f.customFieldId);
        // Only missing values are filled: typed and predicted ones stay.
        if (!isMissingFormValue(values.value(key))) continue;
        QVariant value;
        // The key set on the type's own entry for the field goes before the one on the field
        // itself.
        const auto exifKey = o.exifKey ? o.exifKey : f.exifKey;
        // Image data fills only text and date fields. For other kinds, or a date that does not
        // parse, `value` stays empty and the field is left as it is.
        if (exifKey && exif.contains(*exifKey)) {
            const QString text = exif.value(*exifKey).display;
            if (isKind(f, AutoFormFieldType::string))
                value = text;
            else if (isKind(f, AutoFormFieldType::date) || isKind(f, AutoFormFieldType::dateTime))
                if (auto dt = parseExifDateTime(text)) value = *dt;
        }
        // Comes second on purpose of order: when a field has both sources, a mail value that is
        // not empty replaces the image value.
        if (f.mailOption) {
            const auto it = email.find(*f.mailOption);
            if (it != email.end() && !isMissingFormValue(it->second)) value = it->second;
        }
        if (!isMissingFormValue(value)) filled.insert(key, value);
    }
    if (filled.isEmpty()) co_return;
    change([&](SmartUploadState& st) {
        for (auto it = filled.begin(); it != filled.end(); ++it)
            st.fbValues[index].insert(it.key(), it.value());
    });
    // The other files get their new values when they are shown, as handleFormBuilderPageChange()
    // patches the form from the stored map.
    if (index == state().selectedIndex)
        if (auto* f = form()) f->patch(filled);
}

// Turns "2023:05:14 10:20:30" into 14 May 2023, 10:20:30 local time. The split gives the date and
// the time, each is split again at the colons, and any words after these two are ignored.
std::optional<QDateTime> SmartUploadCubit::parseExifDateTime(const QString& text) {
    const QStringList parts = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 2) return std::nullopt;
    const QStringList d = parts[0].split(u':');
    const QStringList t = parts[1].split(u':');
    if (d.size() != 3 || t.size() != 3) return std::nullopt;
    bool ok = true;
    int n[6];
    // The loops stop at the first bad number, because the next successful toInt() would set `ok`
    // back to true. Seconds with a fraction, such as "30.5", count as bad.
    for (int i = 0; i < 3 && ok; ++i) n[i] = d[i].toInt(&ok);
    for (int i = 0; i < 3 && ok; ++i) n[3 + i] = t[i].toInt(&ok);
    if (!ok) {
        qDebug() << "Failed to parse date: " << text;
        return std::nullopt;
    }
    const QDate date(n[0], n[1], n[2]);
    const QTime time(n[3], n[4], n[5]);
    // "0000:00:00 00:00:00", month 13 and the like are no dates.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

// ---- predicted values ----

QCoro::Task<void> SmartUploadCubit::selectPredicted(BackEndDocTypePrediction prediction,
                                                    BackEndDocumentTypeResult type) {
    // Raised once per choice. setPredictedValues() takes the same number over and drops its
    // remaining steps when another type is picked meanwhile.
    const quint64 request = ++valuesRequest_;
    QPointer<SmartUploadCubit> self(this);
    change([](SmartUploadState& s) {
        s.docTypePredictionLoading = true;
        s.prediction.clear();
    });
    std::vector<CustomFieldPrediction> values;
    // Without the service or a file the type is still selected, just without predicted values.
    if (services_.predictTags && !state().filePath.isEmpty()) {
        auto answer = co_await services_.predictTags(
            prediction.mappingId, prediction.extractCacheId, state().filePath.front(),
            prediction.isGlobal.value_or(false));
        if (!self || closed_ || request != valuesRequest_) co_return;
        values = std::move(answer.items);
    }
    co_await setPredictedValues(std::move(values), std::move(type));
}

QCoro::Task<void> SmartUploadCubit::setPredictedValues(std::vector<CustomFieldPrediction> values,
                                                       BackEndDocumentTypeResult type) {
    // Reads the counter without raising it, so this call belongs to the selection that led to it.
    const quint64 request = valuesRequest_;
    // Two results are built side by side: `predictions` is what the form shows as predicted,
    // `formValues` is what gets stored for the file.
    QMap<int, QString> predictions;
    QVariantMap formValues;
    for (const auto& e : values) predictions.insert(e.customFieldId, e.value);
    const auto preSelected = state().preSelectedLibraryId;
    for (const auto& e : values) {
        const BackEndCustomFieldOrder* o = fieldOf(type, e.customFieldId);
        if (!o) continue;
        const int kind = o->customField.typeNumber;
        // A library the user has already settled on goes before the predicted one.
        if (kind == int(AutoFormFieldType::librarySelection) && preSelected) {
            predictions.insert(e.customFieldId, *preSelected);
        } else {
            // Field kinds outside this list are not shown as predicted.
            static const std::vector<int> kept{0, 2, 3, 4, 5, 6, 7, 9};
            if (std::find(kept.begin(), kept.end(), kind) == kept.end()) {
                predictions.remove(e.customFieldId);
            } else if (kind == int(AutoFormFieldType::select)) {
                // Letter case is ignored here, so "open" is accepted for the option "Open". A
                // select without options accepts nothing.
                bool offered = false;
                for (const auto& item : o->customField.dropdownItems.value_or(
                         std::vector<BackEndCustomFieldSelectionItem>{}))
                    offered = offered || item.text.toLower() == e.value.toLower();
                if (!offered) predictions.remove(e.customFieldId);
            }
        }
        // The service's text "null" is treated like an empty answer.
        if (!e.value.isEmpty() && e.value != QLatin1String("null"))
            formValues.insert(cfKey(e.customFieldId), e.value);
    }
    // Covers library fields for which no prediction came, as the loop above visits predicted
    // fields only.
    for (const auto& o : type.customFields)
        if (isKind(o.customField, AutoFormFieldType::librarySelection) && preSelected &&
            o.customField.customFieldId)
            predictions.insert(*o.customField.customFieldId, *preSelected);
    // Type and predictions travel in one update, so that updateState() can leave out the defaults
    // of predicted fields.
    SmartUploadUpdate u;
    u.selectedDocumentType = type;
    u.prediction = std::vector<BackEndDocTypePrediction>{};
    u.predictions = predictions;
    updateState(std::move(u));
    if (!co_await pause(kPredictedValuesPauseMs) || request != valuesRequest_) co_return;
    if (auto* f = form()) f->save();
    // The fetched values go to the one file that was predicted, over the type's defaults.
    formValues = withDefaults(
        formValues, defaultValuesOf(type, services_.clock ? services_.clock->now()
                                                          : QDateTime::currentDateTime()));
    change([&](SmartUploadState& s) {
        s.docTypePredictionLoading = false;
        // Slot 0, because selectPredicted() asked about the first path.
        if (!s.fbValues.empty()) s.fbValues[0] = formValues;
    });
    SmartUploadUpdate build;
    build.trigerBuild = true;
    updateState(std::move(build));
    if (auto* f = form()) f->patch(formValues);
    if (!co_await pause(kPredictedValuesPauseMs) || request != valuesRequest_) co_return;
    // The order matters: save() makes the patched values the saved ones, and refreshSavedFbKeys()
    // then copies exactly those into the state.
    if (auto* f = form()) f->save();
    refreshSavedFbKeys();
}

QCoro::Task<void> SmartUploadCubit::predictSelected() {
    const quint64 request = ++aiRequest_;
    QPointer<SmartUploadCubit> self(this);
    change([](SmartUploadState& s) {
        s.genAiPredictionLoading = true;
        s.prediction.clear();
    });
    // A copy, so that all answers are matched against the type they were asked for, even if the
    // selection changes during the waits.
    const auto type = state().selectedDocumentType;
    if (!type || !type->documentTypeId || !services_.predictOpenAiTags) {
        change([](SmartUploadState& s) { s.genAiPredictionLoading = false; });
        co_return;
    }
    const QStringList paths = state().filePath;
    // Sized up front, one slot per file, so an answer is found by its file's index.
    std::vector<Predicted<CustomFieldPrediction>> answers(paths.size());
    // At most four requests at a time, answers kept by file.
    for (int start = 0; start < paths.size(); start += kParallelAiRequests) {
        std::vector<QCoro::Task<Predicted<CustomFieldPrediction>>> running;
        const int end = std::min<int>(paths.size(), start + kParallelAiRequests);
        // A QCoro task runs as soon as it is created, so this loop starts the requests together
        // and the next one merely collects them in order.
        for (int i = start; i < end; ++i)
            running.push_back(services_.predictOpenAiTags(*type->documentTypeId, paths[i]));
        for (int i = start; i < end; ++i) answers[i] = co_await std::move(running[i - start]);
        if (!self || closed_ || request != aiRequest_) co_return;
    }
    for (int i = 0; i < paths.size(); ++i) {
        for (const auto& e : answers[i].items) {
            const BackEndCustomFieldOrder* o = fieldOf(*type, e.customFieldId);
            if (!o) continue;
            const QString kind = o->customField.type.toUpper();
            QVariant value = e.value;
            if (kind == QLatin1String("DATE") || kind == QLatin1String("DATETIME")) {
                // An answer that does not parse is skipped, and the file keeps the value it had.
                const QDateTime dt = QDateTime::fromString(e.value, Qt::ISODate);
                if (!dt.isValid()) continue;
                value = dt;
            } else if (kind == QLatin1String("DOUBLE") ||
                       o->customField.typeNumber == int(AutoFormFieldType::doubleNumber)) {
                bool ok = false;
                const double d = e.value.trimmed().toDouble(&ok);
                if (!ok) continue;
                // Kept as text with two decimals: "12.5" becomes "12.50". An answer with a decimal
                // comma fails the parsing above and is skipped.
                value = QString::number(d, 'f', 2);
            } else if (o->customField.typeNumber == int(AutoFormFieldType::librarySelection)) {
                // Only a library the field offers is taken.
                const auto& items = state().librarySelectionItems;
                std::optional<LibrarySelectionItem> item;
                if (items)
                    for (const auto& x : *items)
                        if (x.id1 == e.value) item = x;
                if (!item) continue;
                // This choice applies to the whole batch, so when files get different libraries
                // the last one handled remains selected. The file's own value is still stored
                // separately below.
                change([&](SmartUploadState& s) {
                    s.preSelectedLibraryId = e.value;
                    s.selectedLibrary = item;
                });
            }
            // Replaces what the file held, typed values included.
            overWriteValueAtIndex(i, e.customFieldId, value);
        }
    }
    change([](SmartUploadState& s) { s.genAiPredictionLoading = false; });
    // The answers went into the state only. Without this patch the form would keep the old values
    // and write them back at its next save.
    if (auto* f = form()) {
        const auto& s = state();
        if (s.selectedIndex >= 0 && s.selectedIndex < int(s.fbValues.size()))
            f->patch(s.fbValues[s.selectedIndex]);
        f->save();
    }
    SmartUploadUpdate u;
    u.trigerBuild = true;
    updateState(std::move(u));
}

QCoro::Task<void> SmartUploadCubit::loadLibrarySelectionItems() {
    // Raised before the checks, so a list requested for the previous type is dropped even if the
    // new type needs none.
    const quint64 request = ++libraryItemsRequest_;
    QPointer<SmartUploadCubit> self(this);
    const auto type = state().selectedDocumentType;
    // upload() tells an unset list from a loaded one: unset means the batch's library applies,
    // loaded means each file's library field decides.
    if (!type || !type->isTenantGlobal) {
        change([](SmartUploadState& s) { s.librarySelectionItems.reset(); });
        co_return;
    }
    // Leaves the current list as it is when there is no connection or service to ask.
    if (!state().selectedConnection || !services_.librarySelectionItems) co_return;
    auto items = co_await services_.librarySelectionItems(state().selectedConnection->tenantId);
    if (!self || request != libraryItemsRequest_) co_return;
    change([&](SmartUploadState& s) { s.librarySelectionItems = std::move(items); });
}

// ---- upload ----

QCoro::Task<std::optional<bool>> SmartUploadCubit::upload() {
    // A second press during a running upload does nothing. The flag is cleared by fail() or at the
    // very end, so an exit that leaves the object alive has to pass through one of them.
    if (state().uploadInProgress) co_return std::nullopt;
    QPointer<SmartUploadCubit> self(this);
    change([](SmartUploadState& s) {
        s.uploadInProgress = true;
        s.uploadError.reset();
    });
    // Uses `this`, so after a wait it may be called only once `self` has been tested.
    const auto fail = [this](std::optional<QString> error) {
        change([&](SmartUploadState& s) {
            s.uploadInProgress = false;
            s.uploadError = error;
        });
    };
    // An upload without a form skips this validation and relies on checkCanSave() further down.
    if (auto* f = form(); f && !f->saveAndValidate()) {
        // The required values left empty are named; other faults show at their fields.
        QStringList missing = state().missingRequiredFields(state().selectedIndex);
        if (state().customFilename && isMissingFormValue(f->savedValues().value("name")))
            missing << corvanta::tr("common.name");
        fail(missing.isEmpty()
                 ? std::nullopt
                 : std::optional(corvanta::tr("file_manager.smart_upload.required_missing",
                                              {missing.join(QStringLiteral(", "))})));
        co_return std::nullopt;
    }
    // The shown file's values as typed.
    if (auto* f = form()) {
        // The saved values are current here, because saveAndValidate() has just succeeded.
        const QVariantMap values = f->savedValues();
        change([&](SmartUploadState& s) {
            if (s.selectedIndex >= 0 && s.selectedIndex < int(s.fbValues.size()))
                s.fbValues[s.selectedIndex] = values;
        });
    }
    // A snapshot: the indices used from here on refer to its lists, which stay the same across the
    // waits and when queued files are later removed from the live state.
    const SmartUploadState s = state();
    if (!s.checkCanSave()) {
        // The first file from the shown one on that lacks a value, and what it lacks.
        std::optional<QString> named;
        const int n = int(s.filePath.size());
        for (int k = 0; k < n && !named; ++k) {
            // Wraps around from the shown file: with 3 files and index 1 the order is 1, 2, 0.
            const int i = (s.selectedIndex + k) % n;
            const QStringList missing = s.missingRequiredFields(i);
            if (!missing.isEmpty())
                named =
                    corvanta::tr("file_manager.smart_upload.required_missing_file",
                                 {lastSegment(s.filePath[i]), missing.join(QStringLiteral(", "))});
        }
        // `named` stays empty when saving is refused for a reason other than a required value, and
        // then no error text is set.
        fail(named);
        jumpToFileWithMissingTags();
        co_return false;
    }
    // Refers into the snapshot `s`, and the dereference relies on checkCanSave() having passed.
    const BackEndDocumentTypeResult& type = *s.selectedDocumentType;
    // One read-only copy shared by all requests, since these outlive this coroutine and its
    // snapshot.
    auto sharedType = std::make_shared<const BackEndDocumentTypeResult>(type);
    // Every file, target and repository is checked before anything is queued: all or none.
    struct Handoff {
        UploadRequest request;
        // The folder levels as the service names them.
        QStringList levels;
    };
    std::vector<Handoff> handoffs;
    UploadPlan plan;
    // One repository per chosen library for the whole batch, so that its files meet in one
    // folder chain and one set of held names.
    QHash<QString, std::shared_ptr<IFileManagerRepository>> chosen;
    const auto repositoryOfLibrary = [this, &chosen](const LibrarySelectionItem& item)
        -> QCoro::Task<std::shared_ptr<IFileManagerRepository>> {
        // The line breaks keep the parts apart: without them "a" + "bc" and "ab" + "c" would give
        // the same key.
        const QString key = item.tenantId + u'\n' + item.id1 + u'\n' + item.id2;
        if (auto known = chosen.value(key)) co_return known;
        std::shared_ptr<IFileManagerRepository> made;
        if (services_.tempRepository) made = co_await services_.tempRepository(item);
        // A null result is not remembered, so the next file with that library asks again.
        if (made) chosen.insert(key, made);
        co_return made;
    };
    // Indexed by file, like filePath and fbValues.
    const std::vector<SmartUploadTarget> targets = s.targetsOfAllFiles();
    for (int i = 0; i < s.filePath.size(); ++i) {
        const QString& path = s.filePath[i];
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile() || !info.isReadable()) {
            fail(QStringLiteral("%1 cannot be uploaded: it is missing or cannot be read")
                     .arg(lastSegment(path)));
            co_return false;
        }
        Handoff h;
        UploadRequest& r = h.request;
        for (auto it = s.fbValues[i].begin(); it != s.fbValues[i].end(); ++it) {
            if (!it.key().startsWith(QLatin1String("cf_"))) continue;
            bool ok = false;
            // "cf_12" gives 12. Keys such as "name" were skipped above, and "cf_x" fails the
            // conversion.
            const int id = it.key().mid(3).toInt(&ok);
            // Values left over from another type are dropped here, since the current type has no
            // field for them.
            if (!ok || !fieldOf(type, id) || !it->isValid() || it->isNull()) continue;
            r.customFieldValues.insert(id, s.storedValue(i, id).value_or(QString()));
        }
        r.documentType = sharedType;
        r.fromSmartUpload = true;
        r.localPath = path;
        r.selectedLibrary = s.selectedLibrary;
        // The library of the file: the type's, the one chosen for the file in its
        // library-selection field, or the one chosen for the batch.
        std::optional<LibrarySelectionItem> library;
        // A type that is not tenant-global brings its own repository. For the others a library has
        // to be found first, and if none is, the check for a repository below ends the upload.
        if (!type.isTenantGlobal) {
            r.repository = services_.repositoryOf ? services_.repositoryOf(type) : nullptr;
        } else if (s.librarySelectionItems) {
            // The first library field with an id decides, because the loop breaks after it. Its
            // value has to match the id1 of a listed library; the batch's choice is not used
            // instead.
            for (const auto& o : type.customFields)
                if (isKind(o.customField, AutoFormFieldType::librarySelection) &&
                    o.customField.customFieldId) {
                    const auto id1 = s.storedValue(i, *o.customField.customFieldId);
                    for (const auto& x : *s.librarySelectionItems)
                        if (id1 && x.id1 == *id1) library = x;
                    break;
                }
        } else {
            library = s.selectedLibrary;
        }
        if (library) {
            try {
                r.repository = co_await repositoryOfLibrary(*library);
            } catch (const std::exception& e) {
                if (self) fail(QString::fromUtf8(e.what()));
                co_return false;
            }
            // Comes before any further use of members, since the object may have gone while the
            // repository was being made.
            if (!self) co_return std::nullopt;
            r.selectedLibrary = library;
        }
        if (!r.repository) {
            fail(QStringLiteral("%1 has no target library: choose one first, or connect the "
                                "type's library")
                     .arg(lastSegment(path)));
            co_return false;
        }
        // Planned with the names the service will store: names that its cleaning makes equal
        // are numbered here, not stored over each other.
        const IFileManagerRepository& repository = *r.repository;
        // "A//B" gives the levels A and B. A level whose stored name comes out empty is left out
        // of the path.
        for (const QString& level : targets[size_t(i)].folder.split(u'/', Qt::SkipEmptyParts)) {
            const QString stored = repository.storedFolderName(level);
            if (!stored.isEmpty()) h.levels << stored;
        }
        const QString name = repository.storedFileName(targets[size_t(i)].name);
        if (name.isEmpty()) {
            fail(QStringLiteral("%1 has no usable name: \"%2\"")
                     .arg(lastSegment(path), targets[size_t(i)].name));
            co_return false;
        }
        // Names have to differ only within the same tenant, library and folder, so equal names in
        // different folders keep their form.
        const QString folderKey =
            repository.tenantId() + u'\n' + repository.driveId() + u'\n' + h.levels.join(u'/');
        // The file's index goes along, because the plan groups files by folder and the way back to
        // the handoff would otherwise be lost.
        addToPlan(plan, folderKey, {name, path, i});
        r.changedPredictions = s.changedPredictionGuids;
        r.waitUntilFinished = false;
        // Each pass through the loop either adds one handoff or ends the upload, so handoffs[i]
        // belongs to filePath[i]. The plan's index and queuedFiles depend on this.
        handoffs.push_back(std::move(h));
    }
    // Runs once all files are in the plan, as a clash shows only when the folder's list is
    // complete.
    makeNamesUnique(plan);
    for (const auto& [folder, list] : plan)
        for (const auto& m : list) handoffs[m.index].request.filename = m.fileName;
    const QString batch =
        services_.registerBatch ? services_.registerBatch(s.filePath.size() > 1) : QString();
    // The dialog closes long before the transfers end: once every file of the batch has ended,
    // the stored ones are confirmed (a failed one has its own error toast from the queue).
    auto outcome = std::make_shared<BatchOutcome>();
    // If the third of 5 files cannot be queued, k is 2 and 3 files are written off at once. The
    // remaining 2 are confirmed when their transfers end.
    outcome->left = int(handoffs.size());
    // Copied out so that the finish callbacks need nothing from this object, which may be gone
    // when they run.
    const auto toast = services_.toast;
    std::vector<int> queuedFiles;
    for (size_t k = 0; k < handoffs.size(); ++k) {
        Handoff& h = handoffs[k];
        UploadRequest& r = h.request;
        r.smartPathComponents = h.levels;
        if (!batch.isEmpty()) r.uploadBatchId = batch;
        std::function<void(const std::optional<FileManagerFile>&)> attach;
        // Both ids are needed for a task link. The lambda captures copies of the services, the ids
        // and the repository for the same reason as above.
        if (taskId_ && taskBoardId_) {
            auto repository = r.repository;
            attach = [services = services_, task = *taskId_, board = *taskBoardId_,
                      repository](const std::optional<FileManagerFile>& file) {
                attachToTask(services, task, board, repository, file);
            };
        }
        r.onFinished = [toast, outcome, attach,
                        name = r.filename](const std::optional<FileManagerFile>& file) {
            if (attach) attach(file);
            // The name reported for the stored file is preferred to the planned one. It is added
            // before ended(), because the last call reads the list.
            if (file) outcome->stored << (file->name.isEmpty() ? name : file->name);
            outcome->ended(1, toast);
        };
        if (!services_.uploadFile) continue;
        // Copied now, since `r` is moved away in the call and the error message still needs the
        // path.
        const QString localPath = r.localPath;
        try {
            co_await services_.uploadFile(std::move(r));
        } catch (const std::exception& e) {
            // The files from this one on never start.
            outcome->ended(int(handoffs.size() - k), toast);
            if (!self) co_return false;
            // Said exactly: which files are queued (and leave the batch, so that a second
            // press does not send them twice) and which are not.
            QStringList queuedNames;
            QStringList left;
            for (int index : queuedFiles) queuedNames << lastSegment(s.filePath[index]);
            for (size_t j = k; j < handoffs.size(); ++j) left << lastSegment(s.filePath[int(j)]);
            QString message =
                QStringLiteral("%1: %2").arg(lastSegment(localPath), QString::fromUtf8(e.what()));
            if (!queuedNames.isEmpty())
                message += QStringLiteral(". Queued: %1. Not queued: %2")
                               .arg(queuedNames.join(QStringLiteral(", ")),
                                    left.join(QStringLiteral(", ")));
            // The form goes on showing its file where it stays; when that file left, it shows
            // the first one that did not, with that file's values: the form's values are
            // written back into the shown file's slot on the next press.
            const int shown = state().selectedIndex;
            const bool shownLeft =
                std::find(queuedFiles.begin(), queuedFiles.end(), shown) != queuedFiles.end();
            // Example: files 0 and 1 are queued and the third fails. If file 3 is shown, `before`
            // is 2 and it moves to index 1; if file 1 is shown, `before` is 1 and the index
            // becomes 0, the first file that stayed.
            const int before = int(std::count_if(queuedFiles.begin(), queuedFiles.end(),
                                                 [shown](int index) { return index < shown; }));
            change([&](SmartUploadState& st) {
                // queuedFiles is in ascending order, so removing from the back keeps the indices
                // still to be handled correct.
                for (auto it = queuedFiles.rbegin(); it != queuedFiles.rend(); ++it) {
                    st.filePath.removeAt(*it);
                    st.fbValues.erase(st.fbValues.begin() + *it);
                }
                // The shown file, or the first after it that stayed.
                const int last = std::max(0, int(st.filePath.size()) - 1);
                st.selectedIndex = std::clamp(shown - before, 0, last);
            });
            // Runs after the lists and the index are updated, because it fills the form from the
            // slot at the new index.
            if (shownLeft) handleFormBuilderPageChange();
            fail(message);
            co_return false;
        }
        queuedFiles.push_back(int(k));
        if (!self) co_return true;
    }
    change([](SmartUploadState& st) { st.uploadInProgress = false; });
    // True means that the files were handed over, not that they are stored; later failures do not
    // come back through this result.
    co_return true;
}

// Takes its arguments by value and uses no member, because it runs from a finish callback after
// the cubit may have been destroyed. A failed upload arrives without a file and ends at the first
// check.
QCoro::Task<void> SmartUploadCubit::attachToTask(SmartUploadServices services, QString taskId,
                                                 int boardId,
                                                 std::shared_ptr<IFileManagerRepository> repository,
                                                 std::optional<FileManagerFile> uploaded) {
    if (!uploaded || !repository || !services.mapDocumentToTask) co_return;
    const QString driveId = repository->info().lib.id;
    const QString tenantId = repository->info().tenantIdText();
    // The link to the task is made first and does not depend on the record lookup. Without a
    // record the file is linked, but addFileToItem is not called.
    co_await services.mapDocumentToTask(uploaded->id, uploaded->name, taskId, driveId, tenantId);
    if (!services.documentRecord) co_return;
    // Looked up by the library's id, which the connection registry knows (a personal drive's
    // repository names its drive "me").
    auto records = co_await services.documentRecord(driveId, uploaded->id, tenantId);
    if (records.empty() || !services.addFileToItem) co_return;
    services.addFileToItem(taskId, boardId, records.front());
}

}  // namespace corvanta
