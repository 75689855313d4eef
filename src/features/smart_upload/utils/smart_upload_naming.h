#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

// The text of a number value in names, paths, task cards and rows: the field's pattern
// (grouping) and decimal places (0 to 10, default 2), "en-US" for comma thousands and dot
// decimals, otherwise "de". Decimal arithmetic on the digits, so long numbers keep every digit;
// a text that is no number comes back as typed; an empty text gives "".
QString getFormattedNumberValue(const BackEndcustomFieldResult& field, const QString& text);

// A date value's text in a name (`dateFormat`) or a path (`dateFormatPath`); none when it
// cannot be read. A missing format gives the locale's long date followed by the time.
std::optional<QString> formattedDateValue(const QString& value,
                                          const std::optional<QString>& format);

// What filling a template needs of one file.
struct TemplateInput {
    // The file's value under "cf_<id>" in its text form; none when missing.
    std::function<std::optional<QString>(int customFieldId)> valueOf;
    // The title of the chosen library (library-selection fields); none: counts as missing.
    std::optional<QString> libraryName;
    // The file's path, or its own name with its extension.
    QString fileName;
};

struct FilledTemplate {
    QString text;
    // Every placeholder of the template found a value.
    bool complete = true;
    bool operator==(const FilledTemplate&) const = default;
};

// Fills "[[!<id>]]" with the values of the type's fields: dates by their formats, numbers by
// `getFormattedNumberValue`, a library by its name; "/" and "\" become blanks; a missing value
// becomes the field's name in single quotes and makes the result incomplete. "[[!-9999]]" is
// the file's name, without its extension in a name template (the extension is appended once)
// and with it in a path. A path's levels are trimmed, empty levels dropped and "." or ".."
// written as "_".
FilledTemplate fillTemplate(const QString& templ, const BackEndDocumentTypeResult& type,
                            const TemplateInput& input, bool isPath);

// A template read once into its pieces (text, a field's value, the file's own name), so that a
// batch fills it for every file without searching it again. Fills as `fillTemplate` does.
class ParsedTemplate {
public:
    ParsedTemplate() = default;
    ParsedTemplate(const QString& templ, const BackEndDocumentTypeResult& type, bool isPath);

    // Positions in the type's fields of the fields the template names, each once.
    const std::vector<int>& fields() const { return fields_; }
    // Some named field is a library selection, so filling may need the library's name.
    bool needsLibrary() const { return needsLibrary_; }
    bool isEmpty() const { return templ_.isEmpty(); }

    // `values` holds, by position in the type's fields, the text of each field the template
    // names (empty: missing); `type` is the one the template was read for; `fileName` is the
    // file's path or its own name.
    FilledTemplate fill(const BackEndDocumentTypeResult& type,
                        const std::vector<QStringView>& values,
                        const std::optional<QString>& libraryName, QStringView fileName) const;

private:
    struct Piece {
        enum Kind { text, field, ownName } kind = text;
        qsizetype from = 0;
        qsizetype size = 0;
        // The field's place in `fields_`.
        int slot = 0;
    };
    QString templ_;
    bool isPath_ = false;
    bool needsLibrary_ = false;
    std::vector<Piece> pieces_;
    std::vector<int> fields_;
};

// A path's levels cleaned as `fillTemplate` does for paths.
QString cleanPath(const QString& path);

// The extension of the last segment of a path with its dot; "" when it has none or only a
// leading dot.
QString fileSuffix(const QString& path);
QStringView fileSuffixView(QStringView path);
// The last segment of a path (either separator).
QString lastSegment(const QString& path);
QStringView lastSegmentView(QStringView path);

// One planned upload.
struct PathFilenameMapping {
    QString fileName;
    QString localPath;
    // Position of the file in the batch.
    int index = 0;
    bool operator==(const PathFilenameMapping&) const = default;
};

// Hash of a text ignoring case, without a lower-case copy; `seed` continues the hash of a text
// this one follows.
size_t foldedTextHash(QStringView text, size_t seed = 1469598103934665603ULL);

// Hash and equality of texts ignoring case, without making lower-case copies.
struct FoldedTextHash {
    size_t operator()(const QString& text) const;
};
struct FoldedTextEqual {
    bool operator()(const QString& a, const QString& b) const {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

// Target folder to its files, in the order folders first appear.
class UploadPlan {
public:
    using Folder = std::pair<QString, std::vector<PathFilenameMapping>>;
    // The list of `folder` (folders compared ignoring case), made on its first file.
    std::vector<PathFilenameMapping>& folder(const QString& folder);
    auto begin() { return folders_.begin(); }
    auto end() { return folders_.end(); }
    auto begin() const { return folders_.begin(); }
    auto end() const { return folders_.end(); }
    Folder& operator[](size_t i) { return folders_[i]; }
    size_t size() const { return folders_.size(); }

private:
    std::vector<Folder> folders_;
    std::unordered_map<QString, size_t, FoldedTextHash, FoldedTextEqual> index_;
};

// Adds a file to the plan's list of its folder (folders compared ignoring case).
void addToPlan(UploadPlan& plan, const QString& folder, PathFilenameMapping mapping);

// Names repeated within a folder (compared ignoring case) are numbered "<name>-001<ext>",
// "-002", ... in plan order; a number whose name another file of the folder already takes is
// skipped.
void makeNamesUnique(UploadPlan& plan);

// The picked folder relative to the template's path ("/a/b"), or none when it lies outside it.
// Only a leading template path is removed.
std::optional<QString> relativeSubpath(const QString& picked, const QString& templatePath);

}  // namespace corvanta
