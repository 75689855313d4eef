#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "corvanta_ui/controls.h"  // applySearchFieldLook
#include "utils/search_matching.h"

class QAbstractItemDelegate;
class QLabel;
class QLineEdit;
class QListView;

namespace corvanta {

class CVButton;
class Clock;
class Timer;

// The texts of typed items, for the pickers below, which work on item indexes.
template <class T, class F>
QStringList searchTexts(const std::vector<T>& items, F itemToString) {
    QStringList out;
    out.reserve(qsizetype(items.size()));
    for (const T& item : items) out << itemToString(item);
    return out;
}

// An always-open list with a search field above it; each change of the text filters at once.
class SearchCorvantaList : public QWidget {
    Q_OBJECT
public:
    explicit SearchCorvantaList(QStringList items, QWidget* parent = nullptr);
    void setItems(QStringList items);
    // Draws the entries in place of their texts.
    void setItemDelegate(QAbstractItemDelegate* delegate);
    QLineEdit* searchField() const { return field_; }
    QListView* list() const { return list_; }
    SearchListModel& model() const { return *model_; }

Q_SIGNALS:
    void itemActivated(int itemIndex);

private:
    SearchListModel* model_;
    QLineEdit* field_;
    QListView* list_;
};

// The menu of a dropdown: a search field when there are more than five items, the matching
// entries (filtered 500 ms after the last keystroke), or "No data found"; the multi-choice menu
// checks entries and ends with "OK".
class SearchDropdownMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 500;
    static constexpr int kSearchFieldFromItems = 6;
    SearchDropdownMenu(QStringList items, std::vector<int> checked, bool multi, QString emptyText,
                       Clock* clock, QWidget* parent = nullptr);
    ~SearchDropdownMenu() override;
    QLineEdit* searchField() const { return field_; }
    QListView* list() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }
    CVButton* okButton() const { return ok_; }
    SearchListModel& model() const { return *model_; }
    void setItemDelegate(QAbstractItemDelegate* delegate);
    const std::vector<int>& pending() const { return pending_; }
    // The height that shows every entry (with the search field and the OK button).
    int heightForEntries() const;
    // Picks the entry of an item: the single choice reports it and closes; the multi choice
    // toggles it.
    void pick(int itemIndex);

Q_SIGNALS:
    void picked(int itemIndex);
    void confirmed(std::vector<int> itemIndexes);

private:
    void applyQuery();
    void showEmpty();
    void showPending();
    SearchListModel* model_;
    QLineEdit* field_ = nullptr;
    QListView* list_;
    QLabel* empty_;
    CVButton* ok_ = nullptr;
    bool multi_;
    std::vector<int> pending_;
    std::unique_ptr<Timer> debounce_;
};

// The field of a dropdown: a filled, rounded box with the label, the chosen text and an arrow,
// or a progress indicator while loading.
class SearchDropdownField : public QAbstractButton {
public:
    explicit SearchDropdownField(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setValueText(const QString& text);
    // Shown in italics in the hint colour while the field has neither a value nor a label.
    void setHint(const QString& hint);
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    QString label() const { return label_; }
    QString valueText() const { return value_; }
    QString hint() const { return hint_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString value_;
    QString hint_;
    bool loading_ = false;
};

struct SearchDropdownOptions {
    QString label{};
    bool isRequired = false;
    // A caller's own label replaces the default one with its " *" marker.
    std::optional<QString> decorationLabel{};
    // What the menu shows when nothing matches; empty: "No data found".
    QString emptyText{};
    bool enabled = true;
    bool isLoading = false;
    // The menu's search field takes the focus when the menu opens.
    bool focusSearchField = false;
    // The debounce timers; null: the computer's time.
    Clock* clock = nullptr;
};

// Picks one of the items by index.
class CorvantaSearchDropdown : public QWidget {
    Q_OBJECT
public:
    CorvantaSearchDropdown(QStringList items, std::optional<int> selected,
                           SearchDropdownOptions options, QWidget* parent = nullptr);
    // A rebuild's items: taken when they differ.
    void setItems(QStringList items);
    void setSelected(std::optional<int> itemIndex);
    std::optional<int> selected() const { return selected_; }
    void setLoading(bool loading);
    void setItemDelegate(QAbstractItemDelegate* delegate) { delegate_ = delegate; }
    SearchDropdownField* field() const { return field_; }
    // Opens the menu below the field (when enabled); null while closed.
    SearchDropdownMenu* openMenu();
    SearchDropdownMenu* menu() const { return menu_; }

Q_SIGNALS:
    void changed(int itemIndex);

private:
    QStringList items_;
    std::optional<int> selected_;
    SearchDropdownOptions options_;
    SearchDropdownField* field_;
    QAbstractItemDelegate* delegate_ = nullptr;
    SearchDropdownMenu* menu_ = nullptr;
};

struct SearchMultiDropdownOptions {
    QString label{};
    QString caption{};
    // In the field while nothing is chosen (see SearchDropdownField::setHint).
    QString hint{};
    // The chosen items as chips under the field; false: their texts joined in the field alone.
    bool chips = true;
    bool showClearButton = false;
    bool enabled = true;
    bool isLoading = false;
    Clock* clock = nullptr;
};

// Picks several of the items: the menu's "OK" reports the pending choice, a chip's remove
// button or the clear button reports at once.
class CorvantaSearchMultiDropdown : public QWidget {
    Q_OBJECT
public:
    CorvantaSearchMultiDropdown(QStringList items, std::vector<int> selected,
                                SearchMultiDropdownOptions options, QWidget* parent = nullptr);
    void setItems(QStringList items);
    void setSelected(std::vector<int> itemIndexes);
    const std::vector<int>& selected() const { return selected_; }
    void setItemDelegate(QAbstractItemDelegate* delegate) { delegate_ = delegate; }
    SearchDropdownField* field() const { return field_; }
    QList<CVButton*> chipRemoveButtons() const;
    CVButton* clearButton() const { return clear_; }
    SearchDropdownMenu* openMenu();
    SearchDropdownMenu* menu() const { return menu_; }

Q_SIGNALS:
    void changed(std::vector<int> itemIndexes);

private:
    void rebuildChips();
    QStringList items_;
    std::vector<int> selected_;
    SearchMultiDropdownOptions options_;
    SearchDropdownField* field_;
    QWidget* chips_;
    CVButton* clear_ = nullptr;
    QAbstractItemDelegate* delegate_ = nullptr;
    SearchDropdownMenu* menu_ = nullptr;
};

}  // namespace corvanta
