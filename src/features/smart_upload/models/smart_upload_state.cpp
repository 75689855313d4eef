/*
 * Builds the record of one upload dialog and answers questions about it: which document types to
 * offer, which required fields lack a value, and the name and folder of each file. For batch
 * targets a planner parses the type's two templates once, reads one file's stored values by field
 * key and fills both templates from them. The live path and base name of the shown file come from
 * the attached form's saved values instead. A field thus has two sources, `fbValues` by file index
 * and the form, and edits in the form count here only after it has saved.
 */
#include "features/smart_upload/models/smart_upload_state.h"

#include <QDateTime>
#include <algorithm>

#include "utils/backend/backend_client.h"
#include "utils/backend/models/custom_field_type.h"

namespace corvanta {

// The returned reference points into the hash, and adding another id may move its entries, so use
// it at once or copy it. Id 7 gives "cf_7".
const QString& cfKey(int id) {
    // Made once per id: names and paths of large batches look keys up for every file.
    static QHash<int, QString> keys;
    auto it = keys.find(id);
    if (it == keys.end()) it = keys.insert(id, QStringLiteral("cf_") + QString::number(id));
    return *it;
}

// Zero, false, an empty list and a text of blanks count as present.
bool isMissingFormValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    if (value.typeId() == QMetaType::QString) return value.toString().isEmpty();
    return false;
}

namespace {

// Strings are read in place first, which spares them the general checks. Dates get a fixed format,
// so five past two on 5 March 2024 becomes "2024-03-05 14:05:00.000", and a list of a and b
// becomes "a,b". An empty list is not missing and yields an empty text.
std::optional<QString> textOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.isEmpty()) return std::nullopt;
        return text;
    }
    if (isMissingFormValue(v)) return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
    // A chosen library is represented by its id, the same text `libraryOf` later compares with the
    // items.
    if (v.userType() == qMetaTypeId<LibrarySelectionItem>())
        return v.value<LibrarySelectionItem>().id1;
    return v.toString();
}

// Names and folders of the files of a state: the type's templates read once, the keys of their
// fields made once, each file's values looked up once for both.
class SmartUploadTargetPlanner {
public:
    explicit SmartUploadTargetPlanner(const SmartUploadState& s) : s_(s) {
        if (!s.selectedDocumentType) return;
        const BackEndDocumentTypeResult& type = *s.selectedDocumentType;
        // Without a naming template `nameTemplate_` stays empty, which `name` takes as the sign to
        // use the file's own name.
        if (type.namingTemplate && !type.namingTemplate->isEmpty())
            nameTemplate_ = ParsedTemplate(*type.namingTemplate, type, false);
        pathTemplate_ = ParsedTemplate(type.pathTemplate, type, true);
        // Fields that neither template names keep an empty key; `lookUp` skips those, so their
        // values stay empty views.
        keys_.resize(type.customFields.size());
        for (const ParsedTemplate* t : {&nameTemplate_, &pathTemplate_})
            for (const int f : t->fields())
                keys_[size_t(f)] = cfKey(*type.customFields[size_t(f)].customField.customFieldId);
        // The first library-selection field names the library of every library placeholder.
        if (s.librarySelectionItems)
            for (size_t f = 0; f < type.customFields.size(); ++f) {
                const auto& field = type.customFields[f].customField;
                if (field.typeNumber == int(AutoFormFieldType::librarySelection) &&
                    field.customFieldId) {
                    libraryField_ = int(f);
                    libraryKey_ = cfKey(*field.customFieldId);
                    break;
                }
            }
        // Both vectors get their full size here and are never resized, because entries of
        // `values_` may be views into the strings of `converted_`.
        values_.resize(type.customFields.size());
        converted_.resize(type.customFields.size());
    }

    SmartUploadTarget target(int index) {
        if (!s_.selectedDocumentType) {
            // No type: the file's own name and no folder; a picked sub-folder still counts.
            SmartUploadTarget t;
            if (s_.customSubpath) t.folder = cleanPath(*s_.customSubpath);
            // The constructor returned early without a type, so the name template is empty and no
            // values are needed.
            t.name = name(index);
            return t;
        }
        lookUp(index);
        // Braced initialisers are evaluated left to right, and `name` finds this index already
        // looked up, so the file's values are read once for both parts.
        return {folderOfLookedUp(), name(index)};
    }

    QString folder(int index) {
        if (!s_.selectedDocumentType) return target(index).folder;
        lookUp(index);
        return folderOfLookedUp();
    }

    QString name(int index) {
        const bool valid = index >= 0 && index < s_.filePath.size();
        const QStringView path = valid ? QStringView(s_.filePath.at(index)) : QStringView();
        const QStringView suffix = fileSuffixView(path);
        // A typed name wins over the template: " Invoice " with the suffix ".pdf" gives
        // "Invoice.pdf". A blank one falls through to the template or the file's own name.
        if (s_.customFilename && index >= 0 && index < int(s_.fbValues.size())) {
            QString typed =
                s_.fbValues[size_t(index)].value(QStringLiteral("name")).toString().trimmed();
            if (!typed.isEmpty()) return typed += suffix;
        }
        QString out;
        if (!nameTemplate_.isEmpty()) {
            // When `target` has just read this file the values are reused; a direct call for a
            // name has to read them first.
            if (lookedUp_ != index) lookUp(index);
            out = nameTemplate_
                      .fill(*s_.selectedDocumentType, values_, libraryOf(nameTemplate_), path)
                      .text;
        } else {
            out = lastSegmentView(path).chopped(suffix.size()).toString();
        }
        out += suffix;
        return out;
    }

private:
    // Reads the values of file `index` the templates name.
    void lookUp(int index) {
        lookedUp_ = index;
        // The cached library belongs to the previous file and would otherwise name the wrong one
        // here.
        library_.reset();
        const bool valid = index >= 0 && index < int(s_.fbValues.size());
        const QVariantMap* values = valid ? &s_.fbValues[size_t(index)] : nullptr;
        for (size_t f = 0; f < keys_.size(); ++f) {
            if (keys_[f].isEmpty()) continue;
            // An index outside the stored values still overwrites the slots with empty views, so
            // nothing of the previous file remains.
            values_[f] = values ? textIn(*values, keys_[f], converted_[f]) : QStringView();
        }
    }

    // The text of the value under `key`: a view of the stored text where it is one, else of
    // `converted`; empty when missing.
    static QStringView textIn(const QVariantMap& values, const QString& key, QString& converted) {
        const auto it = values.constFind(key);
        if (it == values.cend()) return QStringView();
        // This view points into the state's own map and copies nothing; it holds as long as the
        // state is left unchanged.
        if (it->typeId() == QMetaType::QString)
            return *static_cast<const QString*>(it->constData());
        // The converted text needs an owner that outlives this call, so it goes into the field's
        // slot, where it stays until the next file's values are read.
        converted = textOf(*it).value_or(QString());
        return converted;
    }

    // Absent keys and empty texts both give none, so a cleared library field counts as no choice.
    static std::optional<QString> valueIn(const QVariantMap& values, const QString& key) {
        const auto it = values.constFind(key);
        return it == values.cend() ? std::nullopt : textOf(*it);
    }

    // The title of the library chosen for the looked-up file; none when it has none.
    const std::optional<QString>& libraryOf(const ParsedTemplate& t) {
        // A static empty value, since the function returns a reference and needs something lasting
        // to refer to.
        static const std::optional<QString> kNone;
        // `libraryField_` is set only when the state has library items, so passing this check also
        // allows the dereference of `librarySelectionItems` below.
        if (!t.needsLibrary() || libraryField_ < 0) return kNone;
        // The search runs at most once per looked-up file, even when both templates name the
        // library. If the file's value is "L2" and the items are L1 "Sales" and L2 "Legal", the
        // result is "Legal"; an unknown id leaves none.
        if (!library_) {
            library_.emplace();
            const bool valid = lookedUp_ >= 0 && lookedUp_ < int(s_.fbValues.size());
            const auto id1 =
                valid ? valueIn(s_.fbValues[size_t(lookedUp_)], libraryKey_) : std::nullopt;
            if (id1)
                for (const auto& item : *s_.librarySelectionItems)
                    if (item.id1 == *id1) {
                        *library_ = item.title;
                        break;
                    }
        }
        return *library_;
    }

    // Needs a selected type and a preceding `lookUp`, whose values and index it uses.
    QString folderOfLookedUp() {
        const bool valid = lookedUp_ >= 0 && lookedUp_ < s_.filePath.size();
        QString folder = pathTemplate_
                             .fill(*s_.selectedDocumentType, values_, libraryOf(pathTemplate_),
                                   valid ? QStringView(s_.filePath.at(lookedUp_)) : QStringView())
                             .text;
        // The sub-folder is appended to the filled template first, so the joined path is cleaned
        // as a whole.
        if (s_.customSubpath) folder = cleanPath(folder + *s_.customSubpath);
        return folder;
    }

    // Held by reference, and the views below point into it: the state must outlive the planner and
    // not change while it is in use.
    const SmartUploadState& s_;
    ParsedTemplate nameTemplate_;
    ParsedTemplate pathTemplate_;
    // By position in the type's fields: the form key of each field a template names.
    std::vector<QString> keys_;
    // Position of the library-selection field, or -1 when there is none or the state has no
    // library items.
    int libraryField_ = -1;
    QString libraryKey_;
    // -1 until the first lookup.
    int lookedUp_ = -1;
    // The looked-up file's values by position in the type's fields (views of the state's texts
    // or of `converted_`).
    std::vector<QStringView> values_;
    std::vector<QString> converted_;
    // The outer optional tells whether the search was made for this file, the inner one whether it
    // found a title. One level could not tell "not searched yet" from "no library".
    std::optional<std::optional<QString>> library_;
};

}  // namespace

SmartUploadState SmartUploadState::initial(std::vector<BackEndDocumentTypeResult> documentTypes,
                                           QStringList paths, std::optional<TenantInfo> connection,
                                           bool showContinue, bool isMobile) {
    SmartUploadState s;
    // One empty map per file, so an index into `filePath` fits `fbValues` too. The size must be
    // taken before `paths` is moved away below.
    s.fbValues.assign(paths.size(), QVariantMap{});
    // Copies of the state share this handle, so a form attached through one of them is seen by
    // all.
    s.fbKey = std::make_shared<SmartUploadFormKey>();
    s.documentTypes = std::move(documentTypes);
    s.hideAiFilter = paths.size() > 1;
    s.filePath = std::move(paths);
    s.selectedConnection = std::move(connection);
    s.showContinueWhitoutSmartUpload = showContinue;
    s.isMobile = isMobile;
    return s;
}

bool SmartUploadState::predictionSupported() const {
    // The size test comes first, so `front` is not called on an empty list; batches get no
    // prediction.
    return filePath.size() == 1 && BackendClient::isPredicitonSupported(filePath.front());
}

bool SmartUploadState::skipDirvePrediction() const {
    if (selectedConnection && selectedConnection->keyText() == QLatin1String("dorvik")) {
        // On this kind of connection the drive step is skipped unless at least one type belongs to
        // its tenant and is not tenant-wide.
        const bool ownTypes =
            std::any_of(documentTypes.begin(), documentTypes.end(), [this](const auto& t) {
                return t.tenantId == selectedConnection->tenantId && !t.isTenantGlobal;
            });
        if (!ownTypes) return true;
    }
    // Unset means no library answer has come in yet, and that does not skip the step.
    return noLibrariesfound.value_or(false);
}

QString SmartUploadState::currentFilePath() const {
    if (selectedIndex < 0 || selectedIndex >= filePath.size()) return QString();
    return filePath.at(selectedIndex);
}

QString SmartUploadState::toString() const {
    QStringList types;
    for (const auto& t : documentTypes) types << t.name;
    return QStringLiteral(
               "SmartUploadState(updater: %1, filePath: [%2], selectedIndex: %3, "
               "selectedDocumentType: %4, documentTypes: [%5], prediction: %6, "
               "drivePredictions: %7, selectedConnection: %8, preSelectedLibraryId: %9, "
               "uploadInProgress: %10)")
        .arg(updater)
        .arg(filePath.join(QStringLiteral(", ")))
        .arg(selectedIndex)
        .arg(selectedDocumentType ? selectedDocumentType->name : QStringLiteral("null"))
        .arg(types.join(QStringLiteral(", ")))
        .arg(prediction.size())
        .arg(drivePredictions.size())
        .arg(selectedConnection ? selectedConnection->tenantId : QStringLiteral("null"))
        .arg(preSelectedLibraryId.value_or(QStringLiteral("null")))
        .arg(uploadInProgress ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<QString> SmartUploadState::storedValue(int index, int id) const {
    if (index < 0 || index >= int(fbValues.size())) return std::nullopt;
    return textOf(fbValues[index].value(cfKey(id)));
}

// Reads the form's last saved values, not what is being typed, and gives none while no form is
// attached.
std::optional<QString> SmartUploadState::liveValue(int id) const {
    if (!fbKey || !fbKey->form) return std::nullopt;
    return textOf(fbKey->form->savedValues().value(cfKey(id)));
}

FilledTemplate SmartUploadState::replaceTemplateWihtCustomField(const QString& templ,
                                                                bool isPath) const {
    // Without a type there are no fields to fill in, so the text is returned unchanged and marked
    // as complete.
    if (!selectedDocumentType) return {templ, true};
    TemplateInput in;
    in.valueOf = [this](int id) { return liveValue(id); };
    // The library name comes from the state's selected library here, whereas the planner finds it
    // through each file's own field value.
    if (selectedLibrary) in.libraryName = selectedLibrary->title;
    in.fileName = currentFilePath();
    return fillTemplate(templ, *selectedDocumentType, in, isPath);
}

QString SmartUploadState::suffixForIndex(int index) const {
    if (index < 0 || index >= filePath.size()) return QString();
    return fileSuffix(filePath.at(index));
}

QString SmartUploadState::suffix() const {
    return suffixForIndex(selectedIndex);
}

// Describes the selected file only and ignores a typed custom name; `uploadNameForIndex` is the
// one that honours it.
QString SmartUploadState::basename() const {
    if (selectedDocumentType && selectedDocumentType->namingTemplate &&
        !selectedDocumentType->namingTemplate->isEmpty())
        return replaceTemplateWihtCustomField(*selectedDocumentType->namingTemplate, false).text;
    QString name = lastSegment(currentFilePath());
    name.chop(fileSuffix(name).size());
    return name;
}

// Each call parses both templates anew, so a loop over the files should use `targetsOfAllFiles`.
QString SmartUploadState::uploadNameForIndex(int index) const {
    return SmartUploadTargetPlanner(*this).name(index);
}

QString SmartUploadState::targetFolderForIndex(int index) const {
    return SmartUploadTargetPlanner(*this).folder(index);
}

std::vector<SmartUploadTarget> SmartUploadState::targetsOfAllFiles() const {
    SmartUploadTargetPlanner planner(*this);
    std::vector<SmartUploadTarget> out;
    out.reserve(size_t(filePath.size()));
    for (int i = 0; i < filePath.size(); ++i) out.push_back(planner.target(i));
    return out;
}

std::vector<int> SmartUploadState::offeredDocumentTypes() const {
    std::vector<int> out;
    for (int i = 0; i < int(documentTypes.size()); ++i) {
        const BackEndDocumentTypeResult& t = documentTypes[size_t(i)];
        // Tenant ids are compared without regard to case, and a type without one counts as having
        // an empty id.
        if (selectedConnection && t.tenantId.value_or(QString()).compare(
                                      selectedConnection->tenantId, Qt::CaseInsensitive) != 0)
            continue;
        // Tenant-wide types pass whatever library was chosen; others must match its id exactly.
        // With library A chosen, a type of library B is dropped and a tenant-wide one stays.
        if (preSelectedLibraryId && !t.isTenantGlobal &&
            t.documentLibraryGuid.value_or(QString()) != *preSelectedLibraryId)
            continue;
        out.push_back(i);
    }
    return out;
}

FilledTemplate SmartUploadState::uploadPath() const {
    return replaceTemplateWihtCustomField(
        selectedDocumentType ? selectedDocumentType->pathTemplate : QString(), true);
}

// True only when a type is selected and no file lacks a required value. The answer rests on the
// form's last save for the shown file, so save before asking.
bool SmartUploadState::checkCanSave() const {
    if (!selectedDocumentType) return false;
    // The shown file's values are the form's.
    const bool required = std::any_of(
        selectedDocumentType->customFields.begin(), selectedDocumentType->customFields.end(),
        [](const auto& o) { return o.required && o.customField.customFieldId; });
    const bool shown = selectedIndex >= 0 && selectedIndex < int(fbValues.size());
    // The shown file's values can only be read from the form, so without one the required fields
    // cannot be confirmed.
    if (required && shown && (!fbKey || !fbKey->form)) return false;
    for (int i = 0; i < int(fbValues.size()); ++i)
        if (!missingRequiredFields(i).isEmpty()) return false;
    return true;
}

QStringList SmartUploadState::missingRequiredFields(int index) const {
    QStringList out;
    if (!selectedDocumentType) return out;
    QVariantMap values;
    // The selected index is tested first, so the shown file's entry in `fbValues` is ignored even
    // when it has values. For an index outside the batch the map stays empty and every required
    // field with an id is reported.
    if (index == selectedIndex)
        values = fbKey && fbKey->form ? fbKey->form->savedValues() : QVariantMap{};
    else if (index >= 0 && index < int(fbValues.size()))
        values = fbValues[size_t(index)];
    for (const auto& o : selectedDocumentType->customFields)
        if (o.required && o.customField.customFieldId &&
            isMissingFormValue(values.value(cfKey(*o.customField.customFieldId))))
            out << o.customField.customFieldName;
    return out;
}

}  // namespace corvanta
