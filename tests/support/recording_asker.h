#pragma once

#include <qcoro/qcorotimer.h>
#include <QFileInfo>
#include <QStringList>
#include <chrono>

#include "utils/user_asker.h"

namespace corvanta::test {

// Answers the user's questions as told, one turn of the event loop later (as a dialog would),
// and records the names of the files it was asked about.
class RecordingAsker : public UserAsker {
public:
    explicit RecordingAsker(bool answer = false) : answer(answer) {}

    QCoro::Task<bool> confirmProgramStart(QString path) override {
        asked << QFileInfo(path).fileName();
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return answer;
    }

    bool answer;
    QStringList asked;
};

}  // namespace corvanta::test
