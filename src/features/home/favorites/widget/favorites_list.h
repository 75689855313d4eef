#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <functional>
#include <vector>

#include "features/home/favorites/cubit/favorite_opening.h"
#include "features/home/favorites/models/favorites_state.h"

namespace corvanta {

class FavoritesCubit;
class FavoritesMenu;

// What the favourites' screens use: the holder, and what opening a favourite needs.
struct FavoritesViewServices {
    FavoritesCubit& favorites;
    // The connection registry; null: every folder favourite counts as unconnected.
    Cubit<DocumentLibrariesState>* libraries = nullptr;
    ToastSink* toasts = nullptr;
    // Opens a folder in a tab of its library (`favoriteFolderOpener` in the program).
    std::function<void(const DocumentLibraryInfo&, const FileManagerDirectory&)> openFolder;
};

// How the shown list goes from one state to the next.
struct FavoritesListChange {
    enum Kind { none, reset, changed };
    Kind kind = none;
    int first = 0;
    int last = -1;
    bool operator==(const FavoritesListChange&) const = default;
};
// Same keys in the same order: the rows whose favourite differs change; else the list resets.
FavoritesListChange favoritesListChange(const FavoritesState& before, const FavoritesState& after);

// The rows of the favourites list, one per key of the order; a key without entry is an empty
// row that cannot be dragged or opened.
class FavoritesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, DimmedRole, EmptyRole };

    explicit FavoritesListModel(FavoritesViewServices services, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The favourite of a row; null for an empty row.
    const FavoriteModel* favoriteAt(int row) const { return shown_.at(row); }
    const FavoritesState& shown() const { return shown_; }

private:
    void apply(const FavoritesState& next);
    FavoritesViewServices services_;
    FavoritesState shown_;
};

// The favourites in the user's order: pressing an entry opens it, dragging an entry moves it,
// hovering shows its `FavoritesMenu` at the right edge.
class FavoritesList : public QListView {
    Q_OBJECT
public:
    // `scrollable` false: the list takes its whole height and its parent scrolls. `closeSheet`:
    // the list is inside a sheet, which opening a favourite closes.
    FavoritesList(FavoritesViewServices services, bool scrollable,
                  std::function<void()> closeSheet = {}, QWidget* parent = nullptr);

    FavoritesListModel* listModel() const { return model_; }
    FavoritesMenu* hoverMenu() const { return menu_; }
    // Opens the favourite of a row (what a press does).
    bool onItemPressed(int row);
    // Moves the dragged row's favourite to before `row` (the drop's index before removal).
    void dropRow(const QString& key, int fromRow, int toRow);
    QSize sizeHint() const override;

    static constexpr int kRowHeight = 36;
    static constexpr int kSpacing = 4;
    static constexpr const char* kMimeType = "application/x-corvanta-favorite";

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showMenuAt(int row);
    void fitHeight();
    int dropIndexAt(const QPoint& pos) const;
    void startDrag(int row);

    FavoritesViewServices services_;
    FavoritesListModel* model_;
    FavoritesMenu* menu_;
    bool scrollable_;
    std::function<void()> closeSheet_;
    int pressedRow_ = -1;
    QPoint pressPos_;
    bool dragging_ = false;
};

}  // namespace corvanta
