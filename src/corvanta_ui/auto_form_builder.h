#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "corvanta_ui/form.h"
#include "corvanta_ui/type_ahead_field.h"
#include "models/file_user.h"
#include "models/library_selection_item.h"
#include "utils/backend/models/back_end_custom_field.h"
#include "utils/backend/models/custom_field_type.h"

class QLabel;

namespace corvanta {

class CVButton;
class CVFormTagsField;
class Clock;
class CvAutocomplete;

// The kind of a custom field's type number; none when the number names no kind.
std::optional<AutoFormFieldType> autoFormFieldTypeOf(int number);
// The date pattern of a date kind: the given one unless empty, else the kind's default.
QString autoFormDatePattern(AutoFormFieldType type, const QString& dateFormat);

// The custom-field values of a saved form: every key "cf_<id>" with its value's text form.
std::map<int, QString> customFieldValues(const QVariantMap& formValue);

struct AutoFormBuilderSettings {
    AutoFormFieldType type = AutoFormFieldType::string;
    QString name;
    QString label;
    bool readOnly = false;
    // None: offered for the date kinds only.
    std::optional<bool> showClearButton;
    // The stored value: text or none (the date kinds also take a date-time).
    QVariant initialValue;
    std::function<void(const QVariant&)> onChanged;
    std::function<void()> onClear;
    FormBuilderTypeAheadField::Suggestions suggestionsCallback;
    std::function<void(const BackEndTagSuggestion&)> onSuggestionSelected;
    // People matching the text at the caret (the people kind); none: no people are offered.
    std::function<QCoro::Task<std::vector<FileUser>>(QString)> searchUsers;
    std::vector<BackEndCustomFieldSelectionItem> dropdownItems;
    QString info;
    bool hideInfo = false;
    QString dateFormat;
    std::optional<BackEndcustomFieldResult> customField;
    bool required = false;
    AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
    std::vector<LibrarySelectionItem> libraryItems;
};

// One custom field's input control in a form, chosen by its kind. The form holds the stored
// text until the user edits the field; a stored text the control cannot show is marked, not
// replaced.
class AutoFormBuilderField : public QWidget {
public:
    AutoFormBuilderField(CVForm* form, AutoFormBuilderSettings settings, QWidget* parent = nullptr,
                         Clock* clock = nullptr);
    CVFormField* field() const { return field_; }
    QWidget* input() const { return input_; }
    CVButton* clearButton() const { return clear_; }
    QLabel* infoMark() const { return infoMark_; }
    // The tag suggestions of the tags kind (none for other kinds and read-only fields).
    CvAutocomplete* tagSuggestions() const { return tagSuggestions_; }
    // The stored value could not be read by the control (it stays the form's value).
    bool storedValueUnreadable() const { return unreadable_; }
    // The library choice: asks for the mapped suggestion, reports the item, and passes on a
    // mapped suggestion. Only the newest choice acts; a failed lookup still reports the item.
    QCoro::Task<void> chooseLibrary(LibrarySelectionItem item);

private:
    void build(CVForm* form, Clock* clock);
    void report(const QVariant& value);
    void updateClear();
    void addTagSuggestions(CVFormTagsField* field);

    AutoFormBuilderSettings settings_;
    CVFormField* field_ = nullptr;
    QWidget* input_ = nullptr;
    CVButton* clear_ = nullptr;
    QLabel* infoMark_ = nullptr;
    bool unreadable_ = false;
    CvAutocomplete* tagSuggestions_ = nullptr;
    quint64 libraryChoice_ = 0;
};

}  // namespace corvanta

Q_DECLARE_METATYPE(corvanta::LibrarySelectionItem)
