#pragma once

#include <QString>

#include "utils/backend/models/back_end_custom_field.h"

namespace corvanta {

// The tag (custom field) of one tag editor as edited so far.
struct EditTagState {
    BackEndcustomFieldResult tag;
    // The inputs are locked: while a delete runs, and after it succeeded.
    bool readOnly = false;
    bool canSave = false;
    // One option of a select tag is open for editing.
    bool editingOption = false;
    // The autofill section is open although no source is chosen yet.
    bool showAutoFillOptions = false;

    QString toString() const;
    bool operator==(const EditTagState&) const = default;
};

}  // namespace corvanta
