#pragma once

#include <QWidget>
#include <functional>

#include "features/home/widget/home_context.h"

namespace corvanta {

class CVBottomNavigationBar;
class CVButton;
class ConnectionsList;

// What the bottom bar and its sheets do besides navigating; empty hooks leave their buttons
// dimmed.
struct BottomBarActions {
    // Starts a search with the empty text when the search has none yet.
    std::function<void()> startEmptySearch;
    std::function<void()> clearSelectedFileManager;
    std::function<void()> openConnectionsSheet;
    std::function<void()> openUploadSheet;
};

// The navigation of narrow windows: favourites star, the shown connection, the four sections
// and "+". Every position equals its tab index; without a shown connection its place stays,
// dimmed.
class BottomBar : public QWidget {
public:
    BottomBar(const HomeContext& context, TabsRouter& tabs, BottomBarActions actions,
              QWidget* parent = nullptr);
    CVBottomNavigationBar* bar() const { return bar_; }
    QWidget* favoritesButton() const { return star_; }
    // A tap on a position, as the bar reports it.
    void tap(int position);

private:
    void rebuild();
    void selectShownAndShowFiles();
    const HomeContext& context_;
    TabsRouter& tabs_;
    BottomBarActions actions_;
    CVBottomNavigationBar* bar_ = nullptr;
    QWidget* star_ = nullptr;
};

// A sheet that rises from the bottom of the page over a dimmed backdrop; a press on the
// backdrop or Escape closes it.
class HomeBottomSheet : public QWidget {
public:
    HomeBottomSheet(QWidget* host, QWidget* content);
    QWidget* content() const { return content_; }
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    QWidget* content_;
};

// The connections list for narrow windows; choosing a connection closes the sheet.
class ConnectionsBottomSheet : public QWidget {
public:
    ConnectionsBottomSheet(const HomeContext& context, TabsRouter& tabs,
                           std::function<void()> close, QWidget* parent = nullptr);
    ConnectionsList* list() const { return list_; }

private:
    ConnectionsList* list_;
};

// The upload choices of narrow windows. Each button runs its action, then closes the sheet.
class UplaodBottomSheet : public QWidget {
public:
    struct Actions {
        std::function<void()> smartUpload;     // empty: dimmed
        std::function<void()> newFolder;       // with a selected file manager
        std::function<void()> uploadDocument;  // with a selected file manager
        bool hasSelectedFileManager = false;
    };
    UplaodBottomSheet(bool openedFromSearch, Actions actions, std::function<void()> close,
                      QWidget* parent = nullptr);
};

}  // namespace corvanta
