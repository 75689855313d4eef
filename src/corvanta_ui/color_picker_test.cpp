/*
 * Drives the colour dialog as a user would, with simulated keys and clicks, and checks the digits
 * shown, the state of Save and the returned colour. The first test runs a table of cases through
 * runDialog, which opens a fresh dialog for each. The second uses the dialog's content by itself
 * to compare palette, input and swatch, and the third compares the dialog's geometry after a
 * series of picks with that at opening. Tests that open a dialog must close it before waiting for
 * the task.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QLineEdit>
#include <QTest>

#include "corvanta_ui/button.h"
#include "corvanta_ui/color_picker.h"
#include "corvanta_ui/dialog.h"

namespace corvanta {
namespace {

// The dialog opened over a window, worked by `steps`, then closed with `button` (empty: closed
// without a choice); what it returned and whether Save was enabled at the end.
struct Outcome {
    // Empty when the dialog was cancelled or closed without a choice.
    std::optional<QColor> result;
    bool saveEnabled = false;
    QString shown;  // the hexadecimal input before closing
};
Outcome runDialog(QColor start, const std::function<void(ColorPickerContent&)>& steps,
                  const QString& button) {
    QWidget window;
    window.resize(800, 700);
    window.show();
    // The task runs up to its first wait before this call returns, so the dialog is already open
    // on the next line.
    auto task = showColorPicker(&window, start);
    auto* dialog = window.findChild<CorvantaDialog*>();
    EXPECT_TRUE(dialog);
    auto* content = dialog->findChild<ColorPickerContent*>();
    steps(*content);
    Outcome out;
    // Text and button state are read while the dialog still exists; closing it leads to its
    // deletion.
    out.shown = content->input()->text();
    auto* save = dialog->findChild<CVButton*>(QStringLiteral("colorSave"));
    out.saveEnabled = save->isEnabled();
    if (button.isEmpty())
        dialog->reject();
    else
        dialog->findChild<CVButton*>(button)->click();
    out.result = QCoro::waitFor(std::move(task));
    // Carries out the dialog's pending deletion now, while its parent window is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

// Real key events make the edit emit textEdited and so pass through the input's rules, which
// setText would bypass.
void type(ColorPickerContent& c, const QString& keys) {
    QTest::keyClicks(c.input(), keys);
}
void clearInput(ColorPickerContent& c) {
    // Deleting a selection is an edit by the user too, so the content sees the empty text.
    c.input()->selectAll();
    QTest::keyClick(c.input(), Qt::Key_Backspace);
}

TEST(ColorPickerDialog, InputQuickChoicesAndAnswers) {
    const QColor red = QColor::fromRgba(0xFFF54242);
    const QColor transparent = QColor::fromRgba(0);
    const QColor start = QColor::fromRgba(0xFF57F542);
    struct Case {
        const char* what;
        QColor start;
        std::function<void(ColorPickerContent&)> steps;
        QString button;
        QString shown;
        bool saveEnabled;
        std::optional<QColor> result;
    };
    const auto none = [](ColorPickerContent&) {};
    // Index 3 of the quick choices is the red FFF54242, the last of availableColors(). An empty
    // button name closes the dialog by reject().
    const std::vector<Case> cases = {
        {"transparent opens as 0", transparent, none, "colorSave", "0", true, transparent},
        {"digits typed at once replace the opening value", transparent,
         [](ColorPickerContent& c) { type(c, "4caf50"); }, "colorSave", "4CAF50", true,
         QColor::fromRgba(0xFF4CAF50)},
        {"red quick choice saved", start,
         [](ColorPickerContent& c) { c.quickChoices()[3]->click(); }, "colorSave", "FFF54242", true,
         red},
        {"remove after picking red", start,
         [](ColorPickerContent& c) { c.quickChoices()[3]->click(); }, "colorRemove", "FFF54242",
         true, transparent},
        {"cancel", start, [](ColorPickerContent& c) { c.quickChoices()[3]->click(); },
         "colorCancel", "FFF54242", true, std::nullopt},
        {"closed otherwise", start, none, "", "FF57F542", true, std::nullopt},
        {"typed lower case shows upper case", start,
         [](ColorPickerContent& c) {
             clearInput(c);
             // With "#" the field takes all eight digits, read as alpha FF, red 00, green 00 and
             // blue FF.
             type(c, "#ff0000ff");
         },
         "colorSave", "#FF0000FF", true, QColor::fromRgba(0xFF0000FF)},
        {"a ninth digit without # is dropped", start,
         [](ColorPickerContent& c) {
             clearInput(c);
             // The first eight digits fill the colour, with alpha 80, and the final 9 has no
             // place.
             type(c, "80F542429");
         },
         "colorSave", "80F54242", true, QColor::fromRgba(0x80F54242)},
        {"letters past F and a second # are dropped", start,
         [](ColorPickerContent& c) {
             clearInput(c);
             // The second "#" and the G fall out as they are typed, which leaves "#F54242".
             type(c, "#F5#G4242");
         },
         "colorSave", "#F54242", true, red},
        // Six digits are the opaque colour the input shows, not an older colour.
        {"six digits are opaque RGB", start,
         [](ColorPickerContent& c) {
             clearInput(c);
             type(c, "f54242");
         },
         "colorSave", "F54242", true, red},
        {"a lone # can be typed, a second one is dropped", start,
         [](ColorPickerContent& c) {
             clearInput(c);
             // "#" alone stays in the field but is no colour, so Save is off and the case ends
             // without a choice.
             type(c, "##");
         },
         "", "#", false, std::nullopt},
        {"an edit of which nothing stays keeps the input", start,
         [](ColorPickerContent& c) {
             c.input()->selectAll();
             // The x replaces the whole selection and is then refused. The field returns to the
             // text before the edit instead of becoming empty.
             type(c, "x");
         },
         "colorSave", "FF57F542", true, start},
        {"an empty input disables Save", start, clearInput, "", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = runDialog(c.start, c.steps, c.button);
        EXPECT_EQ(out.shown, c.shown);
        EXPECT_EQ(out.saveEnabled, c.saveEnabled);
        // Ends the test on a mismatch, so the colours below are read only when both exist.
        ASSERT_EQ(out.result.has_value(), c.result.has_value());
        if (c.result) {
            // Compares the 8-bit channels, because QColor's own equality also depends on the
            // colour model an object is stored in.
            EXPECT_EQ(out.result->rgba(), c.result->rgba());
        }
    }
}

// The palette and the input follow each other, and the input's swatch shows its colour.
TEST(ColorPickerDialog, PaletteAndInputFollowEachOther) {
    ColorPickerContent content(QColor::fromRgba(0xFFF54242));
    content.show();
    auto* palette = content.findChild<ColorPalette*>();
    // The palette's top-right corner is the full colour of its hue; what it picks is opaque.
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(palette->width() - 1, 0));
    // The corner gives saturation 1 and value 1, and the hue is still the opening red's 0, so the
    // pick is FFFF0000.
    const QColor picked = *content.color();
    EXPECT_EQ(picked.alpha(), 255);
    EXPECT_EQ(picked.hsvHue(), 0);
    // name() gives "#rrggbb"; the "#" is cut off and the opaque alpha put in front.
    EXPECT_EQ(content.input()->text(), QStringLiteral("FF") + picked.name().mid(1).toUpper());
    ASSERT_EQ(content.history().size(), 1u);
    // The bottom row is black whatever the hue.
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(10, palette->height() - 1));
    EXPECT_EQ(content.input()->text(), QStringLiteral("FF000000"));
    // The swatch at the input's end shows the colour its digits make.
    const auto swatchCentre = [&] {
        // The point (9, 9) is the middle of the 18 pixel swatch, inside the fill and away from the
        // outline.
        return content.preview()->icon().pixmap(18, 18).toImage().pixelColor(9, 9).rgba();
    };
    EXPECT_EQ(swatchCentre(), 0xFF000000u);
    content.quickChoices()[3]->click();
    EXPECT_EQ(swatchCentre(), 0xFFF54242u);
}

// Whatever is picked, the dialog keeps its size and its buttons their places: a click aimed at
// "Save" after a pick must not land on "Cancel".
TEST(ColorPickerDialog, KeepsItsSizeAndItsButtonsPlacesWhateverIsPicked) {
    QWidget window;
    window.resize(900, 800);
    window.show();
    auto task = showColorPicker(&window, QColor::fromRgba(0));
    auto* dialog = window.findChild<CorvantaDialog*>();
    ASSERT_TRUE(dialog);
    auto* content = dialog->findChild<ColorPickerContent*>();
    auto* palette = content->findChild<ColorPalette*>();
    auto* hue = content->findChild<HueSlider*>();
    // Gives the dialog's size and the rectangle around its three buttons, in the dialog's
    // coordinates. Events are processed first so that a pending layout change has taken effect
    // before measuring.
    const auto place = [&] {
        QCoreApplication::processEvents();
        QRect buttons;
        for (const char* key : {"colorRemove", "colorCancel", "colorSave"}) {
            auto* button = dialog->findChild<CVButton*>(QString::fromLatin1(key));
            buttons |= QRect(button->mapTo(dialog, QPoint(0, 0)), button->size());
        }
        return std::pair{dialog->size(), buttons};
    };
    const auto before = place();
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps build on one another and vary the length of the shown numbers. The strip's middle,
    // for example, is hue 0.5, which turns the full red into cyan.
    const Step steps[] = {
        {"full red from the palette",
         [&] { QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(palette->width() - 1, 0)); }},
        {"a hue from the strip's middle",
         [&] { QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width() / 2, 9)); }},
        {"a dark shade from the palette",
         [&] { QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(170, 230)); }},
        {"a quick choice", [&] { content->quickChoices()[2]->click(); }},
        {"typed digits",
         [&] {
             clearInput(*content);
             type(*content, "80BB1234");
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Compared with the opening state, not with the step before, so that small shifts cannot
        // add up unseen.
        const auto after = place();
        EXPECT_EQ(after.first, before.first);
        EXPECT_EQ(after.second, before.second);
    }
    // Finishes the dialog so that the task can end; waiting for it while the dialog is open would
    // not return.
    dialog->reject();
    QCoro::waitFor(std::move(task));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace corvanta
