#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvanta {

// The system's open, choose-folder and save dialogs. The program shows the platform's file
// dialogs; tests answer from a script.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // Local files to open; empty when the user cancelled.
    virtual QCoro::Task<QStringList> pickFiles(bool multiple) = 0;
    // A local folder; none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFolder() = 0;
    // A path to save to, suggested by name and limited to one extension (with its dot; empty:
    // any); none when the user cancelled. Choosing an existing file is the user's consent to
    // replace it.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName,
                                                         QString extension) = 0;
};

}  // namespace corvanta
