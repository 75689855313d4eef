/*
 * Drives the properties dialog of one item: it reads the document type, record, file, preview and
 * stored values, takes edits, and saves them together with attached files. Opening an item runs
 * init(), which raises generation_; the loading steps compare their own copy with it after a wait
 * and drop answers meant for an earlier item. Because the dialog can be destroyed during a wait, a
 * QPointer is checked before members are touched again. Edits live in `values`, the stored state
 * in `referenceValues`, and save() sends the difference.
 */
#include "features/properties/cubit/properties_view/properties_view_cubit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

#include "features/file_manager/utils/item_names.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/models/custom_field_type.h"

namespace corvanta {
namespace {

// Compared with the file size by "<=", so a PDF of exactly 5,000,000 is still downloaded for the
// app, and one of 5,000,001 goes to the preview address if the repository offers one.
constexpr qint64 kInAppPdfLimit = 5'000'000;

// Runs on by itself: a started task keeps going when its handle is dropped.
void propertiesDetach(QCoro::Task<void>&& task) {
    QCoro::Task<void> dropped = std::move(task);
}

int kindOf(const BackEndCustomFieldOrder& order) {
    return order.customField.typeNumber;
}

bool isDateKind(int kind) {
    return kind == int(AutoFormFieldType::date) || kind == int(AutoFormFieldType::dateTime) ||
           kind == int(AutoFormFieldType::time);
}

// A stored text as the form holds it for the field's kind; `unreadable` when the kind cannot
// read it (the text is kept as it is).
QVariant storedValue(int kind, const QString& text, bool* unreadable) {
    *unreadable = false;
    // Empty text becomes an invalid QVariant, not an empty string, so that callers can recognise
    // "no value" with isValid().
    if (text.isEmpty()) return QVariant();
    // Only "true", in upper or lower case, reads as true. Other text such as "1" or "yes" reads as
    // false and is not reported as unreadable.
    if (kind == int(AutoFormFieldType::boolean))
        return QVariant(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    if (isDateKind(kind)) {
        const QDateTime parsed = custom_field_value::parseIsoDate(text);
        // The form holds dates in local time, so the day can differ from the stored one: 22:30 UTC
        // becomes 00:30 of the next day in a zone two hours ahead.
        if (parsed.isValid()) return QVariant(parsed.toLocalTime());
        *unreadable = true;
        return QVariant(text);
    }
    return QVariant(text);
}

// Accepts a comma or a point as the decimal sign and writes the number in the default locale, with
// two digits when the field sets none: "7,5" becomes "7.50" in an English locale. Text with both
// signs does not parse, since "1.234,50" turns into "1.234.50", and is returned unchanged.
QString formatNumber(const BackEndCustomFieldOrder& order, const QString& text) {
    bool ok = false;
    const double number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) return text;
    return QLocale().toString(number, 'f', order.customField.decimalDigits.value_or(2));
}

}  // namespace

// Builds the first state from the arguments in one piece and reads nothing from the backend; that
// begins with start(). Only initialValues is moved out of `args`, so the other members can still
// be read in the body.
PropertiesViewCubit::PropertiesViewCubit(PropertiesArgs args, PropertiesServices services,
                                         std::unique_ptr<PropertiesNavigation> navigation,
                                         QObject* parent)
    : Cubit<PropertiesViewState>(PropertiesViewState{}, parent),
      services_(std::move(services)),
      navigation_(std::move(navigation)),
      initialValues_(std::move(args.initialValues)),
      self_(this) {
    PropertiesViewState s;
    s.docLibId = args.docLibId;
    // The chat wins when both flags are set, and the tags tab is the default when neither is.
    s.selectedTabIndex = args.openChat ? kChatTab : args.filesTabSelected ? kFilesTab : kTagsTab;
    s.isMobile = args.isMobile;
    s.tenantId = args.tenantId;
    // An explicitly passed id goes before the id of the passed file; with neither, the id stays
    // empty.
    s.fileId = args.fileId ? args.fileId : args.file ? std::optional(args.file->id) : std::nullopt;
    s.file = args.file;
    s.externalFile = args.backEndFile;
    s.navigationIndex = args.currentIndex;
    s.docType = args.docType;
    s.taskBoard = args.taskBoard;
    if (s.docLibId && services_.repository) s.repo = services_.repository(*s.docLibId, s.tenantId);
    // Second attempt, for when no library id was passed or the first lookup gave nothing: the
    // record names its own library and tenant.
    if (!s.repo && s.externalFile && services_.repository) s.repo = repositoryOf(*s.externalFile);
    // The preset values (a task board's status) are the new item's values.
    s.values = initialValues_;
    replaceState(std::move(s));
}

PropertiesViewCubit::~PropertiesViewCubit() = default;

std::shared_ptr<IFileManagerRepository> PropertiesViewCubit::repositoryOf(
    const BackEndExternalDocumentResult& r) {
    if (!services_.repository) return nullptr;
    const std::optional<QString> tenant =
        r.library ? std::optional(r.library->tenantId) : std::nullopt;
    return services_.repository(r.documentLibraryGuid, tenant);
}

// Takes the first source that has an answer: the tenant of the state, then the library of the
// record, then the repository. An empty tenant in the state counts as missing, so the search goes
// on to the next source.
std::optional<QString> PropertiesViewCubit::connectionId() const {
    const auto& s = state();
    if (s.tenantId && !s.tenantId->isEmpty()) return s.tenantId;
    if (s.externalFile && s.externalFile->library) return s.externalFile->library->tenantId;
    if (s.repo) return s.repo->tenantId();
    return std::nullopt;
}

bool PropertiesViewCubit::isLocal() const {
    // Without an isLocal service the item counts as not local, and the backend steps run.
    return services_.isLocal && services_.isLocal(state().docLibId, connectionId());
}

void PropertiesViewCubit::start() {
    propertiesDetach(init());
}

QCoro::Task<void> PropertiesViewCubit::init() {
    // Raised before the first wait, so steps of an earlier run that are still waiting find a
    // different number and stop without touching the new item's state.
    const quint64 generation = ++generation_;
    QPointer<PropertiesViewCubit> guard(this);
    co_await loadItem(generation);
    if (!guard || generation != generation_) co_return;
    // Reached only by the newest run. The detached loads of preview, subscription and attached
    // documents may still be going on when `loading` falls.
    change([](PropertiesViewState& s) { s.loading = false; });
}

// The order matters. The type comes first because defaults and the conversion of stored values
// need its fields; the record comes next because the file and the attached documents depend on it;
// the stored values come last and are waited for, so init() ends after them.
QCoro::Task<void> PropertiesViewCubit::loadItem(quint64 generation) {
    QPointer<PropertiesViewCubit> guard(this);
    const bool local = isLocal();
    // The document type and its fields.
    if (!local || isNewItem(state())) {
        std::optional<BackEndDocumentTypeResult> type = state().docType;
        // A type passed in by the caller is used as it is and not asked for again; a new item has
        // no document to ask by.
        if (!type && !isNewItem(state()) && services_.backend) {
            const std::optional<QString> id =
                state().fileId         ? state().fileId
                : state().file         ? std::optional(state().file->id)
                : state().externalFile ? std::optional(state().externalFile->documentGuid)
                                       : std::nullopt;
            try {
                if (id) {
                    const QString documentId = *id;
                    const std::optional<QString> tenant = connectionId();
                    type = co_await services_.backend->getDocumentTypeByDocId(documentId, tenant);
                }
            } catch (const std::exception& e) {
                // A failed read is only logged. The type then stays empty and the rest of the item
                // is still loaded.
                qWarning().noquote() << "The document type could not be read:" << e.what();
            }
            if (!guard || generation != generation_) co_return;
        }
        // The fields are set together with the type, also when there is none, so `customFields`
        // cannot keep the fields of another type.
        change([&](PropertiesViewState& s) {
            s.docType = type;
            s.customFields = type ? std::optional(type->customFields) : std::nullopt;
        });
        applyDefaults();
    }
    // The backend record.
    if (!local) {
        co_await loadRecord(generation);
        if (!guard || generation != generation_) co_return;
    }
    // The file of a backend record (also of one read just now, for a link to a document).
    if (!state().file && state().externalFile && state().fileId && hasDocument(state()) &&
        state().repo) {
        try {
            auto repo = state().repo;
            const QString fileId = *state().fileId;
            const auto file = co_await repo->getFile(fileId);
            if (!guard || generation != generation_) co_return;
            // A file that was not found leaves the state as it is; the preview and the
            // subscription, which need a file, are then skipped.
            if (file) change([&](PropertiesViewState& s) { s.file = file; });
        } catch (const std::exception& e) {
            qWarning().noquote() << "The file could not be read:" << e.what();
        }
        if (!guard || generation != generation_) co_return;
    }
    // Not waited for: a slow download must not hold back the values. The generation goes along so
    // that a late preview of the previous item is dropped.
    propertiesDetach(loadPreview(generation));
    if (!local && state().file) propertiesDetach(loadSubscription(generation));
    if (!local) propertiesDetach(loadMappedDocuments());
    if (!local && !isNewItem(state())) co_await getCustomFieldValues();
}

// Used while an item opens and again after a save. The new record replaces the old one as a whole,
// apart from the parts carried over below, so whatever else must survive a second read has to be
// copied there too.
QCoro::Task<void> PropertiesViewCubit::loadRecord(quint64 generation) {
    if (!state().fileId || !state().docLibId || !services_.backend) co_return;
    QPointer<PropertiesViewCubit> guard(this);
    try {
        QStringList ids;
        ids.append(*state().fileId);
        const QString library = *state().docLibId;
        const std::optional<QString> tenant = connectionId();
        const auto records =
            co_await services_.backend->getExternalDocumentsByIds(library, ids, tenant);
        // An empty answer keeps the record already shown, for example the one that came with a
        // search hit.
        if (!guard || generation != generation_ || records.empty()) co_return;
        BackEndExternalDocumentResult record = records.front();
        change([&](PropertiesViewState& s) {
            if (s.externalFile) {
                // Markup edited meanwhile stays, and so do the attached documents, which are
                // read on their own.
                if (s.hasChanges) record.markup = s.externalFile->markup;
                if (!record.mappedDocuments)
                    record.mappedDocuments = s.externalFile->mappedDocuments;
            }
            s.externalFile = record;
            if (!s.repo) s.repo = repositoryOf(record);
        });
    } catch (const std::exception& e) {
        qWarning().noquote() << "The backend record could not be read:" << e.what();
    }
}

void PropertiesViewCubit::applyDefaults() {
    // Defaults fill a new item's empty fields; a stored item shows what is stored.
    if (!isNewItem(state()) || !state().customFields) return;
    // A supplied clock goes before the system clock, and one reading serves the whole pass, so
    // several "[today]" fields get the same moment.
    const QDateTime now = services_.now ? services_.now() : QDateTime::currentDateTime();
    change([&](PropertiesViewState& s) {
        for (const BackEndCustomFieldOrder& order : *s.customFields) {
            if (!order.customField.customFieldId || !order.defaultValue) continue;
            const QString key = fieldKey(*order.customField.customFieldId);
            // A preset value or one already entered wins over the default. This makes it harmless
            // to run the method again when updateState() sets a type: only fields that are still
            // empty are filled.
            if (initialValues_.contains(key) || valueText(s.values.value(key))) continue;
            const int kind = kindOf(order);
            const QString text = *order.defaultValue;
            if (kind == int(AutoFormFieldType::date) && text == QLatin1String("[today]")) {
                s.values[key] = now;
                continue;
            }
            // For kinds other than date the marker is skipped, as it would otherwise be entered as
            // the literal text "[today]".
            if (text == QLatin1String("[today]")) continue;
            // The default of a select must equal the text of one of its options: with "Open" and
            // "Paid", "Open" is entered, while "Closed" leaves the field empty.
            if (kind == int(AutoFormFieldType::select)) {
                const auto& items = order.customField.dropdownItems;
                const bool known =
                    items && std::any_of(items->begin(), items->end(),
                                         [&](const auto& o) { return o.text == text; });
                if (!known) continue;
            }
            bool unreadable = false;
            const QVariant value = storedValue(kind, text, &unreadable);
            // A default that cannot be read is left out, whereas getCustomFieldValues() keeps
            // unreadable stored text, since that is the user's data.
            if (!unreadable && value.isValid()) s.values[key] = value;
        }
    });
}

// Reads the stored values and makes them the new base for comparison. Runs while an item opens and
// again after a save, so two calls can overlap. On failure the values stay untouched and
// valuesError is set, which makes save() refuse until a later read succeeds.
QCoro::Task<void> PropertiesViewCubit::getCustomFieldValues() {
    const auto documentId = documentIdOf(state());
    if (!documentId || !services_.backend) co_return;
    // Numbers the calls for one item, which the generation alone cannot tell apart: if call 3
    // answers after call 4 has started, its answer is dropped.
    const quint64 request = ++valuesRequest_;
    const quint64 generation = generation_;
    QPointer<PropertiesViewCubit> guard(this);
    change([](PropertiesViewState& s) {
        s.valuesLoading = true;
        s.valuesError.reset();
    });
    std::map<QString, std::vector<BackEndcustomFieldValueResult>> answer;
    std::optional<QString> error;
    try {
        QStringList ids;
        ids.append(*documentId);
        const std::optional<QString> tenant = connectionId();
        answer = co_await services_.backend->loadCustomFieldValues(ids, tenant);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // An outdated answer leaves valuesLoading alone, because a newer request may still be running
    // and will end it.
    if (!guard || request != valuesRequest_ || generation != generation_) co_return;
    if (error) {
        qWarning().noquote() << "The stored values could not be read:" << *error;
        change([&](PropertiesViewState& s) {
            s.valuesLoading = false;
            s.valuesError = *error;
        });
        co_return;
    }
    QVariantMap loaded;
    QStringList unreadable;
    const auto& orders = state().customFields;
    // For a document missing from the answer, operator[] creates an empty list, so an item without
    // stored values passes through here normally and gets its empty entries further down.
    for (const BackEndcustomFieldValueResult& stored : answer[*documentId]) {
        const std::optional<int> id = stored.field.customFieldId;
        if (!id) continue;
        const BackEndCustomFieldOrder* order = nullptr;
        if (orders)
            for (const auto& o : *orders)
                if (o.customField.customFieldId == id) order = &o;
        // The definition in the document type decides the kind; the kind sent along with the value
        // serves only for fields the type does not have.
        const int kind = order ? kindOf(*order) : stored.field.typeNumber;
        if (kind == int(AutoFormFieldType::select)) {
            const auto& items = order ? order->customField.dropdownItems : std::nullopt;
            const bool known =
                items && std::any_of(items->begin(), items->end(),
                                     [&](const auto& o) { return o.text == stored.value; });
            // A stored choice that is no longer among the options is left out, and the form shows
            // the field as empty. A select outside the type has no options to match and is left
            // out as well.
            if (!known) continue;
        }
        bool bad = false;
        loaded[fieldKey(*id)] = storedValue(kind, stored.value, &bad);
        // The raw text stays in `loaded`; the key is remembered until setValue() replaces the
        // value.
        if (bad) unreadable.append(fieldKey(*id));
    }
    // Fields of the type without a stored value get an invalid QVariant, so form and reference
    // hold an entry for each field that has an id.
    if (orders)
        for (const auto& o : *orders)
            if (o.customField.customFieldId &&
                !loaded.contains(fieldKey(*o.customField.customFieldId)))
                loaded[fieldKey(*o.customField.customFieldId)] = QVariant();
    change([&](PropertiesViewState& s) {
        s.valuesLoading = false;
        s.referenceValues = loaded;
        // Edits the user made while the values loaded stay.
        QVariantMap merged = loaded;
        // With changes pending, what the form holds goes over what was loaded: {A: 1, B: 2} loaded
        // and {A: 5} in the form gives {A: 5, B: 2}. The reference stays {A: 1, B: 2}, so A is
        // still seen as changed. Without changes the loaded values replace the form's.
        if (s.hasChanges && s.referenceValues)
            for (auto it = s.values.cbegin(); it != s.values.cend(); ++it)
                merged[it.key()] = it.value();
        s.values = s.hasChanges ? merged : loaded;
        s.unreadableValues = unreadable;
        ++s.updater;
    });
}

// Runs only once there is a record to attach the documents to, which is why loadItem() starts it
// after loadRecord(). The tenant of the record's library goes before connectionId(), which would
// prefer the tenant of the state.
QCoro::Task<void> PropertiesViewCubit::loadMappedDocuments() {
    if (!state().externalFile || !services_.backend) co_return;
    const quint64 generation = generation_;
    QPointer<PropertiesViewCubit> guard(this);
    const QString id = state().fileId.value_or(state().externalFile->documentGuid);
    const std::optional<QString> tenant =
        state().externalFile->library ? std::optional(state().externalFile->library->tenantId)
                                      : connectionId();
    const auto mapped = co_await services_.backend->getMappedDocuments(id, tenant);
    // The record is checked again after the wait, because the answer is written into it. No answer
    // leaves the attached documents as they were.
    if (!guard || generation != generation_ || !mapped || !state().externalFile) co_return;
    change([&](PropertiesViewState& s) { s.externalFile->mappedDocuments = *mapped; });
}

// On failure `subscribed` keeps no value, which means unknown rather than "no";
// changeSubscription() does nothing as long as that is so.
QCoro::Task<void> PropertiesViewCubit::loadSubscription(quint64 generation) {
    if (!services_.backend || !state().file) co_return;
    QPointer<PropertiesViewCubit> guard(this);
    const QString id = state().file->id;
    const QString drive = state().docLibId.value_or(QString());
    const std::optional<QString> tenant =
        state().externalFile && state().externalFile->library
            ? std::optional(state().externalFile->library->tenantId)
            : connectionId();
    try {
        const bool subscribed =
            co_await services_.backend->getSubscriptionStatus(id, drive, tenant);
        if (!guard || generation != generation_) co_return;
        change([&](PropertiesViewState& s) { s.subscribed = subscribed; });
    } catch (const std::exception& e) {
        qWarning().noquote() << "The subscription could not be read:" << e.what();
    }
}

QCoro::Task<void> PropertiesViewCubit::changeSubscription() {
    const auto& s0 = state();
    // Refuses while the current status is unknown and while an earlier change is on its way, so a
    // quick second click sends no second request.
    if (!services_.backend || !s0.file || !s0.subscribed || s0.subscribeBusy) co_return;
    QPointer<PropertiesViewCubit> guard(this);
    const quint64 generation = generation_;
    const QString id = s0.file->id;
    const QString drive = s0.docLibId.value_or(QString());
    const std::optional<QString> tenant = connectionId();
    change([](PropertiesViewState& s) { s.subscribeBusy = true; });
    std::optional<bool> answer;
    try {
        answer = co_await services_.backend->changeSubscriptionStatus(id, drive, tenant);
    } catch (const std::exception& e) {
        qWarning().noquote() << "The subscription could not be changed:" << e.what();
    }
    // The generation is not tested here, because subscribeBusy has to fall even when another item
    // is shown by now. Only the answer itself is tied to the item it was asked for.
    if (!guard) co_return;
    change([&](PropertiesViewState& s) {
        s.subscribeBusy = false;
        if (answer && generation == generation_) s.subscribed = *answer;
    });
    if (!answer) Q_EMIT message(QStringLiteral("properties.subscription_failed"));
}

// Takes the first route that fits: a download for a PDF, the preview address, then the preview
// image. The state is copied, so the choice and the error handling refer to the same item even
// when the state changes during the wait.
QCoro::Task<void> PropertiesViewCubit::loadPreview(quint64 generation) {
    const auto s = state();
    if (!s.file || !s.fileId || !hasDocument(s)) co_return;
    QPointer<PropertiesViewCubit> guard(this);
    const auto repo = s.repo;
    const FileManagerFile file = *s.file;
    const bool uri = repo && repo->previewUriSupported(file);
    try {
        // Size matters only when there is an alternative. A PDF of 6,000,000 goes to the preview
        // address if the repository supports one, and is downloaded all the same if it does not.
        if (isPdf(s) && (file.size <= kInAppPdfLimit || !uri)) {
            if (!services_.downloadForViewing) co_return;
            change([](PropertiesViewState& n) {
                // The old path and error go first, so a refresh does not show the earlier result
                // while the download runs.
                n.pdfPath.reset();
                n.pdfError.reset();
            });
            const auto path = co_await services_.downloadForViewing(file, repo);
            if (!guard || generation != generation_) co_return;
            change([&](PropertiesViewState& n) {
                n.pdfPath = path;
                if (!path) n.pdfError = QStringLiteral("properties.pdf_failed");
            });
        } else if (uri) {
            const auto url = co_await repo->loadPreviewUri(file.id);
            if (!guard || generation != generation_) co_return;
            change([&](PropertiesViewState& n) { n.previewUrl = url; });
        } else if (repo && repo->previewPngSupported(file)) {
            const auto image = co_await repo->loadPreviewImage(file.id);
            if (!guard || generation != generation_) co_return;
            if (image) {
                // A local file goes before the delivered bytes, which remain the fallback when it
                // cannot be opened.
                QByteArray bytes = image->bytes.value_or(QByteArray());
                if (image->localFile) {
                    QFile f(*image->localFile);
                    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
                }
                change([&](PropertiesViewState& n) { n.previewImage = bytes; });
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "The preview could not be loaded:" << e.what();
        // Only a PDF shows its failure in the state; for the other routes the log entry is all.
        // The checks keep a late failure from marking another item.
        if (guard && generation == generation_ && isPdf(s))
            change([](PropertiesViewState& n) {
                n.pdfError = QStringLiteral("properties.pdf_failed");
            });
    }
}

QCoro::Task<void> PropertiesViewCubit::refreshPreview() {
    // Uses the current generation without raising it, so loads already running for the item carry
    // on.
    co_await loadPreview(generation_);
}

// Applies only the members that are set; an unset one means "leave as it is". The type can
// therefore be emptied only by clearType, and since that is handled first, one call may clear the
// old type and set a new one.
void PropertiesViewCubit::updateState(Update u) {
    change([&](PropertiesViewState& s) {
        if (u.clearType) {
            s.docType.reset();
            s.customFields.reset();
        }
        if (u.customFields) s.customFields = u.customFields;
        if (u.docType) s.docType = u.docType;
        if (u.externalFile) s.externalFile = u.externalFile;
        if (u.file) s.file = u.file;
        if (u.hasChanges) s.hasChanges = *u.hasChanges;
        if (u.isMobile) s.isMobile = *u.isMobile;
        if (u.navigationIndex) s.navigationIndex = u.navigationIndex;
        if (u.selectedTabIndex) s.selectedTabIndex = *u.selectedTabIndex;
        if (u.subscribed) s.subscribed = u.subscribed;
        if (u.repo) s.repo = u.repo;
        if (u.trigerBuild) ++s.updater;
    });
    // Runs after the change because applyDefaults() reads `customFields` from the state; the
    // fields of the new type have to come in this call or an earlier one.
    if (u.docType && isNewItem(state())) applyDefaults();
}

void PropertiesViewCubit::setValue(const QString& key, const QVariant& value) {
    // value() gives an invalid QVariant both for a missing key and for a stored empty value. The
    // contains() test tells them apart, so the first empty value for a key is still recorded.
    if (state().values.value(key) == value && state().values.contains(key)) return;
    change([&](PropertiesViewState& s) {
        s.values[key] = value;
        s.unreadableValues.removeAll(key);
        // Only ever raises the mark: typing the original value again leaves it set, since it may
        // also stand for an attached file or an edited description.
        s.hasChanges = !changedValues(s.values, s.referenceValues).empty() || s.hasChanges;
    });
}

// The suggested value is always entered. The linked field follows only when both its id and its
// value were sent and the shown type has such a field.
void PropertiesViewCubit::applySuggestion(const QString& key, const QString& value,
                                          std::optional<int> mappedCustomField,
                                          std::optional<QString> mappedValue) {
    setValue(key, value);
    if (!mappedCustomField || !mappedValue || !state().customFields) return;
    // Only an editable field of the shown type takes the linked value.
    for (const auto& order : *state().customFields)
        if (order.customField.customFieldId == mappedCustomField && !order.workflowManaged)
            setValue(fieldKey(*mappedCustomField), *mappedValue);
}

// A move needs a known position, an item on show, a list that is not busy and no save under way.
// With three entries, next is possible from positions 0 and 1, and previous from 1 and 2.
bool PropertiesViewCubit::canNavigate(bool next) const {
    const auto& s = state();
    if (!navigation_ || !s.navigationIndex || s.saveInProgress) return false;
    if (navigation_->busy()) return false;
    if (!s.file && !s.externalFile) return false;
    const int at = *s.navigationIndex;
    return next ? at + 1 < navigation_->count() : at > 0;
}

// Clears what belongs to the previous item and sets the new one within a single change(), so
// values of one item are not shown with the name of another. init() afterwards reads what was
// cleared. Per-item fields added to the state need a reset here too.
void PropertiesViewCubit::showEntry(const PropertiesNavigationEntry& entry, int position) {
    change([&](PropertiesViewState& s) {
        s.docType.reset();
        s.customFields.reset();
        s.values.clear();
        s.referenceValues.reset();
        s.valuesError.reset();
        s.unreadableValues.clear();
        s.hasChanges = false;
        s.previewUrl.reset();
        s.previewImage.reset();
        s.pdfPath.reset();
        s.pdfError.reset();
        s.subscribed.reset();
        ++s.cfListKey;
        s.navigationIndex = position;
        // Files of a listing share its library, so library, tenant and repository stay. A search
        // hit can come from anywhere and brings its own.
        if (entry.file) {
            s.file = entry.file;
            s.fileId = entry.file->id;
            s.externalFile.reset();
        } else if (entry.record) {
            const auto& r = *entry.record;
            s.docLibId = r.documentLibraryGuid;
            s.tenantId = r.library ? std::optional(r.library->tenantId) : std::nullopt;
            s.fileId = r.documentGuid;
            s.externalFile = r;
            s.file.reset();
            auto repo = repositoryOf(r);
            if (repo) s.repo = repo;
        }
    });
    propertiesDetach(init());
}

QCoro::Task<void> PropertiesViewCubit::navigateDocuments(bool next) {
    // The position known to the state is only the starting guess; without one there is nothing to
    // step from.
    if (!navigation_ || !state().navigationIndex) co_return;
    QPointer<PropertiesViewCubit> guard(this);
    // The listing may have changed since: the item is found by its id.
    int at = *state().navigationIndex;
    if (const auto id = documentIdOf(state()))
        if (const auto found = navigation_->indexOf(*id)) at = *found;
    const int step = next ? 1 : -1;
    // Bounded: each position is looked at once.
    for (int target = at + step; target >= 0 && target < navigation_->count(); target += step) {
        if (navigation_->isSearch()) {
            // True when the step crosses a page edge. With pages of 60, next from 59 leads to 60
            // on page 1, and previous from 60 leads to 59 on page 0.
            const bool boundary = next ? (at + 1) % PropertiesNavigation::kPageSize == 0
                                       : at % PropertiesNavigation::kPageSize == 0;
            if (boundary || !navigation_->at(target)) {
                if (boundary)
                    change([](PropertiesViewState& s) {
                        s.fileId.reset();
                        s.file.reset();
                    });
                // The page of the target is loaded first, then the one before it: target 120 gives
                // page 2 and then page 1. Page 0 has no predecessor.
                const int page = target / PropertiesNavigation::kPageSize;
                co_await navigation_->loadPage(page);
                if (!guard) co_return;
                if (page > 0) {
                    co_await navigation_->loadPage(page - 1);
                    if (!guard) co_return;
                }
            }
        }
        // Read only after the loading, which may have filled the slot. If it is still empty the
        // user is told and the move ends.
        const auto entry = navigation_->at(target);
        if (!entry) {
            Q_EMIT message(QStringLiteral("properties.item_not_loaded"));
            co_return;
        }
        if (entry->isFolder) {
            // `at` moves along with the folder, so the page edge test of the next round starts
            // from the folder and not from the item left behind.
            at = target;
            change([&](PropertiesViewState& s) { s.navigationIndex = target; });
            continue;
        }
        // Raised before the state changes, so that no load of the old item counts as current in
        // between; init() raises it once more.
        generation_++;
        showEntry(*entry, target);
        co_return;
    }
}

// Makes a value usable as one part of a file or folder name. Separators, control characters and
// characters reserved in file names become "_", so "a/b:c" gives "a_b_c". Repeated dots are then
// reduced in a loop, because a single pass over "..." would still leave "..". As an example,
// "..\x" becomes ".._x", then "._x", then "_x".
QString PropertiesViewCubit::cleanPathValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) {
            out += u'_';
            continue;
        }
        if (QStringLiteral(":*?\"<>|").contains(c)) {
            out += u'_';
            continue;
        }
        out += c;
    }
    // No segment may walk up or hide.
    while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("."));
    // Outer blanks go before the leading dots, otherwise the dot in " .x" would not be at the
    // start. The result can be empty, and callers have to allow for that.
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    return out;
}

// Replaces the "[[!id]]" marks of a naming or path template with the form's current values. With
// "Invoice [[!11]]", the value "A/B" gives "Invoice A_B"; if field 11 is empty and called
// Customer, the result is "Invoice 'Customer'". Without a document type the text is returned
// unchanged.
QString PropertiesViewCubit::replaceTemplateWihtCustomField(const QString& text,
                                                            bool isPathTemplate,
                                                            const QString& libraryName) const {
    const auto& s = state();
    if (!s.docType) return text;
    QString out = text;
    for (const BackEndCustomFieldOrder& order : s.docType->customFields) {
        if (!order.customField.customFieldId) continue;
        const int id = *order.customField.customFieldId;
        const QVariant value = s.values.value(fieldKey(id));
        std::optional<QString> converted = valueText(value);
        const int kind = kindOf(order);
        if (converted && !converted->isEmpty()) {
            if (isDateKind(kind)) {
                // A value from the form is already a QDateTime, while an unreadable stored one is
                // plain text and is parsed here. If that fails too, the text itself is used.
                QDateTime dt = value.metaType().id() == QMetaType::QDateTime
                                   ? value.toDateTime()
                                   : custom_field_value::parseIsoDate(*converted);
                const auto& pattern = isPathTemplate ? order.dateFormatPath : order.dateFormat;
                if (dt.isValid())
                    converted =
                        QLocale().toString(dt, pattern.value_or(QStringLiteral("yyyy-MM-dd")));
            } else if (kind == int(AutoFormFieldType::doubleNumber)) {
                converted = formatNumber(order, *converted);
            } else if (kind == int(AutoFormFieldType::librarySelection)) {
                // The stored value of such a field is not used; the name of the library takes its
                // place.
                converted = libraryName;
            }
        }
        // Values are cleaned before they are inserted, so a "/" typed by the user cannot create a
        // further folder in a path template.
        QString replacement = converted ? cleanPathValue(*converted) : QString();
        if (!converted || converted->isEmpty())
            replacement = QLatin1Char('\'') + cleanPathValue(order.customField.customFieldName) +
                          QLatin1Char('\'');
        out.replace(QStringLiteral("[[!%1]]").arg(id), replacement);
    }
    return out;
}

QStringList PropertiesViewCubit::uploadNames(const std::vector<CorvantaLocalFile>& files,
                                             const QString& baseName) {
    QStringList names;
    for (const CorvantaLocalFile& f : files) {
        // The number comes from the first equal file in the list, so the same file added twice
        // gets the same number: files a, b, a are numbered 1, 2, 1.
        const auto first = std::find(files.begin(), files.end(), f);
        const int position = int(first - files.begin()) + 1;
        const QFileInfo info(f.path);
        // Without a name from the template each file keeps its own. Only the last ending is split
        // off: "a.tar.gz" gives "a.tar" and ".gz".
        const QString base = baseName.isEmpty() ? info.completeBaseName() : baseName;
        const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        names.append(numberedName(base, position, ext));
    }
    return names;
}

void PropertiesViewCubit::addLocalFile(const CorvantaLocalFile& file) {
    // A file to attach is a change to save, also where no value changed.
    change([&](PropertiesViewState& s) {
        s.localFiles.push_back(file);
        s.hasChanges = true;
    });
}

void PropertiesViewCubit::removeLocalFile(const CorvantaLocalFile& file) {
    change([&](PropertiesViewState& s) {
        // Takes out one entry only, so a file added twice stays once. hasChanges is left as it is,
        // since other edits may have set it.
        const auto it = std::find(s.localFiles.begin(), s.localFiles.end(), file);
        if (it != s.localFiles.end()) s.localFiles.erase(it);
    });
}

// Works out names, folders and target now and returns a function that save() calls once the item's
// id is known, which for a new item is only after it was created. An empty function means there is
// nothing to upload or no service for it, and save() tests for that.
std::function<void(const QString& itemId)> PropertiesViewCubit::handleUpload() const {
    const auto& s = state();
    if (s.localFiles.empty()) return {};
    QStringList paths;
    for (const auto& f : s.localFiles) paths.append(f.path);
    // A board with its own document types for smart upload hands the files over whole; naming and
    // folders from the template do not apply then.
    if (s.taskBoard && !s.taskBoard->smartUploadDocumentTypes.empty() && services_.smartUpload) {
        return [smartUpload = services_.smartUpload, paths,
                board = *s.taskBoard](const QString& itemId) { smartUpload(paths, board, itemId); };
    }
    if (!s.repo || !services_.queueUpload) return {};
    const QString library = s.repo->info().lib.name;
    QString base;
    QStringList folder;
    if (s.docType) {
        // Cleaned a second time as a whole, because here a "/" of the template itself must not
        // survive either: the result is one file name.
        if (s.docType->namingTemplate)
            base = cleanPathValue(
                replaceTemplateWihtCustomField(*s.docType->namingTemplate, false, library));
        // The template's own "/" separate folders; values cannot add any.
        const QString path = replaceTemplateWihtCustomField(s.docType->pathTemplate, true, library);
        // With the template "[[!11]]/[[!13]]" and the values "A/B" and "2024", the path is
        // "A_B/2024" and the folders are "A_B" and "2024". Parts that are empty after cleaning are
        // left out.
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const QString clean = cleanPathValue(part);
            if (!clean.isEmpty() && clean != QLatin1String(".")) folder.append(clean);
        }
    }
    const QStringList names = uploadNames(s.localFiles, base);
    // The uploads and the mapping run after the dialog may have closed: they hold no reference
    // to it.
    BackendClient* backend = services_.backend;
    const auto addFile = services_.addFileToItem;
    const std::optional<int> board = s.taskBoard ? std::optional(s.taskBoard->id) : std::nullopt;
    return [queue = services_.queueUpload, repo = s.repo, paths, names, folder, backend, addFile,
            board](const QString& itemId) {
        for (int i = 0; i < paths.size(); ++i) {
            AttachmentUpload upload{paths[i], names[i], repo, folder};
            const QString drive = repo->driveId();
            // The record is looked up by the library's id, which the connection registry knows
            // (a personal drive's repository names its drive "me").
            const QString library = repo->info().lib.id;
            const QString tenant = repo->tenantId();
            queue(std::move(upload), [backend, addFile, board, itemId, drive, library,
                                      tenant](std::optional<FileManagerFile> file) {
                // No file means the upload stored nothing, so there is nothing to link to the
                // item.
                if (!file || !backend) return;
                // The lambda object is gone at the end of this statement while its coroutine goes
                // on. It therefore captures nothing and takes what it needs as parameters by
                // value, which the coroutine keeps; a capture would dangle after the first wait.
                propertiesDetach([](BackendClient* b, decltype(addFile) add,
                                    std::optional<int> boardId, QString item, QString driveId,
                                    QString libraryId, QString tenantId,
                                    FileManagerFile stored) -> QCoro::Task<void> {
                    // Linking the file to the item comes first and is done for any item. Only for
                    // a board item is the record then read and handed to the board.
                    co_await b->mapDocumentToTaskId(stored.id, stored.name, item, driveId,
                                                    tenantId);
                    if (!boardId || !add) co_return;
                    try {
                        QStringList ids;
                        ids.append(stored.id);
                        const auto records =
                            co_await b->getExternalDocumentsByIds(libraryId, ids, tenantId);
                        if (!records.empty()) add(item, *boardId, records.front());
                    } catch (const std::exception& e) {
                        qWarning().noquote()
                            << "The attached file's record could not be read:" << e.what();
                    }
                }(backend, addFile, board, itemId, drive, library, tenant, *file));
            });
        }
    };
}

// Checks, stores, starts the uploads, then brings list and form up to date. It works on a copy of
// the state, so what was sent and what is afterwards taken as stored are the same even if the user
// types during the wait. Returns true only when the backend took the data, also if the dialog has
// closed by then.
QCoro::Task<bool> PropertiesViewCubit::save(bool navigateNext) {
    const auto s = state();
    if (s.saveInProgress) co_return false;
    // Without the stored values there is no base to compare with, and the changes to send could
    // not be determined.
    if (s.valuesError || s.valuesLoading) {
        Q_EMIT message(QStringLiteral("properties.values_not_loaded"));
        co_return false;
    }
    if (const QStringList missing = missingRequiredFields(s); !missing.isEmpty()) {
        // Asked from the unsaved-changes question too: the user learns why nothing was saved.
        Q_EMIT message(QStringLiteral("properties.save_needs_required"),
                       {missing.join(QStringLiteral(", "))});
        co_return false;
    }
    // Checked after what the user can mend: a save that cannot be done still says why.
    if (!services_.backend) co_return false;
    QPointer<PropertiesViewCubit> guard(this);
    const quint64 generation = generation_;
    change([](PropertiesViewState& n) { n.saveInProgress = true; });
    const QString library = s.docLibId ? *s.docLibId : s.repo ? s.repo->driveId() : QString();
    const auto changes = changedValues(
        s.values, s.externalFile || s.referenceValues ? s.referenceValues : std::nullopt);
    std::optional<QString> itemId;
    bool ok = false;
    // Built before the wait, so file names and folders follow the values being saved and not later
    // edits.
    const auto uploads = handleUpload();
    try {
        // Only a new item on a task board without a record is created; in the other cases the
        // values are written to an existing document.
        if (!s.taskBoard || s.externalFile || !isNewItem(s)) {
            // Every argument is a named value: a temporary across the wait is not safe here.
            const std::optional<QString> documentId = documentIdOf(s);
            const std::optional<QString> markup =
                s.externalFile ? s.externalFile->markup : std::optional<QString>();
            const std::optional<QString> tenant = connectionId();
            ok = co_await services_.backend->setCustomFields(documentId, library, markup, changes,
                                                             tenant);
            itemId = s.externalFile ? std::optional(s.externalFile->documentGuid) : documentId;
        } else {
            // The type of the board goes first, then the type chosen in the dialog; 0 is sent when
            // neither has an id.
            const int type = s.taskBoard->documentType && s.taskBoard->documentType->documentTypeId
                                 ? *s.taskBoard->documentType->documentTypeId
                             : s.docType && s.docType->documentTypeId ? *s.docType->documentTypeId
                                                                      : 0;
            const QString tenant = connectionId().value_or(QString());
            const std::optional<QString> markup = s.newItemMarkup;
            itemId = co_await services_.backend->createNewTaskBoardItem(library, tenant, markup,
                                                                        changes, type);
            // For a new item the returned id is the proof of success; without one the save counts
            // as failed.
            ok = itemId.has_value();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Saving the values failed:" << e.what();
        ok = false;
    }
    // A stored item gets its files even when the dialog closed while it waited.
    if (ok && itemId && uploads) {
        uploads(*itemId);
        // Queued files leave the list, so a second save does not upload them again.
        if (guard) change([](PropertiesViewState& n) { n.localFiles.clear(); });
    }
    if (!guard) co_return ok;
    if (!ok) {
        // Nothing is lost: the values stay, the dialog stays.
        change([](PropertiesViewState& n) { n.saveInProgress = false; });
        Q_EMIT message(QStringLiteral("properties.save_failed"));
        co_return false;
    }
    change([&](PropertiesViewState& n) {
        n.saveInProgress = false;
        // When another item is shown by now, only the busy mark is taken back; what follows
        // describes the item that was saved.
        if (generation != generation_) return;
        n.hasChanges = false;
        // What was sent is now what is stored; edits made during the save stay changes.
        n.referenceValues = s.values;
        // If 1 was sent for a field and the user typed 2 meanwhile, the reference becomes 1, the
        // form keeps 2, and the item stays marked as changed.
        if (n.values != s.values) n.hasChanges = true;
        // From here on the item is a stored one: the reads below apply to it, and a further save
        // writes to it instead of creating a second.
        if (isNewItem(n) && itemId) n.fileId = itemId;
    });
    if (navigation_ && navigation_->isSearch()) {
        // The id comes from the copy, so the hit of the saved item is read again even if the
        // dialog has moved on.
        const std::optional<QString> id = documentIdOf(s);
        if (id) {
            const QString reloaded = *id;
            co_await navigation_->reloadItem(reloaded);
        }
    } else if (!isNewItem(state())) {
        // The listing's tags of the saved file show the new values.
        if (navigation_)
            if (const std::optional<QString> id = documentIdOf(s))
                propertiesDetach(navigation_->reloadItem(*id));
        co_await getCustomFieldValues();
    }
    // The record tells who edited the values last and when: that is now this save.
    if (guard && !isLocal() && !isNewItem(state())) co_await loadRecord(generation_);
    if (!guard) co_return true;
    if (navigateNext) {
        // At the end of the list, or without a list, there is nothing to move to, and the dialog
        // is asked to close instead.
        if (!isLastItem() && navigation_)
            co_await navigateDocuments(true);
        else if (guard)
            Q_EMIT closeRequested();
    }
    co_return true;
}

void PropertiesViewCubit::setMarkup(const QString& markup) {
    change([&](PropertiesViewState& s) {
        // Compared before writing, as the assignments below would make both sides equal. The text
        // is kept in two places because a new item has no record yet; creation sends
        // newItemMarkup, and a stored item sends the markup of its record.
        const bool differs =
            s.externalFile ? s.externalFile->markup != markup : s.newItemMarkup != markup;
        if (s.externalFile) s.externalFile->markup = markup;
        s.newItemMarkup = markup;
        // A description edit is a change to save.
        if (differs) s.hasChanges = true;
    });
}

QCoro::Task<void> PropertiesViewCubit::generateAiMarkup() {
    if (state().aiTextLoading) co_return;
    QPointer<PropertiesViewCubit> guard(this);
    change([](PropertiesViewState& s) { s.aiTextLoading = true; });
    std::optional<QString> text;
    bool failed = false;
    try {
        // Thrown into the handler just below, so a missing item, a missing backend and a failed
        // request share one path that ends the busy mark and informs the user.
        if (!state().externalFile || !services_.backend) throw BackendError("no stored item");
        const std::optional<QString> tenant = connectionId();
        const QString taskId = state().externalFile->documentGuid;
        text = co_await services_.backend->generateTextForTask(tenant, taskId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "No text was generated:" << e.what();
        failed = true;
    }
    if (!guard) co_return;
    change([&](PropertiesViewState& s) {
        s.aiTextLoading = false;
        if (text && s.externalFile) {
            s.externalFile->markup = *text;
            s.hasChanges = true;
        }
    });
    // An answer without text is reported like a failure, since the description stays unchanged in
    // both cases.
    if (failed || !text) Q_EMIT message(QStringLiteral("properties.no_ai_text"));
}

QCoro::Task<bool> PropertiesViewCubit::deleteTaskItem() {
    // The id of the state goes before the one of the record; an empty id is treated like a missing
    // one.
    const auto id = state().fileId         ? state().fileId
                    : state().externalFile ? std::optional(state().externalFile->documentGuid)
                                           : std::nullopt;
    if (!id || id->isEmpty() || !services_.backend) {
        // Nothing to delete by: said, not silently dropped.
        Q_EMIT message(QStringLiteral("properties.delete_failed"));
        co_return false;
    }
    QPointer<PropertiesViewCubit> guard(this);
    try {
        const QString itemId = *id;
        co_await services_.backend->deleteTaskBoardItem(itemId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "The task could not be deleted:" << e.what();
        if (guard) Q_EMIT message(QStringLiteral("properties.delete_failed"));
        co_return false;
    }
    // Closing is asked for only after the backend has confirmed. The guard protects only the
    // signal: the caller learns the result even when the dialog is already gone.
    if (guard) Q_EMIT closeRequested();
    co_return true;
}

}  // namespace corvanta
