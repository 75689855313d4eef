// Drag and drop of listed files with Qt drag events on the offscreen platform: what a folder
// view takes and pastes, the long-hover and scroll timers on the fake clock, the drag images and
// the file handed to other programs.
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/widget/screen_test_support.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/copy_action/copy_action_cubit.h"
#include "features/transfers/cubit/file_drop/file_drag_drop_cubit.h"
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// A repository whose files stream in two chunks, and can fail after the first.
class StreamingRepository : public FakeRepository {
public:
    using FakeRepository::FakeRepository;
    // Looks the bytes up by file id, so an id without contents streams nothing, like an empty
    // file: the receiver is then not called at all. Otherwise it gets two calls with progress 50
    // and 100, the flag being true on the last, and the fourth argument is the size of that chunk,
    // not a running total. With 5 bytes the chunks are 2 and 3 long.
    QCoro::Task<void> downloadFileStream(FileManagerFile file, StreamReceiver receiver) override {
        const QByteArray bytes = contents.value(file.id);
        const qint64 half = bytes.size() / 2;
        if (bytes.isEmpty()) co_return;
        receiver(50, false, bytes.size(), half, bytes.left(half));
        // Thrown after the first half has been handed over, so the consumer already holds part of
        // the file and has to discard it.
        if (failMidway) throw std::runtime_error("connection lost");
        receiver(100, true, bytes.size(), bytes.size() - half, bytes.mid(half));
    }
    // Answers any id with a file of that id in the folder "elsewhere", which is neither test
    // folder. This is how the search hit "hit" can turn up on the clipboard although no listing
    // holds it.
    QCoro::Task<std::optional<FileManagerFile>> getFileById(QString fileId) override {
        FileManagerFile f = makeFile(fileId, "elsewhere");
        f.name = "hit.txt";
        co_return f;
    }
    // Keyed by file id; separate from the listing, so a file can be listed without having
    // contents.
    QHash<QString, QByteArray> contents;
    bool failMidway = false;
};

// Builds a root with one subfolder and `files` files whose ids follow from `id`: "src" with 3
// files gives "src-sub" and "src-f0" to "src-f2". The tests spell these ids out, so changing the
// pattern breaks them. The file names carry markup, which must show up as plain text wherever a
// name is drawn.
FileManagerDirectory folderWithFiles(const QString& id, int files) {
    FileManagerDirectory d = makeFolder(id);
    d.isRoot = true;
    d.directories.push_back(makeFolder(id + "-sub", {}, id));
    for (int i = 0; i < files; ++i) {
        FileManagerFile f = makeFile(QString("%1-f%2").arg(id).arg(i), id);
        f.name = QString("<i>File</i> %1.txt").arg(i);
        d.files.push_back(f);
    }
    return d;
}

// Sets up two loaded tabs, "tabA" on the folder "src" and "tabB" on "dst", with a list view whose
// drop region belongs to one of them. The copy-or-cut question and the paste are replaced by
// lambdas that count and record, so a test sets `answer`, sends drag events and then reads
// `questions`, `pastes` and the clipboard.
class DragDropTest : public testing::Test {
protected:
    // Declared first because the tabs, the queue, the clipboard and the drop region are given
    // references to it; members are destroyed in reverse order, so it outlives them.
    FakeClock clock;
    FakeServices services;
    std::shared_ptr<StreamingRepository> sourceRepo = std::make_shared<StreamingRepository>();
    std::shared_ptr<FakeRepository> targetRepo = std::make_shared<FakeRepository>("lib2");
    // Strong references to the tabs; resetting `source` stands for closing its tab.
    std::shared_ptr<FileManagerCubit> source, target;
    ActionsQueueCubit queue{clock};
    FileExistsCubit fileExists{nullptr};
    std::unique_ptr<CopyActionCubit> clipboard;
    FileDragDropCubit drag;
    // The tabs handed to the paste callback, in order; nothing is really pasted.
    std::vector<std::shared_ptr<FileManagerCubit>> pastes;
    // What the replaced question returns; none stands for a question that was closed.
    std::optional<CopyActionType> answer;
    int questions = 0;
    // Comes after the clock, the clipboard and the drag state, so the window and the view it owns
    // are destroyed while these still exist.
    QWidget window;
    QStringListModel model;
    QListView* view = nullptr;
    FileDropRegion* region = nullptr;

    void SetUp() override {
        sourceRepo->root = folderWithFiles("src", 3);
        targetRepo->root = folderWithFiles("dst", 40);
        source = std::make_shared<FileManagerCubit>(
            sourceRepo, "tabA", ListingEnvironment{services, clock, nullptr}, false);
        target = std::make_shared<FileManagerCubit>(
            targetRepo, "tabB", ListingEnvironment{services, clock, nullptr}, false);
        // Both listings have to be loaded before a drag starts: files are picked from the source's
        // listing, and a target that is still loading refuses the drop.
        runTask(source->navigateToRoot());
        runTask(target->navigateToRoot());
        CopyActionServices copyServices{queue, fileExists, clock, nullptr, {}};
        // Every external file resolves to the source repository, whatever its ids, so a search hit
        // needs no library of its own.
        copyServices.repositoryForExternalFile = [this](const QString&,
                                                        const std::optional<QString>&) {
            return std::shared_ptr<IFileManagerRepository>(sourceRepo);
        };
        clipboard = std::make_unique<CopyActionCubit>(std::move(copyServices));
        setCvTheme(&window, &cvThemeLight());
        window.resize(600, 400);
        QStringList rows;
        for (int i = 0; i < 40; ++i) rows << QString("row %1").arg(i);
        model.setStringList(rows);
        view = new QListView(&window);
        view->setModel(&model);
        // Makes the scroll bar count pixels instead of rows, which lets the strip test compare 50
        // ticks with a value 50 higher.
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setGeometry(window.rect());
        showDropOn(*target);
    }

    // The region takes the tab by reference, while its services need the shared holder, so the
    // holder is found by comparing addresses; a tab other than `target` is taken to be `source`.
    // The lambda keeps a strong reference to the holder. Delete the former region before calling
    // this again, or two regions would react to the same view.
    void showDropOn(FileManagerCubit& tab) {
        std::shared_ptr<FileManagerCubit> holder = &tab == target.get() ? target : source;
        region = new FileDropRegion(
            *view, tab,
            FileDropServices{drag, *clipboard, [holder] { return holder; },
                             [this](QWidget*) -> QCoro::Task<std::optional<CopyActionType>> {
                                 // Counted when asked, and `answer` is read at that moment, so it
                                 // has to be set before the drop.
                                 ++questions;
                                 co_return answer;
                             },
                             [this](std::shared_ptr<FileManagerCubit> t) { pastes.push_back(t); }},
            clock);
        // The view must be shown and laid out before drag events are sent to it, since overlays
        // are placed from its geometry.
        window.show();
        QCoreApplication::processEvents();
    }

    // Sends a drag over the listing and drops it; answers whether the move was accepted.
    bool dragOver(const QMimeData& data) {
        // The events go straight to the viewport, the widget on which a scroll area receives
        // drags, so no real drag loop is needed.
        const QPoint at(50, 50);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        // Acceptance alone is not enough: the action must remain a copy, because the program's
        // drags are run as copy only.
        return move.isAccepted() && move.dropAction() == Qt::CopyAction;
    }
    // Sends the drop even after a refused move, which a platform would not do. The region
    // therefore has to refuse by itself, without relying on the move's answer.
    void drop(const QMimeData& data) {
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
        QCoreApplication::processEvents();
    }
    // Starts a drag as the listing would and passes its data to the caller, who owns it because no
    // QDrag takes it over. Each call also replaces the current drag in `drag`, so data from an
    // earlier call becomes outdated.
    std::unique_ptr<QMimeData> dragOf(const QString& fileId) {
        auto start = prepareFileDrag(source, fileId, drag, cvThemeLight(), QString());
        EXPECT_TRUE(start);
        return std::unique_ptr<QMimeData>(start ? start->data : nullptr);
    }
    QStringList clipboardIds() const {
        QStringList ids;
        for (const auto& f : clipboard->state().files2Copy) ids << f.id;
        return ids;
    }
};

}  // namespace

TEST_F(DragDropTest, AFolderViewTakesOnlyTheCurrentDragOfTheProgramFromAnotherFolder) {
    enum class Data { current, older, text, urls, searchHit };
    // `accepted` is the answer to the move, `clipboard` the ids expected after the drop. `kind` is
    // none where no files reach the clipboard, and is then not checked.
    struct Case {
        const char* what;
        Data data;
        bool ontoOwnFolder;
        std::optional<CopyActionType> answer;
        bool accepted;
        QStringList clipboard;
        std::optional<CopyActionType> kind;
    };
    const std::vector<Case> cases = {
        {"another tab, copy",
         Data::current,
         false,
         CopyActionType::copy,
         true,
         {"src-f1"},
         CopyActionType::copy},
        {"another tab, cut",
         Data::current,
         false,
         CopyActionType::cut,
         true,
         {"src-f1"},
         CopyActionType::cut},
        {"question closed", Data::current, false, std::nullopt, true, {}, std::nullopt},
        {"its own folder", Data::current, true, CopyActionType::cut, false, {}, std::nullopt},
        {"an older drag", Data::older, false, CopyActionType::cut, false, {}, std::nullopt},
        {"text", Data::text, false, CopyActionType::cut, false, {}, std::nullopt},
        {"desktop files", Data::urls, false, CopyActionType::cut, false, {}, std::nullopt},
        {"a search hit with cut",
         Data::searchHit,
         false,
         CopyActionType::cut,
         true,
         {"hit"},
         CopyActionType::copy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's event filter from the view before another one is installed.
        delete region;
        showDropOn(c.ontoOwnFolder ? *source : *target);
        // Copying an empty list clears what the previous case left, so ids found later come from
        // this drop.
        clipboard->copyToClipboard(CopyActionType::copy, {}, nullptr);
        pastes.clear();
        questions = 0;
        answer = c.answer;
        std::unique_ptr<QMimeData> data;
        switch (c.data) {
            case Data::current:
                data = dragOf("src-f1");
                break;
            case Data::older:
                data = dragOf("src-f1");
                // The result is thrown away, but the call has made "src-f2" the current drag, so
                // `data` now carries an id that is no longer valid.
                dragOf("src-f2");
                break;
            case Data::text:
                data = std::make_unique<QMimeData>();
                data->setText("src-f1");
                break;
            case Data::urls:
                data = std::make_unique<QMimeData>();
                data->setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
                break;
            case Data::searchHit: {
                BackEndExternalDocumentResult hit;
                hit.documentGuid = "hit";
                data = std::make_unique<QMimeData>();
                // The drag state returns the new drag's id, which the data must carry to be
                // recognised. There is no tab behind a search hit, and its cut is expected to end
                // up as a copy.
                setOwnDrag(*data,
                           {drag.setDragItem(sourceRepo, nullptr, std::nullopt, hit), "file_hit"});
                break;
            }
        }
        EXPECT_EQ(dragOver(*data), c.accepted);
        // Being over the view and being droppable are separate: an older drag or one over its own
        // folder still counts as over, while foreign data does not.
        EXPECT_EQ(region->isDragOver(), c.data != Data::text && c.data != Data::urls);
        if (c.data == Data::current && !c.ontoOwnFolder) saveScreen(window, "drop_highlight");
        drop(*data);
        EXPECT_FALSE(region->isDragOver());
        // The drop is handled by a coroutine, so its question may come later. For a refused drag
        // the expected count is 0, which holds at once.
        ASSERT_TRUE(waitUntil([&] { return questions == (c.accepted ? 1 : 0); }));
        EXPECT_EQ(clipboardIds(), c.clipboard);
        if (c.kind) {
            EXPECT_EQ(clipboard->state().kind(), *c.kind);
        }
        const bool pasted = c.accepted && c.answer.has_value();
        ASSERT_EQ(pastes.size(), pasted ? 1u : 0u);
        if (pasted) {
            EXPECT_EQ(pastes[0], target);
        }
    }
}

TEST_F(DragDropTest, ADropWhoseSourceClosedOrWhoseFolderChangedDoesNothing) {
    auto data = dragOf("src-f0");
    ASSERT_TRUE(dragOver(*data));
    // The question is open while the source tab closes.
    answer = CopyActionType::cut;
    // The drag state refers to the tab weakly, so this reset leaves the drag without a source. The
    // question is still asked, but its "cut" must then change neither the clipboard nor the
    // pastes.
    source.reset();
    drop(*data);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(clipboard->state().isClear());
    EXPECT_TRUE(pastes.empty());

    // A listing that loads refuses the drag.
    auto repo = std::make_shared<StreamingRepository>();
    repo->root = folderWithFiles("src", 1);
    source = std::make_shared<FileManagerCubit>(
        repo, "tabA", ListingEnvironment{services, clock, nullptr}, false);
    runTask(source->navigateToRoot());
    data = dragOf("src-f0");
    // Holds back the answer for "dst", so the reload stays in its loading state until the gate is
    // released.
    targetRepo->gates.hold("dst");
    target->reload();
    EXPECT_FALSE(dragOver(*data));
    drop(*data);
    targetRepo->gates.release("dst");
    // Waits for the load to end before looking at the pastes, so that a drop merely postponed
    // until then would be noticed.
    ASSERT_TRUE(waitUntil([&] { return !target->state().loading; }));
    EXPECT_TRUE(pastes.empty());
}

TEST_F(DragDropTest, DraggingASelectedRowTakesTheSelectionAndAnUnselectedRowItself) {
    // Leaves "src-f1" unselected: a drag from "src-f2" takes both selected files, one from
    // "src-f1" takes that file alone and ignores the selection.
    source->setSelected({}, {"src-f0", "src-f2"});
    auto start = prepareFileDrag(source, "src-f2", drag, cvThemeLight(), QString());
    ASSERT_TRUE(start);
    std::unique_ptr<QMimeData> owned(start->data);
    EXPECT_EQ(start->files.size(), 2u);
    EXPECT_FALSE(owned->hasFormat("text/uri-list"));  // several files stay inside the program
    EXPECT_EQ(ownDragOf(owned.get())->marker, "multi");
    ASSERT_TRUE(drag.dragFor(start->dragId));
    EXPECT_EQ(drag.dragFor(start->dragId)->cubit.lock(), source);

    start = prepareFileDrag(source, "src-f1", drag, cvThemeLight(), QString());
    ASSERT_TRUE(start);
    owned.reset(start->data);
    ASSERT_EQ(start->files.size(), 1u);
    EXPECT_EQ(start->files[0].id, "src-f1");
    EXPECT_TRUE(owned->hasFormat("text/uri-list"));
    // "src-sub" is a folder, and a drag starts on files only.
    EXPECT_FALSE(prepareFileDrag(source, "src-sub", drag, cvThemeLight(), QString()));
}

TEST(DragImage, ManyFilesDrawAtMostFiveAndTheCount) {
    std::vector<FileManagerFile> files;
    for (int i = 0; i < 1000; ++i) {
        FileManagerFile f = makeFile(QString::number(i));
        f.name = QString("<b>report</b> %1.pdf").arg(i);
        files.push_back(f);
    }
    const QPixmap many = multiFileDragImage(files, cvThemeLight());
    // Keeps the first five, which is `kDragImageMaxFiles`. Only the number in the badge may then
    // differ from the picture of 1000, so both heights must agree.
    files.resize(5);
    const QPixmap five = multiFileDragImage(files, cvThemeLight());
    // However many files, the stack is as high as five and no wider than one picture.
    EXPECT_EQ(many.height(), five.height());
    EXPECT_LT(many.height(), 120);
    EXPECT_LE(many.width(), 300 + 24);
    EXPECT_LE(fileDragSnapshot(QString(500, 'x'), cvThemeLight()).width(), 300);
    EXPECT_TRUE(many.save(screensDir("file_manager") + "/drag_image_many.png"));
}

TEST_F(DragDropTest, AFileDraggedOutIsWrittenWholeOrNotAtAll) {
    QTemporaryDir dir;
    QByteArray bytes;
    // Multiplying by 7 runs through all 256 byte values, line ends and zeros included, so a
    // text-mode write would show. The second chunk starts at i = 50000 with the value 48, not 0,
    // so swapped chunks would show too.
    for (int i = 0; i < 100000; ++i) bytes.append(char(i * 7));
    sourceRepo->contents["src-f0"] = bytes;
    struct Case {
        const char* what;
        QByteArray content;
        bool failMidway;
        // None means that no file is offered; an empty array means that an empty file is.
        std::optional<QByteArray> delivered;
    };
    const std::vector<Case> cases = {
        {"whole", bytes, false, bytes},
        {"empty", QByteArray(), false, QByteArray()},
        {"failing midway", bytes, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sourceRepo->contents["src-f0"] = c.content;
        sourceRepo->failMidway = c.failMidway;
        FileManagerFile file = sourceRepo->root.files[0];
        // A name that would leave the folder if it were joined to the path as it stands.
        file.name = "../escape.txt";
        VirtualFileMimeData data(sourceRepo, file, dir.path());
        // The format is announced even where the stream is going to fail; the failure shows when
        // the data is asked for, as an empty list of URLs.
        ASSERT_TRUE(data.hasFormat("text/uri-list"));
        const QList<QUrl> urls = data.urls();
        if (!c.delivered) {
            EXPECT_TRUE(urls.isEmpty());
            EXPECT_TRUE(data.writtenPath().isEmpty());
            // Nothing is left behind, not even the partial file.
            EXPECT_TRUE(QDir(dir.path())
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                            .isEmpty());
            continue;
        }
        ASSERT_EQ(urls.size(), 1);
        const QString path = urls[0].toLocalFile();
        EXPECT_TRUE(path.startsWith(dir.path() + "/"));
        EXPECT_FALSE(path.contains("/../"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), *c.delivered);
        f.close();
        QFile::remove(path);
        // Each file lies in a folder of its own below `dir`. Removing that too leaves `dir` empty,
        // which the failing case relies on.
        QDir(QFileInfo(path).path()).removeRecursively();
    }
}

// A file dragged out is named as a download would be: nothing Windows reads as a device, a
// stream or another name survives.
TEST_F(DragDropTest, AFileDraggedOutGetsTheNameADownloadWouldGet) {
    QTemporaryDir dir;
    sourceRepo->contents["src-f0"] = "bytes";
    // Pairs of stored name and expected file name. A device name gets an underscore before its
    // extension, forbidden characters and trailing dots or spaces go, and a name with nothing left
    // becomes "file". Two cases yield "report.pdf" with no clean-up between them, and both must
    // get it without a number added.
    const std::pair<const char*, const char*> cases[] = {
        {"CON", "CON_"},
        {"nul.txt", "nul_.txt"},
        {"COM1", "COM1_"},
        {"report.pdf.", "report.pdf"},
        {"report.pdf  ", "report.pdf"},
        {"a:stream.txt", "astream.txt"},
        {"<x>\"|?*.txt", "x.txt"},
        {"tab\there.txt", "tabhere.txt"},
        {"../up.txt", "..up.txt"},
        {"..", "file"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        FileManagerFile file = sourceRepo->root.files[0];
        file.name = QString::fromUtf8(name);
        VirtualFileMimeData data(sourceRepo, file, dir.path());
        const QList<QUrl> urls = data.urls();
        ASSERT_EQ(urls.size(), 1);
        const QFileInfo written(urls[0].toLocalFile());
        EXPECT_EQ(written.fileName(), QString::fromUtf8(expected));
        // Going up twice from the file must arrive at `dir`: the file sits exactly one folder
        // below it, whatever its name tried.
        EXPECT_EQ(QFileInfo(written.absolutePath()).absolutePath(),
                  QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_EQ(readFile(written.filePath()), "bytes");
    }
}

TEST_F(DragDropTest, LongHoverAndScrollStripsFollowTheFakeClock) {
    auto data = dragOf("src-f0");
    struct Case {
        const char* what;
        std::chrono::milliseconds delay;
        std::chrono::milliseconds rest;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"750 ms opens", FileLongHoverRegion::kDelay, std::chrono::milliseconds(750), true},
        {"500 ms does not", FileLongHoverRegion::kDelay, std::chrono::milliseconds(500), false},
        {"folder tile at 1499 ms", FileLongHoverRegion::kFolderTileDelay,
         std::chrono::milliseconds(1499), false},
        {"folder tile at 1500 ms", FileLongHoverRegion::kFolderTileDelay,
         std::chrono::milliseconds(1500), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPushButton crumb("crumb", &window);
        crumb.setGeometry(0, 0, 80, 30);
        crumb.show();
        int opened = 0;
        new FileLongHoverRegion(
            crumb, [&] { ++opened; }, clock, c.delay);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&crumb, &enter);
        EXPECT_TRUE(enter.isAccepted());
        // The fake clock moves only when told to, so 1499 ms and 1500 ms can be told apart
        // exactly.
        clock.advance(c.rest);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&crumb, &leave);
        // Long enough for both delays to run out again: a hover that was left early must not open
        // late, and one that has opened must not open twice.
        clock.advance(std::chrono::milliseconds(2000));
        EXPECT_EQ(opened, c.opens ? 1 : 0);
    }
    // Foreign data is refused and opens nothing.
    QPushButton tab("tab", &window);
    int opened = 0;
    new FileLongHoverRegion(
        tab, [&] { ++opened; }, clock);
    QMimeData text;
    text.setText("x");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tab, &enter);
    EXPECT_FALSE(enter.isAccepted());
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(opened, 0);

    // A listing at its top shows only the bottom strip; the strip scrolls one pixel a tick and
    // stops 100 ms after the last drag event.
    ASSERT_TRUE(dragOver(*data));
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(region->topStrip()->isVisible());
    EXPECT_TRUE(region->bottomStrip()->isVisible());
    saveScreen(window, "drop_highlight_with_strip");
    const int before = bar->value();
    region->bottomStrip()->dragMoved();
    // Advances in single milliseconds to match the strip's tick, giving one pixel per step.
    for (int i = 0; i < 50; ++i) clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(bar->value(), before + 50);
    // Brings the time since the last drag event to 110 ms, past the 100 ms linger, so the strip
    // has stopped and moved at most 100 pixels in all.
    for (int i = 0; i < 60; ++i) clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(region->bottomStrip()->hovered());
    const int stopped = bar->value();
    EXPECT_LE(stopped, before + 100);
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(bar->value(), stopped);
}

// The drop question reads as one line over its two answers, not cramped onto three lines in a
// dialog as narrow as its buttons.
TEST(DropQuestion, TheQuestionStandsOnOneLine) {
    QWidget window;
    setCvTheme(&window, &cvThemeLight());
    window.resize(1280, 800);
    window.show();
    auto task = askCopyOrCutDialog(&window);
    // A QCoro task starts running when it is called, so the dialog already exists here, before
    // anything waits for the task.
    auto* dialog = window.findChild<CorvantaDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QLabel* title = nullptr;
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Do you want to move the items here?")) title = label;
    ASSERT_TRUE(title);
    // Gives the layout a few rounds to settle before the label's height is measured.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Less than two line heights means one line, with room for padding: at a spacing of 16 the
    // label may be up to 31 high.
    EXPECT_LT(title->height(), 2 * title->fontMetrics().lineSpacing())
        << "the question takes " << title->height() / title->fontMetrics().lineSpacing()
        << " lines";
    dialog->grab().save(screensDir("file_manager") + "/drop_question.png");
    // The dialog has to be closed before the wait below, which would otherwise not return.
    dialog->reject();
    EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The drop question leads with "Copy", the answer that leaves the dragged files where they are:
// Enter, or Space on the button that has the focus when it opens, copies. Moving takes a press on
// "Cut"; Escape and the close button answer nothing.
TEST(DropQuestion, EnterCopiesAndOnlyAPressOnCutMoves) {
    QWidget window;
    setCvTheme(&window, &cvThemeLight());
    window.resize(900, 700);
    window.show();
    // Makes an action that sends the key to whatever has the focus when the action runs, as a real
    // key press would, so these cases also check which button is focused on opening.
    const auto key = [](Qt::Key k) {
        return [k](CorvantaDialog& dialog) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &dialog, k);
        };
    };
    const auto press = [](const char* name) {
        return [name](CorvantaDialog& dialog) {
            dialog.findChild<CVButton*>(QLatin1String(name))->click();
        };
    };
    struct Case {
        const char* what;
        std::function<void(CorvantaDialog&)> act;
        std::optional<CopyActionType> expected;
    };
    // The buttons have the dialog's general names: "Cut" is `dialogConfirm` and "Copy" is
    // `dialogCancel`. Pressing the cancel button therefore has to give an answer, unlike Escape
    // and the close button, which give none.
    const Case cases[] = {
        {"Enter", key(Qt::Key_Return), CopyActionType::copy},
        {"keypad Enter", key(Qt::Key_Enter), CopyActionType::copy},
        {"Space", key(Qt::Key_Space), CopyActionType::copy},
        {"Cut", press("dialogConfirm"), CopyActionType::cut},
        {"Copy", press("dialogCancel"), CopyActionType::copy},
        {"Escape", key(Qt::Key_Escape), std::nullopt},
        {"close", press("dialogClose"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = askCopyOrCutDialog(&window);
        auto* dialog = window.findChild<CorvantaDialog*>();
        ASSERT_TRUE(dialog);
        // Without an active window there may be no focused widget, and the key cases depend on
        // one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // The dialog may be deleted once it closes, so it is watched through a pointer that turns
        // null; gone and hidden both count as closed.
        QPointer<CorvantaDialog> open(dialog);
        c.act(*dialog);
        if (!waitUntil([&] { return !open || !open->isVisible(); })) {
            ADD_FAILURE() << "the question stayed open";
            // Closes the dialog after the failure is recorded, so that the wait below ends and the
            // remaining cases can run.
            open->reject();
        }
        EXPECT_EQ(QCoro::waitFor(std::move(task)), c.expected);
        // Deletes a closed dialog that is still waiting for deletion, so the next case's
        // `findChild` does not find the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
