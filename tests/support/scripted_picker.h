#pragma once

#include <QStringList>
#include <deque>
#include <optional>

#include "features/file_manager/utils/file_picker.h"

namespace corvanta::test {

// Answers the file dialogs from a script, one answer per dialog in order (none: cancelled), and
// records what was asked.
class ScriptedPicker : public FilePicker {
public:
    std::deque<std::optional<QString>> answers;
    QStringList asked;

    QCoro::Task<QStringList> pickFiles(bool multiple) override {
        asked << (multiple ? QStringLiteral("files") : QStringLiteral("file"));
        auto a = next();
        co_return a ? QStringList{*a} : QStringList{};
    }
    QCoro::Task<std::optional<QString>> pickFolder() override {
        asked << QStringLiteral("folder");
        co_return next();
    }
    QCoro::Task<std::optional<QString>> saveFile(QString name, QString extension) override {
        asked << QStringLiteral("save %1 %2").arg(name, extension);
        co_return next();
    }

private:
    std::optional<QString> next() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace corvanta::test
