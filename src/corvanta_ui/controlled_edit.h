#pragma once

#include <QLineEdit>

#include "corvanta_ui/text_value.h"

namespace corvanta {

// Keeps a line edit and the text controller every edit and caret move passes through in step.
// `applying` is set while the edit shows the controller's value, so that the edit's own signals
// are not fed back.
// Hides the edit's own text, which its owner draws with chips, and leaves room around the chips
// so that they neither touch the frame nor each other's outline.
inline void hideOwnText(QLineEdit& edit) {
    QPalette p = edit.palette();
    p.setColor(QPalette::Text, Qt::transparent);
    edit.setPalette(p);
    edit.setTextMargins(6, 3, 6, 3);
}

template <class Controller>
void showControllerValue(QLineEdit& edit, const Controller& controller, bool& applying) {
    applying = true;
    const TextValue& v = controller.value();
    if (edit.text() != v.text) edit.setText(v.text);
    if (v.base >= 0) edit.setCursorPosition(std::min<int>(v.base, int(v.text.size())));
    applying = false;
    edit.update();
}

template <class Controller>
void passEdit(QLineEdit& edit, Controller& controller, bool& applying, const QString& text) {
    if (applying) return;
    controller.setValue(TextValue::collapsed(text, edit.cursorPosition()));
    showControllerValue(edit, controller, applying);
}

template <class Controller>
void passCaretMove(QLineEdit& edit, Controller& controller, bool& applying, int position) {
    if (applying || edit.text() != controller.text()) return;
    controller.setValue(TextValue::collapsed(edit.text(), position));
    if (controller.value().base != position) showControllerValue(edit, controller, applying);
}

}  // namespace corvanta
