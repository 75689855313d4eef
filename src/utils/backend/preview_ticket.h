#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvanta {

// The preview page's address for a preview-session answer: `restBase`, the page's path and the
// answer's "ticket" (a text or a whole number) percent-encoded as one path segment. None when
// the body is not a JSON object with a usable ticket, or the address would leave the base's
// host.
std::optional<QString> previewPageUrl(const QString& restBase, const QByteArray& answerBody);

}  // namespace corvanta
