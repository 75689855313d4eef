#pragma once

// The holders a transfers screen acts through (the queue, its panel's flag, uploads and
// downloads), on a fake clock and a store of the test's own.
#include "features/transfers/cubit/actions_queue/actions_queue_cubit.h"
#include "features/transfers/cubit/actions_view/actions_view_cubit.h"
#include "features/transfers/cubit/download/download_file_cubit.h"
#include "features/transfers/cubit/upload/upload_file_cubit.h"
#include "features/transfers/widget/file_upload/file_upload_list.h"
#include "support/fake_clock.h"
#include "support/temp_hydrated_store.h"

namespace corvanta::test {

struct TransferCubits {
    FakeClock clock;
    TempHydratedStore store;
    ActionsQueueCubit queue{clock};
    ActionsViewCubit view{*store};
    UploadFileCubit uploads{UploadServices{queue, clock, nullptr, {}, {}}};
    DownloadFileCubit downloads{queue, clock};
    TransferListActions actions() { return {queue, uploads, downloads, &view, {}}; }
};

}  // namespace corvanta::test
