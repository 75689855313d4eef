/*
 * Binds the plug-in's channel to the platform functions. Registration installs one static handler;
 * that handler picks a branch by method name and answers through the result object once on each
 * path. It keeps no state between calls.
 */
#include "tavix_windows_plugin.h"

#include "ico_writer.h"
#include "platform.h"
#include "tavix_windows/tavix_windows_plugin_c_api.h"

namespace tavix_windows {

using corvanta::engine::EncodableValue;

void TavixWindowsPlugin::registerWithRegistrar(corvanta::engine::PluginRegistrar* registrar) {
    corvanta::engine::MethodChannel channel(registrar->messenger(), "tavix_windows");
    channel.setMethodCallHandler(&TavixWindowsPlugin::handleMethodCall);
    registrar->addPlugin(std::make_unique<TavixWindowsPlugin>());
}

void TavixWindowsPlugin::handleMethodCall(const corvanta::engine::MethodCall& call,
                                          std::unique_ptr<corvanta::engine::MethodResult> result) {
    // Null when the argument is not a string. The version branch ignores it, the icon branch turns
    // it into an error and the hidden branch into true.
    const auto* text = call.arguments.getIf<std::string>();
    if (call.method == "getPlatformVersion") {
        result->success(EncodableValue(platformVersion()));
    } else if (call.method == "getIconForFileType") {
        // Stays empty for a non-text argument, so that case and a failed lookup share one error
        // reply.
        std::optional<IconPixels> icon;
        if (text) icon = iconForFileType(*text);
        if (!icon) {
            result->error("ICON_ERROR", "Failed to retrieve the icon for the file type");
            return;
        }
        result->success(EncodableValue(buildIcoBytes(icon->width, icon->height, icon->bgra)));
    } else if (call.method == "isFileHidden") {
        // Anything but a path cannot be read, and what cannot be read counts as hidden.
        result->success(EncodableValue(text ? isFileHidden(*text) : true));
    } else {
        // Names are compared exactly, case included: "GetPlatformVersion" ends here.
        result->notImplemented();
    }
}

}  // namespace tavix_windows

void TavixWindowsPluginCApiRegisterWithRegistrar(CorvantaDesktopPluginRegistrarRef registrar) {
    tavix_windows::TavixWindowsPlugin::registerWithRegistrar(
        corvanta::engine::registrarFromRef(registrar));
}
