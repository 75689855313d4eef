/*
 * Checks the list functions on one small type, built anew by listedType in the tests that need it.
 * Results are flattened to short strings by shape for rows and groupsAndOrders for fields, so an
 * expectation shows a whole list at once. The tests go from the generated rows through drops to
 * field and group edits, and end with option rows, colours and the tooltip.
 */
#include "features/document_types_management/cubit/document_type_edit/tag_list_changes.h"

#include <gtest/gtest.h>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_state.h"

using namespace corvanta;

namespace {

// Gives the field a name derived from its id, so two fields with different ids also differ in
// name.
BackEndCustomFieldOrder listField(int id, std::optional<QString> group, int order, int kind = 0) {
    BackEndCustomFieldOrder p;
    p.order = order;
    p.groupGuid = std::move(group);
    p.customField.customFieldId = id;
    p.customField.customFieldName = QStringLiteral("F%1").arg(id);
    p.customField.typeNumber = kind;
    return p;
}

// The default group (unnamed) with fields 1, 2; group A with 3; group B empty.
BackEndDocumentTypeResult listedType() {
    BackEndDocumentTypeResult t;
    // The values stand for name, guid and order; the default group has neither name nor guid.
    t.tagGroups = {{std::nullopt, std::nullopt, 0},
                   {QString("A"), QString("a"), 1},
                   {QString("B"), QString("b"), 2}};
    // Field 2 is stored before field 1 although its order is higher, so rows in stored order would
    // differ from rows sorted by order.
    t.customFields = {listField(2, std::nullopt, 1), listField(1, std::nullopt, 0),
                      listField(3, QString("a"), 0)};
    return t;
}

// The items as a short text: g<guid>, f<id>, e.
std::string shape(const std::vector<TagListItem>& items) {
    std::string out;
    for (const auto& i : items) {
        switch (i.kind) {
            case TagListItem::Kind::group:
                // An exclamation mark is added to the header whose isLast is set.
                out += "g" + i.group.guid.value_or("").toStdString() + (i.isLast ? "!" : "") + " ";
                break;
            case TagListItem::Kind::field:
                out += "f" + std::to_string(*i.field.customField.customFieldId) + " ";
                break;
            case TagListItem::Kind::empty:
                out += "e ";
                break;
        }
    }
    return out;
}

// Writes id, group and order in stored sequence, not in the sequence shown: "2:-1" is field 2 in
// the unnamed group with order 1, and "3:a0" is field 3 in a with order 0. Each field needs an id,
// as it is read without a check.
std::string groupsAndOrders(const std::vector<BackEndCustomFieldOrder>& fields) {
    std::string out;
    for (const auto& f : fields)
        out += std::to_string(*f.customField.customFieldId) + ":" +
               f.groupGuid.value_or("-").toStdString() + std::to_string(f.order) + " ";
    return out;
}

}  // namespace

// The items of a type: default fields first, each further group behind an empty slot, an empty
// slot at the end; nothing for a type without fields and further groups.
TEST(TagListChanges, Items) {
    // Fields 1 and 2 come by order, the default group has no header, and only b, the last group,
    // carries the mark.
    EXPECT_EQ(shape(generateReordableList(listedType())), "f1 f2 e ga f3 e gb! e ");
    BackEndDocumentTypeResult empty;
    empty.tagGroups = {{std::nullopt, std::nullopt, 0}};
    EXPECT_EQ(shape(generateReordableList(empty)), "");
    // The default group still has no field, so the list begins with the slot added in front of the
    // first header.
    empty.tagGroups.push_back({QString("A"), QString("a"), 1});
    EXPECT_EQ(shape(generateReordableList(empty)), "e ga! e ");
}

// Drops: the field joins the group whose header is nearest above, groups are numbered anew;
// a drop past the end counts as the last place; an empty slot does not move.
TEST(TagListChanges, Drops) {
    const auto type = listedType();
    const auto items = generateReordableList(type);  // f1 f2 e ga f3 e gb e
    struct Case {
        const char* name;
        int from;
        int to;
        const char* expected;
    };
    // Targets count after the dragged row is taken out. Taking field 2 from row 1 leaves 7 rows,
    // so 7 and 99 both mean the end, below the header of b. Field 3 put at 1 lands between fields
    // 1 and 2, which pushes field 2 to order 2.
    for (const Case& c :
         std::vector<Case>{{"first of A after its header", 0, 3, "2:-0 1:a0 3:a1 "},
                           {"before the default group's end", 4, 1, "2:-2 1:-0 3:-1 "},
                           {"into the empty group B", 1, 7, "2:b0 1:-0 3:a0 "},
                           {"past the end", 1, 99, "2:b0 1:-0 3:a0 "},
                           {"on the slot before A's header", 0, 2, "2:-0 1:-1 3:a0 "}}) {
        // The same items serve all cases, since reorderedFields moves rows in its own copy.
        const auto fields = reorderedFields(items, type, c.from, c.to);
        ASSERT_TRUE(fields) << c.name;
        EXPECT_EQ(groupsAndOrders(*fields), c.expected) << c.name;
    }
    // Row 2 is the slot before the header of a and row 3 is that header; neither can be dragged.
    EXPECT_FALSE(reorderedFields(items, type, 2, 0)) << "an empty slot";
    EXPECT_FALSE(reorderedFields(items, type, 3, 0)) << "a header";
}

// Adding, removing and the group operations; deleting a group clears links to its fields.
TEST(TagListChanges, FieldsAndGroups) {
    auto type = listedType();
    BackEndcustomFieldResult when;
    when.customFieldId = 9;
    when.typeNumber = 5;
    const auto added = newPlacement(type, type.tagGroups[0], when);
    // Fields 1 and 2 are the two without a group, so the new placement gets the next number, 2.
    EXPECT_EQ(added.order, 2);
    EXPECT_EQ(added.dateFormat, "yyyy-MM-dd HH:mm");
    EXPECT_EQ(added.dateFormatPath, "yyyy-MM-dd HH:mm");
    EXPECT_TRUE(added.saveHistory);
    EXPECT_FALSE(added.required);

    // Adds a library selection to b and links field 2 to field 3, which the removals below rely
    // on.
    type.customFields.push_back(listField(4, QString("b"), 0, 9));
    type.customFields[0].mappedField = 3;
    EXPECT_EQ(unavailableFieldIds(type), (std::vector<int>{2, 1, 3})) << "library selection stays";

    // Field 2 moves from order 1 to 0 in the default group, while the fields of a and b keep their
    // numbers.
    auto removed = withoutField(type.customFields, type.customFields[1]);  // field 1, order 0
    EXPECT_EQ(groupsAndOrders(removed), "2:-0 3:a0 4:b0 ");

    // Group a takes field 3 with it, b moves from order 2 to 1, and the link of field 2 to field 3
    // is cleared. The earlier withoutField call left `type` as it was, so field 1 is still there.
    auto [groups, fields] = withoutGroup(type, type.tagGroups[1]);
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].order, 1);
    EXPECT_EQ(groupsAndOrders(fields), "2:-1 1:-0 4:b0 ");
    EXPECT_EQ(fields[0].mappedField, std::nullopt) << "no link to a field that left";

    // Fields 1 and 2 had no group and take the guid m with their orders unchanged; fields 3 and 4
    // stay in their groups.
    auto [named, moved] = withNamedDefaultGroup(type, {QString("Main"), QString("m"), 0});
    EXPECT_EQ(named[0].name, "Main");
    EXPECT_EQ(groupsAndOrders(moved), "2:m1 1:m0 3:a0 4:b0 ");

    // The order 0 given here is ignored: the type has three groups, so the new one gets 3.
    const auto more = withNewGroup(type, {QString("C"), QString("c"), 0});
    EXPECT_EQ(more.back().order, 3);
    // Moving b to 1 gives default, b, a, so a is renumbered from 1 to 2.
    const auto up = withMovedGroup(type, type.tagGroups[2], 1);
    EXPECT_EQ(up[1].guid, "b");
    EXPECT_EQ(up[2].order, 2);
    // Position 0 is raised to 1, which puts a back where it was.
    EXPECT_EQ(withMovedGroup(type, type.tagGroups[1], 0)[1].guid, "a") << "the default stays first";
}

// Options by kind, AI switch and key column; chip colours; the save tooltip.
TEST(TagListChanges, OptionRowsColoursAndTooltip) {
    struct Case {
        int kind;
        bool ai;
        bool otherKey;
        bool history;
        TagOptionRows rows;
    };
    using R = TagOptionRows;
    // The values in each R follow the declaration order of TagOptionRows, from defaultValue to
    // remove, so reordering its members would change what these rows mean. The two cases of kind 0
    // differ in linkedField, which needs the history, and in aiKeyColumn, which another key column
    // hides.
    for (const Case& c : std::vector<Case>{
             {0, true, false, true,
              R{true, false, false, true, true, true, true, true, true, true, true}},
             {0, true, true, false,
              R{true, false, false, false, true, false, true, true, true, true, true}},
             {1, true, false, true,
              R{true, false, false, false, false, false, false, true, false, false, true}},
             {3, false, false, true,
              R{true, false, false, true, false, false, true, true, true, true, true}},
             {4, true, false, true,
              R{false, true, true, false, true, false, true, true, true, false, true}},
             {6, false, false, true,
              R{true, false, true, false, false, false, true, true, true, false, true}},
             {7, true, false, true,
              R{true, false, false, false, true, true, true, true, true, false, true}},
             {8, true, false, true,
              R{true, false, false, false, true, false, true, true, true, false, true}},
             {9, true, false, false,
              R{false, false, false, true, true, true, false, false, false, false, false}},
             {10, false, false, true,
              R{true, false, false, false, false, false, true, true, true, false, true}}}) {
        EXPECT_EQ(tagOptionRows(c.kind, c.ai, c.otherKey, c.history), c.rows) << c.kind;
    }
    // Required sets the fill and the key flag sets the border, so this one field shows both
    // colours and, with AI off, an empty border.
    auto key = listField(1, std::nullopt, 0);
    key.required = true;
    key.isAiKeyColumn = true;
    EXPECT_EQ(tagFillColor(key), "#93B7CD");
    EXPECT_EQ(tagBorderColor(key, true), "#D6E500");
    EXPECT_EQ(tagBorderColor(key, false), "");
    auto predicted = listField(2, std::nullopt, 0);
    predicted.isAiPredictionColumn = true;
    EXPECT_EQ(tagBorderColor(predicted, true), "#4682B4");
    // Neither key nor prediction, so the border falls back to the fill colour of a field that is
    // not required.
    EXPECT_EQ(tagBorderColor(listField(3, std::nullopt, 0), true), "#969696");

    // A fresh state has no canSave value, which stands for no change yet and is reported first.
    DocumentTypeEditState state;
    EXPECT_EQ(saveTooltipKey(state), "file_manager.document_types_management.save_no_changes");
    state.canSave = true;
    EXPECT_EQ(saveTooltipKey(state), std::nullopt);
    // There are no fields and so no key column; this text appears although canSave is still true.
    state.documentType.isAiActive = true;
    EXPECT_EQ(saveTooltipKey(state), "file_manager.document_types_management.save_no_ai_key_field");
    // With the key column present, only the false canSave is left to report.
    state.documentType.customFields = {key};
    state.canSave = false;
    EXPECT_EQ(saveTooltipKey(state), "file_manager.document_types_management.save_required_fields");
}
