#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "utils/json.h"

namespace corvanta {

// The target of an item link.
struct DeepLinkStart {
    QString siteName;
    QString tenantId;
    QString documentId;
    QString driveId;
    bool operator==(const DeepLinkStart&) const = default;
    // {"siteName", "tenantId", "documentId", "driveId"} in this order.
    ordered_json toJson() const;
    // "DeepLinkStart(siteName: …, tenantId: …, documentId: …, driveId: …)".
    QString toString() const;
};

// A smart-upload link: one local file path.
struct SmartUploadLink {
    QString path;
    bool operator==(const SmartUploadLink&) const = default;
};

// The smart-upload and item forms of a "corvanta://" link, tried in their fixed order; the first
// form whose prefix occurs anywhere in the link (ignoring case) decides. Monostate: no form, or
// a split form with fewer than four fields.
using HandOverLink = std::variant<std::monostate, SmartUploadLink, DeepLinkStart>;
HandOverLink parseHandOverLink(const QString& link);

// The host code of a quick-setup link, or none for any other link.
std::optional<QString> parseQuickSetupLink(const QString& link);

// The content of the hand-over file "deeplink.json": split at every "/?" without decoding; the
// first part is skipped, the next four are site name, drive id, tenant id and document id.
// None when there are fewer than five parts.
std::optional<DeepLinkStart> parseDeepLinkFile(const QString& text);

}  // namespace corvanta
