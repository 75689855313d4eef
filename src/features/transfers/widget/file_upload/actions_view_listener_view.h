#pragma once

#include <QWidget>

#include "features/transfers/widget/file_upload/file_upload_list.h"

namespace corvanta {

// The transfer side panel: the transfer list while the panel is open, nothing while it is
// closed. A failure count that grows opens it, even after the user closed it.
class ActionsViewListenerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    // `actions.view` must be set.
    explicit ActionsViewListenerView(TransferListActions actions, QWidget* parent = nullptr);
    FileUploadList* list() const { return list_; }

private:
    ActionsViewCubit& view_;
    ActionsQueueCubit& queue_;
    FileUploadList* list_ = nullptr;
};

}  // namespace corvanta
