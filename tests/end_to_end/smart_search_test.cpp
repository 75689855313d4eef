// The smart search driven with a real mouse and keyboard: a tag chip pressed in a listing opens
// the search with that chip, "Global search" with a typed query lists hits with their count, the
// extended search narrows them (type, a condition, a sort key: the hits the demo's seed holds, in
// order) and is saved as a starred view, a saved view's action posts to the accounting service
// (and says so when it is refused), a hit's actions menu opens by a right click and renames and
// deletes it, the library's crumb under a hit's name opens the library, and after a restart the
// starred view opens from the drawer's favourites. A hit's menu downloads it to a chosen file and
// copies it to the clipboard, to be pasted into another library's folder. A start link opens the
// stand-alone search page for a library of the link.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

#include "end_to_end/demo_seed.h"
#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

// The number of the grid's footer ("12 items found"), or -1 while none is shown.
int foundCount(const DemoProgram& program) {
    static const QRegularExpression count(QStringLiteral("^([0-9.,]+) items? found$"));
    for (const auto& element : program.tree())
        if (element.role == QLatin1String("label"))
            if (const auto m = count.match(element.name); m.hasMatch())
                return m.captured(1).remove(QLatin1Char('.')).remove(QLatin1Char(',')).toInt();
    return -1;
}

// The names of the seeded invoices whose field values hold `text` (ignoring case) and whose Status
// is `status`, by due date: what the demo organisation gives the peers to serve.
QStringList seededInvoices(const QString& text, const QString& status) {
    const QString script = QStringLiteral(
        "const o = require(process.argv[1]); const text = process.argv[2].toLowerCase();"
        "const hits = o.expand().libraries.flatMap((l) => l.items).filter((i) => !i.recycled &&"
        "  i.type === 'Invoice' && i.values && i.values.Status === process.argv[3] &&"
        "  Object.values(i.values).some((v) => String(v).toLowerCase().includes(text)));"
        "hits.sort((a, b) => a.values['Due date'].localeCompare(b.values['Due date']));"
        "console.log(hits.map((i) => i.name).join('\\n'));");
    return askDemoSeed(script, {text, status});
}

// The bytes the Graph peer keeps for a file named `name` in the library `drive`, read from its
// stored state (written after every change); empty when it holds none.
QByteArray graphStoredBytes(const QString& peersDir, const QString& drive, const QString& name) {
    QFile stateFile(peersDir + QStringLiteral("/graph-state.json"));
    if (!stateFile.open(QIODevice::ReadOnly)) return {};
    const QJsonObject state = QJsonDocument::fromJson(stateFile.readAll()).object();
    for (const auto d : state.value(QStringLiteral("drives")).toArray()) {
        if (d.toObject().value(QStringLiteral("name")).toString() != drive) continue;
        for (const auto item : d.toObject().value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = item.toObject();
            if (o.value(QStringLiteral("name")).toString() != name ||
                o.value(QStringLiteral("folder")).toBool())
                continue;
            QFile content(o.value(QStringLiteral("file")).toString());
            if (content.open(QIODevice::ReadOnly)) return content.readAll();
        }
    }
    return {};
}

bool labelContains(const DemoProgram& program, const QString& text) {
    for (const auto& element : program.tree())
        if (element.role == QLatin1String("label") && element.name.contains(text)) return true;
    return false;
}

}  // namespace

class RealInputSearchTest : public RealInputTest {
protected:
    const QString kSaved = QStringLiteral("My open invoices");

    // The push button named `button` on the row of the push button named `row` (a view's star
    // beside its name).
    std::optional<QPoint> buttonBeside(const QString& row, const QString& button) {
        std::optional<QPoint> found;
        waitFor(
            [&] {
                std::optional<QRect> rowRect;
                const QList<Element> all = program_->tree();
                for (const Element& e : all)
                    if (e.role == QLatin1String("push button") && e.name == row) rowRect = e.rect;
                if (!rowRect) return false;
                for (const Element& e : all)
                    if (e.role == QLatin1String("push button") && e.name == button &&
                        e.rect.center().y() >= rowRect->top() &&
                        e.rect.center().y() <= rowRect->bottom()) {
                        found = e.rect.center();
                        return true;
                    }
                return false;
            },
            20s);
        return found;
    }

    // The screen under build/screens/smart_search/ as well.
    void keep(const QString& what) {
        snapshot(what);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name =
            QString::fromUtf8(info->name()) + QLatin1Char('-') + what + QStringLiteral(".png");
        const QString to = screensDir(QStringLiteral("smart_search")) + QLatin1Char('/') + name;
        QFile::remove(to);
        QFile::copy(screensDir(QStringLiteral("end_to_end")) + QLatin1Char('/') + name, to);
    }

    // "Global search" from the drawer with `query` typed; false when no hit is listed.
    bool searchFor(const QString& query) {
        if (!click(QStringLiteral("push button"), QStringLiteral("Global search"))) return false;
        const auto field = shown(QStringLiteral("text"), QStringLiteral("Global search"));
        if (!field || !focusField(*field)) return false;
        // The hits of a search before (a chip's) stand until this query's search has gone out:
        // its request is waited for before its hits.
        // A field that holds the query already shows its hits: typing it again asks nothing.
        const std::size_t before = backendCalls("searchResultsV2Elastic").size();
        const bool same = client_.text(field->node) == query;
        input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
        input().type(query);
        const auto asked = [&] {
            if (same) return true;
            const auto calls = backendCalls("searchResultsV2Elastic");
            for (std::size_t at = before; at < calls.size(); ++at)
                if (calls[at].dump().find(query.toStdString()) != std::string::npos) return true;
            return false;
        };
        return waitFor(asked, 60s) && waitFor(
                                          [&] {
                                              return foundCount(*program_) > 0 &&
                                                     !shown({}, QStringLiteral("Loading"), 0ms);
                                          },
                                          60s);
    }

    // The bytes the Graph peer holds for the seeded document named `name`; empty when none.
    QByteArray heldBytesOf(const QString& name) {
        const QStringList ids = seededIdsOf(name);
        if (ids.size() != 2) return {};
        const nlohmann::json held =
            peers_->call(peers_->text("graph") +
                         QStringLiteral("/_control/item?drive=%1&id=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(ids[0])), ids[1]));
        if (!held.is_object() || !held.value("file", nlohmann::json()).is_string()) return {};
        QFile file(QString::fromStdString(held["file"].get<std::string>()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The first invoice the grid lists other than `besides`: its name and its name cell on the
    // screen.
    std::optional<std::pair<QString, QRect>> firstInvoiceHit(const QString& besides = {}) {
        std::optional<std::pair<QString, QRect>> found;
        waitFor([&] {
            const auto table = shown(QStringLiteral("table"), QStringLiteral("Search..."), 0ms);
            if (!table) return false;
            for (const AtSpiClient::Node& node : client_.children(table->node)) {
                const QString name = client_.name(node);
                if (!name.startsWith(QLatin1String("Invoice ")) ||
                    !name.endsWith(QLatin1String(".pdf")) || name == besides)
                    continue;
                const QRect r = client_.extents(node);
                if (r.isEmpty() || !table->rect.contains(r.center())) continue;
                found = std::pair{name, r};
                return true;
            }
            return false;
        });
        return found;
    }

    // Opens a hit's actions menu by a right click on its name and chooses `entry`.
    bool chooseFromHitMenu(const QRect& nameCell, const QString& entry) {
        input().click(QPoint(nameCell.center().x(), nameCell.top() + 12), XInput::Button::right);
        return chooseFromMenu(entry);
    }

    // A listed row that shows tag chips below its name (a taller row), in view.
    std::optional<QRect> taggedRow() {
        std::optional<QRect> found;
        waitFor(
            [&] {
                const QList<Element> all = program_->tree();
                for (const Element& element : all)
                    if (element.role == QLatin1String("list item") && element.parent >= 0 &&
                        all[element.parent].name == QLatin1String("Folder content")) {
                        const QRect cell = client_.extents(element.node);
                        if (cell.height() >= 55 && all[element.parent].rect.contains(cell)) {
                            found = cell;
                            return true;
                        }
                    }
                return false;
            },
            60s);
        return found;
    }
};

TEST_F(RealInputSearchTest, SmartSearchFromAChipAndTheDrawerWithViewsActionsAndAHitsMenu) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(openInvoicesYear()) << screenText();

    // A listing's tag chips: the row's arrow scrolls them until the last one shows, and that
    // chip pressed opens the search with it chosen.
    const auto row = taggedRow();
    ASSERT_TRUE(row) << screenText();
    keep(QStringLiteral("1-listing-chips"));
    // The pointer over the row offers its chips and arrows by name where they are drawn.
    const auto rowButtons = [&] {
        QList<Element> out;
        for (const Element& e : program_->tree())
            if (e.role == QLatin1String("push button") && row->contains(e.rect.center()) &&
                e.rect.top() > row->center().y())
                out << e;
        std::sort(out.begin(), out.end(),
                  [](const Element& a, const Element& b) { return a.rect.left() < b.rect.left(); });
        return out;
    };
    const QString more = QStringLiteral("More tags");
    input().move(QPoint(row->center().x(), row->bottom() - 15));
    QList<Element> chips;
    ASSERT_TRUE(waitFor([&] { return !(chips = rowButtons()).isEmpty(); }, 30s)) << screenText();
    for (int step = 0; step < 30; ++step) {
        const auto forward = std::find_if(chips.begin(), chips.end(),
                                          [&](const Element& e) { return e.name == more; });
        if (forward == chips.end()) break;
        // Where each chip stands now: a step moves them, also when it shows no new chip whole.
        const auto places = [](const QList<Element>& shownChips) {
            QStringList out;
            for (const Element& e : shownChips)
                out << e.name + u'@' + QString::number(e.rect.left());
            return out;
        };
        const QStringList before = places(chips);
        input().click(forward->rect.center());
        ASSERT_TRUE(waitFor(
            [&] {
                chips = rowButtons();
                return places(chips) != before;
            },
            10s))
            << "the arrow did not scroll the chips\n"
            << screenText();
    }
    ASSERT_FALSE(chips.isEmpty()) << screenText();
    const Element last = chips.back();
    ASSERT_NE(last.name, more) << screenText();
    keep(QStringLiteral("1b-listing-chips-scrolled"));
    input().click(last.rect.center());
    ASSERT_TRUE(shown(QStringLiteral("text"), QStringLiteral("Global search"), 30s))
        << screenText();
    ASSERT_TRUE(waitFor([&] { return foundCount(*program_) > 0; }, 60s)) << screenText();
    EXPECT_TRUE(shown({}, last.name, 10s))
        << "the chip " << last.name.toStdString() << " is not chosen\n"
        << screenText();
    keep(QStringLiteral("2-chip-search"));
    // Pressed again, the chosen chip is let go: the searches below span every document.
    const auto chosen = shown({}, last.name, 0s);
    ASSERT_TRUE(chosen) << screenText();
    ASSERT_TRUE(clickAt(*chosen));
    ASSERT_TRUE(waitFor([&] { return !shown({}, last.name, 0s); }, 30s))
        << "the chosen chip stayed\n"
        << screenText();

    // "Global search" from the drawer; a typed query lists its hits with a count.
    ASSERT_TRUE(searchFor(QStringLiteral("Nordwind"))) << screenText();
    const int nordwind = foundCount(*program_);
    // The wide window's toolbar of the search page: the bell, the transfers and a refresh.
    EXPECT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Notifications")))
        << screenText();
    EXPECT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Refresh"), 0s))
        << screenText();
    keep(QStringLiteral("3-typed-query"));
    // The views open; a click beside them closes them and changes nothing.
    const auto drawerSearch = shown(QStringLiteral("push button"), QStringLiteral("Global search"));
    ASSERT_TRUE(drawerSearch) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Search views")))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Private views")))
        << screenText();
    input().click(QPoint(drawerSearch->rect.center().x(), drawerSearch->rect.bottom() + 150));
    EXPECT_TRUE(waitFor(
        [&] { return !shown(QStringLiteral("push button"), QStringLiteral("Private views"), 0ms); },
        5s))
        << "a click outside left the views open\n"
        << screenText();
    EXPECT_EQ(foundCount(*program_), nordwind);

    // The extended search narrows the hits to open invoices, by due date: the type, a condition
    // row on Status and the sort key chosen from their pop-ups.
    const QStringList openInvoices =
        seededInvoices(QStringLiteral("Nordwind"), QStringLiteral("Open"));
    ASSERT_FALSE(openInvoices.isEmpty());
    ASSERT_LT(openInvoices.size(), nordwind);
    // The filter's panel shows it, or the toolbar's "Show filter" opens the panel first.
    bool extended = false;
    ASSERT_TRUE(waitFor([&] {
        extended =
            shown(QStringLiteral("push button"), QStringLiteral("Extended search"), 0s).has_value();
        return extended ||
               shown(QStringLiteral("push button"), QStringLiteral("Show filter"), 0s) ||
               shown(QStringLiteral("push button"), QStringLiteral("More items"), 0s);
    })) << screenText();
    if (!extended) {
        ASSERT_TRUE(clickToolbar(QStringLiteral("Show filter"))) << screenText();
    }
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Extended search")))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Document type")))
        << screenText();
    // The extended search ends by its buttons only.
    ASSERT_TRUE(staysAfterEscape(QStringLiteral("push button"), QStringLiteral("Document type")))
        << "Escape closed the extended search\n"
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Document type")))
        << screenText();
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Invoice"), 30s)) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Add filter"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Tag"))) << screenText();
    // These menus show a few readable rows at a time: the entry's name typed brings it into view.
    input().type(QStringLiteral("Status"));
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Status"))) << screenText();
    ASSERT_TRUE(click({}, QStringLiteral("Filter value"))) << screenText();
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Open"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Sorted by"))) << screenText();
    input().type(QStringLiteral("Due date"));
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Due date"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("OK"))) << screenText();
    keep(QStringLiteral("4-extended-search"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Apply"))) << screenText();
    QStringList hits;
    EXPECT_TRUE(waitFor(
        [&] {
            if (foundCount(*program_) != openInvoices.size()) return false;
            const auto table = shown(QStringLiteral("table"), QStringLiteral("Search..."), 0ms);
            if (!table) return false;
            hits = client_.rows(table->node)
                       .filter(QRegularExpression(QStringLiteral("^Invoice .*\\.pdf$")));
            return hits == openInvoices;
        },
        60s))
        << hits.join(QLatin1Char(',')).toStdString() << "\n"
        << screenText();
    keep(QStringLiteral("5-narrowed"));

    // Saved as a view of its own and starred.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Save as new view")))
        << screenText();
    const auto viewName = shown(QStringLiteral("text"), QStringLiteral("View name"));
    ASSERT_TRUE(viewName) << screenText();
    ASSERT_TRUE(focusField(*viewName));
    input().type(kSaved);
    // Escape leaves the dialog and what was typed.
    ASSERT_TRUE(staysAfterEscape(QStringLiteral("text"), QStringLiteral("View name")))
        << "Escape closed the view's dialog\n"
        << screenText();
    std::optional<QPoint> create;
    ASSERT_TRUE(waitFor([&] {
        return (create = dialogButton(QStringLiteral("Create"))).has_value();
    })) << screenText();
    input().click(*create);
    const QString savedSelect = QStringLiteral("Search views: ") + kSaved;
    ASSERT_TRUE(click(QStringLiteral("push button"), savedSelect, 30s)) << screenText();
    // The seeded favourite's summary is wider than its row: its scroll bar moves the chips and
    // picks nothing.
    const QString seeded = QStringLiteral("Open invoices");
    std::optional<Element> bar;
    std::optional<QRect> chipBefore;
    ASSERT_TRUE(waitFor([&] {
        const auto row = shown(QStringLiteral("push button"), seeded, 0ms);
        if (!row) return false;
        for (const Element& e : program_->tree()) {
            if (!row->rect.contains(e.rect.center())) continue;
            if (e.role == QLatin1String("scroll bar") && e.rect.width() > e.rect.height()) bar = e;
            if (e.role == QLatin1String("push button") && e.name == QLatin1String("Invoice"))
                chipBefore = e.rect;
        }
        return bar && chipBefore;
    })) << screenText();
    keep(QStringLiteral("6a-views-wide-summary"));
    input().click(QPoint(bar->rect.right() - 4, bar->rect.center().y()));
    input().click(QPoint(bar->rect.right() - 4, bar->rect.center().y()));
    EXPECT_TRUE(waitFor([&] {
        const auto row = shown(QStringLiteral("push button"), seeded, 0ms);
        if (!row) return false;
        for (const Element& e : program_->tree())
            if (e.role == QLatin1String("push button") && e.name == QLatin1String("Invoice") &&
                row->rect.contains(QPoint(row->rect.left() + 10, e.rect.center().y())) &&
                e.rect.left() < chipBefore->left())
                return true;
        return false;
    })) << screenText();
    ASSERT_TRUE(settled() &&
                shown(QStringLiteral("push button"), QStringLiteral("Private views"), 0s))
        << "a press on the summary's scroll bar closed the dialog\n"
        << screenText();
    keep(QStringLiteral("6b-views-summary-scrolled"));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Private views")))
        << screenText();
    const auto star = buttonBeside(kSaved, QStringLiteral("Add to favorites"));
    ASSERT_TRUE(star) << screenText();
    input().click(*star);
    ASSERT_TRUE(waitFor([&] {
        return buttonBeside(kSaved, QStringLiteral("Remove from favorites")).has_value();
    })) << screenText();
    keep(QStringLiteral("6-saved-and-starred"));

    // The seeded view's settings end by their buttons only; deleted, and Escape pressed at once,
    // the view leaves the list and the drawer's favourites.
    const auto edit = buttonBeside(seeded, QStringLiteral("Edit search view"));
    ASSERT_TRUE(edit) << screenText();
    input().click(*edit);
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("View settings"))) << screenText();
    ASSERT_TRUE(staysAfterEscape(QStringLiteral("dialog"), QStringLiteral("View settings")))
        << screenText();
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Delete search view"))) << screenText();
    input().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor(
        [&] {
            return !shown(QStringLiteral("dialog"), QStringLiteral("View settings"), 0ms) &&
                   !shown(QStringLiteral("list item"), seeded, 0ms);
        },
        30s))
        << screenText();
    // The Escape may have closed the views once the settings had gone: they open again, and
    // the private views no longer list it.
    if (!settled() || !shown(QStringLiteral("push button"), QStringLiteral("Private views"), 0s)) {
        ASSERT_TRUE(click(QStringLiteral("push button"), savedSelect)) << screenText();
    }
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Private views")))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("push button"), kSaved)) << screenText();
    EXPECT_FALSE(shown(QStringLiteral("push button"), seeded, 0ms)) << screenText();
    keep(QStringLiteral("6c-seeded-view-deleted"));

    // A saved view with an action: the post reaches the accounting service...
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Public views")))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("An FiBu übergeben")))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("DATEV Archiv erstellen"), 60s))
        << screenText();
    EXPECT_TRUE(
        waitFor([&] { return labelContains(*program_, QStringLiteral("was run for")); }, 90s))
        << screenText();
    keep(QStringLiteral("7-action-done"));
    // ... and while it refuses, the error is told.
    const QString marker = QDir(home_.path()).filePath(QStringLiteral("peers/refuse-import"));
    {
        QFile refuse(marker);
        ASSERT_TRUE(refuse.open(QIODevice::WriteOnly));
    }
    // The success toast goes before the next run's toast is looked for.
    EXPECT_TRUE(
        waitFor([&] { return !labelContains(*program_, QStringLiteral("was run for")); }, 30s));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("DATEV Archiv erstellen"), 60s))
        << screenText();
    // It names the action and what to do, and stays long enough to be read.
    const QString refused = QStringLiteral(
        "\"DATEV Archiv erstellen\" did not run: the service is not available at the moment "
        "(status 503). Try again in a few minutes");
    QElapsedTimer refusedShown;
    EXPECT_TRUE(waitFor([&] { return labelContains(*program_, refused); }, 90s)) << screenText();
    refusedShown.start();
    keep(QStringLiteral("8-action-refused"));
    QFile::remove(marker);
    EXPECT_TRUE(waitFor([&] { return !labelContains(*program_, refused); }, 60s));
    EXPECT_GE(refusedShown.elapsed(), 8000) << "gone before it could be read";

    // A hit's actions menu by a right click on its row.
    const auto table = shown(QStringLiteral("table"), QStringLiteral("Search..."));
    ASSERT_TRUE(table) << screenText();
    input().click(QPoint(table->rect.left() + table->rect.width() / 3, table->rect.top() + 80),
                  XInput::Button::right);
    ASSERT_TRUE(menusShown()) << screenText();
    keep(QStringLiteral("9-hit-menu"));
    // Its "Rename" renames the hit in place.
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Rename"))) << screenText();
    const auto newName = shown(QStringLiteral("text"), QStringLiteral("Rename file"));
    ASSERT_TRUE(newName) << screenText();
    ASSERT_TRUE(focusField(*newName));
    input().key(QStringLiteral("a"), {QStringLiteral("ctrl")});
    input().type(QStringLiteral("Renamed from the search"));
    keep(QStringLiteral("10-hit-rename"));
    std::optional<QPoint> rename;
    ASSERT_TRUE(waitFor([&] {
        return (rename = dialogButton(QStringLiteral("Rename"))).has_value();
    })) << screenText();
    input().click(*rename);
    EXPECT_TRUE(shown({}, QStringLiteral("Renamed from the search.pdf"), 60s)) << screenText();
    ASSERT_TRUE(program_->answers(2s));

    // Its "Delete", once confirmed, takes the hit out of the list and the count.
    const int beforeDelete = foundCount(*program_);
    ASSERT_GT(beforeDelete, 0) << screenText();
    input().click(QPoint(table->rect.left() + table->rect.width() / 3, table->rect.top() + 80),
                  XInput::Button::right);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Delete"))) << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("Renamed from the search.pdf"), 30s)) << screenText();
    keep(QStringLiteral("11-hit-delete"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Delete"))) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            return foundCount(*program_) == beforeDelete - 1 &&
                   !shown({}, QStringLiteral("Renamed from the search.pdf"), 0ms);
        },
        60s))
        << screenText();
    ASSERT_TRUE(program_->answers(2s));

    // The library's crumb under a hit's name opens the library in the file manager.
    std::optional<QRect> nameCell;
    ASSERT_TRUE(waitFor([&] {
        for (const AtSpiClient::Node& node : client_.children(table->node))
            if (client_.name(node).endsWith(QLatin1String(".pdf")))
                if (const QRect r = client_.extents(node); !r.isEmpty()) {
                    nameCell = r;
                    return true;
                }
        return false;
    })) << screenText();
    input().click(QPoint(nameCell->left() + 20, nameCell->top() + 37));
    EXPECT_TRUE(waitListed(QStringLiteral("2023"))) << screenText();
    keep(QStringLiteral("12-crumb-opens-library"));

    // After a restart the starred view opens from the drawer's favourites.
    program_->kill();
    program_ = newProgram();
    ASSERT_TRUE(program_->start(60s));
    // A press while the start still chooses its connection is overtaken by that choice: the
    // favourite is pressed again then.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(click(QStringLiteral("list item"), kSaved, 120s)) << screenText();
        opened =
            shown(QStringLiteral("push button"), savedSelect, 20s).has_value() &&
            !waitFor([&] { return !shown(QStringLiteral("push button"), savedSelect, 0ms); }, 3s);
    }
    EXPECT_TRUE(opened) << screenText();
    // A view keeps its narrowing, not the typed text: every open invoice.
    const int allOpen = int(seededInvoices({}, QStringLiteral("Open")).size());
    EXPECT_TRUE(waitFor([&] { return foundCount(*program_) == allOpen; }, 60s)) << allOpen << "\n"
                                                                                << screenText();
    keep(QStringLiteral("13-favourite-after-restart"));
    EXPECT_TRUE(program_->answers(2s));
}

// A hit's menu by a right click, as a new user finds it: "Download" saves the document to the
// file named in the save dialog, with the bytes the library holds; "Copy" puts it on the
// clipboard, and pasted into another library's listing it is listed there and stored by the
// library with the same bytes; a hit dragged to the drawer's connection and dropped on that
// listing is copied there when the drop's question is answered "Copy".
TEST_F(RealInputSearchTest, AHitDownloadsCopiesAndDragsIntoAFolder) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(searchFor(QStringLiteral("Nordwind"))) << screenText();
    const auto hit = firstInvoiceHit();
    ASSERT_TRUE(hit) << screenText();
    const QString name = hit->first;
    const QByteArray bytes = heldBytesOf(name);
    ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();

    // "Download": the save dialog takes a path typed into its name field.
    ASSERT_TRUE(chooseFromHitMenu(hit->second, QStringLiteral("Download"))) << screenText();
    const QString saved = QDir(home_.path()).filePath(QStringLiteral("Saved from the search.pdf"));
    ASSERT_TRUE(shown(QStringLiteral("text"), QStringLiteral("File name:"))) << screenText();
    keep(QStringLiteral("1-hit-download-dialog"));
    ASSERT_TRUE(enterFileName(saved)) << screenText();
    QByteArray downloaded;
    EXPECT_TRUE(waitFor(
        [&] {
            QFile file(saved);
            downloaded = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return downloaded == bytes;
        },
        60s))
        << downloaded.size() << " of " << bytes.size() << " bytes\n"
        << screenText();
    keep(QStringLiteral("2-hit-downloaded"));

    // "Copy", then pasted with the keys into the contracts library's listing.
    ASSERT_TRUE(chooseFromHitMenu(hit->second, QStringLiteral("Copy"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Anna Berger"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("list item"), QStringLiteral("Finance | Contracts")))
        << screenText();
    ASSERT_TRUE(waitFor([&] { return !listed().isEmpty(); })) << screenText();
    const QStringList contracts = listed();
    ASSERT_FALSE(contracts.contains(name));
    const auto contract = rowPlace(contracts.front());
    ASSERT_TRUE(contract) << screenText();
    input().click(QPoint(contract->first.right() + 200, contract->first.center().y()));
    input().key(QStringLiteral("v"), {QStringLiteral("ctrl")});
    EXPECT_TRUE(waitListed(name)) << screenText();
    const QStringList contractsDrive = seededIdsOf(QStringLiteral("Contracts"), true);
    ASSERT_EQ(contractsDrive.size(), 1);
    QByteArray stored;
    EXPECT_TRUE(waitFor(
        [&] {
            stored = graphStoredBytes(QDir(home_.path()).filePath(QStringLiteral("peers")),
                                      contractsDrive.front(), name);
            return stored == bytes;
        },
        60s))
        << stored.size() << " of " << bytes.size() << " bytes stored\n"
        << screenText();
    keep(QStringLiteral("3-hit-pasted"));

    // Another hit dragged onto the connection in the drawer, which opens its tabs while the drag
    // rests there, and dropped on the contracts listing: listed and stored there as well.
    ASSERT_TRUE(searchFor(QStringLiteral("Nordwind"))) << screenText();
    const auto other = firstInvoiceHit(name);
    ASSERT_TRUE(other) << screenText();
    const QByteArray otherBytes = heldBytesOf(other->first);
    ASSERT_FALSE(otherBytes.isEmpty()) << other->first.toStdString();
    const auto connection = shown(QStringLiteral("list item"), QStringLiteral("Anna Berger"));
    ASSERT_TRUE(connection) << screenText();
    const QPoint from(other->second.left() + 40, other->second.top() + 12);
    input().move(from);
    input().press(XInput::Button::left);
    settled();
    const QPoint over = connection->rect.center();
    for (int i = 1; i <= 20; ++i) {
        input().move(from + (over - from) * i / 20);
        QThread::msleep(30);
    }
    // The drag rests on the connection, moving a pixel to and fro as a hand does, until its
    // tabs open.
    int wiggle = 0;
    const bool opened = waitFor([&] {
        input().move(over + QPoint(++wiggle % 2, 0));
        return listed().contains(contracts.front());
    });
    keep(QStringLiteral("4-hit-drag-opens-connection"));
    const QPoint into(contract->first.right() + 200, contract->first.center().y());
    for (int i = 1; i <= 20; ++i) {
        input().move(over + (into - over) * i / 20);
        QThread::msleep(30);
    }
    settled();
    input().move(into + QPoint(0, 1));
    settled();
    input().release(XInput::Button::left);
    ASSERT_TRUE(opened) << screenText();
    // The drop asks whether to move or copy: a copy.
    ASSERT_TRUE(shown({}, QStringLiteral("Do you want to move the items here?"))) << screenText();
    keep(QStringLiteral("5-hit-drop-question"));
    ASSERT_TRUE(pressDialogButton(QStringLiteral("Copy"))) << screenText();
    EXPECT_TRUE(waitListed(other->first)) << screenText();
    EXPECT_TRUE(waitFor(
        [&] {
            stored = graphStoredBytes(QDir(home_.path()).filePath(QStringLiteral("peers")),
                                      contractsDrive.front(), other->first);
            return stored == otherBytes;
        },
        60s))
        << stored.size() << " of " << otherBytes.size() << " bytes stored\n"
        << screenText();
    // Shown alone by the folder's search field for the picture.
    EXPECT_TRUE(searchListed(other->first, true, true)) << screenText();
    EXPECT_TRUE(waitFor([&] { return listed() == QStringList{other->first}; }, 10s))
        << listed().join(QStringLiteral(", ")).toStdString() << "\n"
        << screenText();
    keep(QStringLiteral("6-hit-dropped"));
    EXPECT_TRUE(program_->answers(2s));
}

// The program started with a link to the stand-alone search page opens that page: the account
// of the link signs in (the OpenID peer signs it in by itself), the link's library of a Microsoft
// site is registered, and a typed query lists its hits.
TEST_F(RealInputSearchTest, AStartLinkOpensTheStandAloneSearchPage) {
    const QStringList ids = askDemoSeed(
        QStringLiteral("const o = require(process.argv[1]);"
                       "for (const l of o.expand().libraries) if (l.name === process.argv[2])"
                       "  console.log(l.siteId + '\\n' + l.driveId);"),
        {QStringLiteral("Invoices")});
    ASSERT_EQ(ids.size(), 2) << ids.join(QLatin1Char('|')).toStdString();
    const auto encoded = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    const QString link = QStringLiteral("corvanta://smart-search?upn=%1&siteIds=%2&driveIds=%3")
                             .arg(encoded(kAccount), encoded(ids[0]), encoded(ids[1]));
    ASSERT_TRUE(program_->start(60s, {link})) << "the program never joined the accessibility bus";
    // The page signs in through the desktop's browser: here the test is that browser. It opens
    // the address the program handed over and follows the OpenID peer's redirect back to the
    // program, as a browser would.
    QString address;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QString& opened : program_->openedAddresses())
                if (opened.startsWith(QLatin1String("http"))) address = opened;
            return !address.isEmpty();
        },
        120s))
        << screenText();
    QNetworkAccessManager browser;
    std::unique_ptr<QNetworkReply> signIn(browser.get(QNetworkRequest(QUrl(address))));
    ASSERT_TRUE(waitFor([&] { return signIn->isFinished(); }, 60s));
    EXPECT_EQ(signIn->error(), QNetworkReply::NoError) << signIn->errorString().toStdString();
    const auto field = shown(QStringLiteral("text"), QStringLiteral("Global search"), 120s);
    ASSERT_TRUE(field) << screenText();
    keep(QStringLiteral("start-link-1-page"));
    ASSERT_TRUE(focusField(*field));
    input().type(QStringLiteral("Nordwind"));
    ASSERT_TRUE(waitFor(
        [&] { return foundCount(*program_) > 0 && !shown({}, QStringLiteral("Loading"), 0ms); },
        90s))
        << screenText();
    keep(QStringLiteral("start-link-2-hits"));
    ASSERT_TRUE(program_->answers(2s));
}

}  // namespace corvanta::test
