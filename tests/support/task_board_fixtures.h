#pragma once

// Small records of task-board tests: custom fields in the backend's form and as records.
#include <QStringList>

#include "utils/backend/models/back_end_custom_field.h"
#include "utils/json.h"

namespace corvanta::test {

// A custom field as the backend answers it; `options` are its select options.
inline json taskBoardFieldJson(int id, const char* name, int kind, json options = json::array()) {
    return {{"customFieldId", id},
            {"customFieldName", name},
            {"customFieldTypeENumber", kind},
            {"customFieldSelectionItems", std::move(options)}};
}

// A custom field record with select options numbered from `firstOptionId`.
inline BackEndcustomFieldResult taskBoardField(int id, const QString& name, int kind,
                                               const QStringList& options = {},
                                               int firstOptionId = 100) {
    BackEndcustomFieldResult f;
    f.customFieldId = id;
    f.customFieldName = name;
    f.typeNumber = kind;
    if (!options.isEmpty()) {
        std::vector<BackEndCustomFieldSelectionItem> items;
        for (int i = 0; i < options.size(); ++i) {
            BackEndCustomFieldSelectionItem o;
            o.text = options[i];
            o.id = firstOptionId + i;
            items.push_back(o);
        }
        f.dropdownItems = items;
    }
    return f;
}

}  // namespace corvanta::test
