#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/smart_search/widgets/smart_search_services.h"
#include "models/search_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QProgressBar;
class QScrollArea;

namespace corvanta {

class CVButton;
class SearchFilterSummaryDisplay;

// One saved view of the select dialog: its name and summary, edit (editable views) and
// favourite buttons.
class SearchViewItem : public QWidget {
    Q_OBJECT
public:
    SearchViewItem(const SmartSearchScreenServices& services, SearchView view,
                   QWidget* parent = nullptr);
    const SearchView& view() const { return view_; }
    CVButton* editButton() const { return edit_; }
    CVButton* favoriteButton() const { return favorite_; }
    CVButton* pressArea() const { return press_; }
    SearchFilterSummaryDisplay* summary() const { return summary_; }

Q_SIGNALS:
    void chosen(const corvanta::SearchView& view);

private:
    const SmartSearchScreenServices& services_;
    SearchView view_;
    CVButton* press_;
    SearchFilterSummaryDisplay* summary_;
    CVButton* edit_ = nullptr;
    CVButton* favorite_;
};

// The saved views in three tabs (favourites, public, private), searchable by name.
class SearchViewSelectDialog : public QWidget {
    Q_OBJECT
public:
    SearchViewSelectDialog(const SmartSearchScreenServices& services, QWidget* parent = nullptr);
    QLineEdit* searchField() const { return search_; }
    QList<CVButton*> tabButtons() const { return tabButtons_; }
    int currentTab() const { return current_; }
    void setCurrentTab(int tab);
    QList<SearchViewItem*> items() const;
    QLabel* emptyLabel() const { return empty_; }
    // The ring an empty tab shows while the views load.
    QWidget* loadingRing() const { return ring_; }
    QScrollArea* listArea() const { return scroll_; }
    CVButton* closeButton() const { return close_; }
    CVButton* emptyViewButton() const { return emptyView_; }

Q_SIGNALS:
    void chosen(const corvanta::SearchView& view);
    void closeRequested();
    void emptyViewRequested();

private:
    void rebuild();
    void restoreScroll();
    const SmartSearchScreenServices& services_;
    QLineEdit* search_;
    QList<CVButton*> tabButtons_;
    QProgressBar* progress_;
    QScrollArea* scroll_;
    QWidget* list_;
    QLabel* empty_;
    QWidget* ring_;
    // Each tab's scroll position, kept while the dialog is open.
    int scrollOf_[3] = {0, 0, 0};
    CVButton* close_;
    CVButton* emptyView_;
    int current_ = 0;
};

// Creates a view from the active search (no view given) or edits a saved view's name and
// visibility; deletes it without asking back.
class SearchViewEditDialog : public QWidget {
    Q_OBJECT
public:
    SearchViewEditDialog(const SmartSearchScreenServices& services, std::optional<SearchView> view,
                         QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    QCheckBox* publicBox() const { return public_; }
    CVButton* deleteButton() const { return delete_; }
    CVButton* cancelButton() const { return cancel_; }
    CVButton* submitButton() const { return submit_; }
    bool busy() const { return busy_; }
    bool mayPublish() const { return mayPublish_; }

    QCoro::Task<void> submit();
    QCoro::Task<void> remove();

Q_SIGNALS:
    void done();

private:
    QCoro::Task<void> checkPermission();
    void refresh();
    const SmartSearchScreenServices& services_;
    std::optional<SearchView> view_;
    QLineEdit* name_;
    QCheckBox* public_;
    CVButton* delete_ = nullptr;
    CVButton* cancel_;
    CVButton* submit_;
    bool isPublic_ = false;
    bool busy_ = false;
    bool mayPublish_ = false;
};

// The active view's select in the search toolbar, with a clear button for a named view.
class SelectSearchView : public QWidget {
public:
    SelectSearchView(const SmartSearchScreenServices& services, QWidget* parent = nullptr);
    CVButton* selectButton() const { return select_; }
    CVButton* clearButton() const { return clear_; }

private:
    QCoro::Task<void> choose();
    void apply();
    const SmartSearchScreenServices& services_;
    CVButton* select_;
    QLabel* caption_;
    QLabel* name_;
    CVButton* clear_;
};

// Save, save as and reset beside the select, while the active view has changes.
class SearchViewActions : public QWidget {
public:
    SearchViewActions(const SmartSearchScreenServices& services, QWidget* parent = nullptr);
    CVButton* saveButton() const { return save_; }
    CVButton* saveAsButton() const { return saveAs_; }
    CVButton* resetButton() const { return reset_; }

private:
    void apply();
    QCoro::Task<void> save();
    const SmartSearchScreenServices& services_;
    CVButton* save_;
    CVButton* saveAs_;
    CVButton* reset_;
};

// Opens the select dialog; completes with the chosen view, or none.
QCoro::Task<std::optional<SearchView>> showSearchViewSelectDialog(
    QWidget* context, const SmartSearchScreenServices& services, std::function<void()> emptyView);
// Opens the edit dialog (creating without a view); completes when it closes.
QCoro::Task<void> showSearchViewEditDialog(QWidget* context,
                                           const SmartSearchScreenServices& services,
                                           std::optional<SearchView> view);

}  // namespace corvanta
