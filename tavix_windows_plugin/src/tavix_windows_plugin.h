/*
 * Declares the plug-in class whose two static functions do the work: one installs the other as the
 * channel's handler, so answering a call needs no instance state.
 */
#pragma once

#include <memory>

#include "corvanta_engine/method_channel.h"
#include "corvanta_engine/plugin_registrar.h"

namespace tavix_windows {

// Answers "getPlatformVersion", "getIconForFileType" and "isFileHidden" on "tavix_windows".
class TavixWindowsPlugin : public corvanta::engine::Plugin {
public:
    static void registerWithRegistrar(corvanta::engine::PluginRegistrar* registrar);

    static void handleMethodCall(const corvanta::engine::MethodCall& call,
                                 std::unique_ptr<corvanta::engine::MethodResult> result);
};

}  // namespace tavix_windows
