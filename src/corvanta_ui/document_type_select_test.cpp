/*
 * Tests the document type choices through their real widgets, with typed keys and mouse clicks on
 * the open list. A fake source records each request and holds its answer back until a timer fires,
 * so a test decides whether the answer comes before or after the control is deleted. The cases
 * follow a type from the source into its row and tile, then through a click into the callback and
 * the closed field's text.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/document_type_select.h"
#include "support/test_support.h"

namespace corvanta {
namespace {

// Passing no library makes the connection the type's key, which lets the tests cover both branches
// of documentTypeKey().
BackEndDocumentTypeResult docType(const QString& name, std::optional<QString> library,
                                  QString tenant) {
    BackEndDocumentTypeResult t;
    t.name = name;
    t.documentLibraryGuid = std::move(library);
    t.tenantId = std::move(tenant);
    t.isActive = true;
    return t;
}

// A backend stand-in that records what it was asked and answers when the test says so.
struct FakeTypes {
    QList<std::pair<QStringList, bool>> asked;
    QTimer gate;
    std::vector<BackEndDocumentTypeResult> answer;
    QStringList libraries;
    FakeTypes() { gate.setSingleShot(true); }
    DocumentTypeSource source() {
        DocumentTypeSource s;
        s.libraryIds = [this] { return libraries; };
        s.load = [this](QStringList ids,
                        bool active) -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
            // Recorded before the wait, so a test can check the request as soon as the constructor
            // has returned.
            asked.append({ids, active});
            // The answer is read only after the timer fires; until a test starts the gate, the
            // control stays in its loading state.
            co_await qCoro(&gate, &QTimer::timeout);
            co_return answer;
        };
        s.tenantOf = [](const BackEndDocumentTypeResult& t) -> std::optional<TenantInfo> {
            // Only "t1" is a known connection. Types with "t2" get no connection line, which
            // covers the missing case.
            if (t.tenantId != QStringLiteral("t1")) return std::nullopt;
            TenantInfo tenant;
            tenant.tenantId = QStringLiteral("t1");
            tenant.displayName = QStringLiteral("Contoso");
            // The markup in the name would vanish from a label that read it as rich text, so
            // finding it unchanged shows that the name is drawn as plain text.
            tenant.customName = QStringLiteral("Our <b>team</b>");
            tenant.key = QStringLiteral("SP");
            return tenant;
        };
        return s;
    }
};

TEST(DocumentTypeKey, LibraryElseConnection) {
    EXPECT_EQ(documentTypeKey(docType("a", QStringLiteral("drive-1"), "t1")),
              QStringLiteral("drive-1"));
    EXPECT_EQ(documentTypeKey(docType("a", std::nullopt, "t1")), QStringLiteral("t1"));
    // Any word of the query, in any case, as every searchable picker matches.
    const auto invoice = docType("Invoice", std::nullopt, "t1");
    EXPECT_TRUE(documentTypeMatches(invoice, QStringLiteral("VOI")));
    // The query splits into "x" and "voi". The first is not in "Invoice" but the second is, and
    // one word is enough; the spaces around them do not count.
    EXPECT_TRUE(documentTypeMatches(invoice, QStringLiteral(" x voi ")));
    EXPECT_TRUE(documentTypeMatches(invoice, QString()));
    EXPECT_FALSE(documentTypeMatches(invoice, QStringLiteral("x")));
}

// Each case runs the whole path: construct, load or take the options, open, search where there is
// a search field, click, and check the report and the closed field.
TEST(DocumentTypeSelect, LoadsOnceWithLibrariesOrUsesGivenOptions) {
    struct Case {
        const char* name;
        QStringList libraries;
        bool optionsGiven;
        bool asksBackend;
    };
    for (const Case& c :
         {Case{"no libraries", {}, false, true},
          Case{"libraries", {QStringLiteral("d1"), QStringLiteral("d2")}, false, true},
          Case{"options given", {QStringLiteral("d1")}, true, false}}) {
        SCOPED_TRACE(c.name);
        FakeTypes fake;
        fake.libraries = c.libraries;
        fake.answer = {docType("Invoice", QStringLiteral("d1"), "t1"),
                       docType("Contract", std::nullopt, "t1")};
        // More than five types: the list offers its search field.
        for (const char* name : {"Memo", "Receipt", "Offer", "Report"})
            fake.answer.push_back(docType(name, QStringLiteral("d2"), "t2"));
        DocumentTypeSelect::Settings settings;
        if (c.optionsGiven) settings.options = {docType("Memo", std::nullopt, "t1")};
        std::vector<std::optional<BackEndDocumentTypeResult>> changes;
        settings.onChanged = [&](const std::optional<BackEndDocumentTypeResult>& t) {
            changes.push_back(t);
        };
        // Declared after the fake and the list of changes, so it is destroyed first, together with
        // the control that refers to both.
        QWidget window;
        window.resize(600, 500);
        auto* select = new DocumentTypeSelect(settings, fake.source(), &window);
        window.show();
        if (c.asksBackend) {
            // The event loop has not run yet: the request is made while the constructor runs.
            ASSERT_EQ(fake.asked.size(), 1);
            EXPECT_EQ(fake.asked.first().first, c.libraries);
            EXPECT_TRUE(fake.asked.first().second);  // active types only
            // The control is already waiting for this timer, which fires on the next turn of the
            // event loop.
            fake.gate.start(0);
            ASSERT_TRUE(test::waitUntil([&] { return !select->loading(); }));
            EXPECT_EQ(select->items().size(), 6u);
        } else {
            EXPECT_TRUE(fake.asked.isEmpty());
            EXPECT_EQ(select->items().size(), 1u);
        }
        select->open();
        ASSERT_TRUE(select->isOpen());
        QListWidget* list = select->list();
        ASSERT_GT(list->count(), 0);
        EXPECT_EQ(select->searchField()->isVisible(), c.asksBackend) << "more than five types";
        // Each row is a library tile keyed by the type's library, else its connection, with
        // the name and the connection's custom name as plain text.
        EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("Our <b>team</b>")));
        auto* tile = qobject_cast<DocLibListTile*>(list->itemWidget(list->item(0)));
        ASSERT_TRUE(tile);
        // The first row is Invoice with library "d1" when loaded, and Memo without a library when
        // given, so its key falls back to "t1".
        EXPECT_EQ(tile->objectName(), c.asksBackend ? QStringLiteral("d1") : QStringLiteral("t1"));
        EXPECT_EQ(tile->background(), QColor(Qt::transparent));
        QStringList shown;
        for (auto* label : tile->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            shown << label->text();
        }
        EXPECT_TRUE(shown.contains(QStringLiteral("Our <b>team</b>")));
        if (c.asksBackend) {
            // The menu is a window of its own but still a child of the control, so findChild()
            // reaches it. The picture is only saved, not compared.
            select->findChild<QWidget*>(QStringLiteral("documentTypeMenu"))
                ->grab()
                .save(test::screensDir(QStringLiteral("kit")) +
                      QStringLiteral("/document_type_select_open.png"));
            // Only Contract is left, as row 0 but with index 1 in the items. The click below
            // therefore also checks that the stored index is used and not the row.
            QTest::keyClicks(select->searchField(), QStringLiteral("CONTR"));
            ASSERT_EQ(list->count(), 1);
            EXPECT_EQ(list->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("t1"));
        }
        // The click goes to the viewport, where an item view takes its mouse events; the tile over
        // the row lets them through.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes.front()->name, select->selected()->name);
        EXPECT_EQ(select->button()->text(), select->selected()->name);
        EXPECT_FALSE(select->isOpen());
    }
}

// The control is deleted while its request waits, and only then is the answer let go. The
// coroutine must wake, find its guarded pointer empty and stop before it touches a member.
TEST(DocumentTypeSelect, AnswerAfterTheControlIsGoneIsDropped) {
    FakeTypes fake;
    fake.answer = {docType("Invoice", QStringLiteral("d1"), "t1")};
    QPointer<DocumentTypeSelect> select = new DocumentTypeSelect({}, fake.source());
    ASSERT_EQ(fake.asked.size(), 1);
    delete select.data();
    fake.gate.start(0);
    // The condition never holds, so this just runs the event loop long enough for the timer to
    // fire and the coroutine to resume.
    test::waitUntil([] { return false; }, 30);
    EXPECT_TRUE(select.isNull());
}

// Starts with the third type chosen, adds the first and then removes the third, checking the
// field's text after each click.
TEST(DocumentTypeMultiSelect, TogglesChoicesAndShowsDisplayName) {
    FakeTypes fake;
    DocumentTypeMultiSelect::Settings settings;
    settings.options = {docType("Invoice", QStringLiteral("d1"), "t1"),
                        docType("Contract", std::nullopt, "t1"),
                        docType("Memo", std::nullopt, "t2")};
    settings.selected = {settings.options[2]};
    settings.note = QStringLiteral("Pick any");
    std::vector<std::vector<BackEndDocumentTypeResult>> changes;
    settings.onChanged = [&](const std::vector<BackEndDocumentTypeResult>& s) {
        changes.push_back(s);
    };
    QWidget window;
    window.resize(600, 500);
    auto* select = new DocumentTypeMultiSelect(settings, fake.source(), &window);
    window.show();
    // The multiple choice takes its types from the settings and uses the source only to look up
    // connections.
    EXPECT_TRUE(fake.asked.isEmpty());
    EXPECT_EQ(select->button()->text(), QStringLiteral("Memo"));
    select->open();
    QListWidget* list = select->list();
    ASSERT_EQ(list->count(), 3);
    // The connection has a custom name too, but the multiple choice shows the display name.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Invoice\nContoso"));
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    // The list stays open after a choice, so the next click needs no second open().
    EXPECT_TRUE(select->isOpen());
    // Memo comes first because it was chosen first, although Invoice stands above it in the list.
    EXPECT_EQ(select->button()->text(), QStringLiteral("Memo, Invoice"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back().size(), 1u);
    EXPECT_EQ(select->button()->text(), QStringLiteral("Invoice"));
}

}  // namespace
}  // namespace corvanta
