#include "widgets/window_buttons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QToolButton>

namespace corvanta {

namespace {

// Brand blue icons; hover and press fill the button, white icon on top.
QToolButton* makeButton(QWidget* parent, ushort glyph, const char* name, const char* hover,
                        const char* pressed) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString(QChar(glyph)));
    button->setAutoRaise(true);
    button->setFixedSize(46, 32);
    button->setStyleSheet(
        QStringLiteral("QToolButton { font-family: 'Material Icons'; font-size: 18px;"
                       " color: #2c86c7; border: none; border-radius: 0; background: transparent; }"
                       "QToolButton:hover { color: white; background: %1; }"
                       "QToolButton:pressed { color: white; background: %2; }")
            .arg(QLatin1String(hover), QLatin1String(pressed)));
    return button;
}

}  // namespace

WindowButtons::WindowButtons(QWidget* parent)
    : QWidget(parent),
      minimize_(makeButton(this, 0xe931, "minimizeButton", "#2c86c7", "#2c86c7")),
      maximize_(makeButton(this, 0xe3c6, "maximizeButton", "#2c86c7", "#2c86c7")),
      close_(makeButton(this, 0xe5cd, "closeButton", "#D32F2F", "#B71C1C")) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(minimize_);
    row->addWidget(maximize_);
    row->addWidget(close_);
    connect(minimize_, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximize_, &QToolButton::clicked, this, [this] {
        if (window()->isMaximized())
            window()->showNormal();
        else
            window()->showMaximized();
    });
    connect(close_, &QToolButton::clicked, this, [this] {
        qDebug() << "Closing";
        window()->close();  // the usual close request, so the close event follows
    });
}

}  // namespace corvanta
