#pragma once

#include "models/filter_vocabulary.h"

namespace corvanta::test {

// A custom field "Field <id>" of a kind, with its options when given.
inline BackEndcustomFieldResult filterField(int id, AutoFormFieldType kind,
                                            std::vector<QString> options = {}) {
    BackEndcustomFieldResult f;
    f.customFieldId = id;
    f.customFieldName = QStringLiteral("Field %1").arg(id);
    f.typeNumber = int(kind);
    if (!options.empty()) {
        f.dropdownItems.emplace();
        for (const QString& o : options) f.dropdownItems->push_back({o, {}, {}, {}, {}});
    }
    return f;
}

}  // namespace corvanta::test
