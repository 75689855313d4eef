#include "features/transfers/widget/file_upload/file_upload_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "features/transfers/cubit/copy_action/paste_test_fixture.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"

namespace corvanta::test {
namespace {

class UploadDialog : public PasteFixture {
protected:
    std::unique_ptr<UploadFileCubit> uploads;
    void SetUp() override {
        PasteFixture::SetUp();
        uploads = std::make_unique<UploadFileCubit>(UploadServices{queue, clock, nullptr, {}, {}});
    }
    void TearDown() override {
        uploads.reset();
        PasteFixture::TearDown();
    }
};

TEST_F(UploadDialog, NamesKeepTheirExtensionAndUnsafeNamesAreRefusedInTheField) {
    const QString from = tmp.filePath("from");
    writeTree(from, {{"report.final.pdf", "pdf"}, {"README", "text"}, {"dir/inner.txt", "in"}});
    auto repo = localLibrary(tmp.filePath("lib"), "pc1");
    auto tab = tabShowing(repo, tmp.filePath("lib"));
    bool called = false;
    FileUploadDialog dialog(FileUploadTargets{*uploads, *clipboard, fileExists}, tab,
                            {from + "/report.final.pdf", from + "/README", from + "/dir"},
                            [&called] { called = true; });
    EXPECT_EQ(dialog.nameField(0)->text(), "report.final");
    EXPECT_EQ(dialog.nameField(1)->text(), "README");
    EXPECT_FALSE(dialog.nameField(2)->isEnabled());
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(screensDir(QStringLiteral("transfers")) + "/upload_dialog.png");

    for (const char* bad : {"a/b", "a\\b", ".", "..", ""}) {
        dialog.nameField(0)->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(dialog.submit()) << bad;
        EXPECT_FALSE(dialog.errorLabel(0)->isHidden()) << bad;
        EXPECT_TRUE(uploads->state().uploads.empty());
    }
    dialog.nameField(0)->setText(QStringLiteral("summary"));
    ASSERT_TRUE(dialog.submit());
    EXPECT_TRUE(called);
    ASSERT_TRUE(waitUntil([&] {
        return readTree(tmp.filePath("lib")) ==
               Tree{{"summary.pdf", "pdf"}, {"README", "text"}, {"dir/inner.txt", "in"}};
    })) << treeText(readTree(tmp.filePath("lib")));
    ASSERT_EQ(uploads->state().uploads.size(), 2u);
    // One batch for the files.
    EXPECT_EQ(uploads->state().uploads[0]->uploadBatchId,
              uploads->state().uploads[1]->uploadBatchId);
    EXPECT_TRUE(uploads->state().uploads[0]->uploadBatchId);
}

}  // namespace
}  // namespace corvanta::test
