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

#include "features/smart_chat/widget/cv_chat.h"
#include "features/smart_search/widgets/filter/chip_list.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "support/transfer_cubits.h"

namespace corvanta::test {
namespace {

// A list under test: the widget that holds it, its view, the model its delegate draws (below a
// filter, the one filtered), and how to take its rows away.
struct ShownList {
    std::unique_ptr<QWidget> holder;
    QAbstractItemView* view = nullptr;
    QAbstractItemModel* model = nullptr;
    std::function<void()> empty;
};

class ItemViewRows : public testing::Test, public TransferCubits {
public:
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
    const char* name;
    std::function<ShownList(ItemViewRows&)> make;
};

const ListCase kLists[] = {
    {"transfers",
     [](ItemViewRows& t) {
         auto list = std::make_unique<FileUploadList>(t.actions(), false);
         FileUploadList* shown = list.get();
         const QStringList names{QStringLiteral("Contract 001.pdf"), QStringLiteral("Offer.docx"),
                                 QStringLiteral("Site photo.jpg")};
         for (const QString& name : names) t.addUpload(name);
         shown->rebuild();
         return ShownList{std::move(list), shown->view(), shown->model(), [&t, shown, names] {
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
         return ShownList{std::move(chips), shown, shown->model(),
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
         message.text = QStringLiteral("How many invoices came in 2023?");
         shown->setMessages({message});
         return ShownList{std::move(chat), shown->view(), shown->model(),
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
         return ShownList{std::move(records), shown->view(), shown->model(),
                          [shown] { shown->model()->setRows({}); }};
     }},
};

// Whether the delegate drew anything for `index` on a clear picture.
bool paints(QAbstractItemView& view, const QModelIndex& index) {
    QImage picture(300, 80, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        QStyleOptionViewItem option;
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
    SCOPED_TRACE(what);
    QAbstractItemDelegate* delegate = view.itemDelegate();
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 80);
    option.widget = &view;
    option.font = view.font();
    delegate->sizeHint(option, index);
    EXPECT_FALSE(paints(view, index));
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), view.viewport()->mapToGlobal(QPoint(10, 10)));
    delegate->helpEvent(&help, &view, option, index);
    EXPECT_FALSE(QToolTip::isVisible() && !QToolTip::text().isEmpty())
        << QToolTip::text().toStdString();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
                        view.viewport()->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    delegate->editorEvent(&release, const_cast<QAbstractItemModel*>(&model), option, index);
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
    ShownList list = GetParam().make(*this);
    list.holder->resize(320, 600);
    list.holder->show();
    QApplication::processEvents();
    QAbstractItemView& view = *list.view;
    const QAbstractItemModel& model = *list.model;
    ASSERT_GT(model.rowCount(), 0);

    // The mouse resting below the rows: the view asks its delegate with an invalid index.
    const QPoint blank(view.viewport()->width() / 2, view.viewport()->height() - 5);
    ASSERT_FALSE(view.indexAt(blank).isValid());
    QHelpEvent rest(QEvent::ToolTip, blank, view.viewport()->mapToGlobal(blank));
    QApplication::sendEvent(view.viewport(), &rest);
    askAbout(view, model, QModelIndex(), "the blank part");

    // A row taken while it was there and asked about after the rows went.
    const QModelIndex last = model.index(model.rowCount() - 1, model.columnCount() - 1);
    ASSERT_TRUE(last.isValid());
    list.empty();
    QApplication::processEvents();
    ASSERT_LE(model.rowCount(), last.row());
    askAbout(view, model, last, "a row that went");
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(Lists, ItemViewRowsOf, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace corvanta::test
