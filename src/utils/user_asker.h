#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

namespace corvanta {

// Questions that code below the screens must put to the user. The screens supply the answers
// (a dialog that does not block the event loop); the caller awaits the answer.
class UserAsker {
public:
    virtual ~UserAsker() = default;

    // Whether the program file at `path` may be started. An asker that cannot ask answers no.
    virtual QCoro::Task<bool> confirmProgramStart(QString path) = 0;
};

}  // namespace corvanta
