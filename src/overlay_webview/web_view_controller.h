#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "corvanta_engine/binary_messenger.h"

namespace corvanta {

// An event of an overlay web view's native side.
struct WebViewEvent {
    QString type;
    QVariantMap data;
};

// Completes when the native side reports that a page has loaded.
class WebViewLoad : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isCompleted() const { return completed_; }
    void complete();

Q_SIGNALS:
    void completed();

private:
    bool completed_ = false;
};

// The controller of a web view drawn by the native side over the window, on the channel
// "overlay_webview". This program has no native side for it: `load` fails with the channel's
// "not_implemented" error.
class WebViewController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "overlay_webview";

    // Without an id the controller is numbered: "webview_" and the next number of the process.
    explicit WebViewController(engine::BinaryMessenger* messenger,
                               std::optional<QString> id = std::nullopt, QObject* parent = nullptr);
    ~WebViewController() override;

    QString id() const { return id_; }

    // Invokes "load" with {"url", "id"} and answers the pending load, which the native side
    // completes. Throws PlatformChannelError when the call fails.
    QCoro::Task<std::shared_ptr<WebViewLoad>> load(QUrl url);
    // Ends the event subscription: invokes "dispose" with {"id"} when one exists; else nothing.
    void dispose();
    bool hasSubscription() const { return subscribed_; }
    // The native side's events start arriving (a subscription to them exists).
    void subscribe();
    // An event of the native side; a "loaded" event completes the pending load.
    void deliver(const WebViewEvent& event);

Q_SIGNALS:
    void event(const WebViewEvent& event);

private:
    engine::BinaryMessenger* messenger_;
    QString id_;
    std::shared_ptr<WebViewLoad> pending_;
    bool subscribed_ = false;
};

}  // namespace corvanta
