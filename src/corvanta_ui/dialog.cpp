#include "corvanta_ui/dialog.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cstring>
#include <memory>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_branding/logos.h"
#include "corvanta_ui/material_icons.h"
#include "layout_utils/layout_utils.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

QLabel* plainLabel(const QString& text, CVTextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(cvFont(style));
    return label;
}

// A question is read at once: it takes the width of one line, up to that of a wide paragraph,
// instead of wrapping to the width of the buttons below it.
void keepQuestionWhole(QLabel* heading) {
    constexpr int kWidestLine = 520;
    const int oneLine = heading->fontMetrics().horizontalAdvance(heading->text()) + 2;
    heading->setMinimumWidth(std::min(oneLine, kWidestLine));
}

}  // namespace

namespace {

// Waits for a dialog to finish. The waiting coroutine resumes from the application's queue, not
// from the dialog's: a dialog closed with WA_DeleteOnClose is deleted before its queued calls
// run, and a resumption queued on it would be dropped with it.
class DialogFinishAwaiter {
public:
    explicit DialogFinishAwaiter(QDialog* dialog) : state_(std::make_shared<State>()) {
        state_->dialog = dialog;
    }

    bool await_ready() const noexcept { return state_->dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        state_->waiting = waiting;
        std::weak_ptr<State> weak = state_;
        state_->finished = QObject::connect(state_->dialog.data(), &QDialog::finished,
                                            [weak](int code) { finish(weak, code); });
        state_->destroyed = QObject::connect(state_->dialog.data(), &QObject::destroyed,
                                             [weak] { finish(weak, QDialog::Rejected); });
    }
    int await_resume() const noexcept { return state_->code; }

private:
    struct State {
        QPointer<QDialog> dialog;
        std::coroutine_handle<> waiting;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        int code = QDialog::Rejected;
        bool done = false;
        ~State() {
            QObject::disconnect(finished);
            QObject::disconnect(destroyed);
        }
    };

    static void finish(const std::weak_ptr<State>& weak, int code) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->done) return;
        state->done = true;
        QObject::disconnect(state->finished);
        QObject::disconnect(state->destroyed);
        state->code = code;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting = state->waiting] { waiting.resume(); },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> state_;
};

// Reports the window system's mouse presses to the active modal dialog: Qt drops presses on the
// windows a modal dialog blocks before any Qt event filter sees them. X11 only (core and XInput 2
// presses); elsewhere nothing reaches it and a click outside does nothing.
class OutsidePressFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !message) return false;
        const auto* bytes = static_cast<const unsigned char*>(message);
        const int kind = bytes[0] & 0x7f;
        constexpr int coreButtonPress = 4;
        constexpr int genericEvent = 35;
        constexpr quint16 xiButtonPress = 4;
        bool press = kind == coreButtonPress;
        if (kind == genericEvent) {
            quint16 genericType = 0;
            std::memcpy(&genericType, bytes + 8, sizeof genericType);
            press = genericType == xiButtonPress;
        }
        if (press) CorvantaDialog::pressedOutside(QCursor::pos());
        return false;
    }

    static void installOnce() {
        static OutsidePressFilter filter;
        static QPointer<QCoreApplication> installedOn;
        if (!QCoreApplication::instance() || installedOn == QCoreApplication::instance()) return;
        QCoreApplication::instance()->installNativeEventFilter(&filter);
        installedOn = QCoreApplication::instance();
    }
};

}  // namespace

bool CorvantaDialog::pressedOutside(QPoint globalPos) {
    auto* dialog = qobject_cast<CorvantaDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->dismissible_ || !dialog->closesOnPressOutside_ || !dialog->isVisible())
        return false;
    // A press that closes a pop-up of the dialog (a menu, a list) only closes that pop-up.
    if (QApplication::activePopupWidget()) return false;
    if (dialog->frameGeometry().contains(globalPos)) return false;
    // Only presses on the program's own windows count.
    QWidget* under = QApplication::topLevelAt(globalPos);
    if (!under || under == dialog) return false;
    QPointer<CorvantaDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard] {
        if (guard && guard->isVisible()) guard->reject();
    });
    return true;
}

void CorvantaDialog::keyPressEvent(QKeyEvent* event) {
    if (!dismissible_ && event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (default_ && enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto* focused = qobject_cast<CVButton*>(focusWidget());
        CVButton* pressed = focused && actionWidgets_.contains(focused) ? focused : default_.data();
        if (pressed->isEnabled()) {
            event->accept();
            pressed->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void CorvantaDialog::closeEvent(QCloseEvent* event) {
    // The window system's close is a dismissal; the program's own `close` still ends it.
    if (!dismissible_ && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QCoro::Task<int> dialogFinished(QDialog* dialog) {
    co_return co_await DialogFinishAwaiter(dialog);
}

int dialogWindowMargin(int windowWidth) {
    return checkIsMobileWidth(windowWidth) ? 10 : 20;
}

QWidget* dialogHost(QWidget* context) {
    QWidget* host = context ? context->window() : nullptr;
    while (host && qobject_cast<QDialog*>(host) && host->parentWidget())
        host = host->parentWidget()->window();
    return host;
}

CorvantaDialog::CorvantaDialog(QWidget* title, QWidget* content,
                               std::vector<CorvantaDialogAction> actions,
                               CorvantaDialogOptions options, QWidget* parent)
    : QDialog(parent),
      dismissible_(options.dismissible),
      closesOnPressOutside_(options.closesOnPressOutside),
      background_(options.backgroundColor) {
    setObjectName(QStringLiteral("corvantaDialog"));
    OutsidePressFilter::installOnce();
    const double spacing = options.spacing;
    auto* column = new QVBoxLayout(this);
    // The default constraint keeps a minimum width or height its maker set (wider management
    // dialogs) and takes the content's minimum only for the sides left unset; a fixed
    // minimum-size constraint would overwrite them with the content's, often much narrower.
    column->setSizeConstraint(QLayout::SetDefaultConstraint);
    const QMarginsF padding =
        options.padding.value_or(QMarginsF(spacing, spacing, spacing, spacing));
    column->setContentsMargins(padding.toMargins());
    column->setSpacing(0);
    if (title || options.showClose) {
        header_ = new QWidget(this);
        header_->setObjectName(QStringLiteral("dialogHeader"));
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(int(spacing));
        if (title) {
            title->setParent(header_);
            title->setFont(cvFont(CVTextStyle::largeTitle));
            row->addWidget(title, 1);
        } else {
            row->addStretch(1);
        }
        if (options.showClose) {
            auto* close = new CVButton(CVButtonVariant::text, header_);
            close->setObjectName(QStringLiteral("dialogClose"));
            close->setChildGlyph(icons::close);
            close->setAccessibleName(corvanta::tr("common.close"));
            connect(close, &CVButton::clicked, this, &QDialog::reject);
            row->addWidget(close, 0, Qt::AlignTop);
        }
        column->addWidget(header_);
        column->addSpacing(int(spacing));
    }
    content->setParent(this);
    if (content->font() == QFont()) content->setFont(cvFont(CVTextStyle::mediumTitle));
    column->addWidget(content, 1);
    if (!actions.empty()) {
        column->addSpacing(int(spacing));
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("dialogActions"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->viewport()->setAutoFillBackground(false);
        auto* holder = new QWidget(scroll);
        holder->setAutoFillBackground(false);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(options.actionsPadding.toMargins());
        row->setSpacing(0);
        row->addStretch(1);
        bool first = true;
        for (const CorvantaDialogAction& action : actions) {
            QWidget* widget = nullptr;
            if (action.customWidget) {
                widget = action.customWidget(holder);
            } else {
                auto* button = new CVButton(variantFor(action.type), action.title, holder);
                if (action.icon) button->setLeadingGlyph(*action.icon);
                button->setColor(action.color);
                button->setToolTip(action.tooltip);
                if (!action.key.isEmpty()) button->setObjectName(action.key);
                if (action.onPressed)
                    connect(button, &CVButton::clicked, this, action.onPressed);
                else
                    button->setEnabled(false);
                if (action.isDefault) default_ = button;
                widget = button;
            }
            if (!first) row->addSpacing(int(spacing / 2));
            first = false;
            row->addWidget(widget);
            actionWidgets_ << widget;
        }
        scroll->setWidget(holder);
        // The scroll area fills the widget it is given with the palette's window colour: the row
        // would stand as a strip of another shade on the dialog's own background.
        holder->setAutoFillBackground(false);
        const int rowHeight = holder->sizeHint().height();
        scroll->setFixedHeight(rowHeight);
        // A row wider than the dialog scrolls, with its bar below the buttons, not over them.
        connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, scroll,
                [scroll, rowHeight](int, int max) {
                    QScrollBar* bar = scroll->horizontalScrollBar();
                    scroll->setFixedHeight(rowHeight + (max > 0 ? bar->sizeHint().height() : 0));
                    bar->setValue(max);
                });
        column->addWidget(scroll);
    }
}

void CorvantaDialog::matchWindowColour() {
    // Parts that fill their background (a scrolling content, the button row) take the
    // palette's window colour: it is the dialog's own, or they stand as strips of another shade.
    const QColor background = background_.value_or(cvThemeOf(this).dialog);
    if (palette().color(QPalette::Window) == background) return;
    QPalette own = palette();
    own.setColor(QPalette::Window, background);
    setPalette(own);
}

bool CorvantaDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // A layout asked anew: after the layout has taken the change, the dialog may grow to it.
    if (event->type() == QEvent::LayoutRequest) askToGrow();
    return handled;
}

bool CorvantaDialog::eventFilter(QObject* watched, QEvent* event) {
    // The page of a scrolling content laid out anew (rows added, chips, a longer list).
    if (event->type() == QEvent::LayoutRequest) askToGrow();
    return QDialog::eventFilter(watched, event);
}

void CorvantaDialog::askToGrow() {
    if (!isVisible() || growAsked_) return;
    growAsked_ = true;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<CorvantaDialog>(this)] {
            if (!self) return;
            self->growAsked_ = false;
            self->growToContent();
        },
        Qt::QueuedConnection);
}

int CorvantaDialog::scrolledAway() const {
    int hidden = 0;
    for (QScrollArea* area : findChildren<QScrollArea*>()) {
        if (!area->widget() || area->objectName() == QLatin1String("dialogActions") ||
            !area->isVisible() || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        hidden += std::max(0, area->widget()->sizeHint().height() - area->viewport()->height());
    }
    return hidden;
}

void CorvantaDialog::watchScrollingContent() {
    for (QScrollArea* area : findChildren<QScrollArea*>())
        if (QWidget* page = area->widget(); page && !watched_.contains(page)) {
            page->installEventFilter(this);
            watched_.append(page);
        }
}

void CorvantaDialog::growToContent() {
    if (!isVisible() || isMaximized() || isFullScreen()) return;
    watchScrollingContent();
    // Only by what the content asks for more than it ever had room for: a size the dialog was
    // given (or that its user chose) is kept otherwise. The content asks by its wanted size and by
    // what its scrolling parts hide below their end. Content that shrinks for a moment (a list
    // loaded anew after a child dialog closed, controls built anew) and comes back to its size
    // finds its room still there: the dialog does not grow again by the same.
    const QSize hint = sizeHint();
    const QSize before = shownHint_.isValid() ? shownHint_ : hint;
    const int hidden = scrolledAway();
    // Wider only where the content would be cut: a wider hint alone would turn a narrow layout
    // chosen by the dialog's width into a wide one.
    const QSize more(std::max(0, minimumSizeHint().width() - width()),
                     std::max({0, hint.height() - before.height(), hidden - shownHidden_}));
    shownHint_ = before.expandedTo(hint);
    shownHidden_ = std::max(shownHidden_, hidden);
    if (more.width() == 0 && more.height() == 0) return;
    const QSize grown = (size() + more).boundedTo(maximumSize());
    // What the growth shows of the scrolled parts is no longer hidden.
    shownHidden_ = std::max(0, hidden - (grown.height() - height()));
    if (grown == size()) return;
    QRect frame = geometry();
    const QPoint middle = frame.center();
    frame.setSize(grown);
    frame.moveCenter(middle);
    // Kept inside the window it belongs to.
    if (QWidget* host = dialogHost(parentWidget())) {
        const QRect room = QRect(host->mapToGlobal(QPoint(0, 0)), host->size());
        if (frame.bottom() > room.bottom()) frame.moveBottom(room.bottom());
        if (frame.right() > room.right()) frame.moveRight(room.right());
        if (frame.top() < room.top()) frame.moveTop(room.top());
        if (frame.left() < room.left()) frame.moveLeft(room.left());
    }
    setGeometry(frame);
}

void CorvantaDialog::showEvent(QShowEvent* event) {
    matchWindowColour();
    if (auto* close = findChild<CVButton*>(QStringLiteral("dialogClose")))
        close->setColor(cvThemeOf(this).onSurface());
    // Bounded by the program's window, not by a dialog it was opened from: a dialog over a
    // narrower dialog still gets its own width.
    if (QWidget* window = dialogHost(parentWidget())) {
        const int margin = dialogWindowMargin(window->width());
        const QSize most(std::max(100, window->width() - 2 * margin),
                         std::max(100, window->height() - 2 * margin));
        setMaximumSize(most);
        // A set minimum larger than the window leaves gives way to it.
        if (minimumWidth() > most.width() || minimumHeight() > most.height())
            setMinimumSize(minimumSize().boundedTo(most));
    }
    QDialog::showEvent(event);
    if (default_ && default_->isEnabled()) default_->setFocus(Qt::ActiveWindowFocusReason);
    // What the content wants now: the dialog grows by what it comes to want more.
    shownHint_ = sizeHint();
    watchScrollingContent();
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<CorvantaDialog>(this)] {
            if (self) self->shownHidden_ = self->scrolledAway();
        },
        Qt::QueuedConnection);
}

void CorvantaDialog::changeEvent(QEvent* event) {
    // The close button takes the on-surface colour of the theme the dialog is shown in.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        if (auto* close = findChild<CVButton*>(QStringLiteral("dialogClose")))
            close->setColor(cvThemeOf(this).onSurface());
        if (isVisible()) matchWindowColour();
    }
    QDialog::changeEvent(event);
}

void CorvantaDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_.value_or(cvThemeOf(this).dialog));
}

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString message,
                                                   QString title) {
    return showConfirmDialog(context, std::move(message), std::move(title), ConfirmOptions{});
}

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString message, QString title,
                                                   ConfirmOptions options) {
    QWidget* window = context ? context->window() : nullptr;
    auto* body = plainLabel(message, CVTextStyle::mediumTitle, nullptr);
    body->setObjectName(QStringLiteral("dialogMessage"));
    if (options.width) body->setFixedWidth(*options.width);
    auto* heading = plainLabel(title, CVTextStyle::largeTitle, nullptr);
    keepQuestionWhole(heading);
    QPointer<CorvantaDialog> dialog;
    std::vector<CorvantaDialogAction> actions;
    actions.push_back(
        {options.cancelText.isEmpty() ? corvanta::tr("common.cancel") : options.cancelText,
         options.cancelIcon,
         ButtonType::outlined,
         [&dialog] {
             if (dialog) dialog->done(CorvantaDialog::declined);
         },
         {},
         std::nullopt,
         QString(),
         QStringLiteral("dialogCancel"),
         options.cancelIsDefault});
    actions.push_back(
        {options.confirmText.isEmpty() ? corvanta::tr("common.confirm") : options.confirmText,
         options.confirmIcon,
         ButtonType::elevated,
         [&dialog] {
             if (dialog) dialog->done(CorvantaDialog::confirmed);
         },
         {},
         std::nullopt,
         QString(),
         QStringLiteral("dialogConfirm")});
    CorvantaDialogOptions frame;
    frame.showClose = options.showClose;
    dialog = new CorvantaDialog(heading, body, std::move(actions), frame, window);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    const int code = co_await dialogFinished(dialog.data());
    if (code == CorvantaDialog::confirmed) {
        if (options.onConfirm) options.onConfirm();
        co_return true;
    }
    if (code == CorvantaDialog::declined) co_return false;
    co_return std::nullopt;
}

QCoro::Task<void> showAlertDialog(QWidget* context, QString message, QString title,
                                  std::optional<int> width) {
    QWidget* window = context ? context->window() : nullptr;
    auto* body = plainLabel(message, CVTextStyle::mediumTitle, nullptr);
    body->setObjectName(QStringLiteral("dialogMessage"));
    if (width) body->setFixedWidth(*width);
    QPointer<CorvantaDialog> dialog;
    std::vector<CorvantaDialogAction> actions;
    actions.push_back({QStringLiteral("Ok"),
                       std::nullopt,
                       ButtonType::elevated,
                       [&dialog] {
                           if (dialog) dialog->done(QDialog::Rejected);
                       },
                       {},
                       std::nullopt,
                       QString(),
                       QStringLiteral("dialogOk")});
    auto* heading = plainLabel(title, CVTextStyle::largeTitle, nullptr);
    keepQuestionWhole(heading);
    dialog = new CorvantaDialog(heading, body, std::move(actions), {}, window);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_await dialogFinished(dialog.data());
}

CorvantaLoading::CorvantaLoading(int height, QWidget* parent) : QWidget(parent), height_(height) {
    setAccessibleName(corvanta::tr("common.loading"));
    shimmer_ = new QVariantAnimation(this);
    shimmer_->setStartValue(0.0);
    shimmer_->setEndValue(1.0);
    shimmer_->setDuration(1500);
    shimmer_->setLoopCount(-1);
    connect(shimmer_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toDouble();
        update();
    });
}

bool CorvantaLoading::shimmering() const {
    return shimmer_->state() == QAbstractAnimation::Running;
}

void CorvantaLoading::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shimmer_->start();
}

void CorvantaLoading::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shimmer_->stop();
}

QSize CorvantaLoading::sizeHint() const {
    return {height_ * 2, height_};
}

void CorvantaLoading::paintEvent(QPaintEvent*) {
    const QPixmap logo =
        brandingImage(logoAssetName(LogoKind::clouds, cvThemeOf(this).isDark(), false));
    if (logo.isNull()) return;
    const QSize scaled = logo.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect box(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                    scaled);
    // The logo's shape filled with a gradient band that sweeps across it.
    QImage mask(box.size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(devicePixelRatioF());
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::SmoothPixmapTransform);
        m.drawPixmap(QRect(QPoint(), box.size()), logo);
        m.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const CVThemeData& theme = cvThemeOf(this);
        QLinearGradient band(0, 0, box.width(), 0);
        const double at = phase_;
        band.setColorAt(0, theme.onSurface());
        band.setColorAt(std::clamp(at - 0.15, 0.0, 1.0), theme.onSurface());
        band.setColorAt(at, theme.highlight);
        band.setColorAt(std::clamp(at + 0.15, 0.0, 1.0), theme.onSurface());
        band.setColorAt(1, theme.onSurface());
        m.fillRect(QRect(QPoint(), box.size()), band);
    }
    QPainter p(this);
    p.drawImage(box.topLeft(), mask);
}

}  // namespace corvanta
