/*
 * Drives other programs through the accessibility bus, so that a test can find their widgets, read
 * them and act on them from outside. The constructor gets the bus address from the session bus,
 * connects, waits for the registry and then hooks up the focus listener; an early exit leaves its
 * reason in `error_`. Single questions are blocking calls, while `rolesAndNames`, `findIf` and
 * `shown` send batches with `ask` and collect them with `answer`. A node is only a service and an
 * object path, so each question goes to the program anew. Failed calls come back as empty, zero or
 * false values. Focus signals reach the listener only while events are processed, which
 * `nextFocused` takes care of.
 */
#include "support/atspi_client.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <map>
#include <vector>

namespace corvanta::test {

// Keeps the last node that each program announced as focused: tests side by side share the
// accessibility bus, and one program's focus must not stand for another's.
class AtSpiFocusListener : public QObject {
    Q_OBJECT
public:
    // Keyed by the bus name of the sender, as the signal carries it. A newer announcement of the
    // same program replaces the older one, so there is at most one entry for each program.
    std::map<QString, AtSpiClient::Node> last;

    // The last announcement of `service` (of any program when empty), taken.
    std::optional<AtSpiClient::Node> take(const QString& service) {
        // With an empty `service` this is the first entry in key order, and the whole map is
        // emptied afterwards, so the announcements of other programs go with it.
        auto it = service.isEmpty() ? last.begin() : last.find(service);
        if (it == last.end()) return std::nullopt;
        // Copied before the erase, which makes the iterator invalid.
        const AtSpiClient::Node node = it->second;
        if (service.isEmpty())
            last.clear();
        else
            last.erase(it);
        return node;
    }

public Q_SLOTS:
    // The signal names the state first and then its new value. A program that announces "focused"
    // with 1 is recorded; the same state with 0, sent by the widget that loses the focus, leaves
    // the entry as it is.
    void stateChanged(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        if (args.size() >= 2 && args[0].toString() == QLatin1String("focused") &&
            args[1].toInt() == 1)
            last[message.service()] = AtSpiClient::Node{message.service(), message.path()};
    }
    // This signal has no on or off value to look at: its arrival alone means that the sending
    // object has the focus.
    void focus(const QDBusMessage& message) {
        last[message.service()] = AtSpiClient::Node{message.service(), message.path()};
    }
};

namespace {

// The limit for one ordinary question, so that a hung program costs a test seconds and does not
// block it for good.
constexpr int kCallTimeoutMs = 5000;
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// A tree deeper than this is a cycle or not a program's window.
constexpr int kMostNodes = 20000;

// Blocks without running the event loop, so no listener slot is called meanwhile. A failure or
// timeout comes back as an error message, which `firstResult` turns into an invalid value.
QDBusMessage call(const QDBusConnection& bus, const AtSpiClient::Node& node,
                  const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// An error, a timeout and a reply without arguments all give an invalid QVariant, which converts
// to an empty string, 0 or false. Callers therefore cannot tell a failed call from an empty
// answer.
QVariant firstResult(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst();
}

// The same question sent without waiting for its answer: a walk of the tree sends the questions
// of many nodes at once and then collects the answers, so that the program answers them one after
// another instead of waiting for each round trip.
QDBusPendingCall ask(const QDBusConnection& bus, const AtSpiClient::Node& node,
                     const QString& interface, const QString& method,
                     const QVariantList& args = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(args);
    // The time limit runs for each question from its sending, so the last ones of a batch also
    // spend it waiting for those before them.
    return bus.asyncCall(message, kCallTimeoutMs);
}

// Returns at once when the reply is already there, so a batch can be collected in any order. After
// a timeout the message is an error, handled like that of a blocking call.
QDBusMessage answer(QDBusPendingCall& pending) {
    pending.waitForFinished();
    return pending.reply();
}

// The reply is an array of (service, path) pairs. A failed call holds no QDBusArgument and reads
// as a node without children.
QList<AtSpiClient::Node> childrenOf(const QDBusMessage& reply) {
    QList<AtSpiClient::Node> out;
    const QVariant result = firstResult(reply);
    if (!result.canConvert<QDBusArgument>()) return out;
    // The const matters: it selects the reading overloads of `beginStructure` and its companions,
    // while the non-const ones are for writing.
    const QDBusArgument list = result.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        // The service is read for each child, since a child may live in another program: those of
        // the registry's root are the applications.
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        out.append(AtSpiClient::Node{service, path.path()});
    }
    list.endArray();
    return out;
}

// The four numbers come as one structure. A failed call gives a null rectangle, which `shown`
// treats as nothing to see.
QRect extentsOf(const QDBusMessage& reply) {
    const QVariant result = firstResult(reply);
    if (!result.canConvert<QDBusArgument>()) return {};
    int x = 0, y = 0, width = 0, height = 0;
    const QDBusArgument box = result.value<QDBusArgument>();
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

quint64 statesOf(const QDBusMessage& reply) {
    const QVariant result = firstResult(reply);
    if (!result.canConvert<QDBusArgument>()) return 0;
    // Two 32-bit words, the low states first.
    QList<uint> words;
    const QDBusArgument list = result.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        uint word = 0;
        list >> word;
        words.append(word);
    }
    list.endArray();
    // Words 0x2 and 0x1 give 0x100000002: state 1 from the first word and state 32 from the
    // second. The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
    // A missing word counts as 0.
    return (words.size() > 0 ? quint64(words[0]) : 0) |
           (words.size() > 1 ? quint64(words[1]) << 32 : 0);
}

// For replies of the Properties interface's Get, which wraps the value in a D-Bus variant; hence
// the second unwrapping after `firstResult`.
QString nameOf(const QDBusMessage& reply) {
    return firstResult(reply).value<QDBusVariant>().variant().toString();
}

// How many nodes' questions are on their way at once.
constexpr qsizetype kNodesAtOnce = 200;

// Lets the event loop run between two looks at another process's tree.
void pause() {
    // A nested loop rather than a sleep: D-Bus signals that arrive during these 50 ms still reach
    // their slots.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// QDBusConnection has no default constructor, so `bus_` starts with a name under which nothing is
// opened here and is replaced once the address is known.
AtSpiClient::AtSpiClient() : bus_(QStringLiteral("corvanta-atspi-unconnected")) {
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        error_ = QStringLiteral("no session bus");
        return;
    }
    const QDBusMessage reply =
        session.call(QDBusMessage::createMethodCall(
                         QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                     QDBus::Block, kCallTimeoutMs);
    const QString address = firstResult(reply).toString();
    // Covers an error reply as well as an empty address, since both convert to an empty string.
    if (address.isEmpty()) {
        error_ = QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        return;
    }
    address_ = address;
    // Qt keeps the connection under this name for the whole process, and the destructor gives it
    // up by name, so the two strings must stay the same.
    bus_ = QDBusConnection::connectToBus(address, QStringLiteral("corvanta-atspi"));
    if (!bus_.isConnected()) {
        error_ = bus_.lastError().message();
        return;
    }
    // The registry is started on demand by the accessibility bus. A program started before it
    // answers may give up announcing itself (its own call times out) and then never appears, so
    // it is started and waited for here, with room for a loaded machine.
    bus_.call(QDBusMessage::createMethodCall(
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"))
                  << kRegistry << 0u,
              QDBus::Block, 60000);
    // Checked only after a failed probe, and one probe may itself block for 5 seconds, so giving
    // up can take about 65 seconds.
    const QDeadlineTimer until(std::chrono::seconds(60));
    for (;;) {
        const QDBusMessage reply =
            call(bus_, Node{kRegistry, kRootPath}, kAccessible, QStringLiteral("GetRoleName"));
        // Any proper reply will do; the role name itself does not matter.
        if (reply.type() == QDBusMessage::ReplyMessage) break;
        if (until.hasExpired()) {
            error_ = QStringLiteral("the accessibility registry never answered: ") +
                     reply.errorMessage();
            return;
        }
        pause();
    }
    // Programs announce focus changes only while someone listens for them.
    focus_ = std::make_unique<AtSpiFocusListener>();
    // One family for each of the two signals connected below: "object:" covers the state changes,
    // "focus:" the separate focus signal.
    for (const QString& event : {QStringLiteral("focus:"), QStringLiteral("object:")})
        bus_.call(
            QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"),
                                           kRegistry, QStringLiteral("RegisterEvent"))
                << event << QStringList() << QString(),
            QDBus::Block, kCallTimeoutMs);
    // The empty service and path match every sender and object. The slots take the whole message
    // because only it tells which program and object sent the signal.
    bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                 QStringLiteral("StateChanged"), focus_.get(), SLOT(stateChanged(QDBusMessage)));
    bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
                 QStringLiteral("Focus"), focus_.get(), SLOT(focus(QDBusMessage)));
    // Set last, after the registry has answered and the listener is in place; the destructor
    // disconnects only when it is set.
    connected_ = true;
}

AtSpiClient::~AtSpiClient() {
    if (connected_) QDBusConnection::disconnectFromBus(QStringLiteral("corvanta-atspi"));
}

// Programs that have announced themselves to the registry appear as children of its root.
QList<AtSpiClient::Node> AtSpiClient::applications() const {
    return children(Node{kRegistry, kRootPath});
}

// Looks at least once, even with a zero deadline. A `processId` of 0 accepts any process;
// otherwise the bus is asked which process owns the service, and only for programs whose name
// already fits, which tells apart two running copies of one program.
std::optional<AtSpiClient::Node> AtSpiClient::application(const QString& wanted,
                                                          std::chrono::milliseconds deadline,
                                                          qint64 processId) const {
    const QDeadlineTimer until(deadline);
    for (;;) {
        for (const Node& app : applications())
            if (name(app) == wanted &&
                (processId == 0 ||
                 qint64(bus_.interface()->servicePid(app.service).value()) == processId))
                return app;
        if (until.hasExpired()) return std::nullopt;
        pause();
    }
}

// Takes its own time limit instead of the usual one, so a caller can test how quickly a program
// responds. An error reply counts as no answer.
bool AtSpiClient::answers(const Node& node, std::chrono::milliseconds within) const {
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, kAccessible,
                                                          QStringLiteral("GetRoleName"));
    return bus_.call(message, QDBus::Block, int(within.count())).type() ==
           QDBusMessage::ReplyMessage;
}

// The name is a property, not a method, so it is read through the Properties interface. Empty
// means either an unnamed node or a failed call.
QString AtSpiClient::name(const Node& node) const {
    const QDBusMessage reply = call(bus_, node, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
    return firstResult(reply).value<QDBusVariant>().variant().toString();
}

QString AtSpiClient::description(const Node& node) const {
    const QDBusMessage reply =
        call(bus_, node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {kAccessible, QStringLiteral("Description")});
    return firstResult(reply).value<QDBusVariant>().variant().toString();
}

// The untranslated role, such as "list item", so comparisons with fixed strings hold in any
// language.
QString AtSpiClient::roleName(const Node& node) const {
    return firstResult(call(bus_, node, kAccessible, QStringLiteral("GetRoleName"))).toString();
}

QList<AtSpiClient::Node> AtSpiClient::children(const Node& node) const {
    return childrenOf(call(bus_, node, kAccessible, QStringLiteral("GetChildren")));
}

// Gives one pair for each node in the order of `nodes`, with empty strings where a call failed.
QList<std::pair<QString, QString>> AtSpiClient::rolesAndNames(const QList<Node>& nodes) const {
    QList<std::pair<QString, QString>> out;
    for (qsizetype from = 0; from < nodes.size(); from += kNodesAtOnce) {
        // The last batch may be smaller: 450 nodes go out as 200, 200 and 50.
        const qsizetype count = std::min(kNodesAtOnce, nodes.size() - from);
        std::vector<std::pair<QDBusPendingCall, QDBusPendingCall>> asked;
        asked.reserve(std::size_t(count));
        for (qsizetype i = from; i < from + count; ++i)
            asked.emplace_back(
                ask(bus_, nodes[i], kAccessible, QStringLiteral("GetRoleName")),
                ask(bus_, nodes[i], QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")}));
        for (auto& [role, name] : asked)
            out.append({firstResult(answer(role)).toString(), nameOf(answer(name))});
    }
    return out;
}

// The name must match exactly, including case. An empty `role` accepts any role, as in `findIf`.
std::optional<AtSpiClient::Node> AtSpiClient::find(const Node& root, const QString& role,
                                                   const QString& wanted,
                                                   std::chrono::milliseconds deadline) const {
    return findIf(
        root, role, [&wanted](const QString& text) { return text == wanted; }, deadline);
}

// Returns the match nearest to the root, and the first in child order among those of one level;
// `root` itself can match. Each round starts again from `root`, so widgets that appear meanwhile
// are found. The deadline is looked at only between complete walks, so there is at least one walk
// and a long one can overrun it.
std::optional<AtSpiClient::Node> AtSpiClient::findIf(
    const Node& root, const QString& role, const std::function<bool(const QString&)>& matches,
    std::chrono::milliseconds deadline) const {
    const QDeadlineTimer until(deadline);
    for (;;) {
        // Breadth first, one level at a time, each batch's questions sent together (see `ask`).
        QList<Node> level{root};
        qsizetype visited = 0;
        while (!level.isEmpty() && visited < kMostNodes) {
            QList<Node> next;
            for (qsizetype from = 0; from < level.size() && visited < kMostNodes;
                 from += kNodesAtOnce) {
                const qsizetype count = std::min(kNodesAtOnce, level.size() - from);
                struct Questions {
                    QDBusPendingCall role, name, children;
                };
                std::vector<Questions> asked;
                asked.reserve(std::size_t(count));
                for (qsizetype i = from; i < from + count; ++i)
                    asked.push_back(
                        {ask(bus_, level[i], kAccessible, QStringLiteral("GetRoleName")),
                         ask(bus_, level[i], QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")}),
                         ask(bus_, level[i], kAccessible, QStringLiteral("GetChildren"))});
                for (qsizetype i = 0; i < count && visited < kMostNodes; ++i, ++visited) {
                    Questions& q = asked[std::size_t(i)];
                    // The role is tested first, so `matches` sees only names of nodes with the
                    // wanted role, and the name's answer is not waited for otherwise.
                    if ((role.isEmpty() || firstResult(answer(q.role)).toString() == role) &&
                        matches(nameOf(answer(q.name))))
                        return level[from + i];
                    // Appended in the order of the parents, which keeps the next level in tree
                    // order.
                    next.append(childrenOf(answer(q.children)));
                }
            }
            level = std::move(next);
        }
        if (until.hasExpired()) return std::nullopt;
        pause();
    }
}

// Needs a client whose constructor ran to its end, since `focus_` is created only there. An
// announcement that came before this call counts too, because the listener keeps it until it is
// taken.
std::optional<AtSpiClient::Node> AtSpiClient::nextFocused(std::chrono::milliseconds deadline,
                                                          const QString& service) const {
    const QDeadlineTimer until(deadline);
    for (;;) {
        // Delivers signals already waiting, so that even a zero deadline sees them.
        QCoreApplication::processEvents();
        const bool announced =
            service.isEmpty() ? !focus_->last.empty() : focus_->last.count(service) > 0;
        if (announced) {
            // One change comes as several announcements: the last of them counts.
            pause();
            pause();
            QCoreApplication::processEvents();
            // Taking removes the entry, so the next call waits for a new announcement.
            return focus_->take(service);
        }
        if (until.hasExpired()) return std::nullopt;
        pause();
    }
}

// Runs the action with index 0, whatever its name; `doAction` chooses by name.
bool AtSpiClient::press(const Node& node) const {
    return firstResult(call(bus_, node, QStringLiteral("org.a11y.atspi.Action"),
                            QStringLiteral("DoAction"), {0}))
        .toBool();
}

// Actions are run by index, so the name is looked up first: with "Press" and "SetFocus", asking
// for "SetFocus" compares index 0, then runs index 1. An unknown name, or a node whose action
// count cannot be read, gives false without running anything.
bool AtSpiClient::doAction(const Node& node, const QString& action) const {
    const QString interface = QStringLiteral("org.a11y.atspi.Action");
    const int count =
        firstResult(call(bus_, node, QStringLiteral("org.freedesktop.DBus.Properties"),
                         QStringLiteral("Get"), {interface, QStringLiteral("NActions")}))
            .value<QDBusVariant>()
            .variant()
            .toInt();
    for (int i = 0; i < count; ++i)
        if (firstResult(call(bus_, node, interface, QStringLiteral("GetName"), {i})).toString() ==
            action)
            return firstResult(call(bus_, node, interface, QStringLiteral("DoAction"), {i}))
                .toBool();
    return false;
}

// The end offset -1 stands for the end of the text, so this reads all of it. A node without the
// Text interface gives an empty string.
QString AtSpiClient::text(const Node& node) const {
    return firstResult(call(bus_, node, QStringLiteral("org.a11y.atspi.Text"),
                            QStringLiteral("GetText"), {0, -1}))
        .toString();
}

// Replaces the whole contents; the result is the program's own word on whether it took them.
bool AtSpiClient::setText(const Node& node, const QString& text) const {
    return firstResult(call(bus_, node, QStringLiteral("org.a11y.atspi.EditableText"),
                            QStringLiteral("SetTextContents"), {text}))
        .toBool();
}

QRect AtSpiClient::extents(const Node& node) const {
    // Screen coordinates (0; 1 would be the window's).
    return extentsOf(call(bus_, node, QStringLiteral("org.a11y.atspi.Component"),
                          QStringLiteral("GetExtents"), {0u}));
}

quint64 AtSpiClient::states(const Node& node) const {
    return statesOf(call(bus_, node, kAccessible, QStringLiteral("GetState")));
}

// Leaves out `root` itself and starts with its children. A parent is appended before its children
// are queued, so a parent index always points to an earlier element of the result.
QList<AtSpiClient::Element> AtSpiClient::shown(const Node& root) const {
    QList<Element> out;
    // Breadth first, one level at a time: each node with the index of its parent in `out`. The
    // questions about a batch of nodes go out together (see `ask`): first their states, then the
    // rest for those shown only. A long list has every row as a child, shown or not, and a
    // window's hidden pages have whole trees below them: their rows and nodes cost one question
    // each.
    QList<std::pair<Node, qsizetype>> level;
    for (const Node& window : children(root)) level.append({window, -1});
    qsizetype visited = 0;
    while (!level.isEmpty() && visited < kMostNodes) {
        QList<std::pair<Node, qsizetype>> next;
        for (qsizetype from = 0; from < level.size() && visited < kMostNodes;
             from += kNodesAtOnce) {
            const qsizetype count = std::min(kNodesAtOnce, level.size() - from);
            std::vector<QDBusPendingCall> states;
            states.reserve(std::size_t(count));
            for (qsizetype i = from; i < from + count; ++i)
                states.push_back(
                    ask(bus_, level[i].first, kAccessible, QStringLiteral("GetState")));
            struct Questions {
                // The place in `level`, needed because hidden nodes are skipped: of three nodes
                // with the second hidden, `asked` holds two entries, with `at` 0 and 2.
                qsizetype at;
                quint64 states;
                QDBusPendingCall extents, role, name, children;
            };
            std::vector<Questions> asked;
            for (qsizetype i = 0; i < count; ++i) {
                const quint64 bits = statesOf(answer(states[std::size_t(i)]));
                // Without a question for its children, everything below a hidden node drops out
                // with it.
                if (!has(bits, State::showing) || !has(bits, State::visible)) continue;
                const Node& node = level[from + i].first;
                asked.push_back({from + i, bits,
                                 ask(bus_, node, QStringLiteral("org.a11y.atspi.Component"),
                                     QStringLiteral("GetExtents"), {0u}),
                                 ask(bus_, node, kAccessible, QStringLiteral("GetRoleName")),
                                 ask(bus_, node, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")}),
                                 ask(bus_, node, kAccessible, QStringLiteral("GetChildren"))});
            }
            // Hidden nodes count as well, and a whole batch at a time, so the limit can be passed
            // by up to 199 nodes.
            visited += count;
            for (Questions& q : asked) {
                const auto& [node, parent] = level[q.at];
                Element element{node, {}, {}, q.states, {}, {}, parent};
                element.rect = extentsOf(answer(q.extents));
                // A node without an area is left out together with everything below it, as its
                // children are never queued.
                if (element.rect.isEmpty()) continue;
                element.role = firstResult(answer(q.role)).toString();
                element.name = nameOf(answer(q.name));
                // A pop-up window lies over its field, outside it: its own place bounds its
                // children.
                const bool popup = element.role == QLatin1String("popup menu");
                // The area in which the ancestors let this element show; its own rectangle is not
                // cut. With a window of 800x600 and a list of 400x300 at its top left corner, a
                // row at y 280 that is 40 high gets the clip 400x300, so only its upper 20 pixels
                // are in view.
                element.clip =
                    parent < 0 || popup ? element.rect : out[parent].clip & out[parent].rect;
                out.append(element);
                // The index is right only because the element has just been appended.
                for (const Node& child : childrenOf(answer(q.children)))
                    next.append({child, out.size() - 1});
            }
            // Answers not read (of nodes not shown) are dropped with their calls.
        }
        level = std::move(next);
    }
    return out;
}

QStringList AtSpiClient::rows(const Node& root) const {
    // Qt's bridge names a table's cells "cell"; other toolkits say "table cell".
    static const QStringList rowRoles{QStringLiteral("list item"), QStringLiteral("cell"),
                                      QStringLiteral("table cell"), QStringLiteral("tree item")};
    // Unlike `shown`, this walk also takes in hidden nodes, and it waits for every single answer,
    // so it is slow on large trees.
    QStringList out;
    QList<Node> queue{root};
    for (qsizetype at = 0; at < queue.size() && at < kMostNodes; ++at) {
        // A copy, because appending the children may move the queue's storage while the node is
        // still in use.
        const Node node = queue.at(at);
        if (rowRoles.contains(roleName(node))) out.append(name(node));
        queue.append(children(node));
    }
    return out;
}

QString AtSpiClient::describe(const Node& root, int maxDepth) const {
    QString out;
    // A std::function, so that the lambda can call itself through the captured reference.
    std::function<void(const Node&, int)> walk = [&](const Node& node, int depth) {
        out += QString(depth * 2, QLatin1Char(' ')) + roleName(node) + QStringLiteral(": ") +
               name(node) + QLatin1Char('\n');
        // The root has depth 0, so a `maxDepth` of 1 prints the root and its direct children,
        // these indented by two spaces. This bound also ends the recursion should the tree contain
        // a cycle.
        if (depth < maxDepth)
            for (const Node& child : children(node)) walk(child, depth + 1);
    };
    walk(root, 0);
    return out;
}

}  // namespace corvanta::test

#include "atspi_client.moc"
