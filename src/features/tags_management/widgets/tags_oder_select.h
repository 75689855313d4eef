#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_document_type.h"

class QListWidget;
class QScrollArea;
class QHBoxLayout;

namespace corvanta {

class CorvantaDialog;

// Which fields of a type are shown and in which order: a field drawn with the chosen names as
// chips in one row that scrolls sideways (its scroll bar or the wheel) when they do not fit; a
// tap opens the choice.
class TagsOrderSelect : public QWidget {
    Q_OBJECT
public:
    TagsOrderSelect(std::vector<BackEndCustomFieldOrder> offered,
                    std::vector<BackEndCustomFieldOrder> selected, QString label,
                    std::function<void(std::vector<BackEndCustomFieldOrder>)> onChanged,
                    bool enabled = true, QWidget* parent = nullptr);
    const std::vector<BackEndCustomFieldOrder>& selected() const { return selected_; }
    QCoro::Task<void> open();
    QSize sizeHint() const override;
    // The row of chips and its scroll bar.
    QScrollArea* chipsArea() const { return chips_; }
    QList<QWidget*> chipWidgets() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillChips();
    QScrollArea* chips_;
    QHBoxLayout* chipRow_;
    std::vector<BackEndCustomFieldOrder> offered_;
    std::vector<BackEndCustomFieldOrder> selected_;
    QString label_;
    std::function<void(std::vector<BackEndCustomFieldOrder>)> onChanged_;
    bool opening_ = false;
};

// The choice: the selection first (by order), then the other offered fields; ticks and drags;
// Apply gives the ticked ones numbered 0, 1, 2, … in the order shown.
class TagsOrderSelectDialog : public QWidget {
    Q_OBJECT
public:
    TagsOrderSelectDialog(const std::vector<BackEndCustomFieldOrder>& offered,
                          const std::vector<BackEndCustomFieldOrder>& selected,
                          QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    void toggle(int row);
    void move(int from, int to);
    std::vector<BackEndCustomFieldOrder> applied() const;

private:
    void redraw();
    std::vector<BackEndCustomFieldOrder> options_;
    std::vector<BackEndCustomFieldOrder> selected_;
    QListWidget* list_;
};

CorvantaDialog* makeTagsOrderSelectDialog(
    QWidget* context, const std::vector<BackEndCustomFieldOrder>& offered,
    const std::vector<BackEndCustomFieldOrder>& selected,
    std::shared_ptr<std::optional<std::vector<BackEndCustomFieldOrder>>> result);

}  // namespace corvanta
