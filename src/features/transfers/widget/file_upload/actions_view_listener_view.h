#pragma once

#include <QWidget>

#include "features/transfers/widget/file_upload/file_upload_list.h"

namespace corvanta {

// The transfer side panel: the transfer list while the panel is open, nothing while it is
// closed. A failure count that grows opens it, even after the user closed it. With the app-wide
// drawer widths it is as wide as the right drawer and carries the handle that resizes it on its
// left edge, so a new panel (another connection, a restart of the page) keeps the width.
class ActionsViewListenerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    // `actions.view` must be set.
    explicit ActionsViewListenerView(TransferListActions actions, QWidget* parent = nullptr,
                                     DrawerResizeCubit* widths = nullptr);
    FileUploadList* list() const { return list_; }
    DrawerResizeHandle* resizeHandle() const { return handle_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ActionsViewCubit& view_;
    ActionsQueueCubit& queue_;
    FileUploadList* list_ = nullptr;
    DrawerResizeHandle* handle_ = nullptr;
};

}  // namespace corvanta
