#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "corvanta_ui/button.h"

class QMenu;

namespace corvanta {

class ChildSizeChangedListener;

// One entry of a CVToolbar; an entry with sub-entries opens a menu of them when pressed.
struct CVToolbarItem {
    std::function<void()> onPressed;
    QString label;
    std::optional<char16_t> icon;
    QString tooltip;
    std::optional<QColor> color;  // none: the on-surface colour
    std::vector<CVToolbarItem> subItems;
};

struct ToolbarFit {
    int visible = 0;
    int hidden = 0;
    bool operator==(const ToolbarFit&) const = default;
};

// How many entries from the start fit into `maxWidth`, given each entry's natural width, the
// More button's width and whether the previous calculation hid entries (it then keeps room for
// the More button, which the last entry may use). A width that is not a number hides.
ToolbarFit toolbarFit(const std::vector<double>& widths, double moreWidth, double maxWidth,
                      bool showDividers, int previousHidden);

// One row of a toolbar menu: an entry (with its action) or a divider.
struct ToolbarMenuRow {
    const CVToolbarItem* item = nullptr;  // null: a divider
};
// The More menu of the hidden entries: each entry, or its sub-entries when it has any, with a
// divider between two entries' contributions and between sub-entries.
std::vector<ToolbarMenuRow> moreMenuRows(const std::vector<CVToolbarItem>& items, int firstHidden);
// The sub-entry menu of one entry, a divider between two sub-entries.
std::vector<ToolbarMenuRow> subMenuRows(const CVToolbarItem& item);

// A one-row toolbar that never wraps: the entries from the start that fit, the rest in the
// menu of a trailing More button.
class CVToolbar : public QWidget {
public:
    explicit CVToolbar(QWidget* parent = nullptr);
    void setItems(std::vector<CVToolbarItem> items);
    void setButtonStyle(std::optional<CVButtonStyle> style);
    void setShowDividers(bool on);

    ToolbarFit fit() const { return fit_; }
    // The entry buttons (all, hidden ones included) and the More button.
    const std::vector<CVButton*>& entryButtons() const { return buttons_; }
    CVButton* moreButton() const { return more_; }
    // The menu last opened by an entry or the More button, while it is open.
    QMenu* openMenu() const { return openMenu_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // An entry asking for another size (a new font or text) lays the row out again.
    bool event(QEvent* event) override;

private:
    void rebuild();
    void calculate(double maxWidth, bool force);
    void layoutRow();
    // After the current layout, never inside it: which entries fit, at the last width.
    void scheduleRecalculation();
    void openMenuFor(CVButton* button, const std::vector<ToolbarMenuRow>& rows);

    std::vector<CVToolbarItem> items_;
    std::optional<CVButtonStyle> style_;
    bool showDividers_ = false;
    std::vector<CVButton*> buttons_;
    // One per entry button: tells when the button's laid-out size changed.
    std::vector<ChildSizeChangedListener*> sizeListeners_;
    bool recalculationScheduled_ = false;
    // Counts the rebuilds: a button of an earlier build no longer reaches the entries.
    quint64 builds_ = 0;
    std::vector<QWidget*> dividers_;
    QWidget* moreDivider_ = nullptr;
    CVButton* more_ = nullptr;
    ToolbarFit fit_;
    std::optional<double> lastMaxWidth_;
    QMenu* openMenu_ = nullptr;
};

}  // namespace corvanta
