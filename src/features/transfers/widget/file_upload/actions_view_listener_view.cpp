#include "features/transfers/widget/file_upload/actions_view_listener_view.h"

#include <QVBoxLayout>

#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "utils/localization.h"

namespace corvanta {

ActionsViewListenerView::ActionsViewListenerView(TransferListActions actions, QWidget* parent)
    : QWidget(parent), view_(*actions.view), queue_(actions.queue) {
    setAccessibleName(corvanta::tr("file_manager.file_upload.upload_status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new FileUploadList(std::move(actions), false, this);
    layout->addWidget(list_);
    setFixedWidth(kWidth);
    const auto show = [this] { setVisible(view_.state().showActions); };
    connect(&view_, &CubitBase::changed, this, show);
    watchFailureGrowth(queue_, this, [this] { view_.changeActionsViewVisibility(true); });
    show();
}

}  // namespace corvanta
