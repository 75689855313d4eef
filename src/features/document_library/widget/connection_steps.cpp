#include "features/document_library/widget/connection_steps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/material_icons.h"
#include "features/auth/config/auth_configs.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/widgets/flushbar.h"

namespace corvanta {
namespace {

// The Material Icons "key" glyph.
constexpr char16_t kKeyGlyph = 0xe73c;

QString stepHint(CvHostStep::Kind kind) {
    switch (kind) {
        case CvHostStep::Kind::individualStorage:
            return corvanta::tr("connections.individual_storage_hint");
        case CvHostStep::Kind::confluence:
            return QStringLiteral("Atlassian domain");
        case CvHostStep::Kind::dracoon:
            return QStringLiteral("DRACOON Hostname");
    }
    return {};
}

// A provider image as a button's leading part.
void setLeadingImage(CVButton* button, const QString& iconPath, QSize size, bool whiteBack) {
    const QPixmap image = ListTileDriveIcon::bundledIcon(iconPath);
    button->setLeadingPainter(
        [image, whiteBack](QPainter& p, const QRectF& box, const QColor&) {
            if (whiteBack) p.fillRect(box, Qt::white);
            const QRectF inner = whiteBack ? box.adjusted(5, 0, -5, 0) : box;
            p.drawPixmap(inner, image, QRectF(image.rect()));
        },
        size);
}

void showStepError(QWidget* context, Clock* clock, const QString& message) {
    SystemClock system;
    Clock& c = clock ? *clock : system;
    CorvantaFlushbarHelper::createError(message)->show(context, c);
}

}  // namespace

CvHostStep::CvHostStep(Kind kind, ConnectionStepInputs inputs, QWidget* parent)
    : QWidget(parent), kind_(kind), inputs_(std::move(inputs)) {
    const int gap = kind == Kind::dracoon ? 14 : 12;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, gap, 0, 0);
    column->setSpacing(gap);

    field_ = new QLineEdit(this);
    field_->setPlaceholderText(stepHint(kind));
    field_->setAccessibleName(stepHint(kind));
    field_->setObjectName(QStringLiteral("hostField"));
    column->addWidget(field_);

    hostLabel_ = new QLabel(this);
    hostLabel_->setTextFormat(Qt::PlainText);
    hostLabel_->setObjectName(QStringLiteral("resolvedHost"));
    hostLabel_->hide();
    column->addWidget(hostLabel_);

    area_ = new QStackedWidget(this);
    checkButton_ = new CVButton(CVButtonVariant::outlined,
                                kind == Kind::dracoon ? QStringLiteral("Hostname prüfen")
                                                      : corvanta::tr("connections.check_host_code"),
                                area_);
    checkButton_->setLeadingGlyph(icons::search);
    checkButton_->setAccessibleName(checkButton_->text());
    area_->addWidget(checkButton_);

    auto* buttons = new QWidget(area_);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(12);
    switch (kind) {
        case Kind::individualStorage: {
            CVButton* password =
                addSignInButton(QStringLiteral("Sign in with Username and Password"), buttons);
            password->setLeadingGlyph(kKeyGlyph);
            CVButton* oauth =
                addSignInButton(QStringLiteral("Sign in with Microsoft, Google or Apple"), buttons);
            setLeadingImage(oauth, QStringLiteral("assets/images/provider_icons/ms.png"), {20, 20},
                            false);
            connect(password, &CVButton::clicked, this, [this] { signIn(true); });
            connect(oauth, &CVButton::clicked, this, [this] { signIn(false); });
            break;
        }
        case Kind::confluence: {
            CVButton* b =
                addSignInButton(QStringLiteral("Sign in with Atlassian Account"), buttons);
            setLeadingImage(b, QStringLiteral("assets/images/provider_icons/confluence.png"),
                            {20, 20}, false);
            connect(b, &CVButton::clicked, this, [this] { signIn(false); });
            break;
        }
        case Kind::dracoon: {
            CVButton* b = addSignInButton(QStringLiteral("Sign in with Dracoon"), buttons);
            setLeadingImage(b, QStringLiteral("assets/images/provider_icons/dracoon.png"), {70, 30},
                            true);
            connect(b, &CVButton::clicked, this, [this] { signIn(false); });
            break;
        }
    }
    for (CVButton* b : signInButtons_) buttonColumn->addWidget(b);
    area_->addWidget(buttons);
    column->addWidget(area_);

    connect(checkButton_, &CVButton::clicked, this, [this] { startCheck(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (checkButton_->isEnabled() && host_.isEmpty()) startCheck();
    });
    connect(field_, &QLineEdit::textEdited, this, [this] {
        if (!host_.isEmpty()) setHost({});
    });
    // A quick-setup code is only put in: the user sees it and asks for the check.
    if (inputs_.code) field_->setText(*inputs_.code);
    refreshEnabled();
}

CVButton* CvHostStep::addSignInButton(const QString& label, QWidget* parent) {
    auto* b = new CVButton(CVButtonVariant::outlined, label, parent);
    b->setAccessibleName(label);
    signInButtons_ << b;
    return b;
}

void CvHostStep::setBusy(bool busy) {
    busy_ = busy;
    refreshEnabled();
}

void CvHostStep::refreshEnabled() {
    field_->setEnabled(!checking_);
    checkButton_->setEnabled(!checking_ && !(kind_ == Kind::dracoon && busy_));
    for (CVButton* b : signInButtons_) b->setEnabled(!busy_ && !fetching_);
}

void CvHostStep::setChecking(bool on) {
    checking_ = on;
    refreshEnabled();
}

void CvHostStep::setHost(const QString& host) {
    host_ = host;
    if (host.isEmpty()) registration_.reset();
    hostLabel_->setText(host);
    hostLabel_->setVisible(!host.isEmpty());
    area_->setCurrentIndex(host.isEmpty() ? 0 : 1);
}

void CvHostStep::startCheck() {
    [](QPointer<CvHostStep> self) -> QCoro::Task<void> {
        if (self) co_await self->check();
    }(QPointer<CvHostStep>(this));
}

QCoro::Task<void> CvHostStep::check() {
    if (checking_ || !inputs_.checks) co_return;
    QPointer<CvHostStep> self(this);
    setChecking(true);
    const QString text = field_->text();
    HostCheckResult result;
    switch (kind_) {
        case Kind::individualStorage:
            result = co_await inputs_.checks->individualStorage(text);
            break;
        case Kind::confluence:
            result = co_await inputs_.checks->confluence(text);
            break;
        case Kind::dracoon:
            result = co_await inputs_.checks->dracoon(text);
            break;
    }
    // A step closed meanwhile shows nothing and is not touched.
    if (!self) co_return;
    if (result.host) {
        registration_ = result.registration;
        setHost(*result.host);
    } else if (!result.error.isEmpty()) {
        showError(result.error);
    }
    setChecking(false);
    Q_EMIT checkFinished();
}

void CvHostStep::showError(const QString& message) {
    if (isVisible()) showStepError(this, inputs_.clock, message);
}

void CvHostStep::signIn(bool password) {
    if (host_.isEmpty() || busy_ || !inputs_.onConfig) return;
    switch (kind_) {
        case Kind::individualStorage:
            [](QPointer<CvHostStep> self, bool pw) -> QCoro::Task<void> {
                if (self) co_await self->signInWithStorageConfig(pw);
            }(QPointer<CvHostStep>(this), password);
            break;
        case Kind::confluence:
            inputs_.onConfig(AuthConfigs::conflucenceHost(host_));
            break;
        case Kind::dracoon:
            if (registration_) inputs_.onConfig(dracoonConfigFor(host_, *registration_));
            break;
    }
}

QCoro::Task<void> CvHostStep::signInWithStorageConfig(bool password) {
    if (!inputs_.storageConfig) co_return;
    QPointer<CvHostStep> self(this);
    fetching_ = true;
    refreshEnabled();
    std::optional<BaseAuthConfig> config;
    try {
        config = co_await inputs_.storageConfig(host_, password);
    } catch (const std::exception&) {
        // The step stays ready; the user may try again.
    }
    if (!self) co_return;
    fetching_ = false;
    refreshEnabled();
    if (config) inputs_.onConfig(*config);
}

CvBudibaseStep::CvBudibaseStep(ConnectionStepInputs inputs, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    button_ = new CVButton(CVButtonVariant::outlined,
                           QStringLiteral("Sign in with Host and API Key"), this);
    button_->setLeadingGlyph(kKeyGlyph);
    button_->setAccessibleName(button_->text());
    column->addWidget(button_);
    connect(button_, &CVButton::clicked, this, [onConfig = inputs.onConfig] {
        BaseAuthConfig c = AuthConfigs::budibase();
        c.host = QString();
        if (onConfig) onConfig(c);
    });
}

void CvBudibaseStep::setBusy(bool busy) {
    button_->setEnabled(!busy);
}

}  // namespace corvanta
