/*
 * Shows or hides the transfer list according to the view cubit's state, and lets a growing failure
 * count switch that state on. The panel does not show itself on a failure: it changes the cubit,
 * whose change signal then updates the visibility.
 */
#include "features/transfers/widget/file_upload/actions_view_listener_view.h"

#include <QVBoxLayout>

#include "features/home/cubit/drawer_resize_cubit.h"
#include "features/home/widget/navigation_drawer.h"
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "utils/localization.h"

namespace corvanta {

ActionsViewListenerView::ActionsViewListenerView(TransferListActions actions, QWidget* parent,
                                                 DrawerResizeCubit* widths)
    : QWidget(parent), view_(*actions.view), queue_(actions.queue) {
    setAccessibleName(corvanta::tr("file_manager.file_upload.upload_status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // `actions` is moved from here, so the view and the queue had to be taken from it in the
    // initializer list.
    list_ = new FileUploadList(std::move(actions), false, this);
    layout->addWidget(list_);
    setFixedWidth(kWidth);
    if (widths) {
        handle_ = new DrawerResizeHandle(*widths, false, this);
        const auto follow = [this, widths] { setFixedWidth(int(widths->state().rightDrawer)); };
        connect(widths, &CubitBase::changed, this, follow);
        // Replaces the default width at once; later changes arrive through the signal.
        follow();
    }
    const auto show = [this] { setVisible(view_.state().showActions); };
    connect(&view_, &CubitBase::changed, this, show);
    watchFailureGrowth(queue_, this, [this] { view_.changeActionsViewVisibility(true); });
    show();
}

void ActionsViewListenerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without shared widths there is no handle to place.
    if (!handle_) return;
    // The handle is in no layout, so each resize centres it by hand: in a panel 700 high, a handle
    // of 100 goes to y = 300. Raising it keeps it above the list.
    handle_->move(0, (height() - handle_->height()) / 2);
    handle_->raise();
}

}  // namespace corvanta
