#pragma once

#include <functional>
#include <optional>

#include "corvanta_ui/text_value.h"

namespace corvanta {

// The text logic of the template field: placeholders "[[!<id>]]" act as one character for the
// caret, half-typed placeholder fragments vanish, and folder separators are refused where
// folders are not allowed.
class TemplateEditingController {
public:
    TemplateEditingController(QString initialText, bool allowFolders);

    const TextValue& value() const { return value_; }
    QString text() const { return value_.text; }
    void setValue(const TextValue& next);
    void setText(const QString& text) { setValue({text, -1, -1}); }
    void setAllowFolders(bool allow) { allowFolders_ = allow; }

    static int calcNewCursorPosition(const QString& text, int position, bool forward = false);
    static QString removeBadFormattedTags(const QString& text);
    // Inserts the option's placeholder, or "/" for the value "/", at the caret (at the end
    // when there is no caret).
    void addOptionAtCurPossiton(const QString& value);
    // Collapses runs of "/", trims each level and drops empty ones.
    void fixFolderStructure();
    static QString fixedFolderStructure(const QString& text);

private:
    TextValue value_;
    bool allowFolders_;
};

}  // namespace corvanta
