#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "corvanta_ui/drag_reorder.h"
#include "models/filter_vocabulary.h"
#include "models/library_selection_item.h"

class QLabel;

namespace corvanta {

class AutoFormBuilderField;
class CVButton;
class CVDropdownButtonFormField;
class CVForm;
class Clock;
class CorvantaSearchDropdown;

// A menu-style select over a fixed list of choices, each shown by its label. Choosing an entry
// reports its value; the owner shows its new choice with `setSelected`.
class FixedChoiceSelect : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QVariant value;
        QString label;
    };
    FixedChoiceSelect(std::vector<Choice> choices, std::optional<QVariant> selected,
                      QString decorationLabel, QWidget* parent = nullptr);
    void setChoices(std::vector<Choice> choices, std::optional<QVariant> selected);
    void setSelected(std::optional<QVariant> selected);
    CVDropdownButtonFormField* dropdown() const { return dropdown_; }
    const std::vector<Choice>& choices() const { return choices_; }
    // The width of the widest label with the field's insets and arrow.
    int contentWidth() const;

Q_SIGNALS:
    void chosen(const QVariant& value);

private:
    void rebuild(std::optional<QVariant> selected);
    std::vector<Choice> choices_;
    QString label_;
    CVDropdownButtonFormField* dropdown_ = nullptr;
};

// "And" or "Or", in that order.
class CombineOperatorSelect : public FixedChoiceSelect {
    Q_OBJECT
public:
    CombineOperatorSelect(std::optional<CombineOperartor> selected, QString decorationLabel = {},
                          QWidget* parent = nullptr);
    void setOperator(std::optional<CombineOperartor> selected);

Q_SIGNALS:
    void changed(corvanta::CombineOperartor op);
};

// The operators a custom-field kind offers, the kind's default first.
class FilterOperatorSelect : public FixedChoiceSelect {
    Q_OBJECT
public:
    FilterOperatorSelect(AutoFormFieldType kind, std::optional<FilterOperator> selected,
                         QString decorationLabel = {}, QWidget* parent = nullptr);
    void setKind(AutoFormFieldType kind, std::optional<FilterOperator> selected);

Q_SIGNALS:
    void changed(corvanta::FilterOperator op);
};

// Ascending (false) or descending (true), in that order.
class SortOrderSelect : public FixedChoiceSelect {
    Q_OBJECT
public:
    SortOrderSelect(std::optional<bool> desc, QString decorationLabel = {},
                    QWidget* parent = nullptr);

Q_SIGNALS:
    void changed(std::optional<bool> desc);
};

struct FilterOperationOptions {
    // The custom fields offered, in the caller's order.
    std::vector<BackEndcustomFieldResult> customFields{};
    // The first row hides its combine select but keeps its place, so that the columns line up.
    bool firstRow = false;
    // The choices of library-selection fields, loaded by the caller.
    std::vector<LibrarySelectionItem> libraryItems{};
    // The debounce of the field select's search; null: the computer's time.
    Clock* clock = nullptr;
};

// One condition of a search as an editor row: combine select, custom field, operator, the value
// input (two for "between") and a delete button. It keeps no state of its own: every edit
// reports the complete new condition, and the owner shows what it stored with `setCondition`.
class FilterOperation : public QWidget {
    Q_OBJECT
public:
    FilterOperation(BackEndFilterOperation condition, FilterOperationOptions options,
                    QWidget* parent = nullptr);
    ~FilterOperation() override;
    // Shows the owner's condition. The value inputs are built anew when the field changed or a
    // value differs from what the input holds; otherwise they stay, so typing goes on.
    void setCondition(BackEndFilterOperation condition);
    const BackEndFilterOperation& condition() const { return condition_; }
    // The fields on offer, when the owner learnt them anew (a type's complete record).
    void setCustomFields(std::vector<BackEndcustomFieldResult> fields);

    CombineOperatorSelect* combineSelect() const { return combine_; }
    CorvantaSearchDropdown* fieldSelect() const { return field_; }
    FilterOperatorSelect* operatorSelect() const { return operator_; }
    AutoFormBuilderField* firstInput() const { return first_; }
    // Null unless the operator is "between".
    AutoFormBuilderField* secondInput() const { return second_; }
    CVButton* deleteButton() const { return delete_; }
    // Chooses the offered field at `index` as if picked in the field select.
    void chooseField(int index);

Q_SIGNALS:
    void changed(const corvanta::BackEndFilterOperation& condition);
    void deleteRequested();

private:
    void showFieldChoice();
    void rebuildInputs();
    AutoFormBuilderField* makeInput(bool first);
    void dropInput(AutoFormBuilderField*& input);

    BackEndFilterOperation condition_;
    FilterOperationOptions options_;
    CVForm* form_;
    CombineOperatorSelect* combine_;
    CorvantaSearchDropdown* field_;
    FilterOperatorSelect* operator_;
    QWidget* values_;
    AutoFormBuilderField* first_ = nullptr;
    QLabel* dash_;
    AutoFormBuilderField* second_ = nullptr;
    CVButton* delete_;
    // What the inputs were built for and what they hold now (the last value they reported).
    QString inputsKey_;
    QString firstHolds_;
    QString secondHolds_;
};

// The sort keys of a search: one row each with its position, direction select and title. Rows
// are dragged by their handle (or moved with Alt+Up/Down on it); a finished move reports the old
// index and the new one counted before the row is taken out, so a move downwards reports one
// more than the final position.
class OrderOperationList : public QWidget {
    Q_OBJECT
public:
    explicit OrderOperationList(std::vector<BackEndOrderOperation> orders,
                                QWidget* parent = nullptr);
    void setOrders(std::vector<BackEndOrderOperation> orders);
    const std::vector<BackEndOrderOperation>& orders() const { return orders_; }
    QList<QWidget*> rows() const { return rows_; }
    QWidget* dragHandle(int row) const;
    SortOrderSelect* directionSelect(int row) const;
    QLabel* positionLabel(int row) const;
    QLabel* titleLabel(int row) const;

Q_SIGNALS:
    void reordered(int oldIndex, int newIndex);
    void changed(const corvanta::BackEndOrderOperation& order);

private:
    void rebuild();

    std::vector<BackEndOrderOperation> orders_;
    QList<QWidget*> rows_;
    DragReorder* reorder_;
};

}  // namespace corvanta
