#pragma once

#include <QColor>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// The window effect behind the pages. The program answers on Windows with the acrylic backdrop;
// elsewhere nothing answers and the window stays plain.
class WindowEffectSink {
public:
    virtual ~WindowEffectSink() = default;
    virtual void disableEffect() = 0;
    virtual void setAcrylic(const QColor& tint) = 0;
};

// The requests as messages on the program's channel "window_effects". Nothing waits for the
// answers: the window shows what the system grants.
class WindowEffectsDefault : public WindowEffectSink {
public:
    explicit WindowEffectsDefault(engine::BinaryMessenger& messenger) : messenger_(messenger) {}
    void disableEffect() override;
    void setAcrylic(const QColor& tint) override;

private:
    engine::BinaryMessenger& messenger_;
};

}  // namespace corvanta
