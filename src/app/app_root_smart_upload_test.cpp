// A smart-upload link: refused paths open nothing; a file is named in full and nothing opens
// before the user confirms; one confirmation at a time. Drops without a file-manager tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/app_root_smart_upload.h"
#include "app/document_properties.h"
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/properties/widget/properties_dialog.h"
#include "features/smart_upload/widget/smart_upload_dialog.h"
#include "support/test_support.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

using namespace corvanta;

namespace {

QMessageBox* linkConfirmation() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("smartUploadLinkConfirm") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

bool smartUploadShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SmartUploadDialog*>(w) && w->isVisible()) return true;
    return false;
}

// A small PDF file in the folder; empty text when it cannot be written.
QString smallPdf(const QTemporaryDir& dir, const char* name) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\n") < 0) return QString();
    return file.fileName();
}

}  // namespace

TEST(SmartUploadLink, NothingOpensBeforeTheUserConfirmsTheFullPath) {
    SystemClock clock;
    ServiceRegistry registry;
    registry.registerExternal<Clock>(clock);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QTemporaryDir dir;
    const QString path = smallPdf(dir, "Invoice 7.pdf");
    ASSERT_FALSE(path.isEmpty());

    // Relative paths, folders and missing files open nothing.
    test::runTask(openSmartUploadFromLink(registry, &window,
                                          {"Invoice 7.pdf", dir.path(), dir.filePath("no.pdf")}));
    EXPECT_EQ(linkConfirmation(), nullptr);

    bool done = false;
    auto run = [](ServiceRegistry* r, QWidget* w, QString p, bool* d) -> QCoro::Task<void> {
        QStringList paths(p);
        co_await openSmartUploadFromLink(*r, w, paths);
        *d = true;
    }(&registry, &window, path, &done);
    ASSERT_TRUE(test::waitUntil([] { return linkConfirmation() != nullptr; }));
    EXPECT_TRUE(linkConfirmation()->text().contains(path));
    EXPECT_FALSE(smartUploadShown());
    // A second link meanwhile is dropped.
    bool second = false;
    auto again = [](ServiceRegistry* r, QWidget* w, QString p, bool* d) -> QCoro::Task<void> {
        QStringList paths(p);
        co_await openSmartUploadFromLink(*r, w, paths);
        *d = true;
    }(&registry, &window, path, &second);
    EXPECT_TRUE(second);
    auto* cancel = linkConfirmation()->findChild<QPushButton*>("smartUploadLinkCancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_FALSE(smartUploadShown());
}

// Files dropped on the page with no file-manager tab selected: the files open smart upload
// without the plain-upload choice (it would have no target); a folder among them is skipped.
TEST(SmartUploadDrop, WithoutATabFilesOpenSmartUploadWithoutThePlainChoice) {
    SystemClock clock;
    ServiceRegistry registry;
    registry.registerExternal<Clock>(clock);
    registerSmartUploadEntries(registry, [] { return nullptr; });
    ASSERT_TRUE(registry.isRegistered<SmartUploadFileManagers>());
    QWidget page;
    page.resize(1000, 700);
    page.show();
    installSmartUploadDropRegion(registry, &page);
    QTemporaryDir dir;
    const QString path = smallPdf(dir, "Invoice 8.pdf");
    ASSERT_FALSE(path.isEmpty());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &drop);
    ASSERT_TRUE(test::waitUntil([] { return smartUploadShown(); }));
    SmartUploadDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<SmartUploadDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cubit().state().filePath, QStringList{path}) << "the folder is skipped";
    EXPECT_EQ(dialog->withoutButton(), nullptr);
    dialog->reject();
    EXPECT_TRUE(test::waitUntil([] { return !smartUploadShown(); }));
}

// A task's attachments go through smart upload: the properties dialog's holder gets the app's
// smart upload, which opens over the window for the task's board (its smart-upload types, no
// plain upload, the task and board to attach to), and an attached upload reaches the card.
TEST(SmartUploadForATask, ATasksAttachmentsOpenSmartUploadForTheTaskAndReachItsCard) {
    SystemClock clock;
    ServiceRegistry registry;
    registry.registerExternal<Clock>(clock);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    registerSmartUploadEntries(registry, [&window] { return &window; });
    QStringList added;
    registry.get<SmartUploadTaskBoardHook>().addFileToItem =
        [&added](QString task, int board, BackEndExternalDocumentResult document) {
            added << QStringLiteral("%1/%2/%3").arg(task).arg(board).arg(document.documentGuid);
        };
    const PropertiesDialogServices properties = propertiesDialogServices(registry);
    ASSERT_TRUE(properties.holder.smartUpload);
    // Smart upload's people fields take their photos where the properties dialog takes its own.
    auto& photos = registry.registerSingleton(std::make_unique<AvatarPhotoCache>(nullptr));
    EXPECT_EQ(smartUploadDialogServices(registry).photos, &photos);
    EXPECT_EQ(propertiesDialogServices(registry).photos, &photos);
    QTemporaryDir dir;
    const QString path = smallPdf(dir, "Receipt 3.pdf");
    BackEndDocumentTypeResult receipt;
    receipt.documentTypeId = 4;
    receipt.name = QStringLiteral("Receipt");
    PropertiesTaskBoard board;
    board.id = 7;
    board.smartUploadDocumentTypes = {receipt};
    properties.holder.smartUpload({path}, board, QStringLiteral("task-1"));
    ASSERT_TRUE(test::waitUntil([] { return smartUploadShown(); }));
    SmartUploadDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<SmartUploadDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->cubit().state().filePath, QStringList{path});
    ASSERT_EQ(dialog->cubit().state().documentTypes.size(), 1u);
    EXPECT_EQ(dialog->cubit().state().documentTypes[0].name, QStringLiteral("Receipt"));
    EXPECT_EQ(dialog->cubit().taskId(), QStringLiteral("task-1"));
    EXPECT_EQ(dialog->cubit().taskBoardId(), 7);
    EXPECT_EQ(dialog->withoutButton(), nullptr);
    // The holder's attachment of an uploaded file goes to the card.
    ASSERT_TRUE(dialog->services().holder.addFileToItem);
    BackEndExternalDocumentResult record;
    record.documentGuid = QStringLiteral("doc-9");
    dialog->services().holder.addFileToItem(QStringLiteral("task-1"), 7, record);
    EXPECT_EQ(added, QStringList{"task-1/7/doc-9"});
    dialog->reject();
    EXPECT_TRUE(test::waitUntil([] { return !smartUploadShown(); }));
}
