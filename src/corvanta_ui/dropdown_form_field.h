#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QListWidget;

namespace corvanta {

// The dropdown of every form: a field showing the chosen item, opening a menu with rounded
// corners (radius 10) whose selected row lies over the field. The menu's height is bounded only
// by the window.
class CVDropdownButtonFormField : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QVariant value;
        QString label;  // plain text
        // Draws the row instead of the label when given (made with the row as parent).
        std::function<QWidget*(QWidget* parent, bool selectedView)> view;
    };
    struct Options {
        QString label;                     // the decoration's label
        QString disabledHint;              // shown, in the hint colour, while disabled
        std::optional<double> itemHeight;  // none: 48
        bool isDense = true;
        bool showArrow = true;
        std::optional<QColor> dropdownColor;  // none: the theme's canvas colour
        double borderRadius = 0;              // highlight of the closed field
    };
    CVDropdownButtonFormField(std::vector<Item> items, std::optional<QVariant> value,
                              Options options, QWidget* parent = nullptr);

    std::optional<QVariant> value() const { return value_; }
    // The owner's new value: replaces the shown one without a change report.
    void setValue(std::optional<QVariant> value);
    // Without a change handler the field is disabled (so is an empty item list).
    void setInteractive(bool interactive);
    bool isInteractive() const;
    void setErrorText(const QString& error);
    // The position of the first item holding the value; none when no item does.
    std::optional<int> selectedIndex() const;
    // Opens the menu at the field; nothing when disabled.
    void openMenu();
    void closeMenu();
    QListWidget* menu() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The user picked an item; the field already holds it.
    void changed(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void picked(int row);
    // Gives the rows in and near the menu's sight the widgets of their items' views.
    void viewRowsInSight(QListWidget* list);
    double rowHeight() const;
    std::vector<Item> items_;
    std::optional<QVariant> value_;
    Options options_;
    bool interactive_ = true;
    QString error_;
    class DropdownMenu* menu_ = nullptr;
};

}  // namespace corvanta
