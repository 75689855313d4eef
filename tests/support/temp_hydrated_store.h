#pragma once

#include <QTemporaryDir>
#include <memory>

#include "utils/corvanta_hydrated_storage.h"
#include "utils/hydrated_cubit.h"

namespace corvanta::test {

// A persisted-state store in a temporary folder, set as the store of every persisted holder
// while it lives.
class TempHydratedStore {
public:
    TempHydratedStore() {
        CorvantaHydratedStorage::forgetSingleStore();
        store = CorvantaHydratedStorage::build(dir.path());
        HydratedStorage::set(store);
    }
    ~TempHydratedStore() {
        HydratedStorage::set(nullptr);
        CorvantaHydratedStorage::forgetSingleStore();
    }
    QTemporaryDir dir;
    std::shared_ptr<CorvantaHydratedStorage> store;
};

}  // namespace corvanta::test
