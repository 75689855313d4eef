#pragma once

#include <QTemporaryDir>
#include <memory>

#include "utils/corvanta_hydrated_storage.h"

namespace corvanta::test {

// A persisted-state store in a temporary folder, for the holders a test hands it to.
class TempHydratedStore {
public:
    explicit TempHydratedStore(Clock* clock = nullptr) {
        CorvantaHydratedStorage::forgetSingleStore();
        store = CorvantaHydratedStorage::build(dir.path(), {}, clock);
    }
    ~TempHydratedStore() { CorvantaHydratedStorage::forgetSingleStore(); }
    CorvantaHydratedStorage& operator*() const { return *store; }
    QTemporaryDir dir;
    std::shared_ptr<CorvantaHydratedStorage> store;
};

}  // namespace corvanta::test
