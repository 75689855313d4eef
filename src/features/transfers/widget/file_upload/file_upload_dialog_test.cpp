/*
 * Runs the upload dialog against a real upload cubit and files in a temporary directory. Each test
 * writes source files, shows a tab on a library in that directory and hands the dialog the source
 * paths. The first follows names from the edit fields to the files on disk; the second checks the
 * layout with sixty rows. Submitting only starts the work, so the tests wait for the cubit's state
 * or the directory's content before they compare.
 */
#include "features/transfers/widget/file_upload/file_upload_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/transfers/cubit/copy_action/paste_test_fixture.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"

namespace corvanta::test {
namespace {

class UploadDialog : public PasteFixture {
protected:
    std::unique_ptr<UploadFileCubit> uploads;
    void SetUp() override {
        PasteFixture::SetUp();
        // Built after the base SetUp, because the cubit is made from the base's queue and clock.
        uploads = std::make_unique<UploadFileCubit>(UploadServices{queue, clock, nullptr, {}, {}});
    }
    void TearDown() override {
        // Goes before the base TearDown for the same reason, in reverse order.
        uploads.reset();
        PasteFixture::TearDown();
    }
};

TEST_F(UploadDialog, NamesKeepTheirExtensionAndUnsafeNamesAreRefusedInTheField) {
    const QString from = tmp.filePath("from");
    // Three cases: a name with two dots, of which only the last part counts as extension, a name
    // with none, and a folder.
    writeTree(from, {{"report.final.pdf", "pdf"}, {"README", "text"}, {"dir/inner.txt", "in"}});
    auto repo = localLibrary(tmp.filePath("lib"), "pc1");
    auto tab = tabShowing(repo, tmp.filePath("lib"));
    bool called = false;
    FileUploadDialog dialog(FileUploadTargets{*uploads, *clipboard, fileExists}, tab,
                            {from + "/report.final.pdf", from + "/README", from + "/dir"},
                            [&called] { called = true; });
    EXPECT_EQ(dialog.nameField(0)->text(), "report.final");
    EXPECT_EQ(dialog.nameField(1)->text(), "README");
    // A folder's row has its name field disabled, so it can't be renamed here.
    EXPECT_FALSE(dialog.nameField(2)->isEnabled());
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(screensDir(QStringLiteral("transfers")) + "/upload_dialog.png");

    // Separators, the two directory names and an empty name. The same dialog is submitted again
    // each time, so a refusal must leave it usable.
    for (const char* bad : {"a/b", "a\\b", ".", "..", ""}) {
        dialog.nameField(0)->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(dialog.submit()) << bad;
        EXPECT_FALSE(dialog.errorLabel(0)->isHidden()) << bad;
        EXPECT_TRUE(uploads->state().uploads.empty());
    }
    // The field holds the name without its extension, so "summary" has to arrive as summary.pdf.
    dialog.nameField(0)->setText(QStringLiteral("summary"));
    ASSERT_TRUE(dialog.submit());
    EXPECT_TRUE(called);
    ASSERT_TRUE(waitUntil([&] {
        return readTree(tmp.filePath("lib")) ==
               Tree{{"summary.pdf", "pdf"}, {"README", "text"}, {"dir/inner.txt", "in"}};
    })) << treeText(readTree(tmp.filePath("lib")));
    // Three paths were given but two entries are here: the folder's content arrived without an
    // entry in this list.
    ASSERT_EQ(uploads->state().uploads.size(), 2u);
    // One batch for the files.
    EXPECT_EQ(uploads->state().uploads[0]->uploadBatchId,
              uploads->state().uploads[1]->uploadBatchId);
    // Two unset ids would also compare equal above, so the id itself is checked too.
    EXPECT_TRUE(uploads->state().uploads[0]->uploadBatchId);
}

// Sixty files: the rows scroll inside a dialog no taller than its window, so "Upload" stays
// reachable (the rows once made the dialog 2,250 pixels tall).
TEST_F(UploadDialog, ManyFilesScrollAndTheUploadButtonStaysOnTheWindow) {
    const QString from = tmp.filePath("many");
    Tree files;
    QStringList paths;
    for (int i = 0; i < 60; ++i) {
        // Padded to two digits: 0 gives "scan 00.pdf" and 59 gives "scan 59.pdf".
        const QString name = QStringLiteral("scan %1.pdf").arg(i, 2, 10, QLatin1Char('0'));
        files[name] = "pdf";
        paths << from + u'/' + name;
    }
    writeTree(from, files);
    auto repo = localLibrary(tmp.filePath("lib"), "pc1");
    auto tab = tabShowing(repo, tmp.filePath("lib"));
    QWidget window;
    window.resize(1000, 768);
    window.show();
    // The window is the dialog's parent and deletes it at the end of the test.
    auto* dialog = new FileUploadDialog(FileUploadTargets{*uploads, *clipboard, fileExists}, tab,
                                        paths, {}, &window);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    QApplication::processEvents();
    EXPECT_LE(dialog->height(), window.height());
    EXPECT_LE(dialog->width(), FileUploadDialog::kMaxWidth);
    ASSERT_TRUE(dialog->uploadButton());
    EXPECT_TRUE(dialog->uploadButton()->isVisible());
    // Mapped into the dialog's coordinates, since a widget's own position is relative to its
    // direct parent.
    const QRect upload(dialog->uploadButton()->mapTo(dialog, QPoint(0, 0)),
                       dialog->uploadButton()->size());
    EXPECT_TRUE(dialog->rect().contains(upload)) << "Upload lies inside the dialog";
    QScrollBar* bar = dialog->rowsArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0) << "the rows scroll";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect last(dialog->nameField(59)->mapTo(dialog->rowsArea()->viewport(), QPoint(0, 0)),
                     dialog->nameField(59)->size());
    EXPECT_TRUE(dialog->rowsArea()->viewport()->rect().contains(last)) << "the last row is reached";
    dialog->grab().save(screensDir(QStringLiteral("transfers")) + "/upload_dialog_many.png");
    // A real click, so the button's connection is tested along with the submission.
    QTest::mouseClick(dialog->uploadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return uploads->state().uploads.size() == 60u; }));
}

}  // namespace
}  // namespace corvanta::test
