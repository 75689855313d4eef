// The properties dialog shown for a type of 200 fields with values, to its first frame, against a
// plain scroll area of as many label and line-edit rows as the dialog built for it (a window's
// height of rows and more, not all 200; the others are built in slices after that frame, so
// neither side lets the event loop run before its frame is drawn); splitting 10,000 value
// suggestions against sorting them by their lower-cased value, the key taken once per suggestion.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_ui/auto_form_builder.h"
#include "features/properties/widget/properties_parts.h"
#include "floor_ratio.h"
#include "utils/backend/backend_client.h"

using namespace corvanta;

namespace {

constexpr int kPropertiesFields = 200;

BackEndDocumentTypeResult benchType() {
    BackEndDocumentTypeResult type;
    type.name = QStringLiteral("Invoice");
    type.documentTypeId = 10;
    type.tagGroups = {{QStringLiteral("Invoice data"), QStringLiteral("g"), 0}};
    for (int i = 0; i < kPropertiesFields; ++i) {
        BackEndCustomFieldOrder order;
        order.order = i;
        order.groupGuid = QStringLiteral("g");
        order.customField.customFieldId = 1000 + i;
        order.customField.customFieldName = QStringLiteral("Field %1").arg(i);
        // Text, date and select fields in turn.
        order.customField.typeNumber = i % 3 == 0 ? 0 : i % 3 == 1 ? 4 : 7;
        order.customField.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{
            {QStringLiteral("Open"), std::nullopt, 0, 1, std::nullopt},
            {QStringLiteral("Paid"), std::nullopt, 1, 2, std::nullopt}};
        type.customFields.push_back(order);
    }
    return type;
}

// The values a fake client answers: one per field.
QVariantMap benchValues() {
    QVariantMap values;
    for (int i = 0; i < kPropertiesFields; ++i)
        values[fieldKey(1000 + i)] = i % 3 == 0 ? QVariant(QStringLiteral("ACME %1").arg(i))
                                     : i % 3 == 1
                                         ? QVariant(QDateTime(QDate(2024, 5, 17), QTime(0, 0)))
                                         : QVariant(QStringLiteral("Open"));
    return values;
}

// Shows the window, lays it out and draws its first frame. The event loop does not run: the
// dialog builds its further rows in slices of time from its next turns on, so their number would
// depend on the machine's speed.
void showFirstFrame(QWidget& w) {
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(1200, 800);
    w.show();
    w.layout()->activate();
    benchmark::DoNotOptimize(w.grab());
}

// The floor: `rows` rows of a label and a line edit in a plain scroll area.
double plainRowsSeconds(int rows) {
    return bench::medianSeconds(7, [&] {
        QWidget window;
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        auto* form = new QFormLayout(body);
        for (int i = 0; i < rows; ++i)
            form->addRow(QStringLiteral("Field %1").arg(i),
                         new QLineEdit(QStringLiteral("ACME %1").arg(i)));
        scroll->setWidget(body);
        (new QVBoxLayout(&window))->addWidget(scroll);
        showFirstFrame(window);
    });
}

void BM_PropertiesDialog200Fields(benchmark::State& state) {
    PropertiesArgs args;
    args.docLibId = QStringLiteral("L1");
    args.docType = benchType();
    args.initialValues = benchValues();
    bench::IterationTimes times;
    int fields = 0;
    for (auto _ : state) {
        times.start();
        PropertiesViewCubit cubit(args, PropertiesServices{});
        QCoro::Task<void> load = cubit.init();
        PropertiesDialog dialog(cubit, PropertiesDialogServices{}, false);
        showFirstFrame(dialog);
        times.stop(state);
        // The rows whose controls the dialog built; the others stand in until scrolled to. The
        // row class declares no meta-object, so a typed child search would return every widget.
        fields = 0;
        for (const QWidget* w : dialog.findChildren<QWidget*>())
            if (const auto* f = dynamic_cast<const AutoFormBuilderField*>(w); f && f->isBuilt())
                ++fields;
        state.counters["fields_built"] = fields;
    }
    times.reportRatio(state, "ratio", plainRowsSeconds(fields));
}

std::vector<BackEndTagSuggestion> benchSuggestions() {
    std::vector<BackEndTagSuggestion> out;
    out.reserve(10'000);
    for (int i = 0; i < 10'000; ++i)
        out.push_back({i % 10 == 0 ? QStringLiteral("Nord %1,Süd %1,West").arg(i)
                                   : QStringLiteral("Customer %1").arg(10'000 - i),
                       std::nullopt, std::nullopt});
    return out;
}

void BM_SplitTenThousandSuggestions(benchmark::State& state) {
    const auto suggestions = benchSuggestions();
    // The floor: sorting them by their lower-cased value, taken once per suggestion.
    const double floor = bench::medianSeconds(9, [&] {
        std::vector<std::pair<QString, const BackEndTagSuggestion*>> keyed;
        keyed.reserve(suggestions.size());
        for (const auto& s : suggestions) keyed.emplace_back(s.value.toLower(), &s);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<BackEndTagSuggestion> sorted;
        sorted.reserve(keyed.size());
        for (const auto& k : keyed) sorted.push_back(*k.second);
        benchmark::DoNotOptimize(sorted.data());
    });
    bench::IterationTimes times;
    for (auto _ : state) {
        auto copy = suggestions;
        times.start();
        auto split = BackendClient::splitSuggestions(std::move(copy), QString());
        benchmark::DoNotOptimize(split.data());
        times.stop(state);
    }
    times.reportRatio(state, "ratio_to_sort", floor);
}

BENCHMARK(BM_PropertiesDialog200Fields)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitTenThousandSuggestions)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
