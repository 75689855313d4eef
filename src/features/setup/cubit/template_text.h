#pragma once

// What the template step shows of a template, without widgets: the pieces of a template text
// with its field chips, the fields offered for insertion, and the existing types counted.
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

// A run of plain text, or a chip with a field's name.
struct TemplateTextPiece {
    QString text;
    bool chip = false;
    bool operator==(const TemplateTextPiece&) const = default;
};
// Every "[[!<id>]]" of a field of `type` becomes a chip with its name; anything else, including
// placeholders of unknown ids and an unterminated "[[!", stays plain text.
std::vector<TemplateTextPiece> templateTextPieces(const QString& text,
                                                  const BackEndDocumentTypeResult& type);

// An entry offered for insertion: a group heading (no value) or a field (its id).
struct TemplateFieldOption {
    QString label;
    std::optional<QString> value;
    bool operator==(const TemplateFieldOption&) const = default;
};
// The required fields of each tag group in group order, sorted by their order, each group led
// by its name when it has one; fields of no group and optional ones are not offered.
std::vector<TemplateFieldOption> selectableTemplateOptions(const BackEndDocumentTypeResult& type);

// The types a library already has and what the user administers, for the count beside the
// template picker.
struct ExistingTypesAnswer {
    std::vector<BackEndDocumentTypeResult> types;
    QSet<QString> adminDriveIds;
    QSet<QString> adminTenantIds;
    // The library's connection, as its list rows show it.
    QString connectionName;
    QString connectionIconPath;
};

// The active types a user administers: of one of `adminDriveIds`, or connection-wide of one of
// `adminTenantIds`.
std::vector<BackEndDocumentTypeResult> administeredActiveTypes(
    const std::vector<BackEndDocumentTypeResult>& types, const QSet<QString>& adminDriveIds,
    const QSet<QString>& adminTenantIds);

}  // namespace corvanta
