#include "features/file_manager/widget/file_dialog_picker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "corvanta_ui/dialog.h"
#include "features/file_manager/utils/file_manager_extensions.h"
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

// A shown window and the pickers' dialogs over it.
struct PickerWindow {
    PickerWindow() {
        window.resize(800, 600);
        window.show();
    }
    QWidget window;
    FileDialogPicker picker{&window};
};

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
    PickerWindow shown;
    QWidget& window = shown.window;
    FileDialogPicker& picker = shown.picker;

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
        EXPECT_TRUE(waitUntil([&] { return window.findChildren<QFileDialog*>().isEmpty(); }));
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

// A link named like the service's file in the folder the dialog opens in: the dialog proposes a
// plain name beside it, and a "Save" that entered the link and a second "Save" there write
// nothing through it; the user is told instead.
TEST(FileDialogPickerTest, ALinkNamedLikeTheFileIsNeitherProposedNorWrittenThrough) {
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.filePath("report.pdf")));
    {
        // A dialog opens in the folder the last one went to.
        QFileDialog last;
        last.setDirectory(folder.path());
    }
    QWidget window;
    window.resize(800, 600);
    window.show();
    FileDialogPicker picker(&window);
    const auto open = [&](QStringList* got, bool* done) {
        return collect(
            asList(picker.saveFile(QStringLiteral("report.pdf"), QStringLiteral(".pdf"))), got,
            done);
    };

    QStringList got;
    bool done = false;
    QCoro::Task<void> proposing = open(&got, &done);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownDialog(window)) != nullptr; }));
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(got, QStringList{QDir(folder.path()).filePath("report_1.pdf")});
    EXPECT_TRUE(waitUntil([&] { return window.findChildren<QFileDialog*>().isEmpty(); }));

    // The user types the link's name: the first "Save" enters it, the second answers a path
    // through it.
    done = false;
    QCoro::Task<void> typing = open(&got, &done);
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownDialog(window)) != nullptr; }));
    dialog->selectFile(QStringLiteral("report.pdf"));
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(waitUntil([&] { return dialog->directory().dirName() == "report.pdf"; }));
    dialog->selectFile(QStringLiteral("report.pdf"));
    QMetaObject::invokeMethod(dialog, "accept");
    CorvantaDialog* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* d : window.findChildren<CorvantaDialog*>())
            if (d->isVisible()) alert = d;
        return alert != nullptr || done;
    }));
    ASSERT_TRUE(alert) << "answered " << got.join(' ').toStdString();
    alert->accept();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(got, QStringList{});
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// The answer is checked against the folder the dialog opened in, links resolved: a folder below
// it that leads out is refused, other folders the user went to are the user's choice.
TEST(SaveTargets, OnlyLinksBelowTheOpenedFolderThatLeadOutAreRefused) {
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkpath("sub") && QFile::link(elsewhere.path(), dir.filePath("out")) &&
                QFile::link(dir.filePath("sub"), dir.filePath("inner")));
    struct Case {
        QString chosen;
        bool refused;
    };
    for (const Case& c : std::vector<Case>{{dir.filePath("a.pdf"), false},
                                           {dir.filePath("sub/a.pdf"), false},
                                           {dir.filePath("inner/a.pdf"), false},
                                           {dir.filePath("out/a.pdf"), true},
                                           {dir.filePath("out/../a.pdf"), false},
                                           {QDir(elsewhere.path()).filePath("a.pdf"), false}})
        EXPECT_EQ(leavesFolderThroughLink(c.chosen, folder.path()), c.refused)
            << c.chosen.toStdString();
    EXPECT_EQ(plainSaveName(folder.path(), "out"), "out_1");
    EXPECT_EQ(plainSaveName(folder.path(), "sub"), "sub_1");
    EXPECT_EQ(plainSaveName(folder.path(), "new.pdf"), "new.pdf");
}

// Told no folder the user went to, the file dialogs open in the user's folders, not in the one
// the program was started from: uploads in the home folder, downloads and saves in the downloads
// folder while there is one.
TEST(FileDialogPickerTest, TheDialogsStartInTheUsersFoldersNotTheStartingOne) {
    QTemporaryDir home;
    QTemporaryDir startedIn;
    ASSERT_TRUE(home.isValid() && startedIn.isValid());
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QString cwdBefore = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", configBefore);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QDir::setCurrent(cwdBefore);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    ASSERT_TRUE(QDir::setCurrent(startedIn.path()));
    const QString downloads = home.filePath(QStringLiteral("Downloads"));
    PickerWindow shown;
    QWidget& window = shown.window;
    FileDialogPicker& picker = shown.picker;
    struct Case {
        const char* what;
        std::function<QCoro::Task<QStringList>()> pick;
        bool downloadsThere;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"upload", [&] { return picker.pickFiles(true); }, true, home.path()},
        {"download into a folder", [&] { return asList(picker.pickFolder()); }, true, downloads},
        {"save",
         [&] { return asList(picker.saveFile(QStringLiteral("a"), QStringLiteral(".pdf"))); }, true,
         downloads},
        {"download without a downloads folder", [&] { return asList(picker.pickFolder()); }, false,
         home.path()},
        {"save without a downloads folder",
         [&] { return asList(picker.saveFile(QStringLiteral("a"), QStringLiteral(".pdf"))); },
         false, home.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.downloadsThere)
            ASSERT_TRUE(QDir().mkpath(downloads));
        else
            ASSERT_TRUE(QDir(downloads).removeRecursively());
        {
            // No folder visited before: a dialog told nothing would open in the working one.
            QFileDialog forget;
            forget.setDirectory(startedIn.path());
        }
        QStringList got;
        bool done = false;
        QCoro::Task<void> running = collect(c.pick(), &got, &done);
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = shownDialog(window)) != nullptr; }));
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(c.expected).canonicalPath());
        QMetaObject::invokeMethod(dialog, "reject");
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(waitUntil([&] { return window.findChildren<QFileDialog*>().isEmpty(); }));
    }
    // A folder the user went to is where the next dialog starts.
    QTemporaryDir visited;
    {
        QFileDialog went;
        went.setDirectory(visited.path());
    }
    EXPECT_EQ(QDir(fileDialogStartFolder(true)).canonicalPath(),
              QDir(visited.path()).canonicalPath());
}
