#include "features/file_manager/widget/file_dialog_picker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "support/test_support.h"

using namespace corvanta;
using corvanta::test::waitUntil;

namespace {

QCoro::Task<void> collect(QCoro::Task<QStringList> picking, QStringList* out, bool* done) {
    *out = co_await std::move(picking);
    *done = true;
}

QCoro::Task<QStringList> asList(QCoro::Task<std::optional<QString>> picking) {
    const std::optional<QString> path = co_await std::move(picking);
    co_return path ? QStringList{*path} : QStringList{};
}

QFileDialog* shownDialog(const QWidget& window) {
    for (auto* dialog : window.findChildren<QFileDialog*>())
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

}  // namespace

// Uploads, downloads and folder choices wait for the file dialog's answer: the chosen path comes
// back once the user confirms, nothing when cancelled, and the dialog is gone either way.
TEST(FileDialogPickerTest, HandsTheChosenPathBackOrNothingWhenCancelled) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("report.pdf"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString saved = folder.filePath(QStringLiteral("copy.pdf"));
    QWidget window;
    window.resize(800, 600);
    window.show();
    FileDialogPicker picker(&window);

    struct Case {
        const char* what;
        std::function<QCoro::Task<QStringList>()> pick;
        QString chosen;
        bool confirmed;
    };
    const std::vector<Case> cases = {
        {"a file to upload", [&] { return picker.pickFiles(true); }, existing, true},
        {"a file to upload, cancelled", [&] { return picker.pickFiles(false); }, existing, false},
        {"a folder to download into", [&] { return asList(picker.pickFolder()); }, folder.path(),
         true},
        {"a name to save under",
         [&] { return asList(picker.saveFile(QStringLiteral("copy"), QStringLiteral(".pdf"))); },
         saved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got{QStringLiteral("nothing yet")};
        bool done = false;
        QCoro::Task<void> running = collect(c.pick(), &got, &done);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = shownDialog(window)) != nullptr; }));
        dialog->selectFile(c.chosen);
        // As its "Open" or "Save" and its "Cancel" would.
        QMetaObject::invokeMethod(dialog, c.confirmed ? "accept" : "reject");
        ASSERT_TRUE(waitUntil([&] { return done; })) << "the answer never came back";
        EXPECT_EQ(got, c.confirmed ? QStringList{QDir::cleanPath(c.chosen)} : QStringList{});
        EXPECT_TRUE(waitUntil([&] { return window.findChildren<QFileDialog*>().isEmpty(); }));
    }
}

// A name from a service proposed for saving: the dialog's own "Save" keeps the file in the folder
// the dialog opens on, whatever "../", "~/" or absolute path the name held.
TEST(FileDialogPickerTest, AProposedNameNeverMovesTheSaveDialog) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    FileDialogPicker picker(&window);
    // Saves `name` with the dialog's "Save" as it stands.
    const auto save = [&](const char* name) -> QString {
        QStringList got;
        bool done = false;
        QCoro::Task<void> running =
            collect(asList(picker.saveFile(QString::fromUtf8(name), QString())), &got, &done);
        QFileDialog* dialog = nullptr;
        if (!waitUntil([&] { return (dialog = shownDialog(window)) != nullptr; })) return {};
        QMetaObject::invokeMethod(dialog, "accept");
        if (!waitUntil([&] { return done; }) || got.size() != 1) return {};
        waitUntil([&] { return window.findChildren<QFileDialog*>().isEmpty(); });
        return got[0];
    };
    const QString plain = save("plain.txt");
    ASSERT_FALSE(plain.isEmpty());
    const QString start = QFileInfo(plain).absolutePath();
    for (const char* name : {"../evil.txt", "../../../../../../../../../../up.txt", "~/home.txt",
                             "~root", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        const QString chosen = save(name);
        ASSERT_FALSE(chosen.isEmpty()) << "the dialog gave no answer";
        EXPECT_EQ(QFileInfo(chosen).absolutePath(), start) << chosen.toStdString();
    }
}
