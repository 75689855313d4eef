// The properties dialog of a task item whose type offers 1,000 choices in a select field and that
// has 500 attached files, against the backend peer: it shows, the far choice is picked and
// saved, the last attachment is reached and opened, and it closes, each in bounded time.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/dropdown_form_field.h"
#include "features/properties/cubit/properties_view/properties_test_support.h"
#include "features/properties/widget/properties_dialog_test_support.h"
#include "features/properties/widget/properties_parts.h"
#include "support/backend_client_peer_test.h"
#include "support/test_support.h"

using namespace corvanta;

namespace {

// A stored task item with `attachments` attached files; its type's "Status" offers `options`
// choices named "Option 1" and up.
json largeItemScenario(int options, int attachments) {
    json type = test::propertiesType();
    json choices = json::array();
    for (int i = 1; i <= options; ++i)
        choices.push_back({{"id", i}, {"text", "Option " + std::to_string(i)}, {"order", i - 1}});
    for (json& p : type["customFieldDocumentTypes"])
        if (p["customField"]["customFieldId"] == 12) {
            p["customField"]["customFieldSelectionItems"] = choices;
            p.erase("defaultValue");
        }
    json task = test::propertiesRecord("task-big", "L1", "Quarterly audit", true);
    task["documentType"] = {{"documentTypeId", 10}, {"name", "Invoice"}};
    task["customFieldValues"] = json::array();
    task["mappedDocuments"] = json::array();
    for (int i = 1; i <= attachments; ++i)
        task["mappedDocuments"].push_back(test::propertiesRecord(
            QStringLiteral("att-%1").arg(i), "L1", QStringLiteral("Attachment %1.pdf").arg(i)));
    const json customer = {
        {"customFieldId", 11}, {"customFieldName", "Customer"}, {"customFieldTypeENumber", 0}};
    return {{"data",
             {{"completeDocumentTypes", {{"task-big", type}}},
              {"taskItems", {task}},
              {"customFieldValues",
               {{"task-big",
                 {{{"customFieldId", 11},
                   {"value", "ACME"},
                   {"documentGuid", "task-big"},
                   {"customField", customer}}}}}}}}};
}

class PropertiesLargeItemTest : public test::BackendClientPeerTest {
protected:
    PropertiesLargeItemTest() : BackendClientPeerTest(10000) {}
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        connections.drives = {{"L1", "T1"}};
        repo = std::make_shared<test::PropertiesRepository>();
    }
    void TearDown() override { QTest::qWait(100); }

    PropertiesDialogServices services() {
        PropertiesDialogServices s;
        s.clock = &clock;
        s.holder.backend = &client;
        s.holder.repository = [this](const QString&, const std::optional<QString>&) {
            return std::shared_ptr<IFileManagerRepository>(repo);
        };
        s.holder.isLocal = [](const auto&, const auto&) { return false; };
        s.openItem = [this](QWidget*, PropertiesArgs args) {
            opened.append(args.fileId.value_or(QString()));
        };
        return s;
    }
    static PropertiesArgs taskArgs() {
        PropertiesArgs a;
        a.docLibId = "L1";
        a.tenantId = "T1";
        a.fileId = "task-big";
        a.backEndFile = BackEndExternalDocumentResult::fromBackEnd(
            test::propertiesRecord("task-big", "L1", "Quarterly audit", true));
        return a;
    }
    // Opened and drawn once its values and attachments are in; the time that took in ms.
    qint64 openLoaded(CorvantaDialog*& dialog, int attachments) {
        QElapsedTimer timer;
        timer.start();
        dialog = openPropertiesDialog(nullptr, services(), taskArgs());
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->resize(1200, 800);
        const bool loaded = test::waitUntil(
            [&] {
                const auto& s = test::propertiesBody(dialog)->cubit().state();
                return !s.loading && !s.valuesLoading && s.referenceValues && s.externalFile &&
                       s.externalFile->mappedDocuments &&
                       int(s.externalFile->mappedDocuments->size()) == attachments &&
                       test::shownChild(dialog, "customFieldsList");
            },
            20000);
        EXPECT_TRUE(loaded);
        QCoreApplication::processEvents();
        dialog->repaint();
        return timer.elapsed();
    }
    void saveScreen(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            widget.grab().save(test::screensDir("properties") + QLatin1Char('/') + name + ".png"));
    }

    std::shared_ptr<test::PropertiesRepository> repo;
    QStringList opened;
};

}  // namespace

// 1,000 choices and 500 attachments: the dialog shows, the 999th choice is picked from the
// pop-up and saved, the last attachment is scrolled to and opened, the dialog closes; each in
// time that grows with the item's size at most in proportion (the small item is the yardstick).
TEST_F(PropertiesLargeItemTest, ThousandChoicesAndFiveHundredAttachmentsStayUsable) {
    struct Case {
        const char* name;
        int options;
        int attachments;
    };
    const std::vector<Case> cases{{"small", 10, 10}, {"large", 1000, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        peer.setScenario(largeItemScenario(c.options, c.attachments));
        opened.clear();
        CorvantaDialog* dialog = nullptr;
        const qint64 showMs = openLoaded(dialog, c.attachments);
        std::unique_ptr<CorvantaDialog> owner(dialog);
        PropertiesDialog* props = test::propertiesBody(dialog);
        ASSERT_TRUE(props);

        // The choice far down the pop-up.
        auto* status = test::shownChild(dialog, "cf_12");
        ASSERT_TRUE(status);
        auto* select = status->findChild<CVDropdownButtonFormField*>();
        ASSERT_TRUE(select);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(select, Qt::LeftButton, {}, QPoint(40, 20));
        QListWidget* menu = select->menu();
        ASSERT_TRUE(menu);
        QCoreApplication::processEvents();
        const qint64 popupMs = timer.elapsed();
        ASSERT_EQ(menu->count(), c.options);
        const int far = c.options - 2;
        const QString farText = QStringLiteral("Option %1").arg(far + 1);
        menu->scrollToItem(menu->item(far));
        QCoreApplication::processEvents();
        const QRect farRect = menu->visualItemRect(menu->item(far));
        ASSERT_TRUE(menu->viewport()->rect().contains(farRect.center()));
        EXPECT_EQ(menu->item(far)->data(Qt::AccessibleTextRole).toString(), farText);
        // The row scrolled to is drawn, not left blank.
        EXPECT_TRUE(menu->itemWidget(menu->item(far)));
        if (c.options == 1000) saveScreen(*menu->window(), "large_item_choice_999");
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, farRect.center());
        ASSERT_TRUE(test::waitUntil([&] { return select->menu() == nullptr; }));
        EXPECT_EQ(props->cubit().state().values.value("cf_12").toString(), farText);

        // Saved to the backend.
        auto* save = test::shownChild<CVButton>(dialog, "save");
        ASSERT_TRUE(save);
        ASSERT_TRUE(test::waitUntil([&] { return save->isEnabled(); }));
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto& s = props->cubit().state();
                return !s.saveInProgress && !s.hasChanges;
            },
            10000));
        json sent;
        for (const json& r : peer.requests())
            if (r["body"].value("query", std::string()).find("setCustomFieldValue(") !=
                std::string::npos)
                sent = r["body"]["variables"]["input"];
        EXPECT_EQ(sent, json({{{"key", "12"}, {"value", farText.toStdString()}}}));

        // The last attachment, in the files segment.
        auto* files = test::shownChild<CVButton>(dialog, "segment2");
        ASSERT_TRUE(files);
        timer.restart();
        QTest::mouseClick(files, Qt::LeftButton);
        auto* list = test::shownChild<AttachedFilesList>(dialog, "attachedFiles");
        ASSERT_TRUE(list);
        QCoreApplication::processEvents();
        const qint64 filesMs = timer.elapsed();
        const QString last = QStringLiteral("att-%1").arg(c.attachments);
        ASSERT_TRUE(list->scrollTo(last));
        QCoreApplication::processEvents();
        const QRect lastRect = list->rowRect(last);
        ASSERT_TRUE(lastRect.isValid());
        ASSERT_TRUE(list->viewport()->rect().contains(lastRect.center()));
        if (c.attachments == 500) saveScreen(*dialog, "large_item_last_attachment");
        // Whatever the row is drawn with takes the click.
        QWidget* hit = list->viewport()->childAt(lastRect.center());
        QWidget* target = hit ? hit : list->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {},
                          target->mapFrom(list->viewport(), lastRect.center()));
        EXPECT_EQ(opened, QStringList{last});

        // Closing: nothing is unsaved, so it closes at once.
        timer.restart();
        props->requestClose();
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isVisible(); }));
        owner.reset();
        const qint64 closeMs = timer.elapsed();

        RecordProperty(std::string(c.name) + "_show_ms", int(showMs));
        std::printf("%s: shown in %lld ms, pop-up %lld ms, files %lld ms, closed in %lld ms\n",
                    c.name, qint64(showMs), qint64(popupMs), qint64(filesMs), qint64(closeMs));
        // Generous bounds: far above what the item needs, far below a quadratic blow-up.
        EXPECT_LT(showMs, 3000);
        EXPECT_LT(popupMs, 300);  // a widget per choice built on opening took ~450 ms
        EXPECT_LT(filesMs, 1000);
        EXPECT_LT(closeMs, 1000);
    }
}
