// The AI chat's views and store against bare Qt and the disk, on the offscreen platform:
//  - CvChat showing 5,000 messages (half of them Markdown answers) against a bare QListView with
//    word wrap over the same texts: build, lay out, draw the newest page;
//  - 2,000 tokens streamed into the newest answer, each drawn, against appending each to a text
//    broken into lines by a QTextLayout and drawing the lines in sight;
//  - the threads panel with 2,000 threads against a bare QListView of their titles;
//  - saveMessageToChat on a store of 500 threads of 40 messages against writeAndSync of the
//    store's text.
// Each prints "ratio" (median of ours over the median of the floor); the target is at most 3.
// The views lay out lazily, so their floors lay out only as many texts as the view shows rows;
// the list views' ratios to a list laying out every text are printed beside
// (ratio_to_eager_list).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStaticText>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextLayout>

#include "brief_run.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/widget/cv_chat.h"
#include "features/smart_chat/widget/smart_chats_panel.h"
#include "floor_ratio.h"
#include "lazy_floor.h"
#include "support/fake_chat_client.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/preferences_store.h"

using namespace corvanta;

namespace {

const int kChatBenchMessages = bench::fullOrBrief(5000, 200);
const int kChatBenchTokens = bench::fullOrBrief(2000, 100);
const int kChatBenchThreads = bench::fullOrBrief(2000, 100);
const int kChatBenchStoreThreads = bench::fullOrBrief(500, 20);
constexpr int kChatBenchStoreMessages = 40;
const QSize kChatBenchSize(900, 700);
// The width of an answer's text in the chat at that size.
constexpr int kChatBenchTextWidth = 620;

QString chatBenchText(int i) {
    if (i % 2)
        return QStringLiteral(
                   "In %1 **%2** invoices came in.\n\n- [Invoice "
                   "%2](https://x.test/?chunkId=c%2)\n- "
                   "a second point with some more words to wrap around the bubble")
            .arg(2000 + i % 25)
            .arg(i);
    return QStringLiteral("How many invoices came in %1? Please list the ones above %2 EUR.")
        .arg(2000 + i % 25)
        .arg(i);
}

std::vector<CvChatMessage> chatBenchMessages(int count) {
    std::vector<CvChatMessage> newestFirst;
    newestFirst.reserve(count);
    for (int i = count - 1; i >= 0; --i) {
        CvChatMessage m;
        m.id = QString::number(i);
        m.authorId = i % 2 ? QStringLiteral("boot") : QStringLiteral("0");
        m.kind = i % 2 ? CvChatMessage::Kind::markdown : CvChatMessage::Kind::text;
        m.text = chatBenchText(i);
        newestFirst.push_back(std::move(m));
    }
    return newestFirst;
}

CvChatOptions chatBenchOptions() {
    CvChatOptions options;
    options.currentUserId = QStringLiteral("0");
    options.typingName = QStringLiteral("dorvik");
    return options;
}

void chatBenchDraw(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&image);
}

QListView* chatBenchBareList(const QStringList& texts) {
    auto* view = new QListView;
    view->setWordWrap(true);
    view->setUniformItemSizes(false);
    view->setModel(new QStringListModel(texts, view));
    view->resize(kChatBenchSize);
    view->show();
    view->scrollToBottom();
    return view;
}

QStringList chatBenchTexts(int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i) texts << chatBenchText(i);
    return texts;
}

// How many rows of `view` are in sight: as many as a floor lays out.
int chatBenchRowsInSight(const QListView* view) {
    int rows = 0;
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (view->visualRect(model->index(r, 0)).intersects(view->viewport()->rect())) ++rows;
    return rows;
}

void BM_CvChatShowsMessages(benchmark::State& state) {
    const auto messages = chatBenchMessages(kChatBenchMessages);
    const QStringList texts = chatBenchTexts(kChatBenchMessages);
    const auto floorOf = [](const QStringList& shown) {
        return bench::medianSeconds(5, [&] {
            QListView* view = chatBenchBareList(shown);
            chatBenchDraw(view);
            delete view;
        });
    };
    test::FakeClock clock;
    bench::IterationTimes times;
    int inSight = 0;
    for (auto _ : state) {
        times.start();
        CvChat chat(chatBenchOptions(), clock);
        chat.resize(kChatBenchSize);
        chat.show();
        chat.setMessages(messages);
        chatBenchDraw(&chat);
        times.stop(state);
        inSight = chatBenchRowsInSight(chat.view());
    }
    // The floor lays out the newest texts, as many as the chat shows.
    const double eager = floorOf(texts);
    const double floor = floorOf(texts.mid(texts.size() - inSight));
    state.counters["rows_in_sight"] = inSight;
    state.counters["floor_ms"] = floor * 1000;
    times.reportRatio(state, "ratio", floor);
    times.reportRatio(state, "ratio_to_eager_list", eager);
}

// The least a program streaming into the newest of the rows in sight does for each token: append
// it, break the answer's text into lines at a bubble's text width (the chat's at this size) and
// draw the lines in sight, the answer's last ones at the bottom and above them the rows before
// it, those laid out once. Seconds of one run.
double chatBenchStreamFloor(const QStringList& texts) {
    const QStringList shown =
        bench::textsInSight(texts, QSize(kChatBenchTextWidth, kChatBenchSize.height()), true);
    const QFont font = QApplication::font();
    std::vector<QStaticText> rows;
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        rows.emplace_back(shown[i]);
        rows.back().setTextWidth(kChatBenchTextWidth);
        rows.back().prepare(QTransform(), font);
    }
    return bench::medianSeconds(1, [&] {
        QString answer;
        for (int t = 0; t < kChatBenchTokens; ++t) {
            answer += QStringLiteral("word%1 ").arg(t);
            QTextLayout layout(answer, font);
            layout.beginLayout();
            qreal height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(kChatBenchTextWidth);
                line.setPosition({0, height});
                height += line.height();
            }
            layout.endLayout();
            QImage image(kChatBenchSize, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            qreal top = kChatBenchSize.height() - height;
            layout.draw(&painter, {0, top}, {}, QRectF(image.rect()));
            for (auto row = rows.rbegin(); row != rows.rend() && top > 0; ++row) {
                top -= row->size().height();
                painter.drawStaticText(QPointF(0, top), *row);
            }
        }
    });
}

void BM_CvChatStreamsTokens(benchmark::State& state) {
    auto messages = chatBenchMessages(200);
    const QStringList texts = chatBenchTexts(200);
    const QStringList inSight = bench::textsInSight(texts, kChatBenchSize, true);
    // The old floor, a bare word-wrapped list of the same rows whose newest row is set to the
    // answer, draws that row through the style's item text, which costs more than the chat's own
    // drawing of it; it is printed beside (ratio_to_list). The floors' runs alternate with the
    // chat's, so that a change of the machine's load meets all three alike.
    const auto listRun = [&] {
        return bench::medianSeconds(1, [&] {
            QListView* view = chatBenchBareList(inSight);
            auto* model = static_cast<QStringListModel*>(view->model());
            QString answer;
            for (int t = 0; t < kChatBenchTokens; ++t) {
                answer += QStringLiteral("word%1 ").arg(t);
                model->setData(model->index(model->rowCount() - 1), answer);
                chatBenchDraw(view->viewport());
            }
            delete view;
        });
    };
    std::vector<double> list;
    std::vector<double> floor;
    test::FakeClock clock;
    bench::IterationTimes times;
    for (auto _ : state) {
        list.push_back(listRun());
        floor.push_back(chatBenchStreamFloor(texts));
        CvChat chat(chatBenchOptions(), clock);
        chat.resize(kChatBenchSize);
        chat.show();
        chat.setMessages(messages);
        times.start();
        QString answer;
        for (int t = 0; t < kChatBenchTokens; ++t) {
            answer += QStringLiteral("word%1 ").arg(t);
            messages.front().text = answer;
            chat.setMessages(messages);
            chatBenchDraw(chat.view()->viewport());
        }
        times.stop(state);
    }
    state.counters["floor_ms"] = bench::median(floor) * 1000;
    times.reportRatio(state, "ratio", bench::median(floor));
    times.reportRatio(state, "ratio_to_list", bench::median(list));
}

void BM_ChatsPanelShowsThreads(benchmark::State& state) {
    test::FakeClock clock;
    test::FakeChatClient client;
    QStringList titles;
    for (int i = 0; i < kChatBenchThreads; ++i) {
        const QDateTime when = clock.now().addSecs(-3600LL * 7 * i);
        client.chats.push_back(
            {i + 1,
             QStringLiteral("Question %1 about the invoices of %2").arg(i).arg(when.date().year()),
             when, std::nullopt, QStringLiteral("d1")});
        titles << client.chats.back().title.value();
    }
    SmartChatHolderServices services;
    services.tenantOfDrive = [](const QString&) -> std::optional<QString> { return "t1"; };
    SmartChatCubit cubit(client, std::move(services), false);
    test::waitUntilDriving(clock, [&cubit] { return cubit.initialised(); });
    SmartChatScreenServices screens(cubit, clock);
    const auto floorOf = [](const QStringList& shown) {
        return bench::medianSeconds(5, [&] {
            QListView* view = chatBenchBareList(shown);
            view->resize(260, 700);
            chatBenchDraw(view);
            delete view;
        });
    };
    bench::IterationTimes times;
    int inSight = 0;
    for (auto _ : state) {
        times.start();
        SmartChatsPanel panel(screens, false);
        panel.resize(260, 700);
        panel.show();
        chatBenchDraw(&panel);
        times.stop(state);
        inSight = chatBenchRowsInSight(panel.list());
    }
    // The floor lays out the first titles, as many as the panel shows rows.
    const double eager = floorOf(titles);
    const double floor = floorOf(titles.mid(0, inSight));
    state.counters["rows_in_sight"] = inSight;
    state.counters["floor_ms"] = floor * 1000;
    times.reportRatio(state, "ratio", floor);
    times.reportRatio(state, "ratio_to_eager_list", eager);
}

void BM_SaveMessageToChat(benchmark::State& state) {
    QTemporaryDir dir;
    test::FakeClock clock;
    PreferencesStore preferences(dir.filePath("prefs.ini"));
    SmartChatStore store(preferences, clock);
    ChatStorageModel model;
    for (int t = 0; t < kChatBenchStoreThreads; ++t) {
        model.chats.push_back(
            {t + 1, QStringLiteral("Thread %1").arg(t), clock.now(), clock.now(), "d1"});
        auto& list = model.messages[t + 1];
        for (int m = 0; m < kChatBenchStoreMessages; ++m)
            list.push_back(
                m % 2 ? MessageModel::bot(chatBenchText(m),
                                          {SmartChatSourceDocument{
                                              "doc", "t1", "d1", std::nullopt, "a.pdf",
                                              QStringLiteral("https://x.test/a"),
                                              QStringLiteral("c1"), QStringLiteral("a\nb\nc")}})
                      : MessageModel::user(chatBenchText(m)));
    }
    store.write(model);
    const std::string text = model.toJson().dump();
    const double floor = bench::writeAndSyncSeconds(text);
    bench::IterationTimes times;
    int n = 0;
    for (auto _ : state) {
        times.start();
        store.saveMessage(1 + (n++ % kChatBenchStoreThreads),
                          MessageModel::user(QStringLiteral("one more")));
        times.stop(state);
    }
    state.counters["bytes"] = double(text.size());
    times.reportRatio(state, "ratio", floor);
}

BENCHMARK(BM_CvChatShowsMessages)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvChatStreamsTokens)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(3, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatsPanelShowsThreads)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMessageToChat)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(9, 1))
    ->Unit(benchmark::kMillisecond);

}  // namespace
