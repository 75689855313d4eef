/*
 * Computes the rows, edits and display choices of the tag list without touching the type it is
 * given: inputs are read by const reference and results are new lists or values.
 * generateReordableList flattens groups and fields into rows, and reorderedFields takes indices
 * into those rows, applies a drop and returns the field list with new groups and numbers. rowMove
 * compares two such row lists and recovers the single move between them. The group functions share
 * one convention: the group with order 0 is the default one, and order follows the position in the
 * vector.
 */
#include "features/document_types_management/cubit/document_type_edit/tag_list_changes.h"

#include <algorithm>
#include <unordered_map>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_state.h"

namespace corvanta {
namespace {

// Compared both with a field's typeNumber and with the kind given to tagOptionRows, so the two
// must use the same numbering.
constexpr int kLibrarySelectionKind = 9;

// The positions in `type.customFields` of the fields of the group `guid`, by order.
std::vector<std::size_t> fieldsOfGroup(const BackEndDocumentTypeResult& type,
                                       const std::optional<QString>& guid) {
    // Returns positions instead of copies, so the caller reads the fields from the type itself. A
    // guid of none matches the fields without a group, which is how an unnamed default group finds
    // its fields.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < type.customFields.size(); ++i)
        if (type.customFields[i].groupGuid == guid) out.push_back(i);
    // The sort is stable, so fields of equal order keep their stored sequence and the rows come
    // out the same on each call.
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        return type.customFields[a].order < type.customFields[b].order;
    });
    return out;
}

// Makes order equal to the position again after groups were erased or inserted. The first group
// gets 0, the value by which generateReordableList and reorderedFields recognise the default
// group.
void renumberGroups(std::vector<BackEndTagsGroup>& groups) {
    for (size_t i = 0; i < groups.size(); ++i) groups[i].order = static_cast<int>(i);
}

}  // namespace

// Walks the groups in stored order and does not sort them, so tagGroups must already be sorted by
// order. A field whose groupGuid matches none of the groups gets no row.
std::vector<TagListItem> generateReordableList(const BackEndDocumentTypeResult& type) {
    std::vector<TagListItem> items;
    for (size_t g = 0; g < type.tagGroups.size(); ++g) {
        const BackEndTagsGroup& group = type.tagGroups[g];
        if (group.order != 0) {
            // Every group header but the first item is introduced by a drop slot.
            if (!items.empty()) items.push_back({});
            // isLast depends on the position in tagGroups, not on the order number or on whether
            // the group has fields.
            items.push_back({TagListItem::Kind::group, group, g + 1 == type.tagGroups.size(), {}});
        }
        for (std::size_t f : fieldsOfGroup(type, group.guid))
            items.push_back({TagListItem::Kind::field, {}, false, type.customFields[f]});
    }
    // When the default group has no fields, the first header was added to an empty list and so got
    // no slot in the loop. Without this one, nothing could be dropped above that header into the
    // default group.
    if (!items.empty() && items.front().kind == TagListItem::Kind::group)
        items.insert(items.begin(), TagListItem{});
    // The closing slot gives a last group without fields a row below its header. A list without
    // rows stays empty.
    if (!items.empty() && items.back().kind != TagListItem::Kind::empty) items.push_back({});
    return items;
}

// Works on copies: the row is moved first, the field's new group is read from its surroundings,
// and then the shown fields are numbered from the moved rows. The result keeps the stored sequence
// of type.customFields; only groupGuid and order change.
std::optional<std::vector<BackEndCustomFieldOrder>> reorderedFields(
    const std::vector<TagListItem>& items, const BackEndDocumentTypeResult& type, int from,
    int to) {
    if (from < 0 || from >= static_cast<int>(items.size())) return std::nullopt;
    if (items[from].kind != TagListItem::Kind::field) return std::nullopt;
    std::vector<TagListItem> moved = items;
    std::vector<BackEndCustomFieldOrder> fields = type.customFields;
    TagListItem item = moved[from];
    // The row is taken out before `to` is applied, so `to` is an index into the shortened list.
    // Moving row 0 to 3 in "f1 f2 e ga f3" gives "f2 e ga f1 f3", with f1 directly below the
    // header of a.
    moved.erase(moved.begin() + from);
    int at = std::max(0, to);
    // A target past the end becomes the last place: with 7 rows left, 99 becomes 98 and the clamp
    // brings it to 7, which is the end position for the insert.
    if (at > static_cast<int>(moved.size())) at = to - 1;
    at = std::clamp(at, 0, static_cast<int>(moved.size()));
    moved.insert(moved.begin() + at, item);
    // The group whose header is nearest above the drop, else the default group.
    std::optional<QString> target;
    bool found = false;
    // The search starts at the dropped row, which is a field and is skipped, and goes upwards. A
    // drop on the slot above a header therefore still belongs to the group before that header.
    for (int i = at; i >= 0 && !found; --i) {
        if (moved[i].kind != TagListItem::Kind::group) continue;
        target = moved[i].group.guid;
        found = true;
    }
    // The default group has no header row, so reaching the top without a header means the default
    // group. Its guid may be none, and target also stays none when no group has order 0.
    if (!found) {
        const auto first = std::find_if(type.tagGroups.begin(), type.tagGroups.end(),
                                        [](const auto& g) { return g.order == 0; });
        if (first != type.tagGroups.end()) target = first->guid;
    }
    // The dragged row is matched by its whole value, so `items` must have been generated from this
    // same `type`. A stale row finds no equal field and the drop gives none.
    const auto entry = std::find(fields.begin(), fields.end(), item.field);
    if (entry == fields.end()) return std::nullopt;
    entry->groupGuid = target;
    // The row takes over the new group, since the lookup below compares whole fields and would
    // otherwise miss the entry just changed.
    moved[at].field = *entry;
    // Each shown field's entry, the first equal one, found through the fields of its id before
    // any is renumbered.
    std::unordered_multimap<int, std::size_t> byId;
    // Fields without an id share the bucket of id 0; the full comparison below tells them apart.
    for (std::size_t i = 0; i < fields.size(); ++i)
        byId.emplace(fields[i].customField.customFieldId.value_or(0), i);
    // Positions are gathered for the whole list before a number is written. Renumbering during the
    // search would change order in `fields` while the rows still hold the old one, and later
    // comparisons could fail.
    std::vector<std::size_t> entries;
    for (const TagListItem& shown : moved) {
        if (shown.kind != TagListItem::Kind::field) continue;
        std::size_t first = fields.size();
        const auto [begin, end] =
            byId.equal_range(shown.field.customField.customFieldId.value_or(0));
        // The order within a bucket of the multimap is not the stored order, so the smallest
        // matching position is picked explicitly.
        for (auto it = begin; it != end; ++it)
            if (it->second < first && fields[it->second] == shown.field) first = it->second;
        if (first < fields.size()) entries.push_back(first);
    }
    // Numbers per group in the order shown.
    int counter = 0;
    bool firstField = true;
    std::optional<QString> previous;
    for (std::size_t entry : entries) {
        BackEndCustomFieldOrder& placed = fields[entry];
        if (firstField || placed.groupGuid != previous) counter = 0;
        firstField = false;
        previous = placed.groupGuid;
        placed.order = counter++;
    }
    return fields;
}

namespace {

// The same row, perhaps at another place: a field may have another number and group.
bool sameRow(const TagListItem& a, const TagListItem& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case TagListItem::Kind::group:
            return a.group == b.group && a.isLast == b.isLast;
        case TagListItem::Kind::field: {
            if (a.field.customField.customFieldId != b.field.customField.customFieldId)
                return false;
            // Order and group are copied over from the other row, so the comparison fails only on
            // a difference in the remaining data, such as a changed required flag.
            BackEndCustomFieldOrder placed = b.field;
            placed.order = a.field.order;
            placed.groupGuid = a.field.groupGuid;
            return placed == a.field;
        }
        case TagListItem::Kind::empty:
            return true;
    }
    return false;
}

}  // namespace

// Trims the equal rows at both ends, then tests whether the remaining stretch is a rotation by
// one, down or up. The second index counts in the list after the move, like `to` in
// reorderedFields.
std::optional<std::pair<int, int>> rowMove(const std::vector<TagListItem>& shown,
                                           const std::vector<TagListItem>& next) {
    if (shown.size() != next.size()) return std::nullopt;
    std::size_t first = 0;
    std::size_t end = shown.size();
    while (first < end && sameRow(shown[first], next[first])) ++first;
    while (end > first && sameRow(shown[end - 1], next[end - 1])) --end;
    // Both lists match throughout, which includes two empty lists; equal indices tell the caller
    // that no row moved.
    if (first == end) return std::pair{0, 0};
    // For "f1 f2 e ga f3" becoming "f2 e ga f1 f3", the stretch is rows 0 to 3. f1 is found at 3
    // and the rows between moved up by one, so the result is 0 and 3.
    const std::size_t last = end - 1;
    // Moved down: the rows between come up by one.
    bool down = sameRow(shown[first], next[last]);
    for (std::size_t i = first; down && i < last; ++i) down = sameRow(shown[i + 1], next[i]);
    if (down) return std::pair{int(first), int(last)};
    // Moved up: the rows between go down by one. A swap of two neighbours fits both directions and
    // was already reported as a move down.
    bool up = sameRow(shown[last], next[first]);
    for (std::size_t i = first + 1; up && i <= last; ++i) up = sameRow(shown[i - 1], next[i]);
    if (up) return std::pair{int(last), int(first)};
    return std::nullopt;
}

BackEndCustomFieldOrder newPlacement(const BackEndDocumentTypeResult& type,
                                     const BackEndTagsGroup& group,
                                     const BackEndcustomFieldResult& field) {
    BackEndCustomFieldOrder p;
    // With the group numbered from 0 without gaps, the count is the next free number: two fields
    // hold 0 and 1, so the new one gets 2.
    p.order =
        static_cast<int>(std::count_if(type.customFields.begin(), type.customFields.end(),
                                       [&](const auto& f) { return f.groupGuid == group.guid; }));
    p.required = false;
    p.customField = field;
    p.saveHistory = true;
    // Only kinds 4, 5 and 6 get a pattern, the same for both format members; other kinds keep what
    // the model starts with.
    switch (field.typeNumber) {
        case 4:
            p.dateFormat = p.dateFormatPath = QStringLiteral("yyyy-MM-dd");
            break;
        case 5:
            p.dateFormat = p.dateFormatPath = QStringLiteral("yyyy-MM-dd HH:mm");
            break;
        case 6:
            p.dateFormat = p.dateFormatPath = QStringLiteral("HH:mm");
            break;
        default:
            break;
    }
    p.isAiKeyColumn = false;
    p.groupGuid = group.guid;
    return p;
}

// Library selections are left out so that they stay available in the picker after being placed.
// Fields without an id have nothing to report and are skipped.
std::vector<int> unavailableFieldIds(const BackEndDocumentTypeResult& type) {
    std::vector<int> ids;
    for (const auto& f : type.customFields)
        if (f.customField.typeNumber != kLibrarySelectionKind && f.customField.customFieldId)
            ids.push_back(*f.customField.customFieldId);
    return ids;
}

std::vector<BackEndCustomFieldOrder> withoutField(
    const std::vector<BackEndCustomFieldOrder>& fields, const BackEndCustomFieldOrder& removed) {
    // Erasing happens in the copy, so `removed` may be an element of `fields` and still be read in
    // the loop below.
    std::vector<BackEndCustomFieldOrder> out = fields;
    const auto at = std::find_if(out.begin(), out.end(), [&](const auto& f) {
        return f.customField.customFieldId == removed.customField.customFieldId;
    });
    if (at != out.end()) out.erase(at);
    for (BackEndCustomFieldOrder& f : out) {
        if (f.mappedField && f.mappedField == removed.customField.customFieldId)
            f.mappedField.reset();
        // Closes the gap in the group: after order 0 leaves, order 1 becomes 0. Other groups keep
        // their numbers.
        if (f.groupGuid == removed.groupGuid && f.order > removed.order) --f.order;
    }
    return out;
}

GroupsAndFields withNamedDefaultGroup(const BackEndDocumentTypeResult& type,
                                      const BackEndTagsGroup& named) {
    // The default group is taken to be the first in the vector. Fields that already have a guid
    // keep it, and the order of the fields does not change.
    GroupsAndFields out{type.tagGroups, type.customFields};
    if (out.first.empty())
        out.first.push_back(named);
    else
        out.first.front() = named;
    for (BackEndCustomFieldOrder& f : out.second)
        if (!f.groupGuid) f.groupGuid = named.guid;
    return out;
}

std::vector<BackEndTagsGroup> withNewGroup(const BackEndDocumentTypeResult& type,
                                           const BackEndTagsGroup& group) {
    std::vector<BackEndTagsGroup> groups = type.tagGroups;
    BackEndTagsGroup added = group;
    // The order passed in is overwritten by the group count, so with groups 0 to 2 the new one
    // gets 3.
    added.order = static_cast<int>(groups.size());
    groups.push_back(std::move(added));
    return groups;
}

std::vector<BackEndTagsGroup> withRenamedGroup(const BackEndDocumentTypeResult& type,
                                               const BackEndTagsGroup& group) {
    std::vector<BackEndTagsGroup> groups = type.tagGroups;
    // The whole group is replaced, order included, so the caller must pass the order the group is
    // to keep. An unknown guid changes nothing.
    for (BackEndTagsGroup& g : groups)
        if (g.guid == group.guid) g = group;
    return groups;
}

std::vector<BackEndTagsGroup> withMovedGroup(const BackEndDocumentTypeResult& type,
                                             const BackEndTagsGroup& group, int position) {
    std::vector<BackEndTagsGroup> groups = type.tagGroups;
    // The group is found by its whole value, not by its guid; an outdated copy is not found and
    // the list comes back unchanged.
    const auto at = std::find(groups.begin(), groups.end(), group);
    if (at == groups.end()) return groups;
    groups.erase(at);
    // The default group stays first.
    position = std::clamp(position, 1, static_cast<int>(groups.size()));
    groups.insert(groups.begin() + position, group);
    renumberGroups(groups);
    return groups;
}

GroupsAndFields withoutGroup(const BackEndDocumentTypeResult& type, const BackEndTagsGroup& group) {
    GroupsAndFields out{type.tagGroups, {}};
    std::erase(out.first, group);
    // The groups behind the removed one move up: when order 1 leaves, order 2 becomes 1.
    renumberGroups(out.first);
    // The ids are collected in a full pass first, because a field may link to one that comes later
    // in the list.
    std::vector<int> gone;
    for (const BackEndCustomFieldOrder& f : type.customFields) {
        if (f.groupGuid == group.guid) {
            if (f.customField.customFieldId) gone.push_back(*f.customField.customFieldId);
            continue;
        }
        out.second.push_back(f);
    }
    // No field keeps a link to a field that left the type.
    for (BackEndCustomFieldOrder& f : out.second)
        if (f.mappedField && std::find(gone.begin(), gone.end(), *f.mappedField) != gone.end())
            f.mappedField.reset();
    return out;
}

QString tagFillColor(const BackEndCustomFieldOrder& field) {
    return field.required ? QStringLiteral("#93B7CD") : QStringLiteral("#969696");
}

QString tagBorderColor(const BackEndCustomFieldOrder& field, bool aiActive) {
    if (!aiActive) return QString();
    // The key column colour wins over the prediction colour when a field is both; an unset key
    // flag counts as false.
    if (field.isAiKeyColumn.value_or(false)) return QStringLiteral("#D6E500");
    if (field.isAiPredictionColumn) return QStringLiteral("#4682B4");
    return tagFillColor(field);
}

TagOptionRows tagOptionRows(int kind, bool aiActive, bool otherIsKeyColumn, bool saveHistory) {
    // Kinds without a flag here, such as 8 and 10, get their rows from the negated conditions
    // below: a default value and required, but no history or key column.
    const bool text = kind == 0, boolean = kind == 1, number = kind == 2 || kind == 3;
    const bool date = kind == 4, dateKinds = kind >= 4 && kind <= 6, select = kind == 7;
    const bool library = kind == kLibrarySelectionKind;
    TagOptionRows r;
    r.defaultValue = !date && !library;
    r.dateDefault = date;
    r.formats = dateKinds;
    // A text or number field can be linked only while its history is saved; a library selection
    // does not depend on that.
    r.linkedField = library || ((text || number) && saveHistory);
    r.aiPrediction = aiActive && !boolean;
    // Hidden while another field is the key column, which keeps the choice to one field per type.
    r.aiKeyColumn = aiActive && !otherIsKeyColumn && (text || select || library);
    r.required = !boolean && !library;
    r.workflowManaged = !library;
    r.overallSearch = !boolean && !library;
    r.saveHistory = text || number;
    r.remove = !library;
    return r;
}

bool otherFieldIsKeyColumn(const BackEndDocumentTypeResult& type,
                           const BackEndCustomFieldOrder& field) {
    // The first key column found decides, and it is compared by id, so an edited copy of the same
    // field is not taken for another one.
    const auto key = std::find_if(type.customFields.begin(), type.customFields.end(),
                                  [](const auto& f) { return f.isAiKeyColumn.value_or(false); });
    return key != type.customFields.end() &&
           key->customField.customFieldId != field.customField.customFieldId;
}

// The checks run in order of precedence: no change yet, then a missing key column, then canSave.
// With AI active and no key column, the key column text appears even when canSave is true.
std::optional<QString> saveTooltipKey(const DocumentTypeEditState& state) {
    if (!state.canSave)
        return QStringLiteral("file_manager.document_types_management.save_no_changes");
    const auto& fields = state.documentType.customFields;
    const bool keyColumn = std::any_of(fields.begin(), fields.end(), [](const auto& f) {
        return f.isAiKeyColumn.value_or(false);
    });
    if (state.documentType.isAiActive && !keyColumn)
        return QStringLiteral("file_manager.document_types_management.save_no_ai_key_field");
    if (*state.canSave) return std::nullopt;
    return QStringLiteral("file_manager.document_types_management.save_required_fields");
}

}  // namespace corvanta
