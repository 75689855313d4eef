#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

#include "features/tags_management/widgets/all_tags_list.h"

namespace corvanta {

class CorvantaDialog;

// The list of all tags as a dialog: managing tags (a tap edits) or, in select mode, picking
// one (a tap or a new tag closes it with that tag).
CorvantaDialog* makeAllTagsDialog(QWidget* context, const DocumentTypesServices& services,
                                  AllTagsOptions options,
                                  std::shared_ptr<std::optional<BackEndcustomFieldResult>> result);
QCoro::Task<std::optional<BackEndcustomFieldResult>> showAllTagsDialog(
    QWidget* context, DocumentTypesServices services, AllTagsOptions options);

}  // namespace corvanta
