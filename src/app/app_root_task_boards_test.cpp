// A task board's openings of the properties dialog, through the arguments the program builds for
// them: a card's attached file opens on its preview, an existing task with its id (so that
// "Delete" deletes it), a new task of a column with its preset status; a delete without any id
// says so.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/document_properties.h"
#include "corvanta_ui/dialog.h"
#include "features/properties/cubit/properties_view/properties_test_support.h"
#include "features/properties/widget/properties_dialog_test_support.h"
#include "features/properties/widget/properties_parts.h"
#include "features/task_board/widget/task_board_services.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;

namespace {

BackEndExternalDocumentResult boardRecord(const char* id, const char* library, const char* name,
                                          bool task) {
    return BackEndExternalDocumentResult::fromBackEnd(test::propertiesRecord(
        QString::fromLatin1(id), QString::fromLatin1(library), QString::fromLatin1(name), task));
}

TaskBoard invoiceBoard() {
    TaskBoard board;
    board.id = 4;
    board.name = QStringLiteral("Invoice approval");
    board.documentType = BackEndDocumentTypeResult::fromBackEnd(test::propertiesType());
    board.titleCustomField = board.documentType->customFields[0].customField;
    board.statusCustomField = board.documentType->customFields[1].customField;
    board.libraryInfo = TenantLibraryInfo{false, QStringLiteral("T1"), QStringLiteral("L1")};
    return board;
}

class TaskBoardPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo = std::make_shared<test::PropertiesRepository>("L2", "T1");
        repo->png = true;
        repo->image = QByteArray("png");
        repo->files["att-1"] = test::propertiesFile("att-1", "Invoice 2024-0001.png");
    }
    CorvantaDialog* open(PropertiesArgs args) {
        PropertiesDialogServices s;
        s.clock = &clock;
        s.holder.repository = [this](const QString& library, const std::optional<QString>&) {
            libraries << library;
            return std::shared_ptr<IFileManagerRepository>(repo);
        };
        s.holder.isLocal = [](const auto&, const auto&) { return false; };
        return test::openLoadedProperties(std::move(s), std::move(args), QSize(1200, 800), dialogs);
    }

    test::FakeClock clock;
    std::shared_ptr<test::PropertiesRepository> repo;
    QStringList libraries;
    std::vector<std::unique_ptr<CorvantaDialog>> dialogs;
};

}  // namespace

// A card's attached file: its id, library and connection go with it, so it opens as the document
// it is, on its preview, not as a task's description.
TEST_F(TaskBoardPropertiesTest, AnAttachedFileOpensOnItsPreview) {
    TaskPropertiesRequest request{invoiceBoard(),
                                  std::nullopt,
                                  boardRecord("att-1", "L2", "Invoice 2024-0001.png", false),
                                  {},
                                  false};
    const PropertiesArgs args = taskBoardPropertiesArgs(request);
    EXPECT_EQ(args.fileId, QString("att-1"));
    EXPECT_EQ(args.docLibId, QString("L2"));
    EXPECT_EQ(args.tenantId, QString("T1"));
    EXPECT_FALSE(args.taskBoard) << "the file is no task";
    CorvantaDialog* dialog = open(args);
    const auto& s = test::propertiesBody(dialog)->cubit().state();
    ASSERT_TRUE(s.file);
    EXPECT_EQ(s.file->name, "Invoice 2024-0001.png");
    EXPECT_TRUE(test::shownChild(dialog, "propertiesPreview"));
    EXPECT_FALSE(test::shownChild(dialog, "markupField"));
    EXPECT_TRUE(libraries.contains("L2"));
}

// An existing task goes with its id, board and type; a new one of a column with its board and the
// column's status preset.
TEST_F(TaskBoardPropertiesTest, TasksGoWithTheirIdOrTheirPresetStatus) {
    const TaskPropertiesRequest existing{invoiceBoard(),
                                         boardRecord("task-7", "L1", "Corvanta_Launch", true),
                                         std::nullopt,
                                         {},
                                         true};
    const PropertiesArgs task = taskBoardPropertiesArgs(existing);
    EXPECT_EQ(task.fileId, QString("task-7"));
    EXPECT_EQ(task.docLibId, QString("L1"));
    EXPECT_EQ(task.tenantId, QString("T1"));
    ASSERT_TRUE(task.taskBoard);
    EXPECT_EQ(task.taskBoard->id, 4);
    EXPECT_TRUE(task.docType);
    EXPECT_TRUE(task.filesTabSelected);

    TaskPropertiesRequest fresh{invoiceBoard(), std::nullopt, std::nullopt, {}, false};
    fresh.initialValues.insert(QStringLiteral("cf_12"), QStringLiteral("Open"));
    const PropertiesArgs created = taskBoardPropertiesArgs(fresh);
    EXPECT_FALSE(created.fileId);
    EXPECT_FALSE(created.backEndFile);
    EXPECT_EQ(created.initialValues.value("cf_12").toString(), "Open");
    EXPECT_EQ(created.docLibId, QString("L1"));
}

// A delete that has no id to delete by says so instead of doing nothing.
TEST_F(TaskBoardPropertiesTest, ADeleteWithoutIdSaysSo) {
    PropertiesArgs args;
    args.docLibId = QStringLiteral("L1");
    PropertiesViewCubit cubit(args, PropertiesServices{});
    QSignalSpy messages(&cubit, &PropertiesViewCubit::message);
    EXPECT_FALSE(test::runTask(cubit.deleteTaskItem()));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "properties.delete_failed");
}
