#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "models/action_exception.h"

namespace corvanta {

// One entry of the actions queue: a paste, an upload or a download. Entries are immutable; a
// writer replaces its entry as a whole with a changed copy.
class QueuedAction {
public:
    virtual ~QueuedAction() = default;

    virtual QString guid() const = 0;
    // 0 to 100.
    virtual double percentage() const = 0;
    virtual bool finished() const = 0;
    virtual bool canceled() const = 0;
    virtual const std::optional<ActionException>& error() const = 0;
    virtual QDateTime startTime() const = 0;
    // Same kind and equal values.
    virtual bool sameAs(const QueuedAction& other) const = 0;

    // Still running: neither finished nor failed.
    bool active() const { return !finished() && !error(); }
};

// `sameAs` for a kind with value equality.
template <class Kind>
bool sameQueuedValue(const Kind& self, const QueuedAction& other) {
    const auto* o = dynamic_cast<const Kind*>(&other);
    return o && *o == self;
}

}  // namespace corvanta
