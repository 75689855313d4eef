/*
 * Checks the lines, counters and rows that the transfer list derives from queue entries, and also
 * how a path is split into folder names. Entries are made from three-character codes, and linesOf
 * prints the resulting lines back in the same codes, so a whole list can be compared as one
 * string. The row tests build uploads, downloads or pastes in a given state and compare the texts,
 * errors and buttons with a table.
 */
#include "features/transfers/cubit/actions_queue/transfer_list.h"

#include <gtest/gtest.h>

#include "features/storage/repositories/local_repository.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"
#include "features/transfers/cubit/download/file_download.h"
#include "features/transfers/cubit/upload/file_upload.h"
#include "features/transfers/utils/destination_path.h"
#include "utils/localization.h"

namespace corvanta::test {
namespace {

// A queue entry by a short code: kind u(pload) or p(review download) or d(ownload), state
// w(aiting), r(unning), f(inished), e(rror), and the minute it started.
QueuedActionPtr entry(const std::string& code) {
    // The minute is a single digit, so it runs from 0 to 9: "ur3" starts at 9:03. A code needs all
    // three characters.
    const QDateTime at = QDateTime(QDate(2026, 1, 1), QTime(9, code[2] - '0'));
    // The code doubles as the id, which is what linesOf prints for an entry.
    const QString id = QString::fromStdString(code);
    const char state = code[1];
    if (code[0] == 'u') {
        auto u = std::make_shared<FileUpload>();
        u->id = id;
        u->started = at;
        // The sort tells running from waiting by a percentage above 0, so 40 stands for running
        // and 0 for waiting.
        u->progress = state == 'r' ? 40 : state == 'f' ? 100 : 0;
        // A failed entry is marked finished as well, so the cases also check that the error
        // decides its section and status.
        u->isFinished = state == 'f' || state == 'e';
        if (state == 'e') u->failure = ActionException(QStringLiteral("x"));
        return u;
    }
    auto d = std::make_shared<FileDownload>();
    d->id = id;
    d->started = at;
    d->action =
        code[0] == 'p' ? DownloadFileAction::downloadInApp : DownloadFileAction::downloadClient;
    // A finished download stays at 0 here: its section and status follow isFinished, not the
    // progress.
    d->progress = state == 'r' ? 40 : 0;
    d->isFinished = state == 'f' || state == 'e';
    if (state == 'e') d->failure = ActionException(QStringLiteral("x"));
    return d;
}

// The lines as codes: an entry's code, "-" the placeholder, "E:" and "F:" the section titles.
std::string linesOf(const TransferList& list) {
    std::string out;
    for (const auto& l : list.lines) {
        if (!out.empty()) out += ' ';
        switch (l.kind) {
            case TransferListLine::Kind::entry:
                out += l.action->guid().toStdString();
                break;
            case TransferListLine::Kind::placeholder:
                out += '-';
                break;
            case TransferListLine::Kind::failedTitle:
                out += "E:";
                break;
            case TransferListLine::Kind::finishedTitle:
                out += "F:";
                break;
        }
    }
    return out;
}

TEST(TransferList, SectionsOrderAndCountersFollowTheQueue) {
    struct Case {
        std::vector<std::string> queue;
        std::string lines;
        int active, finished, failed;
    };
    // The third case traced: ur3 is running and comes first, ue2 follows under the failed title,
    // and the finished uf1 and uf4 are turned round because minute 4 is later than minute 1. The
    // counters come to 1 active, 2 finished and 1 failed, with the titles not counted.
    const Case cases[] = {
        {{}, "-", 0, 0, 0},
        // Newest first; at equal start the running one leads the waiting one.
        {{"uw1", "ur1", "uw3"}, "uw3 ur1 uw1", 3, 0, 0},
        {{"uf1", "ue2", "ur3", "uf4"}, "ur3 E: ue2 F: uf4 uf1", 1, 2, 1},
        // "No uploads" stands only over an empty list, not above failed or finished rows.
        {{"uf1", "ue2"}, "E: ue2 F: uf1", 0, 1, 1},
        {{"ue2"}, "E: ue2", 0, 0, 1},
        // Preview downloads are neither listed nor counted; other downloads are.
        {{"pr1", "pf2", "dr3", "df4"}, "dr3 F: df4", 1, 1, 0},
        {{"pe1"}, "-", 0, 0, 0},
    };
    for (const Case& c : cases) {
        ActionsQueueState state;
        // Entries go straight into the state without a queue, which is enough because
        // transferListOf reads nothing else of it.
        for (const auto& code : c.queue) state.currentActions.push_back(entry(code));
        const TransferList list = transferListOf(state);
        EXPECT_EQ(linesOf(list), c.lines);
        EXPECT_EQ(list.active, c.active) << c.lines;
        EXPECT_EQ(list.finished, c.finished) << c.lines;
        EXPECT_EQ(list.failed, c.failed) << c.lines;
    }
}

TEST(TransferList, ARowSaysUploadedOrDownloadedOnlyWhenItWas) {
    // Rows that leave out the action keep the downloadClient set by `entry`.
    const struct {
        const char* code;
        bool canceled;
        const char* status;
        std::optional<DownloadFileAction> action = std::nullopt;
    } cases[] = {
        {"ur1", false, "action_status.upload"},
        {"uf1", false, "action_status.uploaded"},
        {"ue1", false, "action_status.upload"},
        {"ue1", true, "action_status.canceled"},
        {"dr1", false, "action_status.download"},
        {"df1", false, "action_status.downloaded"},
        {"de1", false, "action_status.download"},
        {"de1", true, "action_status.canceled"},
        {"df1", false, "action_status.file_opened", DownloadFileAction::open},
        {"de1", false, "action_status.file_open", DownloadFileAction::open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QueuedActionPtr made = entry(c.code);
        if (c.code[0] == 'u') {
            // The cast holds because a code starting with u makes a FileUpload. Changes go to a
            // copy, not to the shared entry.
            FileUpload upload = static_cast<const FileUpload&>(*made);
            upload.isCanceled = c.canceled;
            EXPECT_EQ(transferRowOf(upload, true).status, tr(c.status));
            continue;
        }
        FileDownload download = static_cast<const FileDownload&>(*made);
        download.isCanceled = c.canceled;
        if (c.action) download.action = *c.action;
        const TransferRow row = transferRowOf(download, false);
        EXPECT_EQ(row.status, tr(c.status));
        // Canceling does not hide the error: the canceled "de1" reads as canceled and still
        // carries its failure.
        EXPECT_EQ(row.error.has_value(), c.code[1] == 'e');
    }
}

TEST(TransferList, PathComponentsDropOnlyTheFilesOwnLastName) {
    DocumentLibraryInfo info;
    info.lib.id = QStringLiteral("/srv");
    TenantInfo connection;
    connection.key = QStringLiteral("local");
    LocalRepository repo(info, connection);
    struct Case {
        const char* path;
        std::optional<QString> file;
        QStringList expected;
    };
    // In "/a/c.pdf/b" the last name is b, so nothing is dropped. Doubled and trailing slashes give
    // no empty names, and an empty path gives no components even when a file name is passed.
    const Case cases[] = {
        {"/a/b/c.pdf", QStringLiteral("c.pdf"), {"a", "b"}},
        // A folder named like the file stays; only the last name is the file's.
        {"/c.pdf/b/c.pdf", QStringLiteral("c.pdf"), {"c.pdf", "b"}},
        {"/a/c.pdf/b", QStringLiteral("c.pdf"), {"a", "c.pdf", "b"}},
        {"//a//b/", std::nullopt, {"a", "b"}},
        {"", QStringLiteral("x"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getPathComponents(QString::fromLatin1(c.path), c.file, repo), c.expected)
            << c.path;
}

TEST(TransferList, OnlyALocalFolderUploadListsItsFailedItems) {
    struct Case {
        const char* name;
        std::optional<bool> isUpload;
        bool withFailures;
        std::vector<std::pair<QString, QString>> expected;
    };
    // An unset isUpload must behave like false: both leave the list empty although failures were
    // recorded.
    const Case cases[] = {
        {"folder upload with failures", true, true, {{"a.txt", "Disk full"}, {"sub", "Refused"}}},
        {"folder upload without failures", true, false, {}},
        {"ordinary paste with failures", std::nullopt, true, {}},
        {"paste marked as no upload", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteAction paste;
        paste.id = QStringLiteral("p1");
        paste.isUpload = c.isUpload;
        paste.isFinished = true;
        if (c.withFailures) {
            // This failure has a title and a message, and the message is listed; the next has a
            // title alone, so "Refused" is listed instead.
            paste.addFailure(
                {QStringLiteral("k1"), QStringLiteral("a.txt"), false,
                 ActionException(QStringLiteral("Copy"), QStringLiteral("Disk full"))});
            paste.addFailure(
                {QStringLiteral("k2"), QStringLiteral("sub"), true, ActionException("Refused")});
        }
        const TransferRow row = transferRowOf(paste, false);
        EXPECT_EQ(row.failedItems, c.expected);
        // A paste offers neither retry nor cancel; remove is there because it is finished, with or
        // without failures.
        EXPECT_EQ(row.controls, (TransferControls{false, false, true}));
    }
}

// A paste's row names the item being pasted while it runs; once finished it says what it did
// (or failed to do), to which folder and with which items, never "Pasting..." under the ended
// ones, and never that it moved or copied when it had nothing to paste. A failure names the items
// that failed and the cause, not the wrapper's "Unknown error".
TEST(TransferList, AFinishedPasteSaysWhatItDidAndWhere) {
    // The expected texts below are English, so that language must be loaded before a row is made.
    // The status test above compares tr with tr and does not need this.
    Localization::instance().load("en");
    struct Case {
        const char* name;
        CopyActionType kind;
        bool finished;
        bool failed;
        const char* folder;
        const char* title;
        const char* status;
        std::optional<ActionException> error = std::nullopt;
        bool emptied = false;  // a cut pasted before left the clipboard empty
    };
    // A failed copy traced: just a.pdf is recorded as failed, so the status still names both
    // sources, "a.pdf, B", while the error has a.pdf as its title and the cause as its message.
    const Case cases[] = {
        {"running copy", CopyActionType::copy, false, false, "Contracts", "Pasting... a.pdfB",
         "Current item: a.pdf"},
        {"finished copy", CopyActionType::copy, true, false, "Contracts", "Copied to Contracts",
         "a.pdf, B"},
        {"finished cut", CopyActionType::cut, true, false, "Contracts", "Moved to Contracts",
         "a.pdf, B"},
        {"finished into a folder without name", CopyActionType::copy, true, false, "", "Copied",
         "a.pdf, B"},
        {"failed copy", CopyActionType::copy, true, true, "Contracts",
         "Could not copy to Contracts", "a.pdf, B",
         ActionException("a.pdf", QStringLiteral("Cannot read /x/a.pdf"))},
        {"failed cut", CopyActionType::cut, true, true, "Contracts", "Could not move to Contracts",
         "a.pdf, B", ActionException("a.pdf", QStringLiteral("Cannot read /x/a.pdf"))},
        {"failed into a folder without name", CopyActionType::copy, true, true, "",
         "Could not copy", "a.pdf, B",
         ActionException("a.pdf", QStringLiteral("Cannot read /x/a.pdf"))},
        {"finished cut of an emptied clipboard", CopyActionType::cut, true, false, "Contracts",
         "Nothing was pasted: the clipboard is empty", "", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyActionState clipboard;
        FileManagerFile file;
        file.id = QStringLiteral("f1");
        file.name = QStringLiteral("a.pdf");
        clipboard.files2Copy = {file};
        FileManagerDirectory dir;
        dir.id = QStringLiteral("d1");
        dir.name = QStringLiteral("B");
        clipboard.directories2Copy = {dir};
        // Done before the paste is made, since the paste is built from this clipboard.
        if (c.emptied) {
            clipboard.files2Copy.clear();
            clipboard.directories2Copy.clear();
        }
        clipboard.copyActionType = c.kind;
        FileManagerDirectory target;
        target.id = QStringLiteral("t");
        target.name = QString::fromUtf8(c.folder);
        PasteAction paste = PasteAction::initial(QStringLiteral("p1"), target, clipboard,
                                                 QDateTime::currentDateTime());
        paste.isFinished = c.finished;
        // The running case gets its "Current item: a.pdf" status from this; the finished ones
        // leave it unset.
        if (!c.finished) paste.currentlyPastingFile = file;
        // The paste's error is not set directly: recording a failure must be enough for the row to
        // read as failed.
        if (c.failed)
            paste.addFailure({file.id, file.name, false,
                              ActionException::unknow(QStringLiteral("Cannot read /x/a.pdf"))});
        const TransferRow row = transferRowOf(paste, false);
        EXPECT_EQ(row.title, QString::fromUtf8(c.title));
        EXPECT_EQ(row.status, QString::fromUtf8(c.status));
        EXPECT_EQ(row.error, c.error);
        // The failed cases are finished too, so in this table remove follows finished alone.
        EXPECT_EQ(row.controls.remove, c.finished);
    }
}

}  // namespace
}  // namespace corvanta::test
