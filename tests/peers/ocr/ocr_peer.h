#pragma once

// Starts the Node.js OCR peer of this folder for one test (see peers/node_peer.h) and points the
// OCR service setting at it.
#include <nlohmann/json.hpp>

#include "peers/node_peer.h"
#include "utils/backend/ocr_client.h"

namespace corvanta::test {

class OcrPeer : public NodePeer {
public:
    OcrPeer() : NodePeer(QStringLiteral("tests/peers/ocr"), QStringLiteral("server.js")) {
        ServiceSettings::instance().setOverride(QLatin1String(OcrClient::kHostSetting), host());
    }

    // "ok", "500html", "200html", "drop" or "stall", after `delayMs`.
    void setMode(const std::string& mode, int delayMs = 0) {
        call("/control", {{"mode", mode}, {"delayMs", delayMs}});
    }
    nlohmann::json requests() { return call("/requests", nullptr); }
};

}  // namespace corvanta::test
