#pragma once

// A small client of the accessibility bus (AT-SPI over D-Bus) for the end-to-end tests: finds
// a program's controls by role and name with a deadline, presses them, sets text and reads the
// rows of lists and tables, as a screen reader would. The program must run on a platform that
// publishes its tree (xcb, with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) on the same session bus.
#include <QDBusConnection>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvanta::test {

class AtSpiFocusListener;

class AtSpiClient {
public:
    // One node of the tree: the owning connection's bus name and the object path.
    struct Node {
        QString service;
        QString path;
        bool operator==(const Node&) const = default;
    };

    // Connects to the accessibility bus of the current session bus (starting it when needed).
    AtSpiClient();
    ~AtSpiClient();
    AtSpiClient(const AtSpiClient&) = delete;
    AtSpiClient& operator=(const AtSpiClient&) = delete;

    bool connected() const { return connected_; }
    // The accessibility bus's address (what AT_SPI_BUS_ADDRESS names for a program).
    QString busAddress() const { return address_; }
    QString error() const { return error_; }

    // The applications registered now.
    QList<Node> applications() const;
    // The application of that name (the program's application name), waiting until it comes;
    // with a process id, only that process's: tests side by side share the accessibility bus.
    std::optional<Node> application(const QString& name, std::chrono::milliseconds deadline,
                                    qint64 processId = 0) const;

    // True when the node's program answered a question about it within `within`.
    bool answers(const Node& node, std::chrono::milliseconds within) const;
    QString name(const Node& node) const;
    // What the node tells beside its name (a count on a bell, a field's hint).
    QString description(const Node& node) const;
    // The role's name as AT-SPI spells it: "push button", "table cell", "list item", "text"...
    QString roleName(const Node& node) const;
    QList<Node> children(const Node& node) const;
    // The role name and name of each node, the questions sent together.
    QList<std::pair<QString, QString>> rolesAndNames(const QList<Node>& nodes) const;

    // The first node below `root` (breadth first) whose role name is `role` (any when empty) and
    // whose name is `name` exactly, looked for again until the deadline.
    std::optional<Node> find(const Node& root, const QString& role, const QString& name,
                             std::chrono::milliseconds deadline) const;
    // The same with a condition on the name.
    std::optional<Node> findIf(const Node& root, const QString& role,
                               const std::function<bool(const QString&)>& matches,
                               std::chrono::milliseconds deadline) const;

    // The node that last took the keyboard focus since the last call, as the program announced
    // it; waits for an announcement until the deadline (then for the rest of its burst). Popups
    // (menus) are no children of the application in the tree: their entries are met this way, as a
    // screen reader meets them.
    // With a service, only that program's announcements count (tests side by side share the bus).
    std::optional<Node> nextFocused(std::chrono::milliseconds deadline,
                                    const QString& service = {}) const;

    // Runs the node's first action (press, activate, click): true when the program took it.
    bool press(const Node& node) const;
    // Runs the node's action of that name ("Toggle" selects a row without opening it).
    bool doAction(const Node& node, const QString& action) const;
    // The whole text a text control holds (its Text interface); empty when it has none.
    QString text(const Node& node) const;
    // Replaces the text of an editable text node.
    bool setText(const Node& node, const QString& text) const;
    // The node's place on the screen in pixels; empty when it has none (not shown).
    QRect extents(const Node& node) const;
    // The node's AT-SPI states as a bit set: test with `has`.
    enum class State {
        enabled = 8,
        focused = 12,
        checked = 4,
        selected = 23,
        sensitive = 24,
        showing = 25,
        visible = 30,
        modal = 16
    };
    quint64 states(const Node& node) const;
    static bool has(quint64 states, State state) { return states & (quint64(1) << int(state)); }

    // One shown node below a root, as collected by `shown`.
    struct Element {
        Node node;
        QString role;
        QString name;
        quint64 states = 0;
        QRect rect;
        // What its ancestors leave of the screen to it (a scrolled-away row lies outside); a
        // pop-up window starts afresh.
        QRect clip;
        // The index of its parent in the list `shown` gives, -1 for a window.
        qsizetype parent = -1;
        QRect visible() const { return rect & clip; }
    };
    // Every node below `root` that is showing and has a place on the screen, breadth first (a
    // hidden node's children are left out with it).
    QList<Element> shown(const Node& root) const;

    // The names of every node below `root` of one of the row roles (list item, table cell,
    // tree item), in tree order: for a table every cell's.
    QStringList rows(const Node& root) const;
    // The tree below `root` as indented "role: name" lines, for the message of a failed look.
    QString describe(const Node& root, int maxDepth = 30) const;

private:
    QDBusConnection bus_;
    std::unique_ptr<AtSpiFocusListener> focus_;
    bool connected_ = false;
    QString error_;
    QString address_;
};

}  // namespace corvanta::test
