// The document chat and the histories against bare Qt, on the offscreen platform:
//  - a document chat of 10,000 messages from the backend peer, shown, plus one pushed message
//    shown, against fetching the same history with the client and showing its texts in a bare
//    QListView with word wrap;
//  - the metadata history of 1,000 revisions of 5 changes each against a bare QListView of the
//    same lines (a header per revision and a line per change);
//  - grouping 50,000 changes of a history answer by revision (parse and read the records)
//    against a plain parse of the answer's text.
// Each prints "ratio" (median of ours over the median of the floor); the targets are at most 3
// for the screens and at most 2 for the grouping.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QStringListModel>

#include "brief_run.h"
#include "features/document_chat/widget/chat_dialog.h"
#include "features/history/widget/history_dialog.h"
#include "floor_ratio.h"
#include "lazy_floor.h"
#include "peers/backend/backend_peer.h"
#include "support/fake_backend.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/service_settings.h"

using namespace corvanta;
using nlohmann::json;

namespace {

const int kSharingBenchMessages = bench::fullOrBrief(10000, 200);
const int kSharingBenchRevisions = bench::fullOrBrief(1000, 40);
constexpr int kSharingBenchChanges = 5;
const int kSharingBenchEntries = bench::fullOrBrief(50000, 2000);
const QSize kSharingBenchSize(900, 700);

void sharingBenchDraw(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&image);
}

QListView* sharingBenchBareList(const QStringList& texts) {
    auto* view = new QListView;
    view->setWordWrap(true);
    view->setUniformItemSizes(false);
    view->setModel(new QStringListModel(texts, view));
    view->resize(kSharingBenchSize);
    view->show();
    view->scrollToBottom();
    return view;
}

void BM_DocumentChatShowsHistoryAndPush(benchmark::State& state) {
    test::BackendPeer peer;
    ServiceSettings::instance().setOverride(QLatin1String(BackendClient::kHostSetting),
                                            peer.host());
    test::FakeBackendConnections connections;
    connections.list = {test::backendConnection("T1", "", "me@x.test", true)};
    connections.drives = {{"L1", "T1"}};
    test::FakeBackendTokens tokens;
    SystemClock clock;
    BackendClient client{connections, tokens, clock};
    peer.call("/messages/publish",
              {{"documentId", "doc-1"},
               {"content", "Please check the amount of the invoice before it is paid, message"},
               {"sender", {{"uPN", "ben@x.test"}, {"userName", "Ben"}}},
               {"times", kSharingBenchMessages}});

    // The chat lays out lazily: the floor lays out only the messages in sight (the old floor,
    // every message, is printed beside as ratio_to_eager_list). Its runs alternate with the
    // chat's, since both are mostly the peer's answer, which comes faster as the peer warms up:
    // floor runs all taken first came out slower than the chat's for that alone.
    const auto floorRun = [&](bool lazy) {
        return bench::medianSeconds(1, [&] {
            std::vector<BackEndMessage> history =
                test::runTask(client.getMessages("doc-1", "L1", std::nullopt));
            QStringList texts;
            texts.reserve(qsizetype(history.size()) + 1);
            for (const BackEndMessage& m : history) texts << m.content;
            if (lazy) texts = bench::textsInSight(texts, kSharingBenchSize, true);
            QListView* view = sharingBenchBareList(texts);
            sharingBenchDraw(view);
            auto* model = static_cast<QStringListModel*>(view->model());
            model->insertRows(model->rowCount(), 1);
            model->setData(model->index(model->rowCount() - 1), QStringLiteral("one more"));
            view->scrollToBottom();
            sharingBenchDraw(view);
            delete view;
        });
    };
    std::vector<double> eager;
    std::vector<double> floor;
    bench::IterationTimes times;
    for (auto _ : state) {
        eager.push_back(floorRun(false));
        floor.push_back(floorRun(true));
        times.start();
        auto* page =
            new ChatPage(client, {"doc-1", "L1", std::nullopt, "me@x.test", "Invoice", {}});
        page->resize(kSharingBenchSize);
        page->show();
        test::waitUntil([&] { return int(page->entries().size()) == kSharingBenchMessages; },
                        60000);
        sharingBenchDraw(page);
        BackEndMessage push;
        push.content = QStringLiteral("one more");
        push.upnSender = QStringLiteral("ben@x.test");
        push.sent = QDateTime::currentDateTimeUtc();
        Q_EMIT client.messagePublished(QStringLiteral("doc-1"), push);
        sharingBenchDraw(page);
        times.stop(state);
        delete page;
    }
    times.reportRatio(state, "ratio", bench::median(floor));
    times.reportRatio(state, "ratio_to_eager_list", bench::median(eager));
}

BackendClient::TagHistory sharingBenchHistory(int revisions) {
    BackendClient::TagHistory history;
    const QDateTime start = QDateTime::fromString("2024-01-01T08:00:00Z", Qt::ISODate);
    for (int r = 0; r < revisions; ++r) {
        std::vector<BackEndTagHistory> entries;
        for (int c = 0; c < kSharingBenchChanges; ++c) {
            BackEndTagHistory e;
            e.changedByUserUpn = r % 2 ? "ben@x.test" : "anna@x.test";
            e.changedByUser = r % 2 ? "Ben Berger" : "Anna Albers";
            e.createdTime = start.addSecs(3600LL * r);
            e.documentId = "doc-1";
            e.revision = r;
            if (c == 0 && r % 10 == 3) {
                e.value = QStringLiteral("Invoice %1.pdf -> Invoice %2.pdf\n/Invoices -> /Paid")
                              .arg(r)
                              .arg(r + 1);
            } else {
                e.customFieldId = c;
                e.type = QStringLiteral("string");
                e.customFieldName = QStringLiteral("Field %1").arg(c);
                e.value = QStringLiteral("value %1 of revision %2").arg(c).arg(r);
            }
            entries.push_back(std::move(e));
        }
        history.push_back({r, std::move(entries)});
    }
    return history;
}

void BM_MetaHistoryShowsRevisions(benchmark::State& state) {
    const BackendClient::TagHistory history = sharingBenchHistory(kSharingBenchRevisions);
    QStringList lines;
    for (const auto& [revision, entries] : history) {
        lines << QStringLiteral("%1. %2 %3 %4")
                     .arg(revision)
                     .arg(entries.front().changedByUser, entries.front().changedByUserUpn,
                          entries.front().createdTime.toString(Qt::ISODate));
        for (const BackEndTagHistory& e : entries) lines << e.customFieldName + "  " + e.value;
    }
    // The history builds its revisions a page at a time: the floor lays out only the lines in
    // sight (the old floor, every line, is printed beside as x_ratio_to_whole_list).
    const auto floorOf = [&](const QStringList& texts) {
        return bench::medianSeconds(5, [&] {
            QListView* view = sharingBenchBareList(texts);
            view->scrollToTop();
            sharingBenchDraw(view);
            delete view;
        });
    };
    const double whole = floorOf(lines);
    const double floor = floorOf(bench::textsInSight(lines, kSharingBenchSize, false));
    bench::IterationTimes times;
    for (auto _ : state) {
        times.start();
        auto* meta = new MetaHistory;
        meta->resize(kSharingBenchSize);
        meta->show();
        meta->setHistory(history, QStringLiteral("L1"));
        sharingBenchDraw(meta);
        times.stop(state);
        delete meta;
    }
    times.reportRatio(state, "ratio", floor);
    times.reportRatio(state, "x_ratio_to_whole_list", whole);
}

void BM_TagHistoryGroups(benchmark::State& state) {
    json changes = json::array();
    for (int i = 0; i < kSharingBenchEntries; ++i)
        changes.push_back({{"changedByUserUpn", "anna@x.test"},
                           {"createdTime", "2024-03-05T13:07:00Z"},
                           {"documentId", "doc-1"},
                           {"customFieldId", i % 7},
                           {"type", "string"},
                           {"customFieldName", "Field " + std::to_string(i % 7)},
                           {"value", "value " + std::to_string(i)},
                           {"revision", i / kSharingBenchChanges},
                           {"changedByUser", "Anna Albers"}});
    const std::string text = json{{"tagsHistory", changes}}.dump();
    const double floor =
        bench::medianSeconds(7, [&] { benchmark::DoNotOptimize(json::parse(text)); });
    bench::IterationTimes times;
    std::size_t groups = 0;
    for (auto _ : state) {
        times.start();
        const json answer = json::parse(text);
        groups = BackendClient::groupTagHistory(answer.at("tagsHistory")).size();
        times.stop(state);
    }
    state.counters["revisions"] = double(groups);
    times.reportRatio(state, "ratio", floor);
}

BENCHMARK(BM_DocumentChatShowsHistoryAndPush)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaHistoryShowsRevisions)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(5, 1))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagHistoryGroups)
    ->UseManualTime()
    ->Iterations(bench::fullOrBrief(7, 1))
    ->Unit(benchmark::kMillisecond);

}  // namespace
