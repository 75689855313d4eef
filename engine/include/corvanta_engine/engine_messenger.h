#pragma once

#include <QObject>

#include "corvanta_engine/linked_messenger.h"

namespace corvanta::engine {

// The linked messenger on a Qt event loop: messages and replies run on the loop of `context`
// and are dropped once `context` is gone.
class EngineMessenger : public LinkedMessenger {
public:
    explicit EngineMessenger(QObject* context);
};

}  // namespace corvanta::engine
