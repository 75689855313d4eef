#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "corvanta_ui/button.h"
#include "corvanta_ui/toggle_buttons_style.h"

class QButtonGroup;

namespace corvanta {

struct CVToggleButtonItem {
    QString text;
    std::optional<char16_t> icon;
};

enum class CVToggleButtonsVariant { soft };

// The rounded corners of segment `index` of `count` in a row: the start corners on the first
// segment in reading order (the right-most in right-to-left text), the end corners on the last,
// all four on a single segment, none on inner segments.
CornerRadii toggleSegmentCorners(int count, int index, bool rightToLeft, const CornerRadii& radius);

// A row of joined segments with the selected ones tinted. The selection belongs to the caller:
// a press reports the segment's index and changes nothing until `setSelected`.
class CVToggleButtons : public QWidget {
    Q_OBJECT
public:
    CVToggleButtons(std::vector<CVToggleButtonItem> items, std::vector<bool> isSelected,
                    QWidget* parent = nullptr,
                    CVToggleButtonsVariant variant = CVToggleButtonsVariant::soft);
    void setSelected(std::vector<bool> isSelected);
    const std::vector<bool>& isSelected() const { return selected_; }
    // The segments, checked as selected.
    QButtonGroup* buttons() const { return group_; }
    CVButton* segment(int index) const;
    CVToggleButtonsStyle style() const;
    // Draws the row smaller as a whole (text, icons and padding) so that it is at most
    // `maxWidth` wide; a row that fits keeps its size. Labels are then shown whole, not cut.
    void scaleToWidth(int maxWidth);
    double scale() const { return scale_; }

Q_SIGNALS:
    void pressed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applySelection();
    void applyScale();
    std::vector<CVToggleButtonItem> items_;
    double scale_ = 1.0;
    std::vector<bool> selected_;
    QButtonGroup* group_;
};

}  // namespace corvanta
