#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "corvanta_ui/form.h"
#include "utils/backend/models/back_end_tag_suggestion.h"

class QLabel;
class QLineEdit;

namespace corvanta {

class Clock;
class CvAutocomplete;
class Timer;

// A text form field that offers earlier values of a custom field while the user types. The form
// holds the stored text until the user edits the field, then the typed text (without control
// and zero-width characters) or the value of a chosen suggestion.
class FormBuilderTypeAheadField : public QWidget {
public:
    using Suggestions = std::function<QCoro::Task<std::vector<BackEndTagSuggestion>>(QString)>;
    struct Settings {
        QString name;
        QString label;
        std::optional<QString> initialValue;
        bool readOnly = false;
        // Asked with the typed text in lower case; none or a failure gives no suggestions.
        Suggestions suggestionsCallback;
        std::function<void(const BackEndTagSuggestion&)> onSuggestionSelected;
        // Applied to every edit before it is reported (the whole-number kind filters here).
        std::function<QString(const QString&)> inputFilter;
        std::function<void(const QString&)> onChanged;
        std::vector<FieldRule> rules;
        AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
    };
    FormBuilderTypeAheadField(CVForm* form, Settings settings, QWidget* parent = nullptr,
                              Clock* clock = nullptr);
    ~FormBuilderTypeAheadField() override;

    CVFormField* field() const { return field_; }
    QLineEdit* edit() const { return edit_; }
    CvAutocomplete* autocomplete() const { return autocomplete_; }

private:
    void edited(const QString& text);
    void show(const QString& text);

    Settings settings_;
    std::unique_ptr<Clock> ownClock_;
    CVFormField* field_;
    QLineEdit* edit_;
    QLabel* error_ = nullptr;
    CvAutocomplete* autocomplete_;
    std::unique_ptr<Timer> chosenValue_;   // the chosen value settles into the field
    std::unique_ptr<Timer> chosenNotice_;  // then the caller hears of the suggestion
    std::optional<BackEndTagSuggestion> chosen_;
};

}  // namespace corvanta

Q_DECLARE_METATYPE(corvanta::BackEndTagSuggestion)
