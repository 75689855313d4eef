#pragma once

#include <QWidget>
#include <functional>

#include "utils/user_asker.h"

namespace corvanta {

// Puts questions to the user in message boxes that do not block: the box opens modal to the
// window, the event loop keeps turning, and the caller's coroutine resumes with the answer.
// A box that goes away unanswered (its window closed) counts as no.
class DialogUserAsker : public UserAsker {
public:
    // `window` gives the window a question belongs to; without it, the active window.
    explicit DialogUserAsker(std::function<QWidget*()> window = {});

    QCoro::Task<bool> confirmProgramStart(QString path) override;

private:
    std::function<QWidget*()> window_;
};

}  // namespace corvanta
