/*
 * Builds the dialog that lists all tags, either for managing them or for picking one. In select
 * mode a tapped or newly created tag is written to a shared result and the dialog closes;
 * otherwise a tap opens the tag's editor and the list stays. The list's callbacks exist before the
 * dialog does, so they reach it through a shared pointer that is filled in once it has been built.
 * The awaiting function opens the dialog and returns whatever the result then holds.
 */
#include "features/tags_management/widgets/all_tags_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/document_types_management/widgets/document_types_services.h"
#include "features/tags_management/widgets/edit_tag/edit_tag_dialog.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// A tapped tag: chosen in select mode, else edited.
QCoro::Task<void> allTagsTapped(bool selectMode,
                                std::function<void(BackEndcustomFieldResult)> choose,
                                DocumentTypesServices services, QPointer<CorvantaDialog> dialog,
                                BackEndcustomFieldResult tag) {
    if (selectMode) {
        choose(tag);
        co_return;
    }
    EditTagDialogOptions edit;
    edit.customField = tag;
    co_await showEditTagDialog(dialog, services, std::move(edit));
}

}  // namespace

CorvantaDialog* makeAllTagsDialog(QWidget* context, const DocumentTypesServices& services,
                                  AllTagsOptions options,
                                  std::shared_ptr<std::optional<BackEndcustomFieldResult>> result) {
    // Read here because `options` is moved into the list further down, while the heading still
    // needs the mode.
    const bool selectMode = options.selectMode;
    // The outer pointer is shared by the callbacks and the title; the inner QPointer turns null
    // when the dialog is destroyed, so a late callback finds nothing to close.
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    const auto closeWith = [shown, result](BackEndcustomFieldResult tag) {
        *result = tag;
        // Closing is queued so that the list's own callback returns first. The pointer is tested
        // again inside because the dialog may have gone by then.
        if (*shown)
            QMetaObject::invokeMethod(
                shown->data(),
                [shown] {
                    if (*shown) (*shown)->done(CorvantaDialog::confirmed);
                },
                Qt::QueuedConnection);
    };
    // In select mode a new tag belongs to the type's library or connection.
    AllTagsList::Tapped tapped = [selectMode, closeWith, services,
                                  shown](BackEndcustomFieldResult tag) {
        return allTagsTapped(selectMode, closeWith, services, *shown, std::move(tag));
    };
    AllTagsList::Created created = [selectMode, closeWith](BackEndcustomFieldResult tag) {
        if (selectMode) closeWith(tag);
    };
    auto* list =
        new AllTagsList(services, std::move(options), std::move(tapped), std::move(created));
    const QString heading = corvanta::tr(selectMode ? "file_manager.tags_management.select_tag"
                                                    : "file_manager.tags_management.title");
    QWidget* title = titleWithClose(heading, shown);
    auto* dialog = new CorvantaDialog(title, list, {}, {}, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(heading);
    dialog->setMinimumWidth(600);
    // At least 700 high, or 40 less than the host if that is smaller: a host of 600 gives 560, one
    // of 900 gives 700.
    if (QWidget* host = dialogHost(context))
        dialog->setMinimumHeight(std::min(700, host->height() - 40));
    return dialog;
}

QCoro::Task<std::optional<BackEndcustomFieldResult>> showAllTagsDialog(
    QWidget* context, DocumentTypesServices services, AllTagsOptions options) {
    // Stays empty when the dialog closes without a choice, which the caller receives as none.
    auto result = std::make_shared<std::optional<BackEndcustomFieldResult>>();
    CorvantaDialog* dialog = makeAllTagsDialog(context, services, std::move(options), result);
    co_await openModal(context, dialog);
    co_return *result;
}

}  // namespace corvanta
