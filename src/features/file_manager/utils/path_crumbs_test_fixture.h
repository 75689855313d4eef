#pragma once

#include <gtest/gtest.h>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/file_manager/cubit/file_manager_singleton.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/cubit/tabs_manager_singleton.h"
#include "features/file_manager/utils/path_crumbs.h"
#include "support/temp_hydrated_store.h"
#include "utils/clock.h"

namespace corvanta::test {

// Paths of the form "/a/b/c"; with the library id first, the addressing form keeps it.
class CrumbRepository : public FakeRepository {
public:
    using FakeRepository::FakeRepository;
    QStringList pathComponents(const QString& path, bool keepFirst) const override {
        QStringList parts = path.split(u'/');
        if (firstIsLibrary && !keepFirst && !parts.isEmpty()) {
            parts.removeAll(QString());
            parts.removeFirst();
        }
        if (!keepFirst && hiddenFolders > 0) {
            parts.removeAll(QString());
            parts.erase(parts.begin(),
                        parts.begin() + std::min<qsizetype>(hiddenFolders, parts.size()));
        }
        return parts;
    }
    // Leading folders the shown form leaves out, as a local library leaves out its own folder.
    int hiddenFolders = 0;
};

// A connection "t1" named "Work" with the library "lib1" registered, its tabs and an opener.
class CrumbOpenerTest : public testing::Test {
protected:
    CrumbOpenerTest() {
        TenantInfo connection;
        connection.tenantId = "t1";
        connection.displayName = "Contoso";
        connection.customName = "Work";
        connection.key = "SP";
        libraries.addNewConnection(connection);
        registered = std::make_shared<CrumbRepository>("lib1", "t1");
        listings.setRepository(registered);
    }
    SystemClock clock;
    TempHydratedStore temp;
    FakeServices services;
    FileManagerSingleton listings{ListingEnvironment{services, clock, temp.store.get()}};
    TabsManagerSingleton tabs{*temp.store, &listings};
    DocumentLibrariesCubit libraries{*temp.store, clock, DocumentLibraryServices{}};
    std::shared_ptr<CrumbRepository> registered;
    int shown = 0;
    PathCrumbOpener opener{{&libraries, &tabs, &listings, [this] { ++shown; }}};
};

}  // namespace corvanta::test
