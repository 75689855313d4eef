#pragma once

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <memory>

#include "corvanta_ui/button.h"
#include "features/task_board/widget/task_board_services.h"

class QLabel;
class QMenu;

namespace corvanta {

class CorvantaSearchDropdown;
class Timer;

namespace task_glyphs {
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t moreHoriz = 0xe5d3;
inline constexpr char16_t viewKanban = 0xeb7f;
inline constexpr char16_t viewList = 0xe8ef;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t importExport = 0xe0c3;
inline constexpr char16_t sort = 0xe164;
inline constexpr char16_t arrowUpward = 0xe5d8;
inline constexpr char16_t arrowDownward = 0xe5db;
inline constexpr char16_t arrowDropDown = 0xe5c5;
inline constexpr char16_t filter = 0xef4f;
inline constexpr char16_t file = 0xe24d;
inline constexpr char16_t close = 0xe5cd;
}  // namespace task_glyphs

// A glyph of the icon font in a box.
void paintTaskGlyph(QPainter& p, const QRectF& box, char16_t glyph, const QColor& color);

// The board placeholder: a kanban icon, shimmering while boards load.
class TaskBoardLoadin : public QWidget {
public:
    explicit TaskBoardLoadin(QWidget* parent = nullptr);
    void setLoading(bool loading);
    QSize sizeHint() const override { return {150, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool loading_ = false;
};

// The sort button of a column or group: the direction's arrow and the sort icon, in the
// primary colour while a field is chosen; pressing it opens the sort form beside it.
class TaskBoardSortingButtons : public CVButton {
public:
    TaskBoardSortingButtons(TaskBoardCubit& cubit, QString columnId, QWidget* parent = nullptr);
    // Opens the sort form anchored below `anchor` (the button, or an area a view paints).
    static QWidget* openSortSelect(TaskBoardCubit& cubit, const QString& columnId, QWidget* anchor,
                                   const QRect& area);
    void refresh();

private:
    TaskBoardCubit& cubit_;
    QString columnId_;
};

// The hide/show menu of a task; runs the holder's toggle when chosen. Answers the menu so that
// tests can pick its entry.
QMenu* openTaskItemActions(TaskBoardCubit& cubit, const BackEndExternalDocumentResult& task,
                           bool visible, QWidget* parent, const QPoint& globalPos);

// The view-mode picker of the task board (kanban or list).
class DirectoryViewModeSelect : public CVButton {
public:
    DirectoryViewModeSelect(TaskBoardCubit& cubit, QWidget* parent = nullptr);
    bool menuOpen() const { return open_; }
    QMenu* menu() const { return menu_; }

private:
    void refresh();
    TaskBoardCubit& cubit_;
    bool open_ = false;
    QPointer<QMenu> menu_;
};

// "Indexing" while a library of the board is still being indexed: checks at start and every
// 20 seconds while shown; a failed check logs and shows nothing.
class TaskboardIndexingIndicator : public QWidget {
public:
    static constexpr std::chrono::seconds kInterval{20};
    TaskboardIndexingIndicator(const TaskBoardScreenServices& services, QWidget* parent = nullptr);
    ~TaskboardIndexingIndicator() override;
    bool indexing() const { return indexing_; }
    int checks() const { return checks_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> check();
    QCoro::Task<QStringList> libraryIds(TaskBoardState state);
    const TaskBoardScreenServices& services_;
    std::unique_ptr<Timer> timer_;
    bool indexing_ = false;
    int checks_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvanta
