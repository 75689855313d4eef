// The lists drawn by delegates of their own, asked about a row they do not hold: the blank part
// below their rows (a view hands its delegate an invalid index there, e.g. for the tooltip of a
// mouse resting on it) and a row that has gone since its index was taken. Nothing is read, drawn
// or shown for either, and the program lives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <functional>
#include <memory>

#include "features/app_settings/app_settings_cubit.h"
#include "features/file_manager/cubit/file_manager_cubit.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/resize_column_cubit.h"
#include "features/file_manager/widget/list_view/directory_list_view.h"
#include "features/file_manager/widget/tile_view/directory_tile_view.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/widget/cv_chat.h"
#include "features/smart_chat/widget/smart_chat_services.h"
#include "features/smart_chat/widget/smart_chats_panel.h"
#include "features/smart_search/cubit/smart_search/smart_search_test_fakes.h"
#include "features/smart_search/widgets/filter/chip_list.h"
#include "features/smart_search/widgets/search_grid/search_grid.h"
#include "features/smart_search/widgets/smart_search_services.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/widget/task_board_kanban_view.h"
#include "features/task_board/widget/task_board_list_view.h"
#include "support/fake_chat_client.h"
#include "support/task_board_fixtures.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "support/transfer_cubits.h"

namespace corvanta::test {
namespace {

// A list under test: the widget that holds it, its view, the model its delegate draws (below a
// filter, the one filtered), and how to take its rows away; `owner` keeps what the list reads
// (its holder's records), and goes after the list.
struct ShownList {
    // Fields are destroyed from the last to the first, so the order here is what lets the holder
    // go while the records it reads still live. Moving this field below the holder would turn that
    // round.
    std::shared_ptr<void> owner;
    std::unique_ptr<QWidget> holder;
    // A plain pointer to something the holder keeps alive, like the model below; neither is
    // deleted through this struct.
    QAbstractItemView* view = nullptr;
    QAbstractItemModel* model = nullptr;
    // Some cases capture a raw pointer to the widget here, so this may be called only while the
    // holder lives.
    std::function<void()> empty;
};

class ItemViewRows : public testing::Test, public TransferCubits {
public:
    // The name serves as the id too, which is how the transfers case can later remove its uploads
    // from the queue by name alone.
    void addUpload(const QString& name) {
        auto upload = std::make_shared<FileUpload>();
        upload->id = name;
        upload->filename = name;
        upload->progress = 40;
        upload->started = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        queue.addOrUpdateAction(upload);
    }
};

struct ListCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Called from the test body with the fixture, since the transfers and chat cases draw on its
    // queue, actions and clock. The other cases bring records of their own and ignore the
    // argument.
    std::function<ShownList(ItemViewRows&)> make;
};

// A listing tab's holder over a folder of files, for its list and its tiles.
struct Listing {
    // Comes first because the store below is given its address, and the cubit made in the
    // constructor is handed the services, the clock and the repository. All of them therefore
    // outlive the cubit.
    FakeClock clock;
    TempHydratedStore temp{&clock};
    FakeServices services;
    std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
    std::unique_ptr<FileManagerCubit> cubit;
    std::unique_ptr<AppSettingsCubit> settings;
    ResizeColumnCubit widths;

    // Fills the root with one folder and three files, "Report 0.pdf" to "Report 2.pdf", before the
    // cubit is told to go there, so the first listing already finds four entries.
    Listing() {
        repo->root = makeFolder("root");
        repo->root.isRoot = true;
        repo->root.directories.push_back(makeFolder("d1", {}, QString("root")));
        for (int i = 0; i < 3; ++i) {
            FileManagerFile file = makeFile(QString("f%1").arg(i), "root");
            file.name = QString("Report %1.pdf").arg(i);
            repo->root.files.push_back(file);
        }
        cubit = std::make_unique<FileManagerCubit>(
            repo, QString("tab1"), ListingEnvironment{services, clock, nullptr}, false);
        runTask(cubit->navigateToRoot());
        settings = std::make_unique<AppSettingsCubit>(*temp.store);
    }
    // The folder emptied and listed again.
    void empty() {
        // The cubit lists the root again after the repository is cleared, so the rows leave by way
        // of the cubit and the views' own updates, not by a call on the model from the test.
        repo->root.files.clear();
        repo->root.directories.clear();
        runTask(cubit->navigateToRoot());
    }
};

// The task board's holder showing a board of one status with tasks in it.
struct TaskBoardHolder {
    // The services keep plain pointers to the clock and the cubit, so these stand above them and
    // the whole holder must stay at one address; the cases make it with make_shared and pass the
    // pointer round.
    FakeClock clock;
    TaskBoardCubit cubit{TaskBoardServices{}};
    TaskBoardScreenServices services;

    TaskBoardHolder() {
        services.cubit = &cubit;
        services.clock = &clock;
        TaskBoardState state;
        TaskBoard board;
        board.id = 1;
        board.name = QStringLiteral("Invoice approval");
        BackEndDocumentTypeResult type;
        type.name = QStringLiteral("Invoice");
        type.documentTypeId = 10;
        type.documentLibraryGuid = QStringLiteral("L1");
        type.tenantId = QStringLiteral("T1");
        // The order of this list matters: the status field lands at index 0 and the customer field
        // at index 1 of the type's custom fields, and the lines below pick them by those indexes
        // for the board and for each task.
        for (const auto& field : {test::taskBoardField(5, QStringLiteral("Status"), 7, {"Open"}),
                                  test::taskBoardField(6, QStringLiteral("Customer"), 0)}) {
            BackEndCustomFieldOrder order;
            order.customField = field;
            type.customFields.push_back(order);
        }
        board.documentType = type;
        board.libraryInfo = TenantLibraryInfo{false, "T1", QString("L1")};
        board.statusCustomField = type.customFields[0].customField;
        board.titleCustomField = type.customFields[1].customField;
        state.selectedBoard = board;
        state.boards = {board};
        // Four tasks, t0 to t3, each with the status value "Open", the one value the status field
        // offers. That puts them in one column, the one the task_cards case asks for with
        // columnList(0).
        for (int i = 0; i < 4; ++i) {
            BackEndExternalDocumentResult task;
            task.documentGuid = QStringLiteral("t%1").arg(i);
            task.documentLibraryGuid = QStringLiteral("L1");
            task.customFieldValues.push_back(
                {QStringLiteral("Open"), task.documentGuid, type.customFields[0].customField});
            task.customFieldValues.push_back({QStringLiteral("Customer %1").arg(i),
                                              task.documentGuid, type.customFields[1].customField});
            state.items.push_back(task);
        }
        // The state goes out once, when the board and its tasks are complete, so a listener
        // doesn't see a board that is half filled.
        cubit.emit(state);
    }
    void empty() {
        // Works on a copy of the current state and clears only the items. The selected board
        // stays, so the views are told of missing tasks and not of another board.
        TaskBoardState state = cubit.state();
        state.items.clear();
        cubit.emit(state);
    }
};

// The search holder answering a search with a page of hits.
struct SearchHolder {
    FakeClock clock;
    TempHydratedStore store;
    AppSettingsCubit settings{*store};
    Cubit<DocumentLibrariesState> libraries{DocumentLibrariesState{}};
    FakeSearchBackend backend;
    // The callback captures this holder's address, so a SearchHolder must not be copied or moved
    // once made. The libraries it reads are declared above and outlive the search.
    SmartSearchCubit search{
        SmartSearchServices{backend, clock, [this] { return libraries.state(); }}};
    SmartSearchScreenServices services{search, libraries, settings, clock};

    // A new search answered with `total` hits.
    void searchFor(int total) {
        // The number of hits is set before the search starts, because the search may ask the
        // backend at once and would otherwise be answered with the old total.
        backend.total = total;
        search.setSearch(QString());
        // An event handled in one pass can post another, so several passes are run to let the
        // answer travel on. The search_grid case still waits for its three rows, as it does not
        // rely on these passes alone.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

// The AI chat's holder, for the panel of its threads.
struct ChatHolder {
    FakeClock clock;
    FakeChatClient client;
    std::unique_ptr<SmartChatCubit> cubit;
    std::unique_ptr<SmartChatScreenServices> services;

    ChatHolder() {
        SmartChatHolderServices holder;
        // The callbacks answer at once with fixed values: one library, "d1", and one tenant, "t1",
        // for any drive. The threads in entries() name the same "d1" as their drive.
        holder.aiCompatibleLibraries = []() -> QCoro::Task<QStringList> { co_return {"d1"}; };
        holder.tenantOfDrive = [](const QString&) -> std::optional<QString> { return "t1"; };
        holder.showError = [](const QString&) {};
        // Captures this holder's address, like the wait below, so the holder has to stay where it
        // was made; the chats_panel case keeps it behind a shared_ptr.
        holder.now = [this] { return clock.now(); };
        cubit = std::make_unique<SmartChatCubit>(client, std::move(holder), false);
        // The fake clock is driven while waiting, since time does not pass on it by itself. The
        // check is an EXPECT because GoogleTest's ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(waitUntilDriving(clock, [this] { return cubit->initialised(); }));
        services = std::make_unique<SmartChatScreenServices>(*cubit, clock);
    }
    // A group header and threads under it.
    std::vector<ChatPanelEntry> entries() const {
        // Starts with one entry for the header and appends three threads, so the panel gets four
        // entries. Their titles run from "Invoices of 2021" to "Invoices of 2023", made from the
        // ids 1 to 3.
        std::vector<ChatPanelEntry> out(1);
        out[0].header = QStringLiteral("Today");
        for (qint64 id : {1, 2, 3}) {
            ChatPanelEntry thread;
            thread.chat.id = id;
            thread.chat.title = QStringLiteral("Invoices of 202%1").arg(id);
            thread.chat.createdAt = clock.now();
            thread.chat.selectedDriveId = QStringLiteral("d1");
            out.push_back(thread);
        }
        return out;
    }
};

const ListCase kLists[] = {
    {"transfers",
     [](ItemViewRows& t) {
         auto list = std::make_unique<FileUploadList>(t.actions(), false);
         // The raw pointer is taken before the unique_ptr is moved into the ShownList. The values
         // in its braces are worked out from left to right, so by the time the view and model are
         // asked for, `list` is already null; the widget itself has not moved. The cases below do
         // the same.
         FileUploadList* shown = list.get();
         const QStringList names{QStringLiteral("Contract 001.pdf"), QStringLiteral("Offer.docx"),
                                 QStringLiteral("Site photo.jpg")};
         for (const QString& name : names) t.addUpload(name);
         shown->rebuild();
         return ShownList{nullptr, std::move(list), shown->view(), shown->model(),
                          [&t, shown, names] {
                              // Takes the uploads out of the queue by the ids addUpload() gave
                              // them. The list is then rebuilt by hand, as it was after they were
                              // added.
                              for (const QString& name : names) t.queue.removeAction(name);
                              shown->rebuild();
                          }};
     }},
    {"chips",
     [](ItemViewRows&) {
         auto chips = std::make_unique<ChipListView>(true);
         ChipListView* shown = chips.get();
         std::vector<ChipEntry> entries;
         for (const QString& text : {QStringLiteral("Invoice"), QStringLiteral("Contract")}) {
             ChipEntry entry;
             entry.key = text;
             entry.parts.emplace_back();
             entry.parts.back().text = text;
             entries.push_back(entry);
         }
         shown->setEntries(entries);
         // Here the widget is the view itself, so the holder and the view are the same object.
         return ShownList{nullptr, std::move(chips), shown, shown->model(),
                          [shown] { shown->setEntries({}); }};
     }},
    {"chat",
     [](ItemViewRows& t) {
         CvChatOptions options;
         options.currentUserId = QStringLiteral("me");
         auto chat = std::make_unique<CvChat>(options, t.clock);
         CvChat* shown = chat.get();
         CvChatMessage message;
         message.id = QStringLiteral("1");
         message.authorId = QStringLiteral("bot");
         // One message is enough: the test needs at least one row to take an index of, and a short
         // text leaves the lower part of the view blank.
         message.text = QStringLiteral("How many invoices came in 2023?");
         shown->setMessages({message});
         return ShownList{nullptr, std::move(chat), shown->view(), shown->model(),
                          [shown] { shown->setMessages({}); }};
     }},
    {"records",
     [](ItemViewRows&) {
         auto records = std::make_unique<RecordListView>(QStringLiteral("Manage tags"));
         RecordListView* shown = records.get();
         std::vector<RecordRow> rows(2);
         rows[0].title = QStringLiteral("Customer");
         rows[1].title = QStringLiteral("Status");
         shown->model()->setRows(rows);
         return ShownList{nullptr, std::move(records), shown->view(), shown->model(),
                          [shown] { shown->model()->setRows({}); }};
     }},
    {"listing",
     [](ItemViewRows&) {
         auto listing = std::make_shared<Listing>();
         auto list = std::make_unique<DirectoryListView>(*listing->cubit, *listing->settings,
                                                         listing->widths, nullptr, false);
         ListingTable* table = list->table();
         // The callback holds a share of the records as well, but it is the last field and is
         // destroyed first. The share in `owner` is the one that keeps them until the widget has
         // gone.
         return ShownList{listing, std::move(list), table, table->model(),
                          [listing] { listing->empty(); }};
     }},
    {"tiles",
     [](ItemViewRows&) {
         auto listing = std::make_shared<Listing>();
         auto tiles = std::make_unique<DirectoryTileView>(*listing->cubit, nullptr);
         QListView* grid = tiles->grid();
         return ShownList{listing, std::move(tiles), grid, grid->model(),
                          [listing] { listing->empty(); }};
     }},
    {"task_cards",
     [](ItemViewRows&) {
         auto board = std::make_shared<TaskBoardHolder>();
         auto kanban = std::make_unique<TaskBoardKanbanView>(board->services);
         // The list belongs to the kanban view, so the holder is the whole board while the view
         // under test is one column of it.
         TaskCardList* cards = kanban->columnList(0);
         return ShownList{board, std::move(kanban), cards, cards->model(),
                          [board] { board->empty(); }};
     }},
    {"task_list",
     [](ItemViewRows&) {
         auto board = std::make_shared<TaskBoardHolder>();
         auto list = std::make_unique<TaskBoardListView>(board->services);
         TaskBoardListView* shown = list.get();
         return ShownList{board, std::move(list), shown, shown->model(),
                          [board] { board->empty(); }};
     }},
    {"search_grid",
     [](ItemViewRows&) {
         auto search = std::make_shared<SearchHolder>();
         auto grid = std::make_unique<SearchGrid>(search->services);
         SearchGrid* shown = grid.get();
         search->searchFor(3);
         // The hits arrive through the event loop, so the rows are awaited before the list is
         // handed over. An EXPECT is used because an ASSERT would need a function that returns
         // nothing, and this one returns a ShownList.
         EXPECT_TRUE(waitUntil([shown] { return shown->model().rowCount() == 3; }));
         return ShownList{search, std::move(grid), shown->table(), shown->table()->model(),
                          [search] { search->searchFor(0); }};
     }},
    {"chats_panel",
     [](ItemViewRows&) {
         auto chats = std::make_shared<ChatHolder>();
         auto panel = std::make_unique<SmartChatsPanel>(*chats->services, false);
         SmartChatsPanel* shown = panel.get();
         // The entries are put straight into the model, so the rows do not depend on what the fake
         // chat client would list; the callback empties the model in the same way.
         shown->model()->apply(chats->entries(), std::nullopt, false);
         return ShownList{chats, std::move(panel), shown->list(), shown->model(),
                          [shown] { shown->model()->apply({}, std::nullopt, false); }};
     }},
};

// Whether the delegate drew anything for `index` on a clear picture.
bool paints(QAbstractItemView& view, const QModelIndex& index) {
    // The format has an alpha channel and starts wholly transparent, so a pixel with any alpha
    // above 0 must come from the delegate, whatever its colour, even white on a white theme.
    QImage picture(300, 80, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the picture before
        // the pixels are read.
        QPainter painter(&picture);
        QStyleOptionViewItem option;
        // The delegate is given the whole picture as its row, so what it draws within its
        // rectangle cannot fall outside the part that is searched.
        option.rect = picture.rect();
        option.widget = &view;
        option.font = view.font();
        option.palette = view.palette();
        view.itemDelegate()->paint(&painter, option, index);
    }
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0) return true;
    return false;
}

// Every question a view and its owner put to the delegate and the model about `index`.
void askAbout(QAbstractItemView& view, const QAbstractItemModel& model, const QModelIndex& index,
              const char* what) {
    // Adds the given words to every failure reported below, which tells the blank part from the
    // gone row, as both go through the same checks.
    SCOPED_TRACE(what);
    QAbstractItemDelegate* delegate = view.itemDelegate();
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 80);
    option.widget = &view;
    option.font = view.font();
    // The size is not judged, since a delegate may answer with a default one; the call only has to
    // come back without reading a row that is not there.
    delegate->sizeHint(option, index);
    EXPECT_FALSE(paints(view, index));
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), view.viewport()->mapToGlobal(QPoint(10, 10)));
    delegate->helpEvent(&help, &view, option, index);
    // Visibility alone does not fail the check: a tooltip has to be showing and to have text,
    // which would mean the delegate found something to say about no row.
    EXPECT_FALSE(QToolTip::isVisible() && !QToolTip::text().isEmpty())
        << QToolTip::text().toStdString();
    // A release of the left button, the event on which a delegate would commonly act as on a
    // click. No button is listed as still held, because the one released no longer counts.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
                        view.viewport()->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // editorEvent() takes a model it may change, hence the cast. Its answer is left alone, as the
    // call is made to see that it does not reach for the row.
    delegate->editorEvent(&release, const_cast<QAbstractItemModel*>(&model), option, index);
    // Qt::UserRole is 256, so this runs from 0 to 287: Qt's own roles and the first 32 that a
    // model may define for itself. A role added beyond that range would not be asked for here.
    for (int role = 0; role < Qt::UserRole + 32; ++role)
        EXPECT_FALSE(model.data(index, role).isValid()) << "role " << role;
    // A list's own flags know the blank part; a row gone is the base model's to judge.
    const Qt::ItemFlags flags = model.flags(index);
    if (!index.isValid()) {
        EXPECT_FALSE(flags & Qt::ItemIsSelectable);
    }
}

class ItemViewRowsOf : public ItemViewRows, public testing::WithParamInterface<ListCase> {};

TEST_P(ItemViewRowsOf, ABlankPlaceOrAGoneRowIsNoRow) {
    // A local of the test body, so the list is destroyed before the fixture whose queue and clock
    // it may use.
    ShownList list = GetParam().make(*this);
    // Tall enough to leave blank space below the few rows of each case. A case with more or higher
    // rows could fill the view and would stop at the check on the blank point below.
    list.holder->resize(320, 600);
    list.holder->show();
    QApplication::processEvents();
    QAbstractItemView& view = *list.view;
    const QAbstractItemModel& model = *list.model;
    // Without a row the test would have nothing to lose, and the index taken further down would
    // ask for row -1.
    ASSERT_GT(model.rowCount(), 0);

    // The mouse resting below the rows: the view asks its delegate with an invalid index.
    const QPoint blank(view.viewport()->width() / 2, view.viewport()->height() - 5);
    ASSERT_FALSE(view.indexAt(blank).isValid());
    // Sent to the viewport, so the event takes the view's own path to the delegate. askAbout()
    // then calls the delegate directly, which also covers questions the view itself might hold
    // back.
    QHelpEvent rest(QEvent::ToolTip, blank, view.viewport()->mapToGlobal(blank));
    QApplication::sendEvent(view.viewport(), &rest);
    askAbout(view, model, QModelIndex(), "the blank part");

    // A row taken while it was there and asked about after the rows went.
    const QModelIndex last = model.index(model.rowCount() - 1, model.columnCount() - 1);
    ASSERT_TRUE(last.isValid());
    list.empty();
    QApplication::processEvents();
    // Some rows may stay, but not the one that was taken. With three rows the last is row 2, so a
    // count of 2 or less means it has gone.
    ASSERT_LE(model.rowCount(), last.row());
    askAbout(view, model, last, "a row that went");
    // The tooltip is shared by the whole application, so one left open here could be seen by the
    // next case's check.
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(Lists, ItemViewRowsOf, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace corvanta::test
