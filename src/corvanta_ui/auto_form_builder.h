#pragma once

#include <QPointer>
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
class UserPhotos;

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
    // The photos of the people offered; none: their initials.
    UserPhotos* photos = nullptr;
    std::vector<BackEndCustomFieldSelectionItem> dropdownItems;
    QString info;
    bool hideInfo = false;
    QString dateFormat;
    std::optional<BackEndcustomFieldResult> customField;
    bool required = false;
    AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
    std::vector<LibrarySelectionItem> libraryItems;
    // Further connections whose choices the library kind also offers.
    QStringList additionalTenantIds;
};

// What the auto form hands the program's library choice for its library kind.
struct AutoFormLibraryFieldArgs {
    QString name;
    QString label;
    QString tenantId;
    QStringList additionalTenantIds;
    // The choices given beforehand; none: the control loads those of the connections.
    std::optional<std::vector<LibrarySelectionItem>> items;
    std::optional<QString> initialValue;
    bool enabled = true;
    // A chosen item (by the user, or the initial one once the choices are known), or none.
    std::function<void(std::optional<LibrarySelectionItem>)> onChanged;
};
// Builds the control of the auto form's library kind.
using AutoFormLibraryFieldFactory =
    std::function<QWidget*(const AutoFormLibraryFieldArgs& args, QWidget* parent)>;

// The program's library choice for the auto form while this lives (the newest living one counts);
// without one the form shows a plain list of the given choices. The kit cannot name the
// control itself, so the program installs it at start-up.
class AutoFormLibraryFieldHook {
public:
    explicit AutoFormLibraryFieldHook(AutoFormLibraryFieldFactory factory);
    ~AutoFormLibraryFieldHook();
    AutoFormLibraryFieldHook(const AutoFormLibraryFieldHook&) = delete;
    AutoFormLibraryFieldHook& operator=(const AutoFormLibraryFieldHook&) = delete;
    // The factory in force; empty when none is installed.
    static AutoFormLibraryFieldFactory current();

private:
    quint64 id_;
};

// One custom field's input control in a form, chosen by its kind. The form holds the stored
// text until the user edits the field; a stored text the control cannot show is marked, not
// replaced.
//
// In a form of many fields the first rows build at once and the rest stand in as blank rows of
// a row's height: each builds when painted (scrolled to), focused by Tab, looked up through the
// form or read through the getters below, and the rest in chunks on later turns of the event
// loop once the form has been painted. Until then a field of its own holds the row's value, so
// the form's value, patches and saving see it.
class AutoFormBuilderField : public QWidget {
public:
    AutoFormBuilderField(CVForm* form, AutoFormBuilderSettings settings, QWidget* parent = nullptr,
                         Clock* clock = nullptr);
    ~AutoFormBuilderField() override;
    CVFormField* field() const;
    QWidget* input() const;
    CVButton* clearButton() const;
    QLabel* infoMark() const;
    // The tag suggestions of the tags kind (none for other kinds and read-only fields).
    CvAutocomplete* tagSuggestions() const;
    // The stored value could not be read by the control (it stays the form's value).
    bool storedValueUnreadable() const;
    // The library choice: asks for the mapped suggestion, reports the item, and passes on a
    // mapped suggestion. Only the newest choice acts; a failed lookup still reports the item.
    QCoro::Task<void> chooseLibrary(LibrarySelectionItem item);
    // Whether the row's control is built; `ensureBuilt` builds it now.
    bool isBuilt() const { return built_; }
    void ensureBuilt();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void build(CVForm* form, Clock* clock);
    void report(const QVariant& value);
    void updateClear();
    void addTagSuggestions(CVFormTagsField* field);
    void standIn();

    AutoFormBuilderSettings settings_;
    QPointer<CVForm> form_;
    Clock* clock_ = nullptr;
    bool built_ = false;
    // The field holding the value while the row is not built.
    CVFormField* standIn_ = nullptr;
    CVFormField* field_ = nullptr;
    QWidget* input_ = nullptr;
    CVButton* clear_ = nullptr;
    QLabel* infoMark_ = nullptr;
    bool unreadable_ = false;
    CvAutocomplete* tagSuggestions_ = nullptr;
    quint64 libraryChoice_ = 0;
    // The item the program's library choice reported last.
    std::optional<LibrarySelectionItem> pickedLibrary_;
};

}  // namespace corvanta

Q_DECLARE_METATYPE(corvanta::LibrarySelectionItem)
