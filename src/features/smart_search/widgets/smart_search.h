#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "features/smart_search/widgets/smart_search_services.h"
#include "utils/backend/models/back_end_search.h"

class QHBoxLayout;
class QLineEdit;
class QScrollArea;

namespace corvanta {

class BreakpointListener;
class CVButton;
class FilterDisplay;
class SearchGrid;

// The global search field: every change searches (debounced by the holder), the clear button
// empties it, a press enters the search.
class SmartSearchInput : public QWidget {
public:
    SmartSearchInput(SmartSearchCubit& search, int height, int textTopInset,
                     std::function<void()> enterSearch, QWidget* parent = nullptr);
    ~SmartSearchInput() override;
    QLineEdit* field() const { return field_; }
    CVButton* clearButton() const { return clear_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SmartSearchCubit& search_;
    std::function<void()> enterSearch_;
    QLineEdit* field_;
    CVButton* clear_;
};

// Focuses whichever global search field is shown (the one handle every input binds to).
void requestSmartSearchInputFocus();

// The search category as a menu; choosing one (also the current one) reloads from page 0.
class SmartSearchCategorySelect : public QWidget {
public:
    static const std::vector<BackEndSearchType>& options();
    static QString label(BackEndSearchType type);
    explicit SmartSearchCategorySelect(SmartSearchCubit& search, QWidget* parent = nullptr);
    CVButton* button() const { return button_; }
    // Picks a category as the menu does.
    void choose(BackEndSearchType type);

private:
    SmartSearchCubit& search_;
    CVButton* button_;
};

// The search toolbar: filter toggle and saved views, their actions, the input (wide windows),
// "my activities" and the category.
class SmartSearchActions : public QWidget {
public:
    SmartSearchActions(const SmartSearchScreenServices& services, bool mobile,
                       std::function<void()> enterSearch, QWidget* parent = nullptr);
    CVButton* filterToggle() const { return filter_; }
    CVButton* myActivities() const { return myActivities_; }
    SmartSearchInput* input() const { return input_; }
    SmartSearchCategorySelect* category() const { return category_; }

private:
    const SmartSearchScreenServices& services_;
    CVButton* filter_;
    CVButton* myActivities_;
    SmartSearchInput* input_ = nullptr;
    SmartSearchCategorySelect* category_;
};

// The search screen: the toolbar row, the filter area and the result grid (with the transfers
// view on wide windows).
class SmartSearch : public QWidget {
public:
    SmartSearch(const SmartSearchScreenServices& services, std::function<void()> enterSearch,
                QWidget* parent = nullptr);
    bool isMobile() const { return mobile_; }
    SmartSearchActions* actions() const { return actions_; }
    FilterDisplay* filterDisplay() const { return filter_; }
    SearchGrid* grid() const { return grid_; }
    QWidget* toolbar() const { return toolbar_; }
    QWidget* transfers() const { return transfers_; }

private:
    void layoutTop();
    const SmartSearchScreenServices& services_;
    std::function<void()> enterSearch_;
    bool mobile_ = false;
    QScrollArea* topScroll_;
    QHBoxLayout* topRow_;
    SmartSearchActions* actions_ = nullptr;
    QWidget* toolbar_ = nullptr;
    FilterDisplay* filter_;
    SearchGrid* grid_;
    QWidget* transfers_ = nullptr;
    BreakpointListener* breakpoint_;
};

// What entering the search uses.
struct SmartSearchEntry {
    SmartSearchCubit& search;
    Cubit<DocumentLibrariesState>& libraries;
    Clock& clock;
    // Shows the search tab; clears the selected listing; deselects the workspace.
    std::function<void()> navigate;
    std::function<void()> clearSelectedFileManager;
    std::function<void()> deselectWorkspace;
};
// Enters the search: an alert when no cloud library exists; otherwise the first entry starts an
// empty search and loads the document types; then the tab shows and, 200 ms later, the input
// takes the focus.
void handleNavigateToSmartSearch(QWidget* context, const SmartSearchEntry& entry);

}  // namespace corvanta
