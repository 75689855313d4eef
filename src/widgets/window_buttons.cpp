/*
 * Builds the three title-bar buttons with one helper and wires their clicks to the top-level
 * window that holds them. The window is looked up at each click, so the row stores no window
 * pointer and may be put into its title bar after construction.
 */
#include "widgets/window_buttons.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

// Brand blue icons; hover and press fill the button, white icon on top.
QToolButton* makeButton(QWidget* parent, char16_t glyph, const char* name, const char* nameKey,
                        const char* hover, const char* pressed) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(corvanta::tr(nameKey));
    QIcon icon;
    icon.addPixmap(cv::materialIcon(glyph, 18, QColor(0xFF2C86C7)), QIcon::Normal);
    // Qt picks the Active pixmap while the pointer is over an auto-raise button, so the white icon
    // needs setAutoRaise(true) below to appear on the filled background.
    icon.addPixmap(cv::materialIcon(glyph, 18, Qt::white), QIcon::Active);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setFixedSize(46, 32);
    // Both states match while the button is held down under the pointer, and the later rule wins,
    // so pressed must follow hover: close goes from #D32F2F to #B71C1C.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 0; background: transparent; }"
                       "QToolButton:hover { background: %1; }"
                       "QToolButton:pressed { background: %2; }")
            .arg(QLatin1String(hover), QLatin1String(pressed)));
    return button;
}

}  // namespace

WindowButtons::WindowButtons(QWidget* parent)
    : QWidget(parent),
      minimize_(makeButton(this, icons::minimize, "minimizeButton", "common.minimize", "#2c86c7",
                           "#2c86c7")),
      maximize_(makeButton(this, icons::cropSquare, "maximizeButton", "common.maximize", "#2c86c7",
                           "#2c86c7")),
      close_(makeButton(this, icons::close, "closeButton", "common.close", "#D32F2F", "#B71C1C")) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(minimize_);
    row->addWidget(maximize_);
    row->addWidget(close_);
    connect(minimize_, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximize_, &QToolButton::clicked, this, [this] {
        // The state is read at click time, so a window maximised by other means is still restored
        // by the next click.
        if (window()->isMaximized())
            window()->showNormal();
        else
            window()->showMaximized();
    });
    connect(close_, &QToolButton::clicked, this, [this] {
        logger().d(QStringLiteral("Closing"));
        window()->close();  // the usual close request, so the close event follows
    });
}

}  // namespace corvanta
