#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

#include "app/app_router.h"

class QStackedLayout;

namespace corvanta {

// Shows the page of the router's top stack entry, fading each new page in over 300 ms. Pages
// stay alive while their entry is on the stack.
class RouterView : public QWidget {
public:
    explicit RouterView(AppRouter& router, QWidget* parent = nullptr);
    QWidget* currentPage() const;
    // Applied around every page the router shows (the app root's page wrapper).
    void setPageWrapper(std::function<QWidget*(QWidget* page)> wrapper);
    // After a change of locale: builds every page anew, except those that retranslate in place
    // (marked with `kRetranslatesInPlace`).
    void rebuild();

private:
    void sync();
    QWidget* buildPage(const StackEntry& entry);
    AppRouter& router_;
    QStackedLayout* layout_;
    QMap<int, QPointer<QWidget>> pages_;  // by stack entry id
    std::function<QWidget*(QWidget*)> wrapper_;
};

// The plain page of a route whose feature has not registered its own page.
class PlaceholderPage : public QWidget {
public:
    PlaceholderPage(const RouteDefinition& route, QWidget* child, QWidget* parent = nullptr);
    const QString& routeName() const { return routeName_; }

private:
    QString routeName_;
};

}  // namespace corvanta
