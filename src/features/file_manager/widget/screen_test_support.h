#pragma once

// Helpers of the file manager's screen tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "support/test_support.h"

namespace corvanta::test {

// Lays `view` over the whole window, shows the window and lets it draw.
template <class View>
View* showFilling(QWidget& window, View* view) {
    view->setGeometry(window.rect());
    window.show();
    QCoreApplication::processEvents();
    return view;
}

// Saves what the window shows under build/screens/file_manager/.
inline void saveScreen(QWidget& window, const char* name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(screensDir("file_manager") + QLatin1Char('/') + name + ".png"));
}

}  // namespace corvanta::test
