/*
 * Builds the setup steps of a connection dialog: three kinds that first resolve a host, and one
 * that goes straight to sign-in. In a host step, the typed text goes through an asynchronous
 * check, and a host found there swaps the check button for the sign-in buttons. A click on one of
 * those builds a configuration and hands it to the onConfig callback. Editing the text afterwards
 * drops the host and brings the check button back. What can be clicked follows from three flags,
 * for a running check, a busy dialog and a configuration being fetched. Both coroutines that wait
 * hold a QPointer to the step and test it after the wait, because the step may be deleted
 * meanwhile.
 */
#include "features/document_library/widget/connection_steps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/motion.h"
#include "features/auth/config/auth_configs.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/widgets/flushbar.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {
namespace {

// The Material Icons "key" glyph.
constexpr char16_t kKeyGlyph = 0xe73c;

// The same text serves as the field's placeholder, its accessible name and the name of its icon.
QString stepHint(CvHostStep::Kind kind) {
    switch (kind) {
        case CvHostStep::Kind::individualStorage:
            return corvanta::tr("connections.individual_storage_hint");
        case CvHostStep::Kind::confluence:
            return QStringLiteral("Atlassian domain");
        case CvHostStep::Kind::dracoon:
            return QStringLiteral("DRACOON Hostname");
    }
    // Reached only with a value outside the enumerators.
    return {};
}

// A provider image as a button's leading part.
void setLeadingImage(CVButton* button, const QString& iconPath, QSize size, bool whiteBack) {
    // Loaded once and captured by value, so a repaint doesn't look the image up again.
    const QPixmap image = ListTileDriveIcon::bundledIcon(iconPath);
    button->setLeadingPainter(
        [image, whiteBack](QPainter& p, const QRectF& box, const QColor&) {
            if (whiteBack) p.fillRect(box, Qt::white);
            // A white back keeps 5 pixels free at the left and right: a box of 70 by 30 leaves 60
            // by 30 for the image. The pixmap is stretched to that rectangle, so the size passed
            // in has to suit the image's proportions.
            const QRectF inner = whiteBack ? box.adjusted(5, 0, -5, 0) : box;
            p.drawPixmap(inner, image, QRectF(image.rect()));
        },
        size);
}

// Shared by the field's text margin and placeProgress(), which must agree on the room at the
// field's end.
constexpr int kProgressSide = 18;

// The host field's look: filled, no border line, rounded, a storage icon in front, text of 15,
// room at its end for the progress of a check.
void applyHostFieldLook(QLineEdit* field, const QString& hint) {
    const CVThemeData& theme = cvThemeOf(field);
    const QColor text = theme.colorScheme.onSurface;
    // Qt shows a field's icon as a button, which must bear a name.
    field->addAction(QIcon(cv::materialIcon(icons::storage, 18, text)), QLineEdit::LeadingPosition)
        ->setText(hint);
    QFont f = field->font();
    f.setPixelSize(15);
    field->setFont(f);
    // 18 for the progress plus 8 of distance, so 26 pixels at the right stay free of text even
    // while no check runs.
    field->setTextMargins(0, 0, kProgressSide + 8, 0);
    // The background is the text colour at an alpha of 15 out of 255, about 6 percent, so it tints
    // light and dark themes alike.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(%1, %2, %3, 15); border: "
                                        "none; border-radius: 10px; padding: 8px; color: %4; }")
                             .arg(text.red())
                             .arg(text.green())
                             .arg(text.blue())
                             .arg(text.name()));
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, theme.hint);
    field->setPalette(palette);
}

// Sets the sign-in text colour now and whenever the button's theme may have changed.
class SignInTextColour : public QObject {
public:
    // The button is the parent, so it owns this object and button_ stays valid for as long as the
    // filter is in use.
    explicit SignInTextColour(CVButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        // The program's theme arrives with a new palette and style sheet.
        if (type == QEvent::PaletteChange || type == QEvent::StyleChange ||
            type == QEvent::ParentChange || type == QEvent::Show)
            apply();
        // The event is only observed; returning true would keep it from the button.
        return false;
    }

private:
    void apply() {
        const QColor colour = cvThemeOf(button_).isDark() ? QColor(Qt::white) : QColor(Qt::black);
        // Setting the colour only when it differs spares needless updates, and ends the recursion
        // should setColor itself raise one of the watched events.
        if (button_->lookInput().color != colour) button_->setColor(colour);
    }
    CVButton* button_;
};

void showStepError(QWidget* context, Clock* clock, const QString& message) {
    SystemClock system;
    Clock& c = clock ? *clock : system;
    CorvantaFlushbarHelper::createError(message)->show(context, c);
}

}  // namespace

void followSignInTextColour(CVButton* button) {
    // Not a leak: the new object becomes a child of the button and is deleted with it.
    new SignInTextColour(button);
}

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
    applyHostFieldLook(field_, stepHint(kind));
    // A check's progress at the field's end.
    progress_ = new CircularProgress(kProgressSide, 2, field_);
    progress_->setAccessibleName(corvanta::tr("connections.check_host_code"));
    progress_->hide();
    // Reports the field's resizes, after which the progress must be moved.
    field_->installEventFilter(this);
    column->addWidget(field_);

    hostLabel_ = new QLabel(this);
    hostLabel_->setTextFormat(Qt::PlainText);
    hostLabel_->setObjectName(QStringLiteral("resolvedHost"));
    hostLabel_->hide();
    column->addWidget(hostLabel_);

    // The order of the pages matters: setHost() selects page 0 for the check button and page 1 for
    // the sign-in buttons.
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
            CVButton* password = addSignInButton(
                QStringLiteral("Sign in with Username and Password"), buttons, false);
            password->setLeadingGlyph(kKeyGlyph);
            CVButton* oauth = addSignInButton(
                QStringLiteral("Sign in with Microsoft, Google or Apple"), buttons, true);
            setLeadingImage(oauth, QStringLiteral("assets/images/provider_icons/ms.png"), {20, 20},
                            false);
            connect(password, &CVButton::clicked, this, [this] { signIn(true); });
            connect(oauth, &CVButton::clicked, this, [this] { signIn(false); });
            break;
        }
        case Kind::confluence: {
            CVButton* b =
                addSignInButton(QStringLiteral("Sign in with Atlassian Account"), buttons, true);
            setLeadingImage(b, QStringLiteral("assets/images/provider_icons/confluence.png"),
                            {20, 20}, false);
            connect(b, &CVButton::clicked, this, [this] { signIn(false); });
            break;
        }
        case Kind::dracoon: {
            CVButton* b = addSignInButton(QStringLiteral("Sign in with Dracoon"), buttons, true);
            setLeadingImage(b, QStringLiteral("assets/images/provider_icons/dracoon.png"), {70, 30},
                            true);
            connect(b, &CVButton::clicked, this, [this] { signIn(false); });
            break;
        }
    }
    // addSignInButton() filled the list, so the buttons appear in the order in which they were
    // created.
    for (CVButton* b : signInButtons_) buttonColumn->addWidget(b);
    area_->addWidget(buttons);
    column->addWidget(area_);

    connect(checkButton_, &CVButton::clicked, this, [this] { startCheck(); });
    // Return starts a check under the same conditions as the button: it must be enabled, and no
    // host may be resolved yet, since the button is then on the hidden page.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (checkButton_->isEnabled() && host_.isEmpty()) startCheck();
    });
    // A host belongs to the text it was checked from, so the user's first edit discards it.
    // textEdited stays silent on setText(), so filling in a code below doesn't trigger this.
    connect(field_, &QLineEdit::textEdited, this, [this] {
        if (!host_.isEmpty()) setHost({});
    });
    refreshEnabled();
    // A quick-setup code is put in and checked once the step is on screen.
    if (inputs_.code) {
        field_->setText(*inputs_.code);
        // Runs from the event loop, after the constructor has returned, so the creator can connect
        // to checkFinished first. With this as context, the call is dropped if the step is deleted
        // before then.
        QTimer::singleShot(0, this, [this] { startCheck(); });
    }
}

QWidget* CvHostStep::progress() const {
    return progress_;
}

bool CvHostStep::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::Resize) placeProgress();
    return QWidget::eventFilter(watched, event);
}

void CvHostStep::placeProgress() {
    // Right-aligned with 8 pixels of distance and centred vertically: in a field of 300 by 40 the
    // progress sits at x = 300 - 18 - 8 = 274 and y = (40 - 18) / 2 = 11.
    progress_->move(field_->width() - kProgressSide - 8, (field_->height() - kProgressSide) / 2);
}

CVButton* CvHostStep::addSignInButton(const QString& label, QWidget* parent, bool imageLed) {
    auto* b = new CVButton(CVButtonVariant::outlined, label, parent);
    b->setAccessibleName(label);
    if (imageLed) followSignInTextColour(b);
    // Being in this list is what puts a button into the layout and under the control of
    // refreshEnabled().
    signInButtons_ << b;
    return b;
}

void CvHostStep::setBusy(bool busy) {
    busy_ = busy;
    refreshEnabled();
}

// The one place that derives the enabled states from the flags; call it after changing any of
// them. A busy dialog blocks the check for dracoon only, while the other kinds can still check a
// host.
void CvHostStep::refreshEnabled() {
    field_->setEnabled(!checking_);
    checkButton_->setEnabled(!checking_ && !(kind_ == Kind::dracoon && busy_));
    for (CVButton* b : signInButtons_) b->setEnabled(!busy_ && !fetching_);
}

void CvHostStep::setChecking(bool on) {
    checking_ = on;
    placeProgress();
    progress_->setVisible(on);
    refreshEnabled();
}

void CvHostStep::setHost(const QString& host) {
    host_ = host;
    // The registration is only valid together with its host. For a found host, check() has stored
    // it just before calling here, so it must not be reset in that case.
    if (host.isEmpty()) registration_.reset();
    hostLabel_->setText(host);
    hostLabel_->setVisible(!host.isEmpty());
    // The fade is started while the old page is still current, and skipped when the page stays the
    // same.
    const int page = host.isEmpty() ? 0 : 1;
    // The check button and the sign-in buttons fade over into each other.
    if (area_->currentIndex() != page) motion::crossFade(area_, motion::kSwitch);
    area_->setCurrentIndex(page);
}

void CvHostStep::startCheck() {
    // The step is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, whereas captures would die with the temporary lambda at the first suspension. The
    // returned task is dropped, and the coroutine runs on without it.
    [](QPointer<CvHostStep> self) -> QCoro::Task<void> {
        if (self) co_await self->check();
    }(QPointer<CvHostStep>(this));
}

QCoro::Task<void> CvHostStep::check() {
    // A second call during a check, or one without host checks, ends at once and emits no
    // checkFinished.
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
    // Three outcomes: a host moves on to the sign-in buttons, an error is shown, and a result with
    // neither just ends the check silently.
    if (result.host) {
        registration_ = result.registration;
        setHost(*result.host);
    } else if (!result.error.isEmpty()) {
        showError(result.error);
    }
    setChecking(false);
    // Comes last, so a slot already sees checking() as false and the new host. No member is
    // touched after it.
    Q_EMIT checkFinished();
}

void CvHostStep::showError(const QString& message) {
    // A step that is not on screen drops the message.
    if (isVisible()) showStepError(this, inputs_.clock, message);
}

// The password flag matters to individualStorage only, which must fetch its configuration first;
// the other kinds build theirs on the spot.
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
            // The configuration needs the registration delivered by the check; without one the
            // click has no effect.
            if (registration_) inputs_.onConfig(dracoonConfigFor(host_, *registration_));
            break;
    }
}

QCoro::Task<void> CvHostStep::signInWithStorageConfig(bool password) {
    if (!inputs_.storageConfig) co_return;
    QPointer<CvHostStep> self(this);
    // Kept apart from busy_, which the dialog sets, so the end of a fetch can't enable buttons
    // that the dialog still wants disabled.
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
    // Empty after an exception as well as when no configuration could be fetched; in both cases no
    // sign-in starts.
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
    // Only the callback is captured, by value, so the connection doesn't depend on the inputs
    // parameter, which ends with the constructor.
    connect(button_, &CVButton::clicked, this, [onConfig = inputs.onConfig] {
        BaseAuthConfig c = AuthConfigs::budibase();
        // The configuration is handed on without a host, as this step doesn't ask for one.
        c.host = QString();
        if (onConfig) onConfig(c);
    });
}

void CvBudibaseStep::setBusy(bool busy) {
    button_->setEnabled(!busy);
}

}  // namespace corvanta
