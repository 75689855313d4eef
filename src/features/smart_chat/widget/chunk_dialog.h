#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "features/smart_chat/widget/smart_chat_services.h"

class QWidget;

namespace corvanta {

class CorvantaDialog;

// The dialog of one source passage: "Smart Content", the passage as plain text, "common.close"
// and "Open document".
class ChunkDialog {
public:
    // Made, not shown; the caller owns it.
    static CorvantaDialog* make(const SmartChatSourceDocument& source, QWidget* parent);
};

// Shows the passage; true when the user chose to open the document (which then opens), false
// when closed with "common.close", none when dismissed otherwise.
QCoro::Task<std::optional<bool>> showChunkDialog(QWidget* context,
                                                 const SmartChatScreenServices& services,
                                                 SmartChatSourceDocument source);

// Opens a source's document: its web address (http or https only), else its properties, or
// the missing-library notice when its library is not connected here.
void openSourceDocument(QWidget* context, const SmartChatScreenServices& services,
                        const SmartChatSourceDocument& source);

}  // namespace corvanta
