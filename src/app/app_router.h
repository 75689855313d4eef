#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrlQuery>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace corvanta {

class AppRouter;

// The resolver handed to a guard: `next` lets the navigation go on, `stop` rejects it.
class NavigationResolver {
public:
    void next(bool proceed = true) { proceed_ = proceed; }
    bool proceeds() const { return proceed_; }

private:
    bool proceed_ = false;
};

class RouteGuard {
public:
    virtual ~RouteGuard() = default;
    virtual QString name() const = 0;
    virtual void onNavigation(NavigationResolver& resolver, AppRouter& router) = 0;
};

// Both guards let every navigation continue at once.
class AuthGuard : public RouteGuard {
public:
    QString name() const override { return QStringLiteral("AuthGuard"); }
    void onNavigation(NavigationResolver& resolver, AppRouter&) override { resolver.next(true); }
};

class SmartUploadOnlyGuard : public RouteGuard {
public:
    QString name() const override { return QStringLiteral("SmartUploadOnlyGuard"); }
    void onNavigation(NavigationResolver& resolver, AppRouter&) override { resolver.next(true); }
};

enum class GuardKind { auth, smartUploadOnly };

// One row of the route table.
struct RouteDefinition {
    QString name;
    QString path;  // relative to the parent's path for child routes
    std::vector<GuardKind> guards;
    std::vector<RouteDefinition> children;
    bool fullscreenDialog = false;
    // A "*" child that sends every other path to this path of the parent.
    std::optional<QString> redirectTo;
};

// The arguments of the sign-in routes. Foreign records (connection, sign-in configuration,
// guest tenant) travel as std::any so that the router does not depend on their features.
struct SignInRouteArgs {
    QString key;
    bool showBackButton = false;
};

struct AuthRequestRouteArgs {
    QString key;
    std::any tenantInfo;  // empty: none
    bool isPopUp = false;
    QString connectorKey;
    std::any authConfig;
    std::any guestTenant;  // empty: none
    // Told the page's result when it closes: true after a sign-in.
    std::function<void(bool)> onResult;
};

// One level of a resolved location: the route and its arguments.
struct RouteMatch {
    const RouteDefinition* route = nullptr;
    std::any arguments;
};

// One entry of the navigation stack: the matched routes from the top level down, plus the
// query parameters of the location.
struct StackEntry {
    int id = 0;
    QString path;
    std::vector<RouteMatch> matches;
    QUrlQuery query;
    const RouteDefinition& leaf() const { return *matches.back().route; }
    bool contains(const QString& routeName) const;
};

// Where the program opens instead of "/": start-up registers it when the program was started
// with a link to a stand-alone page; the first app root takes it.
struct StartLocation {
    std::optional<QString> path;
    // The location once; "/" afterwards and without one.
    QString take() {
        QString out = path.value_or(QStringLiteral("/"));
        path.reset();
        return out;
    }
};

// The location of a start link to a stand-alone page: "corvanta://smart-upload?upn=…&siteId=…&
// driveId=…&themeMode=…" gives "/smart-upload" with that query, "corvanta://smart-search?upn=…&
// siteIds=…&driveIds=…&themeMode=…" "/smart-search" with its (the page also as the link's path,
// any letter case); any other text none.
std::optional<QString> startLocationOfLink(const QString& link);

// Builds the page of a route; `child` is the page of the matched child route, or null.
using PageBuilder =
    std::function<QWidget*(const RouteMatch& match, const StackEntry& entry, QWidget* child)>;

// The application's one router: the fixed table of named routes, the page builders by route
// name and the root navigation history.
class AppRouter : public QObject {
    Q_OBJECT
public:
    AppRouter(std::unique_ptr<AuthGuard> authGuard,
              std::unique_ptr<SmartUploadOnlyGuard> smartUploadOnlyGuard);
    ~AppRouter() override;

    static const std::vector<RouteDefinition>& routes();

    // Features register their pages here; routes without one show a placeholder page.
    // `buildsChildren`: the page shows its child routes itself (the home page's tabs), so the
    // router builds no pages below it.
    void setPageBuilder(const QString& routeName, PageBuilder builder, bool buildsChildren = false);
    bool buildsChildren(const QString& routeName) const;
    const PageBuilder* pageBuilder(const QString& routeName) const;

    // Resolves a location ("/auth-page/welcome-page?x=1") to the routes it names, following
    // redirects; none when no route matches.
    static std::optional<StackEntry> resolve(const QString& location);
    // The full path of a route by name ("WelcomeRoute" gives "/auth-page/welcome-page").
    static QString pathOf(const QString& routeName);

    // Each runs the guards of the routes entered; a failing navigation leaves the stack as it
    // was, prints why on the console and answers false.
    bool replaceAll(const QString& location, std::any arguments = {});
    bool push(const QString& location, std::any arguments = {});
    // Shows the named child of the home route ("TaskBoardRoute"): in place when the home route
    // alone is shown, else by replacing the stack.
    bool navigateToHomeChild(const QString& childRouteName);
    bool pop();

    const std::vector<StackEntry>& stack() const { return stack_; }
    const StackEntry* current() const { return stack_.empty() ? nullptr : &stack_.back(); }

Q_SIGNALS:
    void stackChanged();

private:
    std::optional<StackEntry> enter(const QString& location, std::any arguments);
    RouteGuard& guard(GuardKind kind);

    std::unique_ptr<AuthGuard> authGuard_;
    std::unique_ptr<SmartUploadOnlyGuard> smartUploadOnlyGuard_;
    QMap<QString, PageBuilder> builders_;
    QSet<QString> buildsChildren_;
    std::vector<StackEntry> stack_;
    int nextId_ = 1;
};

}  // namespace corvanta
