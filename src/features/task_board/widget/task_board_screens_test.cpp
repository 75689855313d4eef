// The task board screens offscreen: the page (kanban, list, empty), a card moved between
// columns, the sort panel, the editor and list dialogs, an import error, a narrow toolbar and
// the indexing indicator on a fake clock. Each saves what it drew under
// build/screens/task_boards/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/document_type_select.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/widget/task_board_dialogs.h"
#include "features/task_board/widget/task_board_kanban_view.h"
#include "features/task_board/widget/task_board_list_view.h"
#include "features/task_board/widget/task_board_page.h"
#include "features/task_board/widget/task_board_widgets.h"
#include "features/task_board/widget/task_card_list.h"
#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/task_board_fixtures.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"
#include "utils/service_settings.h"
#include "utils/widgets/flushbar.h"
#include "utils/widgets/flushbar_toasts.h"

using namespace corvanta;
using corvanta::test::waitUntil;

namespace {

// The kind is a bare number; the fixtures use 7 for the status with its options, 0 for text and 3
// for an amount.
BackEndcustomFieldResult screenField(int id, const char* name, int kind, QStringList options = {}) {
    return test::taskBoardField(id, QString::fromUtf8(name), kind, options, 50);
}

// Builds a task that carries just the values given. A missing status or an empty title adds no
// field value at all, which is how the tests get a task without status and a card without title.
BackEndExternalDocumentResult screenTask(const QString& id, std::optional<QString> status,
                                         const QString& title, const QString& amount = {},
                                         int files = 0) {
    BackEndExternalDocumentResult t;
    t.documentGuid = id;
    t.documentLibraryGuid = QStringLiteral("L1");
    t.hasDocument = false;
    const auto add = [&t, &id](const BackEndcustomFieldResult& f, const QString& v) {
        t.customFieldValues.push_back({v, id, f});
    };
    if (status) add(screenField(5, "Status", 7), *status);
    if (!title.isEmpty()) add(screenField(6, "Customer", 0), title);
    if (!amount.isEmpty()) add(screenField(7, "Amount", 3), amount);
    // With 0 files mappedDocuments stays unset. Otherwise t1 gets files with the ids t1-f0, t1-f1
    // and so on, named from "Attachment 1.pdf" upwards.
    if (files) {
        std::vector<BackEndExternalDocumentResult> mapped;
        for (int i = 0; i < files; ++i) {
            BackEndExternalDocumentResult d;
            d.documentGuid = QStringLiteral("%1-f%2").arg(id).arg(i);
            d.documentName = QStringLiteral("Attachment %1.pdf").arg(i + 1);
            mapped.push_back(d);
        }
        t.mappedDocuments = mapped;
    }
    return t;
}

// One board whose three status options give the columns 0 Open, 1 Approved and 2 Archived,
// followed by column 3 for tasks without a known status. The tests address columns by these
// numbers.
TaskBoard screenBoard() {
    TaskBoard b;
    b.id = 1;
    b.name = QStringLiteral("Invoice approval");
    BackEndDocumentTypeResult type;
    type.name = QStringLiteral("Invoice");
    type.documentTypeId = 10;
    type.documentLibraryGuid = QStringLiteral("L1");
    type.tenantId = QStringLiteral("T1");
    for (const auto& f : {screenField(5, "Status", 7, {"Open", "Approved", "Archived"}),
                          screenField(6, "Customer", 0), screenField(7, "Amount", 3)}) {
        BackEndCustomFieldOrder o;
        o.customField = f;
        type.customFields.push_back(o);
    }
    b.documentType = type;
    // The false marks a board of one library, not of a whole connection, so the toolbar keeps its
    // library filter hidden.
    b.libraryInfo = TenantLibraryInfo{false, "T1", QString("L1")};
    // Status, title and visible field are taken from the type by position, so the order of the
    // fields in the loop above matters.
    b.statusCustomField = type.customFields[0].customField;
    b.titleCustomField = type.customFields[1].customField;
    b.visibleCustomFields = std::vector<BackEndCustomFieldOrder>{type.customFields[2]};
    b.hiddenItems = {QStringLiteral("t6")};
    return b;
}

// Six tasks, one for each case the tests need: several files, plain ones, no status and no title
// (t4), a status outside the options and markup in the title (t5), and a hidden task (t6).
TaskBoardState screenState() {
    TaskBoardState s;
    s.selectedBoard = screenBoard();
    // The selected board must also be in the list, or the toolbar would hide its board picker.
    s.boards = {*s.selectedBoard};
    s.items = {screenTask("t1", "Open", "Nordwind GmbH", "1250.5", 5),
               screenTask("t2", "Open", "Blue Harbour Ltd", "89.9"),
               screenTask("t3", "Approved", "Müller & Söhne", "3400"),
               screenTask("t4", std::nullopt, "", "15"),
               screenTask("t5", "Gone", "<b>Not bold</b>"),
               screenTask("t6", "Archived", "Hidden one")};
    return s;
}

// Gives each test a cubit, services, toasts on a fake clock and a window. Members are destroyed in
// reverse order, so the window, declared last, takes the pages inside it down while the services
// and the cubit they refer to are still alive.
class TaskBoardScreens : public ::testing::Test {
protected:
    TaskBoardScreens() {
        services.cubit = &cubit;
        services.clock = &clock;
        services.toast = [this](const Toast& t) { toasts.showToast(t); };
        // A stand-in for the properties dialog: records what was asked.
        services.openProperties = [this](QWidget*, TaskPropertiesRequest r) -> QCoro::Task<void> {
            // The request is recorded and the task ends at once, so tests can count the openings
            // and read what each one asked for.
            opened.push_back(r);
            co_return;
        };
        setCvTheme(&window, &cvThemeLight());
        window.resize(1280, 720);
        toasts.setContext(&window);
    }
    // Handles waiting events first so that the picture shows the current state. The pictures are
    // written but not compared; the tests pass or fail by their expectations.
    void save(QWidget& w, const char* name) {
        QCoreApplication::processEvents();
        w.grab().save(test::screensDir(QStringLiteral("task_boards")) + u'/' +
                      QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    // Handling one event can post another, such as a refill queued by a state change, so a single
    // pass would not be enough.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    test::FakeClock clock;
    // Built with empty services; the tests put a state into it directly instead of loading one.
    TaskBoardCubit cubit{TaskBoardServices{}};
    TaskBoardScreenServices services;
    FlushbarToasts toasts{clock};
    std::vector<TaskPropertiesRequest> opened;
    QWidget window;
};

// Reads the display text row by row, so it also contains the placeholder for a new task where a
// column shows one.
QStringList cardTitles(TaskCardList* list) {
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, 0).data().toString();
    return out;
}

}  // namespace

// Kanban, list and empty page; a task with an unknown status shows under no status, a hidden
// one only while hidden tasks are shown, markup in values stays text.
TEST_F(TaskBoardScreens, PageShowsKanbanListAndEmptyState) {
    // Emitted before the page exists, so the page has to draw it from the refresh() in its
    // constructor.
    cubit.emit(screenState());
    auto* page = new TaskBoardPage(services, &window);
    page->resize(window.size());
    window.show();
    settle();
    TaskBoardKanbanView* kanban = page->kanban();
    ASSERT_EQ(kanban->columns().size(), 4u);
    // The state lists Nordwind before Blue Harbour; the column sorts them by title.
    EXPECT_EQ(cardTitles(kanban->columnList(0)),
              (QStringList{"Blue Harbour Ltd", "Nordwind GmbH"}));
    EXPECT_EQ(cardTitles(kanban->columnList(2)), QStringList{corvanta::tr("common.create_item")})
        << "a column whose tasks are all hidden offers a new task";
    EXPECT_EQ(cardTitles(kanban->columnList(3)), (QStringList{"\"Customer\"", "<b>Not bold</b>"}))
        << "no title first; markup shown as text";
    save(window, "kanban");

    cubit.toogleVisibility();
    settle();
    EXPECT_EQ(cardTitles(kanban->columnList(2)), QStringList{"Hidden one"});
    // Switched back, or the list checked next would have 10 rows instead of 9.
    cubit.toogleVisibility();

    cubit.setViewMode(TaskBoardViewMode::list);
    settle();
    EXPECT_TRUE(page->list()->isVisible());
    EXPECT_EQ(page->list()->model()->rowCount(), 9) << "4 headers and 5 visible tasks";
    // A header shows its group's sort direction.
    const QModelIndex openHeader = page->list()->model()->index(0, 0);
    EXPECT_TRUE(openHeader.data(TaskListModel::SortAscendingRole).toBool());
    // The header itself names its group in ColumnRole. False asks for descending order, and with
    // no sort field given the title decides.
    cubit.updateSorting(openHeader.data(TaskListModel::ColumnRole).toString(), false, std::nullopt);
    settle();
    EXPECT_FALSE(
        page->list()->model()->index(0, 0).data(TaskListModel::SortAscendingRole).toBool());
    // Row 0 is the header, so row 1 is the first task of the group.
    EXPECT_EQ(page->list()->model()->index(1, 0).data().toString(), "Nordwind GmbH")
        << "descending by title";
    save(window, "list");

    // A document of the board's type without a title value shows its file name, in the list and
    // on its card, instead of the title field's name.
    TaskBoardState withDocument = screenState();
    // Task t4, the one without a title value, which showed the title field's name above.
    withDocument.items[3].documentName = QStringLiteral("Invoice 2022-0001.pdf");
    withDocument.viewMode = TaskBoardViewMode::list;
    cubit.emit(withDocument);
    settle();
    QStringList listed;
    for (int r = 0; r < page->list()->model()->rowCount(); ++r)
        listed << page->list()->model()->index(r, 0).data().toString();
    EXPECT_TRUE(listed.contains("Invoice 2022-0001.pdf")) << listed.join(", ").toStdString();
    EXPECT_FALSE(listed.contains("\"Customer\""));
    cubit.setViewMode(TaskBoardViewMode::kanban);
    settle();
    EXPECT_EQ(cardTitles(kanban->columnList(3)),
              (QStringList{"Invoice 2022-0001.pdf", "<b>Not bold</b>"}));

    // Each card's chips are its own values as formatted for their fields, a value shared by two
    // fields formatted for each.
    TaskBoardState twoFields = screenState();
    // The title field becomes a second visible field, so that one task can show the same value
    // through a number field and a text field.
    auto& visible = *twoFields.selectedBoard->visibleCustomFields;
    visible.push_back(twoFields.selectedBoard->documentType->customFields[1]);
    // Task t2 now has 89.9 as its title and as its amount, while t4 has it as its amount alone.
    // Formatting remembered by value without regard to the field would show up here.
    twoFields.items[1] = screenTask("t2", "Open", "89.9", "89.9");
    twoFields.items[3] = screenTask("t4", std::nullopt, "", "89.9");
    // Copied after the edits, so that the list of boards and the selected board agree.
    twoFields.boards = {*twoFields.selectedBoard};
    cubit.emit(twoFields);
    settle();
    int cards = 0;
    for (int c = 0; c < int(kanban->columns().size()); ++c) {
        const TaskColumnModel* column = kanban->columnList(c)->columnModel();
        for (int r = 0; r < column->rowCount(); ++r) {
            const BackEndExternalDocumentResult* task = column->task(r);
            // A row without a task is a placeholder, such as the one in the Archived column, whose
            // single task is hidden.
            if (!task) continue;
            ++cards;
            EXPECT_EQ(column->index(r).data(TaskColumnModel::ChipsRole).toStringList(),
                      TaskBoardKanbanView::chipsOf(cubit.state(), *task))
                << task->documentGuid.toStdString();
        }
    }
    // Six tasks less the hidden one; the count also proves that the loops above really met cards.
    EXPECT_EQ(cards, 5);
    const QStringList shared = TaskBoardKanbanView::chipsOf(cubit.state(), cubit.state().items[1]);
    ASSERT_EQ(shared.size(), 2);
    // Cuts off the field name before the first ": " and compares just the formatted values.
    EXPECT_NE(shared[0].section(": ", 1), shared[1].section(": ", 1))
        << "a number and a text of one value read differently";

    // A default state has no board, so the page shows its kanban view with the empty message.
    TaskBoardState empty;
    cubit.emit(empty);
    settle();
    EXPECT_TRUE(kanban->showsEmptyState());
    save(window, "empty");
}

// A card dropped into another column takes its status at once; into the no-status column it
// writes nothing. The columns are filled again after the drop, not during it.
TEST_F(TaskBoardScreens, ACardMovesToAnotherColumn) {
    cubit.emit(screenState());
    TaskBoardKanbanView view(services, &window);
    view.resize(1280, 600);
    window.show();
    settle();
    // The models are kept over the move, so the spies can tell single row changes from a refill.
    auto* approved = view.columnList(1)->columnModel();
    auto* openColumn = view.columnList(0)->columnModel();
    // A moved card is one row removed and one inserted, not columns filled again.
    QSignalSpy resets(approved, &QAbstractItemModel::modelReset);
    QSignalSpy openResets(openColumn, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(approved, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(openColumn, &QAbstractItemModel::rowsRemoved);
    QMimeData mime;
    // A dragged card travels as nothing more than its task id.
    mime.setData(QString::fromLatin1(TaskColumnModel::kMimeType), "t2");
    EXPECT_FALSE(approved->dropMimeData(&mime, Qt::MoveAction, 0, 0, {}))
        << "the source keeps its row; the holder's change moves it";
    // Field 5 is the status. The state changes within the drop itself, whereas the column models
    // wait for the event loop, as the next check shows.
    EXPECT_EQ(*taskValue(cubit.state().items[1], 5), "Approved");
    EXPECT_EQ(cardTitles(view.columnList(1)), QStringList{"Müller & Söhne"}) << "not yet rebuilt";
    settle();
    // The moved card lands by title order, before Müller, and not at a position given by the drop.
    EXPECT_EQ(cardTitles(view.columnList(1)), (QStringList{"Blue Harbour Ltd", "Müller & Söhne"}));
    EXPECT_EQ(cardTitles(view.columnList(0)), QStringList{"Nordwind GmbH"});
    EXPECT_EQ(resets.count() + openResets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    // A file attached in place: the card grows where it is.
    const int before = view.columnList(1)->sizeHintForRow(0);
    BackEndExternalDocumentResult file;
    file.documentGuid = QStringLiteral("f1");
    file.documentName = QStringLiteral("Offer.pdf");
    cubit.addFileToItem(QStringLiteral("t2"), *cubit.state().selectedBoard->id, file);
    settle();
    EXPECT_EQ(approved->index(0).data(TaskColumnModel::FilesRole).toStringList(),
              QStringList{"Offer.pdf"});
    EXPECT_GT(view.columnList(1)->sizeHintForRow(0), before);
    // The size hint alone would not show that the view laid the row out again; the drawn rectangle
    // does.
    EXPECT_GT(view.columnList(1)->visualRect(approved->index(0)).height(), before);
    EXPECT_EQ(resets.count(), 0);
    // The mime data still names t2, and column 3 is the one without status.
    view.columnList(3)->columnModel()->dropMimeData(&mime, Qt::MoveAction, 0, 0, {});
    settle();
    EXPECT_EQ(*taskValue(cubit.state().items[1], 5), "Approved") << "no status is never written";
    // The list view: a row under another group's header.
    TaskBoardListView list(services, &window);
    settle();
    auto* model = list.listModel();
    // Setting the same format again replaces t2, so the next drop moves t1.
    mime.setData(QString::fromLatin1(TaskColumnModel::kMimeType), "t1");
    // Row 1 lies under the header "Open"; dropping before the "Archived" header lands in
    // "Approved".
    int archivedHeader = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == "Archived") archivedHeader = r;
    // Row 0 would have no group before it to drop into, and -1 would mean that the header was not
    // found.
    ASSERT_GT(archivedHeader, 0);
    QSignalSpy listResets(model, &QAbstractItemModel::modelReset);
    QSignalSpy listInserted(model, &QAbstractItemModel::rowsInserted);
    // A drop at the row of a header counts as the end of the group above it.
    model->dropMimeData(&mime, Qt::MoveAction, archivedHeader, 0, {});
    EXPECT_EQ(*taskValue(cubit.state().items[0], 5), "Approved");
    settle();
    EXPECT_EQ(listResets.count(), 0);
    EXPECT_EQ(listInserted.count(), 1);
    // Now under "Approved", in its title order.
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) rows << model->index(r, 0).data().toString();
    // Takes the header and the three rows after it, so both the group and the order inside it are
    // checked.
    const auto approvedHeader = rows.indexOf("Approved");
    ASSERT_GE(approvedHeader, 0);
    EXPECT_EQ(rows.mid(approvedHeader, 4),
              (QStringList{"Approved", "Blue Harbour Ltd", "Müller & Söhne", "Nordwind GmbH"}));
}

// A chip's text shrinks from its size down to 12 to fit two lines; what still does not fit
// keeps two lines at 12 and is faded (cards) with its text as tooltip. List rows do not shrink.
TEST_F(TaskBoardScreens, ChipsShrinkToFitTwoLines) {
    TaskCardDelegate cards(false, false);
    // The last argument makes a delegate that does not shrink its chips; the row checks in the
    // loop rely on that.
    TaskCardDelegate rows(false, false, nullptr, false);
    const QFont font = QApplication::font();
    const int inner = 200;
    EXPECT_EQ(cards.fitChip("Amount: 5", font, inner, nullptr).pixelSize, 14);
    EXPECT_EQ(cards.fitChip("Amount: 5", font, inner, nullptr).lines, 1);
    bool shrunk = false;
    int lastSize = 14;
    // Short words: the text grows in small steps.
    for (int words = 1; words < 80; ++words) {
        // One word gives "Note: ab", two give "Note: ab ab", and so on up to 79 words.
        const QString text = "Note: " + QStringList(words, "ab").join(' ');
        const auto fit = cards.fitChip(text, font, inner, nullptr);
        EXPECT_LE(fit.pixelSize, lastSize) << words << " words: never larger for longer text";
        EXPECT_GE(fit.pixelSize, 12);
        EXPECT_LE(fit.lines, 2);
        EXPECT_LE(fit.width, inner);
        lastSize = fit.pixelSize;
        // Counts just a text that fits and is smaller than 14, so a faded chip at 12 does not pass
        // for a shrunk one.
        shrunk = shrunk || (fit.fits && fit.pixelSize < 14);
        // A text may be given up as too long only at the smallest size.
        if (!fit.fits) {
            EXPECT_EQ(fit.pixelSize, 12) << words;
        }
        const auto row = rows.fitChip(text, font, inner, nullptr);
        EXPECT_EQ(row.pixelSize, 14) << "list rows keep their size";
        EXPECT_LE(row.lines, 2);
    }
    EXPECT_TRUE(shrunk) << "some text fits two lines only once smaller";
    // As drawn: a short chip, one set smaller to fit, one faded.
    QStandardItemModel model;
    for (const int words : {1, 22, 25, 60}) {
        auto* row = new QStandardItem(QStringLiteral("Task with %1 words").arg(words));
        row->setData(QStringList{"Amount: 5", "Note: " + QStringList(words, "ab").join(' ')},
                     TaskColumnModel::ChipsRole);
        row->setData(words, TaskColumnModel::RevisionRole);
        model.appendRow(row);
    }
    QListView view;
    view.setModel(&model);
    // A view does not own its delegate or its model; both are declared before it and so outlive
    // it.
    view.setItemDelegate(&cards);
    view.resize(TaskBoardKanbanView::kColumnWidth, 420);
    view.show();
    settle();
    save(view, "chips");
    EXPECT_FALSE(
        cards.fitChip("Note: " + QStringList(40, "word").join(' '), font, inner, nullptr).fits);
}

// A card's title takes one line when it fits the card's width as shaped, else two: across
// texts with kerning pairs, narrow and wide letters, combining marks and CJK, every title given
// one line is narrower, as shaped, than every title given two.
TEST_F(TaskBoardScreens, CardTitlesTakeOneLineExactlyWhenTheyFit) {
    // Large enough that two lines are higher than the card's action button.
    QFont font = QApplication::font();
    font.setPixelSize(20);
    QFont bold = font;
    // The delegate gets the plain font while widths are measured in bold, so the comparison rests
    // on titles being set in bold.
    bold.setBold(true);
    const QFontMetrics shaped(bold);
    QStandardItemModel model;
    // Each title gets a cleared model and a new delegate, so no layout kept from an earlier title
    // can answer for it.
    const auto heightOf = [&](const QString& title) {
        model.clear();
        auto* row = new QStandardItem(title);
        model.appendRow(row);
        TaskCardDelegate fresh(false, false);
        QStyleOptionViewItem option;
        option.font = font;
        // Only the width is given; the height is what sizeHint() has to find.
        option.rect = QRect(0, 0, TaskBoardKanbanView::kColumnWidth, 0);
        return fresh.sizeHint(option, model.index(0, 0)).height();
    };
    // The height of a title that surely fits is the measure for one line; every other height
    // counts as two lines.
    const int oneLine = heightOf(QStringLiteral("A"));
    int widestOnOne = 0;
    int narrowestOnTwo = INT_MAX;
    for (const QString& unit :
         {QStringLiteral("AV"), QStringLiteral("To "), QStringLiteral("Wa."), QStringLiteral("il"),
          QStringLiteral("Straße Müller "), QStringLiteral("e\u0301"), QStringLiteral("漢字"),
          QStringLiteral("Invoice 2023-0042 ")}) {
        SCOPED_TRACE(unit.toStdString());
        QString title;
        for (int k = 1; k < 120; ++k) {
            // Grows the title by one UTF-16 unit at a time, going round through the unit: A, AV,
            // AVA. The widths thus approach the limit in small steps, and the combining mark is
            // tried both missing and present.
            title += unit.at((k - 1) % unit.size());
            const int width = shaped.horizontalAdvance(title);
            const int height = heightOf(title);
            if (height == oneLine)
                widestOnOne = std::max(widestOnOne, width);
            else
                narrowestOnTwo = std::min(narrowestOnTwo, width);
        }
    }
    // The starting values 0 and INT_MAX would remain if one of the cases did not occur, and the
    // last comparison would then prove nothing.
    EXPECT_GT(widestOnOne, 0);
    EXPECT_LT(narrowestOnTwo, INT_MAX);
    // Compared over all texts together: one title wrapped although it is no wider than another
    // left on one line makes this fail.
    EXPECT_LT(widestOnOne, narrowestOnTwo);
}

// A press on a card's title opens it; on its files' "more" the files tab; the column's "+"
// presets the status.
TEST_F(TaskBoardScreens, CardsOpenThroughTheHook) {
    cubit.emit(screenState());
    TaskBoardKanbanView view(services, &window);
    view.resize(1280, 600);
    window.show();
    settle();
    TaskCardList* open = view.columnList(0);
    const QRect card = open->visualRect(open->model()->index(1, 0));  // Nordwind, 5 files
    // A point 20 pixels right of and 18 below the card's corner lies on its title.
    QTest::mouseClick(open->viewport(), Qt::LeftButton, {}, card.topLeft() + QPoint(20, 18));
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].task->documentGuid, "t1");
    EXPECT_FALSE(opened[0].filesTab);
    // The "more" line of the card, found by the delegate's own layout.
    auto* delegate = static_cast<TaskCardDelegate*>(open->itemDelegate());
    QPoint more;
    // Scans upwards from the card's bottom edge, pixel by pixel, and stops at the first hit. A
    // null point means that nothing was found.
    for (int y = card.bottom(); y > card.top() && more.isNull(); --y)
        if (delegate->hit(card, open->model()->index(1, 0), QPoint(card.left() + 30, y), open,
                          nullptr) == TaskCardPart::moreFiles)
            more = QPoint(card.left() + 30, y);
    // On failure the card's height and its file names are printed, which tells a missing file list
    // from a card that is too low.
    ASSERT_FALSE(more.isNull()) << card.height() << " "
                                << open->model()
                                       ->index(1, 0)
                                       .data(TaskColumnModel::FilesRole)
                                       .toStringList()
                                       .join(",")
                                       .toStdString();
    QTest::mouseClick(open->viewport(), Qt::LeftButton, {}, more);
    settle();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[1].filesTab);
    // The column's button has no object name here; it is found by its accessible name, which ends
    // with the status of its column.
    for (auto* b : view.findChildren<CVButton*>())
        if (b->accessibleName() == corvanta::tr("common.create_item") + ": Approved") b->click();
    settle();
    // Exactly one more request, so a single button carried that name.
    ASSERT_EQ(opened.size(), 3u);
    // The preset is keyed by "cf_" and the id of the status field, 5.
    EXPECT_EQ(opened[2].initialValues, (QMap<QString, QString>{{"cf_5", "Approved"}}));
    save(view, "kanban_card_parts");
}

// Without the properties hook, no control offers what it cannot open.
TEST_F(TaskBoardScreens, WithoutThePropertiesDialogNothingOffersIt) {
    // Cleared before the view is built, so the view meets the missing hook from the start.
    services.openProperties = {};
    cubit.emit(screenState());
    TaskBoardKanbanView view(services, &window);
    settle();
    for (auto* b : view.findChildren<CVButton*>())
        EXPECT_FALSE(b->accessibleName().startsWith(corvanta::tr("common.create_item")));
    // With the hook this column offers a new task, since its one task is hidden; without it the
    // column is empty.
    EXPECT_EQ(cardTitles(view.columnList(2)), QStringList{})
        << "no create placeholder without the dialog";
}

// The sort panel, the editor and the list dialogs as drawn.
TEST_F(TaskBoardScreens, SortPanelEditorAndListDialogs) {
    cubit.emit(screenState());
    auto* page = new TaskBoardPage(services, &window);
    page->resize(window.size());
    window.show();
    settle();
    QWidget* panel = TaskBoardSortingButtons::openSortSelect(cubit, QStringLiteral("50"), page,
                                                             QRect(20, 80, 40, 20));
    ASSERT_TRUE(panel);
    settle();
    save(*panel, "sort_panel");
    panel->close();

    // No board is passed, so the dialog creates one. The returned task is kept while the dialog is
    // open.
    auto editor = showTaskBoardEditDialog(page, services, std::nullopt);
    settle();
    auto* dialog = window.findChild<CorvantaDialog*>(QStringLiteral("taskBoardEditDialog"));
    ASSERT_TRUE(dialog);
    QWidget* saveButton = nullptr;
    for (QWidget* w : dialog->actionWidgets())
        if (w->objectName() == QLatin1String("taskBoardSave")) saveButton = w;
    ASSERT_TRUE(saveButton);
    EXPECT_FALSE(saveButton->isEnabled()) << "no library, type or fields yet";
    EXPECT_EQ(saveButton->toolTip(), corvanta::tr("alerts.required"));
    save(*dialog, "editor_new");
    // Closed before the next dialog opens, because both are looked up by the same object name.
    dialog->reject();
    settle();

    // The same dialog given a board edits it, and this is the case that offers deletion.
    auto edit = showTaskBoardEditDialog(page, services, screenBoard());
    settle();
    dialog = window.findChild<CorvantaDialog*>(QStringLiteral("taskBoardEditDialog"));
    ASSERT_TRUE(dialog);
    bool deleteOffered = false;
    for (QWidget* w : dialog->actionWidgets())
        deleteOffered = deleteOffered || w->objectName() == QLatin1String("taskBoardDelete");
    EXPECT_TRUE(deleteOffered);
    save(*dialog, "editor_edit");
    dialog->reject();
    settle();

    // The user administers no connection but does administer library L1, to which the board
    // belongs, so the board has to be listed by its library alone.
    services.adminTenantIds = [] { return QStringList(); };
    services.adminDriveIds = [] { return QStringList{"L1"}; };
    auto list = showTaskBoardListDialog(page, services, TaskBoardListDialogType::manage);
    settle();
    dialog = window.findChild<CorvantaDialog*>(QStringLiteral("taskBoardListDialog"));
    ASSERT_TRUE(dialog);
    auto* boards = dialog->findChild<QListWidget*>(QStringLiteral("taskBoardList"));
    ASSERT_TRUE(boards);
    EXPECT_EQ(boards->count(), 1);
    // Each board is a library row titled with its name.
    auto* row = qobject_cast<DocLibListTile*>(boards->itemWidget(boards->item(0)));
    ASSERT_TRUE(row);
    // The row widget and the list item carry the same accessible text, whichever of the two
    // assistive tools read.
    EXPECT_EQ(row->accessibleName(), boards->item(0)->data(Qt::AccessibleTextRole).toString());
    EXPECT_FALSE(row->accessibleName().isEmpty());
    save(*dialog, "list_dialog_manage");
    dialog->reject();
    settle();
    // The search finds "Invoice approval" although the case differs.
    EXPECT_EQ(boardsMatching(cubit.state().boards, "invoice").size(), 1u);
    EXPECT_TRUE(boardsMatching(cubit.state().boards, "zzz").empty());
}

// A new board's type choices follow the chosen place: a library offers its own types, not the
// connection-wide ones the first choice offered, and the connection offers those again.
TEST_F(TaskBoardScreens, TheEditorsTypeChoicesFollowTheChosenLibrary) {
    // Declared before the cubit that uses its store, so that it is destroyed after it.
    test::TempHydratedStore temp;
    DocumentLibrariesCubit libraries{*temp.store, clock, DocumentLibraryServices{}};
    DocumentLibrariesState known;
    TenantInfo connection;
    connection.tenantId = QStringLiteral("T1");
    connection.displayName = QStringLiteral("Contoso");
    connection.key = QStringLiteral("SP");
    connection.isPrimary = true;
    known.connections = std::vector<TenantInfo>{connection};
    DocumentLibraryInfo invoices;
    invoices.lib.id = QStringLiteral("L1");
    invoices.lib.name = QStringLiteral("Invoices");
    invoices.site.id = QStringLiteral("S1");
    invoices.site.displayName = QStringLiteral("Finance");
    invoices.tenantId = QStringLiteral("T1");
    // One connection and one library inside it, so the place picker below has exactly two entries.
    known.myLibraries = {invoices};
    libraries.emit(known);
    services.pickers.registry = &libraries;
    services.pickers.clock = &clock;
    services.pickers.adminTenants = [connection]() -> QCoro::Task<std::vector<TenantInfo>> {
        co_return std::vector<TenantInfo>{connection};
    };
    services.pickers.ownedLibraryIds = [] { return QStringList{"L1"}; };
    // Without a library the type belongs to the whole connection; with one it belongs to that
    // library.
    const auto type = [](int id, const char* name, std::optional<QString> library) {
        BackEndDocumentTypeResult t;
        t.documentTypeId = id;
        t.name = QString::fromUtf8(name);
        t.tenantId = QStringLiteral("T1");
        t.documentLibraryGuid = library;
        t.isTenantGlobal = !library;
        return t;
    };
    services.documentTypes.libraryIds = [] { return QStringList{"L1"}; };
    services.documentTypes.load =
        [type](QStringList, bool) -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
        // Both types come back whatever was asked, so narrowing them to the chosen place is left
        // to the editor.
        co_return std::vector<BackEndDocumentTypeResult>{type(1, "Receipt", std::nullopt),
                                                         type(2, "Invoice", "L1")};
    };
    window.show();
    auto editor = showTaskBoardEditDialog(&window, services, std::nullopt);
    auto* dialog = window.findChild<CorvantaDialog*>(QStringLiteral("taskBoardEditDialog"));
    ASSERT_TRUE(dialog);
    auto* place = dialog->findChild<DocumentLibraryDropdown*>(QStringLiteral("taskBoardLibrary"));
    ASSERT_TRUE(place);
    // More than one type selector may exist in the dialog; hidden ones are left out, so the result
    // is what the user can pick from now.
    const auto offeredTypes = [&] {
        QStringList names;
        for (auto* select :
             dialog->findChildren<DocumentTypeSelect*>(QStringLiteral("taskBoardDocumentType")))
            if (!select->isHidden())
                for (const auto& t : select->items()) names << t.name;
        return names;
    };
    // The place picker loads on its own, so picking has to wait for the connection and the
    // library.
    ASSERT_TRUE(waitUntil([&] { return !place->loading() && place->items().size() == 2; }));
    // Finds an entry by its kind instead of relying on the order of the picker.
    const auto indexOf = [&](bool wholeConnection) {
        for (size_t i = 0; i < place->items().size(); ++i)
            if (place->items()[i].isTenantItem == wholeConnection) return int(i);
        return -1;
    };
    place->pick(indexOf(true));
    EXPECT_TRUE(waitUntil([&] { return offeredTypes() == QStringList{"Receipt"}; }))
        << offeredTypes().join(',').toStdString();
    place->pick(indexOf(false));
    EXPECT_TRUE(waitUntil([&] { return offeredTypes() == QStringList{"Invoice"}; }))
        << "a library board offered " << offeredTypes().join(',').toStdString();
    save(*dialog, "editor_library_types");
    // Going back shows that the first choice's types are offered again and not lost with the
    // switch.
    place->pick(indexOf(true));
    EXPECT_TRUE(waitUntil([&] { return offeredTypes() == QStringList{"Receipt"}; }))
        << offeredTypes().join(',').toStdString();
    // Closed while the library cubit of this test is still alive, since the dialog's pickers point
    // to it.
    dialog->reject();
    settle();
}

// An import error shows over the page; a narrow window scrolls the toolbar instead of cutting
// it.
TEST_F(TaskBoardScreens, ImportErrorAndNarrowToolbar) {
    InAppNotificationUtils notifications;
    notifications.setSink(&toasts);
    TaskBoardServices holder;
    holder.notifications = &notifications;
    holder.backend = nullptr;
    // This test needs a cubit that can report errors, and the fixture's own one was built without
    // notifications.
    TaskBoardCubit importing(std::move(holder));
    importing.emit(screenState());
    // Exchanged before the page is built, because the page connects to the cubit it finds at that
    // time.
    services.cubit = &importing;
    auto* page = new TaskBoardPage(services, &window);
    page->resize(window.size());
    window.show();
    settle();
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.csv");
    test::writeFile(path, "markup,Status\r\nx,y\r\n");
    // Without a backend nothing is created; the file is still checked and refused first.
    test::runTask(importing.importTasksFromFile(path));
    settle();
    // The toasts run on the fake clock, so their entrance moves just when the test advances it.
    clock.advance(std::chrono::milliseconds(600));  // the toast's entrance
    settle();
    ASSERT_TRUE(toasts.lastShown()) << "the refusal is shown";
    save(window, "import_error");
    save(*toasts.lastShown(), "import_error_toast");

    window.resize(400, 720);
    // The page is in no layout of the window and has to be resized by hand along with it.
    page->resize(window.size());
    settle();
    auto* scroll = page->toolbar()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // A maximum above 0 means that the row is wider than the visible part, so it can be scrolled.
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0) << "the toolbar scrolls";
    save(window, "narrow");
}

// A board of a whole connection: the library filter offers the libraries of the board's
// connection and of the connections its type adds, and a choice narrows the board. Beside the
// board stands the transfers panel, and the program's toolbar shows on wide windows only,
// checked again whenever the window's width crosses the breakpoint.
TEST_F(TaskBoardScreens, FilterOfTheTypesConnectionsTransfersAndTheToolbarsWidth) {
    test::TempHydratedStore temp;
    DocumentLibrariesCubit libraries{*temp.store, clock, DocumentLibraryServices{}};
    DocumentLibrariesState known;
    // The list is optional, so an empty one is put in first; the loop then adds to it through the
    // pointer.
    known.connections = std::vector<TenantInfo>{};
    for (const char* id : {"T1", "T2", "T3"}) {
        TenantInfo c;
        c.tenantId = QString::fromLatin1(id);
        c.displayName = QStringLiteral("Connection ") + c.tenantId;
        c.key = QStringLiteral("SP");
        c.isPrimary = c.tenantId == QLatin1String("T1");
        known.connections->push_back(c);
    }
    libraries.emit(known);
    QStringList asked;
    services.pickers.registry = &libraries;
    services.pickers.selectionItems =
        [&asked](QString tenant) -> QCoro::Task<std::vector<LibrarySelectionItem>> {
        // Notes each connection asked for and answers with one library, so three items in the
        // filter mean that all three connections have answered.
        asked << tenant;
        LibrarySelectionItem item;
        item.tenantId = tenant;
        item.id1 = QStringLiteral("lib-") + tenant;
        item.title = QStringLiteral("Library of ") + tenant;
        co_return std::vector<LibrarySelectionItem>{item};
    };
    services.appToolbar = [](QWidget* parent) {
        auto* bar = new QWidget(parent);
        bar->setObjectName(QStringLiteral("appToolbar"));
        bar->setMinimumSize(40, 20);
        return bar;
    };
    services.transfersView = [](QWidget* parent) {
        auto* panel = new QWidget(parent);
        panel->setObjectName(QStringLiteral("transfersPanel"));
        panel->setFixedWidth(280);
        return panel;
    };
    TaskBoardState state = screenState();
    // Turns the fixture's board into one of the whole connection: flag set and no library id.
    state.selectedBoard->libraryInfo = TenantLibraryInfo{true, "T1", std::nullopt};
    state.selectedBoard->documentType->documentLibraryGuid.reset();
    // The space after the comma is deliberate input: the second id has to arrive as T3 without it.
    state.selectedBoard->documentType->additionalTenants = QStringLiteral("T2, T3");
    state.boards = {*state.selectedBoard};
    cubit.emit(state);
    auto* page = new TaskBoardPage(services, &window);
    page->resize(window.size());
    window.show();
    settle();
    LibrarySelectionMultiDropdown* filter = page->toolbar()->libraryFilterDropdown();
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(waitUntil([&] { return filter->items().size() == 3; }));
    // The board's own connection comes first, then the added ones in the order of the string.
    EXPECT_EQ(asked, (QStringList{"T1", "T2", "T3"}));
    // The filter is one field in the toolbar, as tall as the board picker's beside it, before
    // and after a choice: no caption or chips squeezed in below it.
    const auto* boards =
        page->findChild<CorvantaSearchDropdown*>(QStringLiteral("taskBoardSelect"));
    ASSERT_NE(boards, nullptr);
    const auto expectWhole = [&] {
        const QWidget* field = filter->dropdown()->field();
        EXPECT_EQ(field->height(), boards->field()->height());
        // The field's rectangle is mapped into the filter's coordinates, so a field pushed partly
        // out of the filter fails here even if its height is right.
        EXPECT_TRUE(
            filter->rect().contains(QRect(field->mapTo(filter, QPoint(0, 0)), field->size())));
        EXPECT_EQ(filter->height(), field->height());
    };
    expectWhole();
    // Index 1 is the library of T2, the second connection asked.
    filter->choose({1});
    settle();
    expectWhole();
    ASSERT_EQ(cubit.state().libraryFilter.size(), 1u);
    EXPECT_EQ(cubit.state().libraryFilter[0]->id1, "lib-T2");
    auto* panel = page->findChild<QWidget*>(QStringLiteral("transfersPanel"));
    ASSERT_NE(panel, nullptr);
    // Asks about visibility up to the window, so a hidden holder around the panel counts as hidden
    // too.
    EXPECT_TRUE(panel->isVisibleTo(&window));
    QWidget* bar = page->toolbar()->appToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisibleTo(&window));
    save(window, "library_filter_wide");

    // Narrow: no toolbar, no panel; wide again: both, without any change of the board.
    for (const auto& [width, wide] : {std::pair{700, false}, std::pair{1280, true}}) {
        SCOPED_TRACE(width);
        // The width 700 lies below the breakpoint and 1280 above it, so each round crosses it
        // once.
        window.resize(width, 720);
        page->resize(window.size());
        settle();
        EXPECT_EQ(bar->isVisibleTo(&window), wide);
        EXPECT_EQ(panel->isVisibleTo(&window), wide);
    }
}

namespace {

class TaskBoardIndicatorTest : public test::BackendPeerTest {};

}  // namespace

// The indicator checks at start and every 20 seconds while it lives, and stops with it.
TEST_F(TaskBoardIndicatorTest, PollsWhileShown) {
    // Sends the client's requests to the local peer instead of a real host.
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            peer.host());
    test::FakeBackendConnections connections;
    // Library L1 on connection T1 is the one that screenBoard() uses.
    connections.drives = {{"L1", "T1"}};
    test::FakeBackendTokens tokens;
    test::FakeClock clock;
    BackendClient client(connections, tokens, clock);
    peer.setScenario({{"indexing", {"L1"}}});
    TaskBoardCubit cubit{TaskBoardServices{}};
    TaskBoardState s;
    s.selectedBoard = screenBoard();
    cubit.emit(s);
    TaskBoardScreenServices services;
    services.cubit = &cubit;
    services.clock = &clock;
    services.backend = &client;
    // Created without a parent, so the test alone decides when it is deleted.
    auto* indicator = new TaskboardIndexingIndicator(services);
    // The clock has not moved yet, so this first check is the one made at the start.
    ASSERT_TRUE(waitUntil([&] { return indicator->checks() == 1; }));
    EXPECT_TRUE(indicator->indexing());
    // The answer changes now, but the indicator cannot know before its next check.
    peer.setScenario({{"indexing", json::array()}});
    // 19 seconds bring no check; the one second added after that makes 20 and brings the second.
    clock.advance(std::chrono::seconds(19));
    EXPECT_EQ(indicator->checks(), 1);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return indicator->checks() == 2; }));
    EXPECT_FALSE(indicator->indexing());
    // Counted at the peer, because the indicator's own counter is gone once it is deleted.
    const int asked = int(peer.requests().size());
    delete indicator;
    // Long enough for three more checks, had the timer outlived the indicator.
    clock.advance(std::chrono::seconds(60));
    QCoreApplication::processEvents();
    EXPECT_EQ(int(peer.requests().size()), asked) << "no check after it is gone";
}
