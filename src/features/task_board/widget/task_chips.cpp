/*
 * Turns a stored custom field value into the text of a task chip, choosing by the field's type
 * number. Numbers go through the shared formatter, dates are parsed and written again in the UI
 * locale, and library ids become titles. When a date or an id can't be resolved, the stored value
 * is returned.
 */
#include <QHash>

#include "corvanta_ui/formats.h"
#include "features/smart_upload/utils/smart_upload_naming.h"
#include "features/task_board/widget/task_board_services.h"
#include "utils/backend/models/custom_field_type.h"

namespace corvanta {

QString taskChipText(const BackEndCustomFieldOrder& field, const QString& value,
                     const std::optional<std::vector<LibrarySelectionItem>>& libraries) {
    switch (AutoFormFieldType(field.customField.typeNumber)) {
        case AutoFormFieldType::doubleNumber:
            return getFormattedNumberValue(field.customField, value);
        case AutoFormFieldType::date:
        case AutoFormFieldType::dateTime:
        case AutoFormFieldType::time: {
            const QDateTime at = custom_field_value::parseIsoDate(value);
            if (!at.isValid()) return value;  // shown as stored
            QString pattern =
                BackEndCustomFieldOrder::getDateFormat(field.dateFormat, false).value_or(QString());
            // An absent format and an empty one look alike here, so one test covers both; a time
            // field then reads 14:05 under HH:mm.
            if (pattern.isEmpty())
                pattern = field.customField.typeNumber == int(AutoFormFieldType::date)
                              ? QStringLiteral("dd.MM.yyyy")
                          : field.customField.typeNumber == int(AutoFormFieldType::time)
                              ? QStringLiteral("HH:mm")
                              : QStringLiteral("dd.MM.yyyy HH:mm");
            const QString text = formatDateTime(pattern, at, uiDateLocale());
            return text.isEmpty() ? value : text;
        }
        case AutoFormFieldType::librarySelection:
            // Without a list, or with no item whose id1 equals the value, control falls through to
            // the raw id.
            if (libraries)
                for (const auto& item : *libraries)
                    if (item.id1 == value) return item.title;
            return value;
        default:
            return value;
    }
}

}  // namespace corvanta
