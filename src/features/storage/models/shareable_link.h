#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "features/storage/models/date_time.h"

namespace corvanta {

// A sharing link of an item.
struct ShareableLink {
    // The service's id of the link, used to delete it.
    QString id;
    QString url;
    std::optional<QStringList> invitedEmails;
    std::optional<DateTime> expiresAt;
    bool operator==(const ShareableLink&) const = default;
};

}  // namespace corvanta
