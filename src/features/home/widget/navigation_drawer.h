#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/home/widget/home_context.h"
#include "models/tenant_info.h"

class QLabel;

namespace corvanta {

class CVButton;
class Timer;

// The bar at a drawer's edge that resizes it: the navigation drawer's (left) or the transfers
// drawer's (right). A drag that ends in any way, released or not, ends the resize.
class DrawerResizeHandle : public QWidget {
public:
    DrawerResizeHandle(DrawerResizeCubit& cubit, bool left, QWidget* parent = nullptr);
    ~DrawerResizeHandle() override;
    bool highlighted() const { return highlighted_; }
    bool left() const { return left_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void endDrag();
    DrawerResizeCubit& cubit_;
    bool left_;
    bool highlighted_ = false;
    std::optional<double> lastX_;
};

// One entry of the navigation: a button with icon and title, optionally a control at its end.
// A disabled entry is dimmed and names itself in its tooltip.
class NaviagtionItem : public QWidget {
public:
    struct Options {
        QString title;
        bool selected = false;
        bool disabled = false;
        std::function<void()> onTap;
        std::optional<char16_t> leadingGlyph;
        QWidget* trailing = nullptr;  // taken over
    };
    explicit NaviagtionItem(Options options, QWidget* parent = nullptr);
    CVButton* button() const { return button_; }
    bool selected() const { return selected_; }
    const QString& title() const { return title_; }
    // The title as shown: cut with an ellipsis when it does not fit.
    QString shownTitle() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString title_;
    bool selected_;
    CVButton* button_;
};

// The smart-upload entry of the drawer; never shown selected.
class SmartUplaodMenuButton : public NaviagtionItem {
public:
    explicit SmartUplaodMenuButton(const HomeLaunchers& launchers, QWidget* parent = nullptr);
};

// The shown connections in their order, for the list view.
class ConnectionsModel : public QAbstractListModel {
public:
    static constexpr const char* kMimeType = "application/x-corvanta-connection-row";
    enum Role { tenantIdRole = Qt::UserRole + 1, iconPathRole, itemKeyRole };
    explicit ConnectionsModel(DocumentLibrariesCubit& libraries, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // A dropped row moves there in the registry; the model follows the registry's change.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    const TenantInfo& connection(int row) const { return rows_.at(row); }
    int rowOf(const QString& tenantId) const;

private:
    void reload();
    DocumentLibrariesCubit& libraries_;
    std::vector<TenantInfo> rows_;
};

// The connections as a reorderable list. Pressing one selects it and shows the file manager;
// something dragged and held over an unselected connection for 750 ms presses it.
class ConnectionsList : public QListView {
public:
    static constexpr int kLongHoverMs = 750;
    ConnectionsList(const HomeContext& context, TabsRouter& tabs, std::function<void()> onPressed,
                    bool scrollable, QWidget* parent = nullptr);
    ~ConnectionsList() override;
    ConnectionsModel* connections() const { return model_; }
    void onItemPressed(const TenantInfo& connection);
    // Whether a row shows selected: the file manager tab is active and it is the workspace.
    bool isSelectedRow(int row) const;
    QWidget* trailingOf(int row) const;
    // Something from outside is held at this point of the viewport (none: it left).
    void dragHoverAt(std::optional<QPoint> viewportPos);
    QSize sizeHint() const override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void hoverRow(int row);
    const HomeContext& context_;
    TabsRouter& tabs_;
    std::function<void()> onPressed_;
    bool scrollable_;
    ConnectionsModel* model_;
    std::unique_ptr<Timer> hoverTimer_;
    int hoverRow_ = -1;
};

// The permanent navigation drawer of wide windows: logo, entries, favourites and connections.
class ConnectionsNavigationDrawer : public QWidget {
public:
    ConnectionsNavigationDrawer(const HomeContext& context, TabsRouter& tabs,
                                QWidget* parent = nullptr);
    ConnectionsList* connectionsList() const { return list_; }
    NaviagtionItem* entry(const QString& objectName) const;
    QWidget* addConnectionButton() const { return add_; }
    QSize sizeHint() const override;

private:
    void applyWidth();
    const HomeContext& context_;
    ConnectionsList* list_ = nullptr;
    QWidget* add_ = nullptr;
};

// A section title of the drawer: the text and, when given, an icon button with an action.
QWidget* buildDrawerSectionTitle(const QString& title, std::optional<char16_t> actionGlyph,
                                 std::function<void()> action, QWidget* parent);

namespace home_glyphs {
inline constexpr char16_t chat = 0xe0b7;
inline constexpr char16_t autoAwesome = 0xe65f;
inline constexpr char16_t createNewFolder = 0xe2cc;
inline constexpr char16_t description = 0xe873;
inline constexpr char16_t notifications = 0xe7f4;
inline constexpr char16_t swapVert = 0xe8d5;
}  // namespace home_glyphs

}  // namespace corvanta
