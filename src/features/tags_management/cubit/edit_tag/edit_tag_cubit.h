#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "features/tags_management/cubit/edit_tag/edit_tag_state.h"
#include "utils/cubit.h"

namespace corvanta {

// What a tag editor asks of the user's rights and the backend.
struct EditTagServices {
    // Library id to whether the signed-in user owns it.
    std::function<QCoro::Task<std::vector<std::pair<QString, bool>>>()> userIsOwner;
    // Tenant ids of the connections the user administers.
    std::function<QCoro::Task<QStringList>()> adminTenants;
    // Stores the field; none when the backend refused it.
    std::function<QCoro::Task<std::optional<BackEndcustomFieldResult>>(BackEndcustomFieldResult)>
        saveField;
    // Deletes the field on the connection; the backend's flag. Errors are raised.
    std::function<QCoro::Task<bool>(BackEndcustomFieldResult, std::optional<QString>)> deleteField;
};

// One edit of the tag: the first four are taken as passed, none included; the others keep the
// tag's value when absent.
struct EditTagUpdate {
    std::optional<QString> docLibId{};
    std::optional<EmailOption> mailOption{};
    std::optional<NumberDisplayFormat> numberDisplayFormat{};
    std::optional<QString> tenantId{};
    std::optional<QString> customFieldName{};
    std::optional<QString> info{};
    std::optional<QString> type{};
    std::optional<int> typeNumber{};
    std::optional<std::vector<BackEndCustomFieldSelectionItem>> dropdownItems{};
    std::optional<QString> customNumberPattern{};
    std::optional<int> decimalPlaces{};
    std::optional<QString> exifKey{};
    std::optional<bool> isAiImageLabelingTag{};
};

// Raised by `deleteTag` when the backend answered that it did not delete the field.
class TagDeleteRefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The state of one tag editor: the tag as edited, whether the user may save it (ownership of
// its library, or administration of its connection), its save and its delete.
class EditTagCubit : public Cubit<EditTagState> {
public:
    // `customField` none: a new tag, made by `newTag` (the caller's look-up of the drive's
    // connection). Starts both permission loads without waiting.
    EditTagCubit(std::optional<BackEndcustomFieldResult> customField,
                 BackEndcustomFieldResult newTag, EditTagServices services,
                 QObject* parent = nullptr);

    const std::optional<BackEndcustomFieldResult>& customField() const { return customField_; }
    bool permissionsLoaded() const { return owners_.has_value(); }

    // The current tag's docLibId, mailOption, numberDisplayFormat and tenantId in an update, so
    // a screen changes only what it means to.
    EditTagUpdate keep() const;
    void updateTag(const EditTagUpdate& update);
    // The saved tag (a template field's edited copy, sent nowhere); none when the backend
    // refused or failed.
    QCoro::Task<std::optional<BackEndcustomFieldResult>> save();
    // Deletes the given custom field; throws TagDeleteRefusedError on a refusal and passes
    // other errors on, with the inputs unlocked again.
    QCoro::Task<void> deleteTag();
    void toogleEditMode(bool editing);
    void removeOption(const BackEndCustomFieldSelectionItem& option);
    void enableAutoFill();
    void resetAutoFill();

    bool checkCanSave(const BackEndcustomFieldResult& tag) const;

private:
    QCoro::Task<void> loadOwners();
    QCoro::Task<void> loadAdmins();
    void emitTag(BackEndcustomFieldResult tag);

    std::optional<BackEndcustomFieldResult> customField_;
    EditTagServices services_;
    std::optional<std::vector<std::pair<QString, bool>>> owners_;
    std::optional<QStringList> admins_;
    bool saving_ = false;
};

}  // namespace corvanta
