// Look-ups into a shown properties dialog, shared by the dialog's tests.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "corvanta_ui/dialog.h"
#include "features/properties/widget/properties_dialog.h"
#include "support/test_support.h"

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

// Opens the dialog offscreen at `size` and waits until its first load has ended (and `ready`
// holds, when given); `kept` owns it to the test's end.
inline CorvantaDialog* openLoadedProperties(
    PropertiesDialogServices services, PropertiesArgs args, QSize size,
    std::vector<std::unique_ptr<CorvantaDialog>>& kept,
    std::unique_ptr<PropertiesNavigation> navigation = nullptr,
    std::function<bool(const PropertiesViewState&)> ready = {}) {
    CorvantaDialog* dialog =
        openPropertiesDialog(nullptr, std::move(services), std::move(args), std::move(navigation));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(size);
    kept.emplace_back(dialog);
    EXPECT_TRUE(waitUntil([&] {
        const auto& s = propertiesBody(dialog)->cubit().state();
        return !s.loading && (!ready || ready(s));
    }));
    QTest::qWait(30);
    return dialog;
}

}  // namespace corvanta::test
