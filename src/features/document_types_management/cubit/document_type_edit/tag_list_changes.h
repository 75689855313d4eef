#pragma once

// The tag list of the document-type editor as plain functions: the items it shows, and every
// change it hands the editor as new field and group lists.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "utils/backend/models/back_end_document_type.h"

namespace corvanta {

struct DocumentTypeEditState;

// One item of the list: a further group's header, a field, or an empty drop slot.
struct TagListItem {
    enum class Kind { group, field, empty };
    Kind kind = Kind::empty;
    BackEndTagsGroup group;         // kind group
    bool isLast = false;            // kind group: the last of the type's groups
    BackEndCustomFieldOrder field;  // kind field
    bool operator==(const TagListItem&) const = default;
};

// The default group's fields first, then per further group an empty slot, its header and its
// fields (by order); an empty slot at the end. Empty when the type has no field and one group.
std::vector<TagListItem> generateReordableList(const BackEndDocumentTypeResult& type);

// A drop of the item at `from` at `to` (indices into `items`): the field joins the group whose
// header is nearest above, and every group is numbered 0, 1, 2, … again. None when the dragged
// item is no field.
std::optional<std::vector<BackEndCustomFieldOrder>> reorderedFields(
    const std::vector<TagListItem>& items, const BackEndDocumentTypeResult& type, int from, int to);

// How `next` follows from `shown` by one row moved: that row's old and new index (equal when no
// row moved). A field counts as the same row when only its number and group changed. None when
// rows were added, removed or changed otherwise.
std::optional<std::pair<int, int>> rowMove(const std::vector<TagListItem>& shown,
                                           const std::vector<TagListItem>& next);

// A new placement of `field` at the end of `group`, with the date patterns of its kind.
BackEndCustomFieldOrder newPlacement(const BackEndDocumentTypeResult& type,
                                     const BackEndTagsGroup& group,
                                     const BackEndcustomFieldResult& field);
// The ids the tag picker shows unavailable: every field of the type but library selections.
std::vector<int> unavailableFieldIds(const BackEndDocumentTypeResult& type);

// The fields without `removed`: links to it are cleared, its group is numbered again.
std::vector<BackEndCustomFieldOrder> withoutField(
    const std::vector<BackEndCustomFieldOrder>& fields, const BackEndCustomFieldOrder& removed);

using GroupsAndFields =
    std::pair<std::vector<BackEndTagsGroup>, std::vector<BackEndCustomFieldOrder>>;
// The unnamed default group becomes `named`; its fields take its guid.
GroupsAndFields withNamedDefaultGroup(const BackEndDocumentTypeResult& type,
                                      const BackEndTagsGroup& named);
std::vector<BackEndTagsGroup> withNewGroup(const BackEndDocumentTypeResult& type,
                                           const BackEndTagsGroup& group);
std::vector<BackEndTagsGroup> withRenamedGroup(const BackEndDocumentTypeResult& type,
                                               const BackEndTagsGroup& group);
std::vector<BackEndTagsGroup> withMovedGroup(const BackEndDocumentTypeResult& type,
                                             const BackEndTagsGroup& group, int position);
// The group leaves with its fields; links of the remaining fields to those fields are cleared.
GroupsAndFields withoutGroup(const BackEndDocumentTypeResult& type, const BackEndTagsGroup& group);

// The fill and border colours of a field chip ("#RRGGBB"; the empty text for transparent).
QString tagFillColor(const BackEndCustomFieldOrder& field);
QString tagBorderColor(const BackEndCustomFieldOrder& field, bool aiActive);

// The controls the tag options dialog shows for a field of `kind` (a position in
// AutoFormFieldType).
struct TagOptionRows {
    bool defaultValue = false;
    bool dateDefault = false;
    bool formats = false;
    bool linkedField = false;
    bool aiPrediction = false;  // and AI context
    bool aiKeyColumn = false;
    bool required = false;
    bool workflowManaged = false;
    bool overallSearch = false;
    bool saveHistory = false;
    bool remove = false;
    bool operator==(const TagOptionRows&) const = default;
};
TagOptionRows tagOptionRows(int kind, bool aiActive, bool otherIsKeyColumn, bool saveHistory);
// Whether another field of the type than `field` is the AI key column.
bool otherFieldIsKeyColumn(const BackEndDocumentTypeResult& type,
                           const BackEndCustomFieldOrder& field);

// The translation key of the save action's tooltip; none while it may be pressed.
std::optional<QString> saveTooltipKey(const DocumentTypeEditState& state);

}  // namespace corvanta
