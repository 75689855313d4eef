// A form of 200 fields of mixed kinds built from the kit's field controls and laid out, against
// 200 plain line edits (the floor).
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/toggle_buttons.h"

using namespace corvanta;

namespace {

constexpr int kFields = 200;

void layOut(QWidget& form) {
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.layout()->activate();
    form.adjustSize();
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

// 200 custom fields of the auto form builder, the eleven kinds in turn, in one form.
void BM_AutoFormCustomFields(benchmark::State& state) {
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
    for (auto _ : state) {
        QWidget form;
        CVForm values;
        auto* column = new QVBoxLayout(&form);
        for (int i = 0; i < kFields; ++i) {
            AutoFormBuilderSettings s;
            s.type = *autoFormFieldTypeOf(i % kAutoFormFieldTypeCount);
            s.name = QStringLiteral("cf_%1").arg(i);
            s.label = s.name;
            s.initialValue = stored.at(i % kAutoFormFieldTypeCount);
            s.dropdownItems = choices;
            s.required = i % 2 == 0;
            column->addWidget(new AutoFormBuilderField(&values, s));
        }
        layOut(form);
        benchmark::DoNotOptimize(form.sizeHint());
    }
}

BENCHMARK(BM_PlainLineEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFormCustomFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedKitFields)->Unit(benchmark::kMillisecond);

}  // namespace
