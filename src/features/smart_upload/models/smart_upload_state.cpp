#include "features/smart_upload/models/smart_upload_state.h"

#include <QDateTime>

#include "utils/backend/backend_client.h"
#include "utils/backend/models/custom_field_type.h"

namespace corvanta {

const QString& cfKey(int id) {
    // Made once per id: names and paths of large batches look keys up for every file.
    static QHash<int, QString> keys;
    auto it = keys.find(id);
    if (it == keys.end()) it = keys.insert(id, QStringLiteral("cf_") + QString::number(id));
    return *it;
}

bool isMissingFormValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    if (value.typeId() == QMetaType::QString) return value.toString().isEmpty();
    return false;
}

namespace {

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
    if (v.userType() == qMetaTypeId<LibrarySelectionItem>())
        return v.value<LibrarySelectionItem>().id1;
    return v.toString();
}

}  // namespace

SmartUploadState SmartUploadState::initial(std::vector<BackEndDocumentTypeResult> documentTypes,
                                           QStringList paths, std::optional<TenantInfo> connection,
                                           bool showContinue, bool isMobile) {
    SmartUploadState s;
    s.fbValues.assign(paths.size(), QVariantMap{});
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
    return filePath.size() == 1 && BackendClient::isPredicitonSupported(filePath.front());
}

bool SmartUploadState::skipDirvePrediction() const {
    if (selectedConnection && selectedConnection->keyText() == QLatin1String("dorvik")) {
        const bool ownTypes =
            std::any_of(documentTypes.begin(), documentTypes.end(), [this](const auto& t) {
                return t.tenantId == selectedConnection->tenantId && !t.isTenantGlobal;
            });
        if (!ownTypes) return true;
    }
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

std::optional<QString> SmartUploadState::liveValue(int id) const {
    if (!fbKey || !fbKey->form) return std::nullopt;
    return textOf(fbKey->form->savedValues().value(cfKey(id)));
}

std::optional<QString> SmartUploadState::libraryNameForIndex(int index) const {
    if (!librarySelectionItems || !selectedDocumentType) return std::nullopt;
    for (const auto& o : selectedDocumentType->customFields) {
        if (o.customField.typeNumber != int(AutoFormFieldType::librarySelection) ||
            !o.customField.customFieldId)
            continue;
        const auto id1 = storedValue(index, *o.customField.customFieldId);
        if (!id1) return std::nullopt;
        for (const auto& item : *librarySelectionItems)
            if (item.id1 == *id1) return item.title;
        return std::nullopt;
    }
    return std::nullopt;
}

QString SmartUploadState::replaceTemplateWihtCustomFieldForIndex(
    const QString& templ, bool isPath, int index, const std::optional<QString>& library) const {
    if (!selectedDocumentType) return templ;
    TemplateInput in;
    in.valueOf = [this, index](int id) { return storedValue(index, id); };
    in.libraryName = library;
    in.fileName =
        index >= 0 && index < filePath.size() ? lastSegment(filePath.at(index)) : QString();
    return fillTemplate(templ, *selectedDocumentType, in, isPath).text;
}

FilledTemplate SmartUploadState::replaceTemplateWihtCustomField(const QString& templ,
                                                                bool isPath) const {
    if (!selectedDocumentType) return {templ, true};
    TemplateInput in;
    in.valueOf = [this](int id) { return liveValue(id); };
    if (selectedLibrary) in.libraryName = selectedLibrary->title;
    in.fileName = currentFilePath();
    return fillTemplate(templ, *selectedDocumentType, in, isPath);
}

QString SmartUploadState::suffixForIndex(int index) const {
    if (index < 0 || index >= filePath.size()) return QString();
    return fileSuffix(filePath.at(index));
}

QString SmartUploadState::basenameForIndex(int index, const std::optional<QString>& library) const {
    if (selectedDocumentType && selectedDocumentType->namingTemplate &&
        !selectedDocumentType->namingTemplate->isEmpty())
        return replaceTemplateWihtCustomFieldForIndex(*selectedDocumentType->namingTemplate, false,
                                                      index, library);
    if (index < 0 || index >= filePath.size()) return QString();
    QString name = lastSegment(filePath.at(index));
    name.chop(fileSuffix(name).size());
    return name;
}

QString SmartUploadState::suffix() const {
    return suffixForIndex(selectedIndex);
}

QString SmartUploadState::basename() const {
    if (selectedDocumentType && selectedDocumentType->namingTemplate &&
        !selectedDocumentType->namingTemplate->isEmpty())
        return replaceTemplateWihtCustomField(*selectedDocumentType->namingTemplate, false).text;
    QString name = lastSegment(currentFilePath());
    name.chop(fileSuffix(name).size());
    return name;
}

QString SmartUploadState::uploadNameForIndex(int index) const {
    if (customFilename && index >= 0 && index < int(fbValues.size())) {
        const QString typed = fbValues[index].value(QStringLiteral("name")).toString().trimmed();
        if (!typed.isEmpty()) return typed + suffixForIndex(index);
    }
    QString name = basenameForIndex(index, libraryNameForIndex(index));
    name += suffixForIndex(index);
    return name;
}

QString SmartUploadState::targetFolderForIndex(int index) const {
    const QString templ = selectedDocumentType ? selectedDocumentType->pathTemplate : QString();
    QString folder =
        replaceTemplateWihtCustomFieldForIndex(templ, true, index, libraryNameForIndex(index));
    if (customSubpath) folder = cleanPath(folder + *customSubpath);
    return folder;
}

FilledTemplate SmartUploadState::uploadPath() const {
    return replaceTemplateWihtCustomField(
        selectedDocumentType ? selectedDocumentType->pathTemplate : QString(), true);
}

bool SmartUploadState::checkCanSave() const {
    if (!selectedDocumentType) return false;
    for (const auto& o : selectedDocumentType->customFields) {
        if (!o.required || !o.customField.customFieldId) continue;
        const QString key = cfKey(*o.customField.customFieldId);
        for (int i = 0; i < int(fbValues.size()); ++i) {
            QVariant v;
            if (i == selectedIndex) {
                if (!fbKey || !fbKey->form) return false;
                v = fbKey->form->savedValues().value(key);
            } else {
                v = fbValues[i].value(key);
            }
            if (isMissingFormValue(v)) return false;
        }
    }
    return true;
}

}  // namespace corvanta
