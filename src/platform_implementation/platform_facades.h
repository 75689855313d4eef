#pragma once

#include <QString>
#include <functional>

namespace corvanta {

// Posts a message to an embedding web page; the desktop has none, so nothing happens.
class WebPostMessage {
public:
    virtual ~WebPostMessage() = default;
    static WebPostMessage& instance();
    virtual void postMessage(const QString& message) = 0;
};

class WebPostMessageefault : public WebPostMessage {
public:
    void postMessage(const QString&) override {}
};

// The share intent of mobile builds; on the desktop no link ever arrives.
class MobileShareExtension {
public:
    virtual ~MobileShareExtension() = default;
    static MobileShareExtension& instance();
    virtual void listen(std::function<void(const QString&)> onShared) = 0;
};

class MobileShareExtensionDefault : public MobileShareExtension {
public:
    void listen(std::function<void(const QString&)>) override {}
};

// The text form of an enum value: the enum's name, a point and the value's name.
inline QString enumText(const char* enumName, const QString& valueName) {
    return QString::fromLatin1(enumName) + QLatin1Char('.') + valueName;
}

}  // namespace corvanta
