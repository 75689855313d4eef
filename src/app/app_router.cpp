/*
 * Turns a location such as "/home/task-board" into the chain of table rows it names, and keeps the
 * history of those chains. resolve compares the location with the static table segment by segment,
 * enter runs the guards of each matched row, and replaceAll, push and navigateToHomeChild store
 * the outcome in stack_ and emit stackChanged. An entry is completely built and guarded before
 * stack_ is touched, which is why a refused navigation costs nothing. Matches hold plain pointers
 * into the table, so the table must not change once it is built.
 */
#include "app/app_router.h"
#include "utils/logger.h"

#include <QUrl>

namespace corvanta {

namespace {

using G = GuardKind;

// Whether redirectTo is set, not what it holds, marks a row as a redirect; matchChildren tests
// just that, so rows that are no redirect must leave it at nullopt.
RouteDefinition route(const char* name, const char* path, std::vector<GuardKind> guards = {},
                      std::vector<RouteDefinition> children = {}, bool fullscreenDialog = false,
                      std::optional<QString> redirectTo = std::nullopt) {
    return RouteDefinition{QString::fromLatin1(name), QString::fromLatin1(path),
                           std::move(guards),         std::move(children),
                           fullscreenDialog,          std::move(redirectTo)};
}

// Top-level paths start with a slash and child paths do not: findByName takes a leading slash as a
// full path and puts the parent's path before anything else. resolve takes the first top-level row
// that matches, so the order counts if two rows could match one location.
std::vector<RouteDefinition> buildTable() {
    const RouteDefinition fileManagerRouter =
        route("FileManagerRouter", "file-manager", {},
              {route("FileManagerTabRoute", ""),
               route("FileManagerRedirect", "*", {}, {}, false, QString())});
    return {
        route("SmartSearchRoute", "/smart-search"),
        route("SmartUploadRoute", "/smart-upload"),
        route("FileManagerRoute", "/file-manager"),
        route("RefreshRoute", "/refresh"),
        route("SplashScreenRoute", "/", {G::smartUploadOnly}),
        route("HomeRoute", "/home", {G::auth, G::smartUploadOnly},
              {route("DashboardRoute", "dashboard-page"), route("SmartChatRoute", "smart-chat"),
               route("TaskBoardRoute", "task-board"), route("SmartSearchTabRoute", "smart-search"),
               fileManagerRouter}),
        route("AuthRoute", "/auth-page", {},
              {route("SignInRoute", "sign-in-page"),
               route("WelcomeRoute", "welcome-page", {G::smartUploadOnly}),
               route("SetupRoute", "setup-page", {G::smartUploadOnly})}),
        route("AuthRequestRoute", "/auth-request-page", {}, {}, true),
    };
}

}  // namespace

std::optional<QString> startLocationOfLink(const QString& link) {
    // Strict parsing makes a malformed link invalid instead of repairing it, so it ends at the
    // check below.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("corvanta"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // "corvanta://smart-upload?…" names the page as the host, "corvanta:///smart-upload?…" as
    // the path. Only the stand-alone pages open this way.
    QString page = url.host() + url.path();
    while (page.startsWith(u'/')) page.remove(0, 1);
    while (page.endsWith(u'/')) page.chop(1);
    QString location;
    for (const char* standAlone : {"smart-upload", "smart-search"})
        if (page.compare(QLatin1String(standAlone), Qt::CaseInsensitive) == 0)
            location = u'/' + QLatin1String(standAlone);
    if (location.isEmpty()) return std::nullopt;
    // The query stays percent-encoded because resolve parses the location as a URL again; a
    // decoded "&" inside a value would split it in two there.
    if (url.hasQuery()) location += u'?' + url.query(QUrl::FullyEncoded);
    return location;
}

namespace {

// Empty parts are dropped, so "/home//task-board/" gives "home" and "task-board", and "/" gives an
// empty list.
QStringList segmentsOf(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Matches `segments` against `route` and its children; fills `out` from the top down.
bool matchRoute(const RouteDefinition& route, QStringList segments, std::vector<RouteMatch>& out);

bool matchChildren(const RouteDefinition& parent, const QStringList& rest,
                   std::vector<RouteMatch>& out) {
    // Ordinary children come first and redirects in a second pass, so a redirect catches only what
    // no sibling matched, wherever it stands in the table.
    for (const RouteDefinition& child : parent.children) {
        if (child.redirectTo) continue;
        if (matchRoute(child, rest, out)) return true;
    }
    for (const RouteDefinition& child : parent.children) {
        if (!child.redirectTo) continue;
        // "*" with full match: any other path goes to the redirect's target.
        for (const RouteDefinition& target : parent.children) {
            // The target is matched against its own path, not against the rest of the location.
            // The surplus segments are dropped this way: "/home/file-manager/any/thing" ends at
            // FileManagerTabRoute.
            if (!target.redirectTo && target.path == *child.redirectTo) {
                return matchRoute(target, segmentsOf(target.path), out);
            }
        }
    }
    return false;
}

bool matchRoute(const RouteDefinition& route, QStringList segments, std::vector<RouteMatch>& out) {
    const QStringList own = segmentsOf(route.path);
    if (segments.size() < own.size()) return false;
    for (qsizetype i = 0; i < own.size(); ++i) {
        if (segments[i] != own[i]) return false;
    }
    const QStringList rest = segments.mid(own.size());
    // The row is added before its children are tried, which gives the top-down order. Each failing
    // call takes its own row off again, so a sibling tried later finds `out` as it was.
    out.push_back({&route, {}});
    // A route without children has to use up the location: "/auth-page/welcome-page/x" leaves "x"
    // over and fails.
    if (rest.isEmpty() && route.children.empty()) return true;
    if (!route.children.empty()) {
        if (matchChildren(route, rest, out)) return true;
        // A parent without a matching child shows itself only for its own path.
        if (rest.isEmpty()) return true;
    }
    out.pop_back();
    return false;
}

// Searches depth first and returns the first row of that name, so names should be unique in the
// table. `prefix` is the full path of the parent: WelcomeRoute gets "/auth-page" and becomes
// "/auth-page/welcome-page". `path` is written only on success.
const RouteDefinition* findByName(const std::vector<RouteDefinition>& routes, const QString& name,
                                  QString prefix, QString* path) {
    for (const RouteDefinition& route : routes) {
        QString full =
            route.path.startsWith(QLatin1Char('/'))
                ? route.path
                : (route.path.isEmpty() ? prefix : prefix + QLatin1Char('/') + route.path);
        if (route.name == name) {
            *path = full.isEmpty() ? QStringLiteral("/") : full;
            return &route;
        }
        if (const auto* found = findByName(route.children, name, full, path)) return found;
    }
    return nullptr;
}

}  // namespace

bool StackEntry::contains(const QString& routeName) const {
    for (const RouteMatch& match : matches) {
        if (match.route->name == routeName) return true;
    }
    return false;
}

AppRouter::AppRouter(std::unique_ptr<AuthGuard> authGuard,
                     std::unique_ptr<SmartUploadOnlyGuard> smartUploadOnlyGuard)
    : authGuard_(std::move(authGuard)), smartUploadOnlyGuard_(std::move(smartUploadOnlyGuard)) {}

AppRouter::~AppRouter() = default;

const std::vector<RouteDefinition>& AppRouter::routes() {
    // Built on the first call and kept. RouteMatch stores addresses of these rows, also of nested
    // children, so they have to stay where they are.
    static const std::vector<RouteDefinition> table = buildTable();
    return table;
}

void AppRouter::setPageBuilder(const QString& routeName, PageBuilder builder, bool buildsChildren) {
    // A second registration for a name replaces the builder, and the flag follows the latest call
    // as well.
    builders_.insert(routeName, std::move(builder));
    if (buildsChildren)
        buildsChildren_.insert(routeName);
    else
        buildsChildren_.remove(routeName);
}

bool AppRouter::buildsChildren(const QString& routeName) const {
    return buildsChildren_.contains(routeName);
}

// The pointer leads into builders_; registering the same route again changes what it points to.
const PageBuilder* AppRouter::pageBuilder(const QString& routeName) const {
    auto it = builders_.constFind(routeName);
    return it == builders_.constEnd() ? nullptr : &it.value();
}

std::optional<StackEntry> AppRouter::resolve(const QString& location) {
    // A location without a leading slash is taken from the root: "home" resolves like "/home".
    const QUrl url(location.startsWith(QLatin1Char('/')) ? location : QLatin1Char('/') + location);
    const QStringList segments = segmentsOf(url.path());
    for (const RouteDefinition& route : routes()) {
        std::vector<RouteMatch> matches;
        if (route.path == QLatin1String("/")) {
            if (segments.isEmpty()) matches.push_back({&route, {}});
        } else {
            matchRoute(route, segments, matches);
        }
        if (!matches.empty()) {
            StackEntry entry;
            // This is the path as asked for, without the query; after a redirect it still holds
            // the segments that were dropped.
            entry.path = url.path();
            entry.matches = std::move(matches);
            entry.query = QUrlQuery(url);
            return entry;
        }
    }
    return std::nullopt;
}

// Gives an empty string for an unknown name, which navigateToHomeChild then turns down by its
// prefix test.
QString AppRouter::pathOf(const QString& routeName) {
    QString path;
    findByName(routes(), routeName, QString(), &path);
    return path;
}

// Every kind other than auth ends at smartUploadOnlyGuard_, so a new GuardKind needs a branch of
// its own here.
RouteGuard& AppRouter::guard(GuardKind kind) {
    if (kind == GuardKind::auth) return *authGuard_;
    return *smartUploadOnlyGuard_;
}

std::optional<StackEntry> AppRouter::enter(const QString& location, std::any arguments) {
    std::optional<StackEntry> entry = resolve(location);
    if (!entry) {
        logger().d(QStringLiteral("Navigation failed: no route for ") + location);
        return std::nullopt;
    }
    // Parents are asked before children, and the first refusal ends the navigation. A fresh
    // resolver starts as not proceeding, so a guard that never calls next rejects.
    for (const RouteMatch& match : entry->matches) {
        for (GuardKind kind : match.route->guards) {
            NavigationResolver resolver;
            RouteGuard& routeGuard = guard(kind);
            routeGuard.onNavigation(resolver, *this);
            if (!resolver.proceeds()) {
                logger().d(QStringLiteral("Navigation to %1 rejected by %2")
                               .arg(match.route->name, routeGuard.name()));
                return std::nullopt;
            }
        }
    }
    // Only the deepest route receives the arguments; its parents keep empty ones. The id is drawn
    // after the guards, so a rejected navigation uses none up.
    entry->matches.back().arguments = std::move(arguments);
    entry->id = nextId_++;
    return entry;
}

bool AppRouter::replaceAll(const QString& location, std::any arguments) {
    auto entry = enter(location, std::move(arguments));
    if (!entry) return false;
    stack_.clear();
    stack_.push_back(std::move(*entry));
    Q_EMIT stackChanged();
    return true;
}

bool AppRouter::push(const QString& location, std::any arguments) {
    auto entry = enter(location, std::move(arguments));
    if (!entry) return false;
    stack_.push_back(std::move(*entry));
    Q_EMIT stackChanged();
    return true;
}

bool AppRouter::navigateToHomeChild(const QString& childRouteName) {
    const QString path = pathOf(childRouteName);
    if (!path.startsWith(QLatin1String("/home"))) {
        logger().d(QStringLiteral("Navigation failed: %1 is not a home child").arg(childRouteName));
        return false;
    }
    // Within the home page the tab changes in place: the entry, and so its page, stays.
    if (stack_.size() == 1 && stack_.back().contains(QStringLiteral("HomeRoute"))) {
        auto entry = enter(path, {});
        if (!entry) return false;
        // enter has drawn a new id, but the old one is put back so that the entry still counts as
        // the same one. The guards of the home route run again on each tab change.
        entry->id = stack_.back().id;
        stack_.back() = std::move(*entry);
        Q_EMIT stackChanged();
        return true;
    }
    return replaceAll(path);
}

bool AppRouter::pop() {
    // The last entry is never removed, so a router that has shown something keeps a current entry.
    if (stack_.size() <= 1) return false;
    stack_.pop_back();
    Q_EMIT stackChanged();
    return true;
}

}  // namespace corvanta
