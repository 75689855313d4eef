#pragma once

#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>

#include "corvanta_ui/button.h"
#include "features/smart_search/utils/filter_logic.h"

namespace corvanta {

// The common chip of the filter area: a soft button in the error colour (`error`), the primary
// colour (`selected`) or the on-surface colour. A press reports the negation of `selected`;
// without a handler the chip is inert.
class FilterItem : public CVButton {
    Q_OBJECT
public:
    FilterItem(QWidget* content, bool selected, bool error, std::optional<QString> message,
               std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    bool error() const { return error_; }
    bool inert() const { return !onChanged_; }

protected:
    // An inert chip leaves presses to what it lies on (a saved view's row picks the view).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool selected_;
    bool error_;
    std::function<void(bool)> onChanged_;
};

// The five forms. Texts from outside are plain text.
FilterItem* tagFilterItem(const QString& text, bool selected, std::function<void(bool)> onChanged,
                          QWidget* parent);
FilterItem* driveFilterItem(const QStringList& labelParts, bool notFound, bool selected,
                            std::function<void(bool)> onChanged, QWidget* parent);
FilterItem* documentTypeFilterItem(const BackEndDocumentTypeResult& type, bool selected,
                                   std::function<void(bool)> onChanged, QWidget* parent);
FilterItem* orderOperationFilterItem(const BackEndOrderOperation& order, int index,
                                     std::function<void(bool)> onChanged, bool notAvailable,
                                     QWidget* parent);
FilterItem* filterOperationFilterItem(const BackEndFilterOperation& row, int index,
                                      bool notAvailable, std::function<void(bool)> onChanged,
                                      QWidget* parent);

// A row of chips that scrolls sideways (`gap` between chips).
class ChipsRow : public QScrollArea {
public:
    explicit ChipsRow(int gap = 6, QWidget* parent = nullptr);
    void addChip(QWidget* chip);
    QList<QWidget*> chips() const { return chips_; }
    QSize sizeHint() const override;
    // Off: the wheel passes to what the row lies in, and only the scroll bar moves it.
    void setWheelScrolls(bool on) { wheelScrolls_ = on; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* content_;
    QList<QWidget*> chips_;
    bool wheelScrolls_ = true;
};

// A saved view's choices in one line, read only. Its chips show their tooltips and leave
// presses to what the summary lies on; the row moves only by its scroll bar.
class SearchFilterSummaryDisplay : public QWidget {
public:
    SearchFilterSummaryDisplay(const SearchView& view, const DocumentLibrariesState& libraries,
                               QWidget* parent = nullptr);
    const std::vector<smart_search::SummaryItem>& items() const { return items_; }
    ChipsRow* row() const { return row_; }

private:
    std::vector<smart_search::SummaryItem> items_;
    ChipsRow* row_ = nullptr;
};

}  // namespace corvanta
