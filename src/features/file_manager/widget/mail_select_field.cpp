/*
 * Offers the e-mail headers that suit a field's type in a labelled dropdown and reports the user's
 * choice through a callback. Each entry carries its EmailOption as an int in the item data, which
 * serves both to find the initial value and to read back the chosen one.
 */
#include "features/file_manager/widget/mail_select_field.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "utils/localization.h"

namespace corvanta {

std::vector<EmailOption> mailOptionsFor(int typeNumber) {
    std::vector<EmailOption> out;
    if (typeNumber == 0) out = {EmailOption::from, EmailOption::to, EmailOption::subject};
    out.push_back(EmailOption::date);
    return out;
}

namespace {

QString mailOptionLabel(EmailOption option) {
    switch (option) {
        case EmailOption::from:
            return corvanta::tr("common.sender");
        case EmailOption::to:
            return corvanta::tr("common.receiver");
        case EmailOption::subject:
            return corvanta::tr("common.subject");
        case EmailOption::date:
            return QStringLiteral("Date");
        // Never offered by mailOptionsFor, so cc below needs no label.
        case EmailOption::cc:
            break;
    }
    return QString();
}

}  // namespace

MailOptionSelectField::MailOptionSelectField(std::function<void(EmailOption)> onChanged,
                                             std::optional<EmailOption> value, int typeNumber,
                                             QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(corvanta::tr("common.value"), this);
    column->addWidget(label);
    box_ = new QComboBox(this);
    box_->setObjectName(QStringLiteral("_"));
    box_->setAccessibleName(label->text());
    for (EmailOption option : mailOptionsFor(typeNumber))
        box_->addItem(mailOptionLabel(option), static_cast<int>(option));
    // findData gives -1 for a value that isn't offered, such as subject with a type other than 0;
    // the box then starts with nothing selected, as it does without a value.
    box_->setCurrentIndex(value ? box_->findData(static_cast<int>(*value)) : -1);
    column->addWidget(box_);
    // activated comes only from the user, so setting the index in code doesn't call back.
    connect(box_, &QComboBox::activated, this, [this, onChanged = std::move(onChanged)](int i) {
        if (onChanged) onChanged(static_cast<EmailOption>(box_->itemData(i).toInt()));
    });
}

}  // namespace corvanta
