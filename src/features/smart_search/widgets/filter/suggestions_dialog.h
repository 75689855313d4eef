#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "features/smart_search/utils/filter_logic.h"
#include "features/smart_search/widgets/smart_search_services.h"

class QLabel;
class QLineEdit;

namespace corvanta {

class ChipListView;

// Everything of one kind the search can be limited to, searchable by its shown text; a press
// toggles the entry in the active view, and the dialog follows the holder's states.
class SuggestionsDialog : public QWidget {
public:
    SuggestionsDialog(const SmartSearchScreenServices& services,
                      smart_search::FilterSuggestionsType type, QWidget* parent = nullptr);
    QLineEdit* searchField() const { return search_; }
    ChipListView* list() const { return list_; }
    QLabel* badge() const { return badge_; }
    const std::vector<smart_search::SuggestionEntry>& shown() const { return shown_; }

private:
    void refresh();
    const SmartSearchScreenServices& services_;
    smart_search::FilterSuggestionsType type_;
    QLineEdit* search_;
    ChipListView* list_;
    QLabel* badge_;
    std::vector<smart_search::SuggestionEntry> shown_;
};

// Opens the dialog over `context` (a tap outside closes it); completes when it closes.
QCoro::Task<void> showFilterSuggestionsDialog(QWidget* context,
                                              const SmartSearchScreenServices& services,
                                              smart_search::FilterSuggestionsType type);

}  // namespace corvanta
