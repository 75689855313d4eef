/*
 * Forwards page loads to the native side over a method channel and turns its reported events into
 * signals. A load stays pending until deliver sees a "loaded" event, and deliver drops events
 * until subscribe has run. The same flag decides whether dispose sends a call, so the destructor
 * adds nothing after an explicit dispose.
 */
#include "overlay_webview/web_view_controller.h"

#include <atomic>

#include "platform_implementation/method_channel_call.h"

namespace corvanta {

namespace {
std::atomic<int> controllerCount{0};

engine::EncodableValue text(const QString& value) {
    return engine::EncodableValue(value.toStdString());
}
}  // namespace

void WebViewLoad::complete() {
    // The flag is set before the signal, so a slot that calls back in cannot emit it twice.
    if (completed_) return;
    completed_ = true;
    Q_EMIT completed();
}

WebViewController::WebViewController(engine::BinaryMessenger* messenger, std::optional<QString> id,
                                     QObject* parent)
    : QObject(parent), messenger_(messenger) {
    id_ = id ? *id : QStringLiteral("webview_%1").arg(++controllerCount);
}

WebViewController::~WebViewController() {
    dispose();
}

QCoro::Task<std::shared_ptr<WebViewLoad>> WebViewController::load(QUrl url) {
    auto pending = std::make_shared<WebViewLoad>();
    // Stored before the call goes out, so a "loaded" event that comes ahead of the reply still
    // finds this load.
    pending_ = pending;
    const engine::EncodableMap arguments{
        {engine::EncodableValue("url"), text(url.toString(QUrl::FullyEncoded))},
        {engine::EncodableValue("id"), text(id_)}};
    // Made in a statement of its own: GCC 12 destroys temporaries of a co_await expression twice.
    auto call =
        invokeChannelMethod(messenger_, kChannel, "load", engine::EncodableValue(arguments));
    co_await std::move(call);
    co_return pending;
}

void WebViewController::subscribe() {
    subscribed_ = true;
}

void WebViewController::deliver(const WebViewEvent& e) {
    if (!subscribed_) return;
    if (e.type == QLatin1String("loaded") && pending_) pending_->complete();
    Q_EMIT event(e);
}

void WebViewController::dispose() {
    if (!subscribed_) return;
    subscribed_ = false;
    const engine::EncodableMap arguments{{engine::EncodableValue("id"), text(id_)}};
    // Not awaited: the native side ends the view on its own time.
    [](engine::BinaryMessenger* messenger, engine::EncodableValue args) -> QCoro::Task<void> {
        // The messenger and arguments are parameters, not captures: the coroutine can outlive the
        // temporary lambda object, while its parameters live in its frame.
        try {
            co_await invokeChannelMethod(messenger, kChannel, "dispose", std::move(args));
        } catch (...) {
        }
    }(messenger_, engine::EncodableValue(arguments));
}

}  // namespace corvanta
