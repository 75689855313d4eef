/*
 * Holds the state of one tag editor and decides after changes whether the tag may be saved.
 * Construction starts two independent loads, of library ownership and of administered connections,
 * and each takes the save check again when its answer arrives. Edits copy the current tag, change
 * the copy and emit it together with a new check. Saving and deleting wait for the backend while
 * the editor may be closed, so each coroutine watches the cubit through a QPointer before touching
 * it again. The saving flag keeps late rights from enabling the save button in the middle of a
 * save.
 */
#include "features/tags_management/cubit/edit_tag/edit_tag_cubit.h"

#include <QPointer>
#include <algorithm>

#include "utils/logger.h"

namespace corvanta {
namespace {

constexpr int kSelectType = 7;
constexpr int kTagsType = 8;

QString flagText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

QString EditTagState::toString() const {
    return QStringLiteral(
               "EditTagState(tag: %1, readOnly: %2, canSave: %3, editingOption: %4, "
               "showAutoFillOptions: %5)")
        .arg(tag.toString(), flagText(readOnly), flagText(canSave), flagText(editingOption),
             flagText(showAutoFillOptions));
}

// The base class is initialised before the members, so `customField` is still intact when the
// first state is built from it and is moved into `customField_` only afterwards. A new tag starts
// with the autofill section closed, whatever `newTag` contains.
EditTagCubit::EditTagCubit(std::optional<BackEndcustomFieldResult> customField,
                           BackEndcustomFieldResult newTag, EditTagServices services,
                           QObject* parent)
    : Cubit(EditTagState{customField.value_or(std::move(newTag)), false, false, false,
                         customField && (customField->mailOption || customField->exifKey)},
            parent),
      customField_(std::move(customField)),
      services_(std::move(services)) {
    // Both tasks run at once up to their first suspension, which is why they start in the body,
    // after the services and the other members exist.
    loadOwners();
    loadAdmins();
}

QCoro::Task<void> EditTagCubit::loadOwners() {
    if (!services_.userIsOwner) co_return;
    QPointer<EditTagCubit> self(this);
    try {
        auto owners = co_await services_.userIsOwner();
        if (!self) co_return;
        // The rights are stored even during a save; only the emit below is skipped then, because
        // it could enable saving again before the backend has answered.
        owners_ = std::move(owners);
        // The rights decide the save check: it is taken again now that they are known.
        if (!saving_)
            emit({state().tag, state().readOnly, checkCanSave(state().tag), state().editingOption,
                  state().showAutoFillOptions});
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("The library owners could not be loaded"),
                   QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> EditTagCubit::loadAdmins() {
    if (!services_.adminTenants) co_return;
    QPointer<EditTagCubit> self(this);
    try {
        auto admins = co_await services_.adminTenants();
        if (!self) co_return;
        admins_ = std::move(admins);
        // Whichever load finishes last brings the check up to date: a tag without a library stays
        // unsaveable until both answers are there.
        if (!saving_)
            emit({state().tag, state().readOnly, checkCanSave(state().tag), state().editingOption,
                  state().showAutoFillOptions});
    } catch (const std::exception& e) {
        logger().w(QStringLiteral("The administered connections could not be loaded"),
                   QString::fromUtf8(e.what()));
    }
}

bool EditTagCubit::checkCanSave(const BackEndcustomFieldResult& tag) const {
    // Missing owners block everything, template fields included, so a failed or absent ownership
    // load leaves this check false.
    if (!owners_) return false;
    if (tag.isTemplate.value_or(false)) return true;
    // A library decides alone: administering the connection does not help when the library is not
    // owned. Without a library, the tenant must be among the administered ones.
    if (tag.docLibId) {
        const auto owned = std::find_if(owners_->begin(), owners_->end(),
                                        [&](const auto& o) { return o.first == *tag.docLibId; });
        if (owned == owners_->end() || !owned->second) return false;
    } else if (!admins_ || !tag.tenantId || !admins_->contains(*tag.tenantId)) {
        return false;
    }
    if (tag.customFieldName.isEmpty()) return false;
    // Taken from the current state and not from `tag`, so edits made while an option is open keep
    // the save disabled.
    if (state().editingOption) return false;
    if (tag.typeNumber != kSelectType) return true;
    return tag.dropdownItems && !tag.dropdownItems->empty();
}

// Starting point for an edit: `updateTag` assigns library, tenant and number format even when they
// are empty, so an update built from scratch would clear them.
EditTagUpdate EditTagCubit::keep() const {
    const BackEndcustomFieldResult& t = state().tag;
    EditTagUpdate u;
    u.docLibId = t.docLibId;
    u.mailOption = t.mailOption;
    u.numberDisplayFormat = t.numberDisplayFormat;
    u.tenantId = t.tenantId;
    return u;
}

void EditTagCubit::emitTag(BackEndcustomFieldResult tag) {
    // Computed before the emit, since `tag` is moved from there.
    const bool canSave = checkCanSave(tag);
    emit({std::move(tag), state().readOnly, canSave, state().editingOption,
          state().showAutoFillOptions});
}

void EditTagCubit::updateTag(const EditTagUpdate& u) {
    BackEndcustomFieldResult t = state().tag;
    if (u.customFieldName) t.customFieldName = *u.customFieldName;
    if (u.info) t.info = *u.info;
    if (u.type) t.type = *u.type;
    if (u.typeNumber) t.typeNumber = *u.typeNumber;
    if (u.dropdownItems) t.dropdownItems = *u.dropdownItems;
    if (u.customNumberPattern) t.customNumberPattern = *u.customNumberPattern;
    if (u.decimalPlaces) t.decimalDigits = *u.decimalPlaces;
    t.docLibId = u.docLibId;
    t.tenantId = u.tenantId;
    t.numberDisplayFormat = u.numberDisplayFormat;
    // One autofill source at a time.
    if (u.mailOption)
        t.exifKey.reset();
    else if (u.exifKey)
        t.exifKey = *u.exifKey;
    // An update should name one source at most. One that carries both clears both, so a caller
    // starting from `keep()` has to reset `mailOption` before setting `exifKey`.
    if (u.exifKey)
        t.mailOption.reset();
    else if (u.mailOption)
        t.mailOption = *u.mailOption;
    // Looks at the type after this update: changing a tags field from 8 to 7 drops the flag, even
    // if the same update asks for it.
    if (t.typeNumber != kTagsType)
        t.isAiImageLabelingTag = false;
    else if (u.isAiImageLabelingTag)
        t.isAiImageLabelingTag = *u.isAiImageLabelingTag;
    emitTag(std::move(t));
}

QCoro::Task<std::optional<BackEndcustomFieldResult>> EditTagCubit::save() {
    // Disables the save before anything is awaited, so a second press finds it off.
    emit(
        {state().tag, state().readOnly, false, state().editingOption, state().showAutoFillOptions});
    BackEndcustomFieldResult tag = state().tag;
    // Only the copy to be sent loses its options. The state keeps them, so they are still there if
    // the backend refuses.
    if (tag.typeNumber != kSelectType)
        tag.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{};
    if (tag.isTemplate.value_or(false)) {
        emit({tag, state().readOnly, false, state().editingOption, state().showAutoFillOptions});
        co_return tag;
    }
    QPointer<EditTagCubit> self(this);
    std::optional<BackEndcustomFieldResult> answer;
    saving_ = true;
    try {
        answer = co_await services_.saveField(tag);
    } catch (const std::exception& e) {
        // The answer stays empty after an error, so the caller sees the same result as for a
        // refusal; only the log tells them apart.
        logger().e(QStringLiteral("The tag could not be saved"), QString::fromUtf8(e.what()));
    }
    // The editor is gone, so no member may be touched, but the caller still receives the backend's
    // answer.
    if (!self) co_return answer;
    saving_ = false;
    // The stored field replaces the edited one, bringing in values set by the backend; without an
    // answer the current tag stays and can be saved again.
    emit({answer.value_or(state().tag), state().readOnly, true, state().editingOption,
          state().showAutoFillOptions});
    co_return answer;
}

QCoro::Task<void> EditTagCubit::deleteTag() {
    emit({state().tag, true, state().canSave, state().editingOption, state().showAutoFillOptions});
    QPointer<EditTagCubit> self(this);
    // Deletes the field as it was opened, so unsaved edits, such as another tenant, do not change
    // what is deleted or where.
    const BackEndcustomFieldResult field = customField_.value_or(state().tag);
    bool deleted = false;
    try {
        deleted = co_await services_.deleteField(field, field.tenantId);
    } catch (...) {
        if (self)
            emit({state().tag, false, state().canSave, state().editingOption,
                  state().showAutoFillOptions});
        throw;
    }
    // The inputs stay locked after a successful delete; both other outcomes unlock them before
    // throwing.
    if (deleted) co_return;
    if (self)
        emit({state().tag, false, state().canSave, state().editingOption,
              state().showAutoFillOptions});
    throw TagDeleteRefusedError("The backend did not delete the tag");
}

void EditTagCubit::toogleEditMode(bool editing) {
    emit({state().tag, state().readOnly, !editing, editing, state().showAutoFillOptions});
}

void EditTagCubit::removeOption(const BackEndCustomFieldSelectionItem& option) {
    BackEndcustomFieldResult t = state().tag;
    std::vector<BackEndCustomFieldSelectionItem> items =
        t.dropdownItems.value_or(std::vector<BackEndCustomFieldSelectionItem>{});
    const auto found = std::find(items.begin(), items.end(), option);
    if (found != items.end()) items.erase(found);
    // Closes the gap in the order: with a=0, b=1, c=2, removing b leaves a=0, c=1. An option that
    // is not found removes nothing.
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<int>(i);
    t.dropdownItems = std::move(items);
    emitTag(std::move(t));
}

void EditTagCubit::enableAutoFill() {
    emit({state().tag, state().readOnly, state().canSave, state().editingOption, true});
}

// Emits by itself because `emitTag` would carry the open autofill section over, while here it has
// to close along with both sources.
void EditTagCubit::resetAutoFill() {
    BackEndcustomFieldResult t = state().tag;
    t.mailOption.reset();
    t.exifKey.reset();
    const bool canSave = checkCanSave(t);
    emit({std::move(t), state().readOnly, canSave, state().editingOption, false});
}

}  // namespace corvanta
