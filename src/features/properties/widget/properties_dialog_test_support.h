// Look-ups into a shown properties dialog, shared by the dialog's tests.
#pragma once

#include <QWidget>

#include "features/properties/widget/properties_dialog.h"

namespace corvanta::test {

// The dialog's body inside the frame that shows it.
inline PropertiesDialog* propertiesBody(QWidget* dialog) {
    return dialog->findChild<PropertiesDialog*>(QStringLiteral("propertiesDialog"));
}

// The first child of `dialog` of type T named `name` that shows when the dialog does.
template <class T = QWidget>
T* shownChild(QWidget* dialog, const QString& name) {
    for (T* w : dialog->findChildren<T*>(name))
        if (w->isVisibleTo(dialog)) return w;
    return nullptr;
}

}  // namespace corvanta::test
