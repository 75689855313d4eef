/*
 * Prepares template data for display without touching widgets or shared state. One function cuts a
 * template text into plain runs and field chips, one lists the fields that can be inserted, and
 * one filters existing types by what the user administers. Each works on its arguments alone and
 * returns new values.
 */
#include "features/setup/cubit/template_text.h"

#include <algorithm>

#include "features/document_types_management/utils/template_strings.h"

namespace corvanta {

std::vector<TemplateTextPiece> templateTextPieces(const QString& text,
                                                  const BackEndDocumentTypeResult& type) {
    std::vector<TemplateTextPiece> pieces;
    QString plain;
    // Plain characters gather in `plain` and become a piece only before a chip or at the end, so
    // neighbouring characters share one piece and no empty piece arises.
    const auto flush = [&] {
        if (!plain.isEmpty()) pieces.push_back({plain, false});
        plain.clear();
    };
    qsizetype at = 0;
    while (at < text.size()) {
        bool matched = false;
        if (text.mid(at, 3) == QLatin1String("[[!")) {
            for (const auto& placement : type.customFields) {
                const auto& field = placement.customField;
                if (!field.customFieldId) continue;
                // The whole placeholder with its closing brackets is compared, so id 10 does not
                // match inside "[[!100]]". With a field 100, "Invoices/[[!100]]" gives the plain
                // piece "Invoices/" and one chip.
                const QString id = generateTamplateId(*field.customFieldId);
                if (text.mid(at, id.size()) != id) continue;
                flush();
                pieces.push_back({field.customFieldName, true});
                at += id.size();
                matched = true;
                break;
            }
        }
        if (!matched) plain.append(text.at(at++));
    }
    flush();
    return pieces;
}

std::vector<TemplateFieldOption> selectableTemplateOptions(const BackEndDocumentTypeResult& type) {
    std::vector<TemplateFieldOption> options;
    for (const BackEndTagsGroup& group : type.tagGroups) {
        std::vector<const BackEndCustomFieldOrder*> fields;
        for (const auto& placement : type.customFields) {
            // A placement without a group is ruled out before the guids are compared.
            if (placement.required && placement.groupGuid && placement.groupGuid == group.guid)
                fields.push_back(&placement);
        }
        // Stable, so fields with the same order keep the sequence of `customFields`.
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto* a, const auto* b) { return a->order < b->order; });
        if (group.name && !group.name->isEmpty() && !fields.empty())
            options.push_back({*group.name, std::nullopt});
        for (const auto* placement : fields) {
            const auto& field = placement->customField;
            if (!field.customFieldId) continue;
            options.push_back({field.customFieldName, QString::number(*field.customFieldId)});
        }
    }
    return options;
}

std::vector<BackEndDocumentTypeResult> administeredActiveTypes(
    const std::vector<BackEndDocumentTypeResult>& types, const QSet<QString>& adminDriveIds,
    const QSet<QString>& adminTenantIds) {
    std::vector<BackEndDocumentTypeResult> kept;
    for (const auto& t : types) {
        // Either right is enough: the type's own library, or the tenant, which counts only for a
        // tenant-global type.
        const bool administered =
            (t.documentLibraryGuid && adminDriveIds.contains(*t.documentLibraryGuid)) ||
            (t.isTenantGlobal && t.tenantId && adminTenantIds.contains(*t.tenantId));
        if (administered && t.isActive) kept.push_back(t);
    }
    return kept;
}

}  // namespace corvanta
