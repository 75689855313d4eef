#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "utils/backend/models/backend_enums.h"

class QComboBox;

namespace corvanta {

// The e-mail headers a field of the kind `typeNumber` can be filled from: sender, receiver and
// subject for text fields, then the date for every kind (never the copy receiver).
std::vector<EmailOption> mailOptionsFor(int typeNumber);

// The e-mail header of a field, as a dropdown.
class MailOptionSelectField : public QWidget {
    Q_OBJECT
public:
    MailOptionSelectField(std::function<void(EmailOption)> onChanged,
                          std::optional<EmailOption> value, int typeNumber,
                          QWidget* parent = nullptr);
    QComboBox* box() const { return box_; }

private:
    QComboBox* box_;
};

}  // namespace corvanta
