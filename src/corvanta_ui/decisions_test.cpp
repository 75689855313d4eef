#include <gtest/gtest.h>

#include "corvanta_ui/decisions.h"

namespace corvanta {
namespace {

// "<" and ">" the arrows ("(off)" when disabled), "[n]" the marked page, "..." a gap.
QString render(const std::vector<PageRowEntry>& row) {
    QStringList out;
    for (const PageRowEntry& e : row) {
        switch (e.kind) {
            case PageRowEntry::Kind::previous:
                out << (e.page < 0 ? QStringLiteral("<(off)") : QStringLiteral("<"));
                break;
            case PageRowEntry::Kind::next:
                out << (e.page < 0 ? QStringLiteral(">(off)") : QStringLiteral(">"));
                break;
            case PageRowEntry::Kind::ellipsis:
                out << QStringLiteral("...");
                break;
            case PageRowEntry::Kind::page:
                out << (e.marked ? QStringLiteral("[%1]") : QStringLiteral("%1")).arg(e.page + 1);
                break;
        }
    }
    return out.join(u' ');
}

TEST(Pagination, RowsForPagesAndBadInput) {
    const struct {
        int current;
        int count;
        const char* row;
    } cases[] = {
        {0, 10, "<(off) [1] 2 3 4 5 ... 10 >"},
        {2, 10, "< 1 2 [3] 4 5 ... 10 >"},
        {3, 10, "< 1 ... 2 3 [4] 5 6 ... 10 >"},
        {9, 10, "< 1 ... 8 9 [10] >(off)"},
        {1, 2, "< 1 [2] >(off)"},
        {0, 1, "<(off) [1] >(off)"},
        {0, 0, "<(off) >(off)"},              // no pages
        {12, 10, "< 1 ... 8 9 [10] >(off)"},  // out of range: the last page
        {-3, 10, "<(off) [1] 2 3 4 5 ... 10 >"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(paginationRow(c.current, c.count)), QLatin1String(c.row))
            << c.current << "/" << c.count;
}

TEST(MenuLimits, PlacesTheSelectedRowOverTheButton) {
    const std::vector<double> three(3, 48);
    // Room enough: the selected second row lies over the button.
    const MenuLimits middle = menuLimits(QRectF(0, 300, 200, 48), 800, three, 1);
    EXPECT_EQ(middle.height, 16 + 3 * 48);
    EXPECT_EQ(middle.top, 300 - (8 + 48));
    EXPECT_EQ(middle.scrollOffset, 0);
    // Near the top edge: no higher than the smaller of 48 and the button's top.
    EXPECT_EQ(menuLimits(QRectF(0, 20, 200, 48), 800, three, 2).top, 20);
    // Too many rows: the menu fills the window minus 96 and opens scrolled to the selection.
    const std::vector<double> many(40, 48);
    const MenuLimits scrolled = menuLimits(QRectF(0, 300, 200, 48), 600, many, 30);
    EXPECT_EQ(scrolled.height, 504);
    EXPECT_GT(scrolled.scrollOffset, 0);
    const double selectedTop = scrolled.top + 8 + 30 * 48 - scrolled.scrollOffset;
    EXPECT_NEAR(selectedTop, 300, 48);
    // A window under 96 pixels: a menu of no height, no crash.
    const MenuLimits tiny = menuLimits(QRectF(0, 10, 200, 48), 80, three, 0);
    EXPECT_EQ(tiny.height, 0);
    EXPECT_EQ(menuLimits(QRectF(0, 10, 200, 48), 800, {}, 0).height, 16);
}

TEST(ColorPickerInput, FilteringAndTheColourSaved) {
    const struct {
        QString typed;
        QString kept;
        std::optional<QRgb> color;
    } cases[] = {
        {"ff", "FF", 0x000000FF},
        {"#F54242", "#F54242", 0xFFF54242},  // six digits: opaque RGB
        {"FFF54242", "FFF54242", 0xFFF54242},
        {"80FF0000", "80FF0000", 0x80FF0000},
        {"0", "0", 0x00000000},  // transparent, as the dialog writes it
        {"FFF", "FFF", 0x00000FFF},
        {"##12", "", std::nullopt},  // a second "#": nothing matches
        {"FG12", "F", 0x0000000F},
        {"123456789", "12345678", 0x12345678},  // a ninth digit goes
        {"#123456789", "#12345678", 0x12345678},
        {"", "", std::nullopt},  // empty: nothing to save
        {"xyz", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filterHexInput(c.typed), c.kept) << c.typed.toStdString();
        const auto color = colorFromHexInput(c.typed);
        EXPECT_EQ(color.has_value(), c.color.has_value()) << c.typed.toStdString();
        if (color && c.color) {
            EXPECT_EQ(color->rgba(), *c.color) << c.typed.toStdString();
        }
    }
    EXPECT_EQ(hexInputOf(QColor::fromRgba(0)), QStringLiteral("0"));
    EXPECT_EQ(hexInputOf(QColor(0xFFF54242)), QStringLiteral("FFF54242"));
}

TEST(SmallDecisions, InitialsSearchAndAddresses) {
    EXPECT_EQ(initialsOf("Ada Lovelace"), QStringLiteral("AL"));
    EXPECT_EQ(initialsOf("ada"), QStringLiteral("a"));
    EXPECT_EQ(initialsOf("Ada  Lovelace"), QStringLiteral("A"));
    EXPECT_EQ(initialsOf(""), QString());
    EXPECT_EQ(initialsOf(" Ada"), QString());
    // Names that start outside the basic plane keep their first character whole.
    EXPECT_EQ(initialsOf(QStringLiteral("\U0001D49Cda \U0001F600mile")),
              QStringLiteral("\U0001D49C\U0001F600"));
    EXPECT_EQ(initialsOf(QStringLiteral("\U00020BB7")), QStringLiteral("\U00020BB7"));
    EXPECT_TRUE(searchMatches("", "Alpha"));
    EXPECT_TRUE(searchMatches("al", "Sales"));
    EXPECT_TRUE(searchMatches("zzz al", "Alpha"));
    EXPECT_FALSE(searchMatches("   ", "Alpha"));
    EXPECT_EQ(searchWords(" A b a "), (QStringList{"a", "b"}));
    EXPECT_TRUE(isValidEmail("mara@x.de"));
    EXPECT_TRUE(isValidEmail("a.b@[10.0.0.1]"));
    EXPECT_FALSE(isValidEmail("mara"));
    EXPECT_FALSE(isValidEmail("mara@x"));
    EXPECT_FALSE(isValidEmail("<b>@x.de"));
}

}  // namespace
}  // namespace corvanta
