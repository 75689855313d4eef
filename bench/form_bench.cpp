// A form of 200 fields, two ways, each against 200 plain line edits doing the same (the floor):
// - "FirstPaint": what a user sees. The form sits in a scroll area in a window of a typical
//   size (1000 x 800) and is timed from building until the window's first paint; the floor is
//   the 200 line edits in the same scroll area in the same window. The auto form builds the
//   controls of the rows in sight only, so it also reports its ratio to a floor doing as much:
//   as many line edits as it built rows, and one empty stand-in as high as the other rows.
// - "AllLaidOut" (BM_PlainLineEdits, BM_AutoFormCustomFields, BM_MixedKitFields): every field
//   built and the whole column laid out, nothing shown; the auto form's rows are all built here
//   (their controls read), so this figure is the full cost of the form.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/toggle_buttons.h"
#include "floor_ratio.h"

using namespace corvanta;

namespace {

constexpr int kFields = 200;

void layOut(QWidget& form) {
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.layout()->activate();
    form.adjustSize();
}

// Shows a window of a typical size holding `fill`'s column in a scroll area and returns once the
// column has been painted (after calling `painted`, when given).
void showUntilFirstPaint(const std::function<void(QWidget& column, QVBoxLayout& rows)>& fill,
                         const std::function<void()>& painted = {}) {
    QWidget window;
    window.resize(1000, 800);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    outer->addWidget(area);
    auto* column = new QWidget;
    auto* rows = new QVBoxLayout(column);
    fill(*column, *rows);
    area->setWidget(column);
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) seen = true;
            return false;
        }
    } seen;
    column->installEventFilter(&seen);
    window.show();
    while (!seen.seen) QApplication::processEvents(QEventLoop::AllEvents);
    column->removeEventFilter(&seen);
    if (painted) painted();
}

void BM_PlainLineEditsFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        showUntilFirstPaint([](QWidget&, QVBoxLayout& rows) {
            for (int i = 0; i < kFields; ++i)
                rows.addWidget(new QLineEdit(QStringLiteral("value %1").arg(i)));
        });
    }
}

void BM_PlainLineEdits(benchmark::State& state) {
    for (auto _ : state) {
        QWidget form;
        auto* column = new QVBoxLayout(&form);
        for (int i = 0; i < kFields; ++i)
            column->addWidget(new QLineEdit(QStringLiteral("value %1").arg(i)));
        layOut(form);
        benchmark::DoNotOptimize(form.sizeHint());
    }
}

void BM_MixedKitFields(benchmark::State& state) {
    for (auto _ : state) {
        QWidget form;
        auto* column = new QVBoxLayout(&form);
        std::vector<std::unique_ptr<TokenController>> controllers;
        for (int i = 0; i < kFields; ++i) {
            switch (i % 5) {
                case 0: {
                    auto tags = std::make_unique<TagsEditingController>();
                    tags->setText(QStringLiteral("<a><b>c"));
                    column->addWidget(new TokenTextField(*tags, TokenTextField::Chips::filled));
                    controllers.push_back(std::move(tags));
                    break;
                }
                case 1:
                    column->addWidget(new DateTextField(
                        QStringLiteral("dd.MM.yyyy"), QDateTime(QDate(2024, 5, 17), QTime(0, 0))));
                    break;
                case 2:
                    column->addWidget(new CVDropdownButton(
                        {{0, QStringLiteral("one"), {}}, {1, QStringLiteral("two"), {}}}, 0,
                        CVButtonVariant::soft));
                    break;
                case 3:
                    column->addWidget(new CVToggleButtons(
                        {{QStringLiteral("Yes"), {}}, {QStringLiteral("No"), {}}}, {true, false}));
                    break;
                default:
                    column->addWidget(new QLineEdit(QStringLiteral("text %1").arg(i)));
            }
        }
        layOut(form);
        benchmark::DoNotOptimize(form.sizeHint());
    }
}

// The settings of the auto form's 200 custom fields: the eleven kinds in turn, every other one
// required.
std::vector<AutoFormBuilderSettings> autoFormSettings() {
    const std::vector<BackEndCustomFieldSelectionItem> choices{
        {QStringLiteral("Open"), QStringLiteral("#ff0000"), 0, 1, QStringLiteral("Not done")},
        {QStringLiteral("Closed"), std::nullopt, 1, 2, std::nullopt}};
    const QStringList stored{QStringLiteral("ACME"),
                             QStringLiteral("true"),
                             QStringLiteral("-12"),
                             QStringLiteral("1234.5"),
                             QStringLiteral("2024-05-17 00:00:00.000"),
                             QStringLiteral("2024-05-17 14:30:00.000"),
                             QStringLiteral("0001-01-01 14:30:00.000"),
                             QStringLiteral("Open"),
                             QStringLiteral("a,b,c"),
                             QStringLiteral("lib-1"),
                             QStringLiteral("a@x.test,b@x.test")};
    std::vector<AutoFormBuilderSettings> all;
    for (int i = 0; i < kFields; ++i) {
        AutoFormBuilderSettings s;
        s.type = *autoFormFieldTypeOf(i % kAutoFormFieldTypeCount);
        s.name = QStringLiteral("cf_%1").arg(i);
        s.label = s.name;
        s.initialValue = stored.at(i % kAutoFormFieldTypeCount);
        s.dropdownItems = choices;
        s.required = i % 2 == 0;
        all.push_back(std::move(s));
    }
    return all;
}

// 200 custom fields of the auto form builder in one form, every row built (its control read).
void BM_AutoFormCustomFields(benchmark::State& state) {
    const std::vector<AutoFormBuilderSettings> settings = autoFormSettings();
    for (auto _ : state) {
        QWidget form;
        CVForm values;
        auto* column = new QVBoxLayout(&form);
        for (const AutoFormBuilderSettings& s : settings) {
            auto* row = new AutoFormBuilderField(&values, s);
            benchmark::DoNotOptimize(row->field());
            column->addWidget(row);
        }
        layOut(form);
        benchmark::DoNotOptimize(form.sizeHint());
    }
}

// The same 200 custom fields in a scroll area, until the first paint.
void BM_AutoFormFirstPaint(benchmark::State& state) {
    const std::vector<AutoFormBuilderSettings> settings = autoFormSettings();
    bench::IterationTimes times;
    int built = 0;
    int rowHeight = 0;
    for (auto _ : state) {
        CVForm values;
        std::vector<AutoFormBuilderField*> fields;
        times.start();
        showUntilFirstPaint(
            [&](QWidget&, QVBoxLayout& rows) {
                for (const AutoFormBuilderSettings& s : settings) {
                    fields.push_back(new AutoFormBuilderField(&values, s));
                    rows.addWidget(fields.back());
                }
            },
            [&] {
                times.stop(state);
                built = int(std::count_if(fields.begin(), fields.end(),
                                          [](const auto* f) { return f->isBuilt(); }));
                rowHeight = fields.back()->y() / int(fields.size() - 1);
            });
    }
    state.counters["rows_built"] = built;
    // The floor: a line edit per built row, one stand-in as high as the other rows.
    times.reportRatio(state, "ratio_to_rows_in_sight", bench::medianSeconds(5, [&] {
                          showUntilFirstPaint([&](QWidget&, QVBoxLayout& rows) {
                              for (int i = 0; i < built; ++i)
                                  rows.addWidget(new QLineEdit(QStringLiteral("value %1").arg(i)));
                              auto* rest = new QWidget;
                              rest->setFixedHeight((kFields - built) * rowHeight);
                              rows.addWidget(rest);
                          });
                      }));
}

BENCHMARK(BM_PlainLineEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFormCustomFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedKitFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLineEditsFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFormFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
