/*
 * Turns the backend's board record into a TaskBoard, writes it back as update input or as full
 * JSON, and puts a board's tasks into display order. Reading checks the board's own keys before
 * converting them, so a malformed record throws rather than giving a half-filled board. For
 * ordering, TaskOrder settles the field, its kind and the direction once; sortKeyOf then parses a
 * task's value into a TaskSortKey, and keyBefore compares two keys. Sorting a list and placing a
 * single task share keyBefore, so position agrees with what sort produced as long as the items and
 * their indices are the same.
 */
#include "models/task_board.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "utils/backend/models/custom_field_type.h"

namespace corvanta {
namespace {

// The returned reference points into j and holds only while j lives unchanged.
const json& requiredKey(const json& j, const char* key, json::value_t kind) {
    if (!j.is_object() || !j.contains(key))
        throw std::runtime_error(std::string("task board without ") + key);
    const json& value = j.at(key);
    // A parsed 7 has the type number_unsigned, so comparing types alone would refuse it;
    // is_number_integer accepts both signed and unsigned.
    const bool ok =
        kind == json::value_t::number_integer ? value.is_number_integer() : value.type() == kind;
    if (!ok) throw std::runtime_error(std::string("task board with a mistyped ") + key);
    return value;
}

std::optional<QString> optionalBoardText(const json& j, const char* key) {
    if (!j.contains(key) || j.at(key).is_null()) return std::nullopt;
    if (!j.at(key).is_string())
        throw std::runtime_error(std::string("task board with a mistyped ") + key);
    return QString::fromStdString(j.at(key).get<std::string>());
}

ordered_json nullableInt(const std::optional<int>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

}  // namespace

TaskBoard TaskBoard::fromBackEnd(const json& j,
                                 const std::function<QString(const QString&)>& tenantOfDrive) {
    TaskBoard b;
    b.id = requiredKey(j, "id", json::value_t::number_integer).get<int>();
    b.name =
        QString::fromStdString(requiredKey(j, "name", json::value_t::string).get<std::string>());
    b.description = optionalBoardText(j, "description");
    const auto type = BackEndDocumentTypeResult::fromBackEnd(
        requiredKey(j, "documentType", json::value_t::object));
    b.documentType = type;
    // The type's own tenant id wins. The lookup runs only when that id is absent or empty, a
    // library id exists and a callback was passed; otherwise the tenant stays empty.
    QString tenant = type.tenantId.value_or(QString());
    if (tenant.isEmpty() && type.documentLibraryGuid && tenantOfDrive)
        tenant = tenantOfDrive(*type.documentLibraryGuid);
    // A connection-wide type drops its library id here, and adminBoards then matches its board by
    // tenant alone.
    b.libraryInfo = TenantLibraryInfo{
        type.isTenantGlobal, tenant, type.isTenantGlobal ? std::nullopt : type.documentLibraryGuid};
    b.statusCustomField = BackEndcustomFieldResult::fromBackEnd(
        requiredKey(j, "statusCustomField", json::value_t::object));
    b.titleCustomField = BackEndcustomFieldResult::fromBackEnd(
        requiredKey(j, "titleCustomField", json::value_t::object));
    std::vector<BackEndCustomFieldOrder> visible;
    for (const json& entry : requiredKey(j, "customFields", json::value_t::array)) {
        BackEndCustomFieldOrder order;
        order.order = requiredKey(entry, "order", json::value_t::number_integer).get<int>();
        order.customField = BackEndcustomFieldResult::fromBackEnd(
            requiredKey(entry, "customField", json::value_t::object));
        order.saveHistory = false;
        order.isAiKeyColumn = false;
        visible.push_back(std::move(order));
    }
    // Entries with equal order numbers keep the backend's sequence. Orders 3, 1, 2 for C, A, B
    // come out as A, B, C.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    // Set even when the record lists no fields, so a board read here has an empty list, not an
    // absent one.
    b.visibleCustomFields = std::move(visible);
    for (const json& entry : requiredKey(j, "taskBoardMappedDocumentTypes", json::value_t::array))
        b.smartUploadDocumentTypes.push_back(BackEndDocumentTypeResult::fromBackEnd(
            requiredKey(entry, "documentType", json::value_t::object)));
    // Without hiddenIds the list stays empty, while an empty text splits into one empty entry;
    // "a,,b" gives three entries, the middle one empty. Joining them in toEditorMap restores the
    // same text.
    if (const auto hidden = optionalBoardText(j, "hiddenIds")) b.hiddenItems = hidden->split(u',');
    return b;
}

ordered_json TaskBoard::toEditorMap() const {
    // These three are dereferenced below without further checks, which would be undefined
    // behaviour on an empty optional.
    if (!documentType || !statusCustomField || !titleCustomField)
        throw std::runtime_error("a task board needs a document type, a status and a title field");
    ordered_json visible = ordered_json::array();
    // An absent list is written as [], just like an empty one; toJson keeps the two apart.
    if (visibleCustomFields)
        for (const auto& f : *visibleCustomFields)
            visible.push_back(
                {{"customFieldId", nullableInt(f.customField.customFieldId)}, {"order", f.order}});
    ordered_json mapped = ordered_json::array();
    // A type without an id adds a null, so the array has one element per mapped type.
    for (const auto& t : smartUploadDocumentTypes) mapped.push_back(nullableInt(t.documentTypeId));
    ordered_json m;
    m["name"] = name.toStdString();
    // A default-constructed ordered_json is JSON null, so a missing value still writes its key.
    m["description"] = description ? ordered_json(description->toStdString()) : ordered_json();
    m["taskBoardId"] = id ? ordered_json(*id) : ordered_json();
    m["documentTypeId"] = nullableInt(documentType->documentTypeId);
    m["statusCustomFieldId"] = nullableInt(statusCustomField->customFieldId);
    m["titleCustomFieldId"] = nullableInt(titleCustomField->customFieldId);
    m["hiddenIds"] = hiddenItems.join(u',').toStdString();
    m["visibleCustomFields"] = std::move(visible);
    m["mappedDocumentTypeIds"] = std::move(mapped);
    return m;
}

ordered_json TaskBoard::toJson() const {
    ordered_json m;
    m["id"] = id ? ordered_json(*id) : ordered_json();
    m["name"] = name.toStdString();
    m["description"] = description ? ordered_json(description->toStdString()) : ordered_json();
    m["documentType"] = documentType ? documentType->toJson() : ordered_json();
    ordered_json upload = ordered_json::array();
    for (const auto& t : smartUploadDocumentTypes) upload.push_back(t.toJson());
    m["smartUploadDocumentTypes"] = std::move(upload);
    m["libraryInfo"] = libraryInfo ? libraryInfo->toJson() : ordered_json();
    m["statusCustomField"] = statusCustomField ? statusCustomField->toJson() : ordered_json();
    m["titleCustomField"] = titleCustomField ? titleCustomField->toJson() : ordered_json();
    if (visibleCustomFields) {
        ordered_json visible = ordered_json::array();
        for (const auto& f : *visibleCustomFields) visible.push_back(f.toJson());
        m["visibleCustomFields"] = std::move(visible);
    } else {
        m["visibleCustomFields"] = ordered_json();
    }
    ordered_json hidden = ordered_json::array();
    for (const auto& h : hiddenItems) hidden.push_back(h.toStdString());
    m["hiddenItems"] = std::move(hidden);
    return m;
}

QString TaskBoard::toString() const {
    return QStringLiteral("TaskBoard(%1)").arg(QString::fromStdString(toJson().dump()));
}

bool TaskBoard::isStringStatusField() const {
    return statusCustomField && statusCustomField->typeNumber == int(AutoFormFieldType::string);
}

// Equal boards give the same JSON text, because ordered_json keeps the keys in insertion order, so
// the hash agrees with operator==. Each call serializes the whole board.
std::size_t qHash(const TaskBoard& board, std::size_t seed) {
    return ::qHash(QString::fromStdString(board.toJson().dump()), seed);
}

std::vector<TaskBoard> TaskBoardState::adminBoards(const QStringList& adminTenantIds,
                                                   const QStringList& adminDriveIds) const {
    std::vector<TaskBoard> out;
    for (const TaskBoard& b : boards) {
        if (!b.libraryInfo) continue;
        const bool admin =
            b.libraryInfo->isTenantItem
                ? adminTenantIds.contains(b.libraryInfo->tenantId)
                : b.libraryInfo->docLibId && adminDriveIds.contains(*b.libraryInfo->docLibId);
        if (admin) out.push_back(b);
    }
    return out;
}

QString TaskBoardState::toString() const {
    // Boards, items and sorting appear as counts only, so states with different tasks can give the
    // same text.
    return QStringLiteral(
               "TaskBoardState(selectedBoard: %1, boards: %2, showHiddenItems: %3, loading: %4, "
               "itemsLoading: %5, items: %6, viewMode: %7, sorting: %8)")
        .arg(selectedBoard ? selectedBoard->toString() : QStringLiteral("null"))
        .arg(boards.size())
        .arg(showHiddenItems)
        .arg(loading)
        .arg(itemsLoading)
        .arg(items.size())
        .arg(viewMode == TaskBoardViewMode::kanban ? "kanban" : "list")
        .arg(sorting.size());
}

// The pointer refers into task and must not outlive it or a change to its values. An entry with an
// empty text still counts as a value, and the first entry for the field wins.
const QString* taskValue(const BackEndExternalDocumentResult& task, int customFieldId) {
    for (const auto& v : task.customFieldValues)
        if (v.field.customFieldId == customFieldId) return &v.value;
    return nullptr;
}

bool isTaskHidden(const TaskBoard* board, const BackEndExternalDocumentResult& task) {
    return board && board->hiddenItems.contains(task.documentGuid);
}

// One task's sort key: its rank (no value, parsed, unparsed) and the parsed value.
struct TaskSortKey {
    // The enumerators stand in ascending display order; keyBefore uses their numbers directly, so
    // reordering them changes the sort.
    enum Rank { none, parsed, unparsed } rank = none;
    // Only the member for the field's kind is filled: number for doubles, integer for whole
    // numbers and for dates as milliseconds since the epoch, text for the rest.
    double number = 0;
    qint64 integer = 0;
    QString text;
};

namespace {

TaskSortKey sortKeyOf(const QString* value, AutoFormFieldType kind) {
    TaskSortKey k;
    if (!value) return k;
    k.rank = TaskSortKey::parsed;
    bool ok = true;
    switch (kind) {
        case AutoFormFieldType::integer:
            // Surrounding blanks are ignored. "10" gives 10, while "x" or an empty text clears ok
            // and ends as unparsed.
            k.integer = value->trimmed().toLongLong(&ok);
            break;
        case AutoFormFieldType::doubleNumber:
            k.number = value->trimmed().toDouble(&ok);
            // "nan" and "inf" parse, but would break the order's transitivity.
            ok = ok && std::isfinite(k.number);
            break;
        case AutoFormFieldType::date:
        case AutoFormFieldType::dateTime:
        case AutoFormFieldType::time: {
            const QDateTime at = custom_field_value::parseIsoDate(*value);
            ok = at.isValid();
            k.integer = ok ? at.toMSecsSinceEpoch() : 0;
            break;
        }
        default:
            // Text cannot fail to parse, so these values rank as parsed, the empty one included.
            k.text = *value;
    }
    if (!ok) k.rank = TaskSortKey::unparsed;
    return k;
}

// Both keys must rank as parsed and come from sortKeyOf with this same kind, as just one member is
// compared.
int compareParsed(const TaskSortKey& a, const TaskSortKey& b, AutoFormFieldType kind) {
    switch (kind) {
        case AutoFormFieldType::integer:
        case AutoFormFieldType::date:
        case AutoFormFieldType::dateTime:
        case AutoFormFieldType::time:
            // Comparisons instead of a subtraction, which could overflow for distant 64-bit
            // values.
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        case AutoFormFieldType::doubleNumber:
            return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        default:
            // Code units decide, not the locale: "B" (66) comes before "a" (97).
            return QString::compare(a.text, b.text, Qt::CaseSensitive);
    }
}

}  // namespace

TaskOrder::TaskOrder(const std::optional<TaskBoardSorting>& entry,
                     const std::optional<TaskBoard>& board) {
    // Without a board, or with a field that has no id, fieldId_ stays empty and the tasks keep
    // their loaded order.
    if (!board) return;
    const std::optional<BackEndcustomFieldResult>& field =
        entry && entry->field ? entry->field : board->titleCustomField;
    if (!field || !field->customFieldId) return;
    fieldId_ = *field->customFieldId;
    // A type number outside the known range is compared as text, which keeps the later cast to
    // AutoFormFieldType within the known kinds.
    kind_ = field->typeNumber >= 0 && field->typeNumber < kAutoFormFieldTypeCount
                ? field->typeNumber
                : int(AutoFormFieldType::string);
    // The direction also applies when the entry names no field and the title field is used.
    ascending_ = entry ? entry->ascending : true;
}

bool TaskOrder::before(const BackEndExternalDocumentResult& a, int aIndex,
                       const BackEndExternalDocumentResult& b, int bIndex) const {
    if (!fieldId_) return aIndex < bIndex;
    const auto kind = AutoFormFieldType(kind_);
    return keyBefore(sortKeyOf(taskValue(a, *fieldId_), kind), aIndex,
                     sortKeyOf(taskValue(b, *fieldId_), kind), bIndex);
}

bool TaskOrder::keyBefore(const TaskSortKey& x, int xIndex, const TaskSortKey& y,
                          int yIndex) const {
    // Ascending: no value, parsed, unparsed; descending: parsed (reversed), unparsed, no value.
    const auto rankOf = [this](TaskSortKey::Rank r) {
        if (ascending_) return int(r);
        // Not a mirror of the ascending case, so swapping the arguments would not do: the whole
        // numbers 10 and 2 rank 0, an unparsable "x" ranks 1 and a missing value 2.
        return r == TaskSortKey::parsed ? 0 : r == TaskSortKey::unparsed ? 1 : 2;
    };
    const int rx = rankOf(x.rank), ry = rankOf(y.rank);
    if (rx != ry) return rx < ry;
    if (x.rank == TaskSortKey::parsed) {
        // Unparsed values skip this comparison, so "y" loaded before "x" stays before it in both
        // directions.
        const int c = compareParsed(x, y, AutoFormFieldType(kind_));
        if (c != 0) return ascending_ ? c < 0 : c > 0;
    }
    // Ties keep their loaded order.
    return xIndex < yIndex;
}

void TaskOrder::sort(const std::vector<BackEndExternalDocumentResult>& items,
                     std::vector<int>& indices) const {
    if (!fieldId_) {
        std::sort(indices.begin(), indices.end());
        return;
    }
    const auto kind = AutoFormFieldType(kind_);
    // Keys are built once per task, so the many comparisons of the sort don't parse the values
    // again.
    std::vector<std::pair<TaskSortKey, int>> keys;
    keys.reserve(indices.size());
    for (const int i : indices)
        keys.emplace_back(sortKeyOf(taskValue(items[i], *fieldId_), kind), i);
    // std::sort is not stable, but the index breaks ties, so distinct tasks never compare as equal
    // and the result is fixed.
    std::sort(keys.begin(), keys.end(), [this](const auto& x, const auto& y) {
        return keyBefore(x.first, x.second, y.first, y.second);
    });
    for (std::size_t i = 0; i < keys.size(); ++i) indices[i] = keys[i].second;
}

// A binary search, so sorted must already be in this order. With "2" at index 0 and "10" at index
// 2 sorted ascending as whole numbers, item 1 holding "5" gets position 1.
std::size_t TaskOrder::position(const std::vector<BackEndExternalDocumentResult>& items,
                                const std::vector<int>& sorted, int item) const {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), item, [&](int x, int y) {
        return before(items[x], x, items[y], y);
    });
    return std::size_t(at - sorted.begin());
}

std::vector<BackEndExternalDocumentResult> sortItems(
    std::vector<BackEndExternalDocumentResult> items, const std::optional<TaskBoardSorting>& entry,
    const std::optional<TaskBoard>& board) {
    std::vector<int> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    TaskOrder(entry, board).sort(items, order);
    std::vector<BackEndExternalDocumentResult> out;
    out.reserve(items.size());
    // Sorting is finished before anything is moved, and order holds each index once, so no
    // moved-from task is read.
    for (const int i : order) out.push_back(std::move(items[std::size_t(i)]));
    return out;
}

}  // namespace corvanta
