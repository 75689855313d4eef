#pragma once

#include <string>
#include <vector>

#include "corvanta_engine/app_entry.h"
#include "corvanta_engine/binary_messenger.h"

class QWidget;

namespace corvanta::engine {

// What the application module gets from the engine when its entry point is called.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual const std::vector<std::string>& arguments() const = 0;
    virtual BinaryMessenger* messenger() = 0;
    // The view the application draws into; its top-level window is the program's window.
    virtual QWidget* view() = 0;
};

}  // namespace corvanta::engine
