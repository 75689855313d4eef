#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <memory>
#include <optional>

#include "features/file_manager/widget/list_view/chip_row.h"
#include "features/smart_search/models/search_grid_model.h"
#include "features/smart_search/widgets/smart_search_services.h"

class QLabel;

namespace corvanta {

class CVButton;
class Pagination;
class SpinningIcon;
class Timer;

// The grid's header: the titles, the icons of the number and preview columns, and the name
// column's divider in the fitting layout.
class SearchGridHeader : public QHeaderView {
public:
    SearchGridHeader(const SearchGridModel& model, QWidget* parent);
    void setDividers(bool on) { dividers_ = on; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;

private:
    const SearchGridModel& model_;
    bool dividers_ = false;
};

// Paints the grid's cells: numbers, previews, the name with its path and chips, dates, avatars
// and custom-field values. Outside texts are drawn as plain text.
class SearchGridDelegate : public QStyledItemDelegate {
public:
    SearchGridDelegate(const SearchGridModel& model, const SmartSearchScreenServices& services,
                       QObject* parent);
    void setCompact(bool compact) { compact_ = compact; }
    bool compact() const { return compact_; }
    // The fitting layout draws the name column's divider.
    void setDividers(bool on) { dividers_ = on; }
    void setHighlightedRow(std::optional<int> row) { highlighted_ = row; }
    // One chip of a name cell: the hit's chip it shows, the pressed text (an entry of a tags
    // field, else the chip's text) and how it is drawn.
    struct NameChip {
        BackEndQuickResult chip;
        QString text;
        chip_row::Chip shown;
    };
    // The chips of a hit's name cell; none while tags are compact.
    std::vector<NameChip> nameChips(const BackEndExternalDocumentResult& hit) const;
    // The chip row of a name cell's rectangle: below the name and the path, scrolled sideways
    // when its chips do not fit.
    static QRect chipArea(const QRect& cell);
    void setChipScroller(const ChipRowScroller* scroller) { chips_ = scroller; }
    // The chips of a name cell in view and where they are drawn, for presses.
    std::vector<std::pair<QRect, QString>> chipRects(
        const QRect& cell, const BackEndExternalDocumentResult& hit) const;
    // The chip drawn at `at` of a name cell.
    std::optional<NameChip> chipAt(const QRect& cell, const BackEndExternalDocumentResult& hit,
                                   QPoint at) const;
    // The crumbs of a name cell's path line and the folders each stands for (none: the
    // library), for presses; none while the line is cut short.
    std::vector<std::pair<QRect, QStringList>> crumbRects(
        const QRect& cell, const BackEndExternalDocumentResult& hit) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const SearchGridModel& model_;
    const SmartSearchScreenServices& services_;
    const ChipRowScroller* chips_ = nullptr;
    bool compact_ = false;
    bool dividers_ = false;
    std::optional<int> highlighted_;
};

// The badge laid over the grid while libraries are still being indexed. Asks again 20 seconds
// after each answer, as long as it exists.
class IndexingIndicator : public QWidget {
public:
    static constexpr std::chrono::seconds kInterval{20};
    IndexingIndicator(std::function<QCoro::Task<QStringList>()> indexing, Clock& clock,
                      QWidget* parent = nullptr);
    ~IndexingIndicator() override;
    bool indexingShown() const { return visible_; }
    int checks() const { return checks_; }

private:
    QCoro::Task<void> check();
    std::function<QCoro::Task<QStringList>()> indexing_;
    std::unique_ptr<Timer> next_;
    bool visible_ = false;
    int checks_ = 0;
};

// One page of the search result as a table: the header sorts, a row opens its hit, a right
// click opens its menu, a drag takes it out as a file; the footer counts and pages.
class SearchGrid : public QWidget {
    Q_OBJECT
public:
    explicit SearchGrid(const SmartSearchScreenServices& services, QWidget* parent = nullptr);
    ~SearchGrid() override;

    QTableView* table() const { return table_; }
    SearchGridModel& model() { return *model_; }
    SearchGridDelegate* delegate() const { return delegate_; }
    ChipRowScroller* chipScroller() const { return chipScroller_; }
    Pagination* pagination() const { return pagination_; }
    QLabel* countLabel() const { return count_; }
    QWidget* footer() const { return footer_; }
    QWidget* loadingOverlay() const { return loading_; }
    QWidget* emptyOverlay() const { return empty_; }
    QWidget* errorOverlay() const { return error_; }
    CVButton* retryButton() const { return retry_; }
    IndexingIndicator* indexing() const { return indexing_; }
    // The grid scrolls sideways (the area is not wider than the columns).
    bool scrolling() const { return scrolling_; }
    // The row's rectangle in the table's viewport.
    QRect rowRect(int row) const;

    // What a press on a row, a right click or a header press does (the mouse handlers call
    // these; tests may too).
    void openRow(int row);
    void openRowMenu(int row, QPoint globalPos);
    void pressHeader(int section);
    // A press on a chip of a name cell.
    void pressChip(const BackEndQuickResult& chip, const QString& item);
    // A press held this long without moving opens the row's menu, as a right click does.
    static constexpr std::chrono::milliseconds kLongPress{500};

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void layoutColumns();
    void placeOverlays();
    QCoro::Task<void> runOpen(SearchHitCall call);
    QCoro::Task<void> runMenu(SearchHitCall call, QPoint at, int row);

    const SmartSearchScreenServices& services_;
    SearchGridModel* model_;
    SearchGridDelegate* delegate_;
    QTableView* table_;
    ChipRowScroller* chipScroller_ = nullptr;
    QWidget* footer_;
    QLabel* count_;
    Pagination* pagination_;
    QWidget* loading_;
    SpinningIcon* loadingIcon_;
    QWidget* empty_;
    QWidget* error_;
    QLabel* errorText_;
    CVButton* retry_;
    IndexingIndicator* indexing_ = nullptr;
    bool scrolling_ = false;
    SearchGridHeader* header_;
    std::optional<int> pressedRow_;
    QPoint pressedAt_;
    std::unique_ptr<Timer> longPress_;
    // The held press has opened the menu: its release opens nothing.
    bool longPressed_ = false;
};

}  // namespace corvanta
