#pragma once

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "corvanta_ui/button.h"

class QVariantAnimation;

namespace corvanta {

// One button of a CorvantaDialog; without `onPressed` it is shown disabled.
struct CorvantaDialogAction {
    QString title;
    std::optional<char16_t> icon;
    ButtonType type = ButtonType::outlined;
    std::function<void()> onPressed;
    // Drawn instead of the standard button when given (made with the row as parent).
    std::function<QWidget*(QWidget* parent)> customWidget;
    std::optional<QColor> color;
    QString tooltip;
    QString key;  // object name of the button, so its owner can find it
    // Has the focus when the dialog opens and is pressed by Enter (a focused action button of
    // the dialog is pressed instead). At most one action of a dialog is the default.
    bool isDefault = false;
};

struct CorvantaDialogOptions {
    double spacing = 14;
    std::optional<QMarginsF> padding;  // none: `spacing` on every side
    QMarginsF actionsPadding;
    bool showClose = false;
    std::optional<QColor> backgroundColor;
    // Whether Escape, the window's own close and a click outside close the dialog with no
    // result. A dialog that must end through its buttons (work in flight, choices that only its
    // buttons hand on) is not dismissible.
    bool dismissible = true;
    // Whether a press outside a dismissible dialog closes it. A question whose "no answer" skips
    // work keeps it off: a misclick beside it must not answer.
    bool closesOnPressOutside = true;
};

// The one modal dialog frame: an optional header (title and close button), the body and a
// right-aligned row of action buttons that scrolls sideways when narrow.
class CorvantaDialog : public QDialog {
    Q_OBJECT
public:
    // Result codes besides QDialog's Rejected (closed without a choice).
    enum Code { confirmed = 1, declined = 2 };

    CorvantaDialog(QWidget* title, QWidget* content, std::vector<CorvantaDialogAction> actions,
                   CorvantaDialogOptions options, QWidget* parent);

    // The button row (buttons and custom controls in action order).
    QList<QWidget*> actionWidgets() const { return actionWidgets_; }
    QWidget* header() const { return header_; }
    bool dismissible() const { return dismissible_; }
    void setDismissible(bool dismissible) { dismissible_ = dismissible; }

    // A mouse press at `globalPos` on one of the program's windows while a dialog is the active
    // modal one: a dismissible dialog closes with no result when the press lies outside it, no
    // pop-up of its own is open and its options let a press outside close it. True when it closed.
    // The window system's presses arrive here through a filter of the native events (the modal
    // dialog's blocked parent never sees them).
    static bool pressedOutside(QPoint globalPos);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Gives the palette's window colour the dialog's background.
    void matchWindowColour();
    // A shown dialog whose content came to want more room (rows added, chips, a longer list)
    // grows to it, within the window, keeping its middle where it was.
    void growToContent();
    // Once, after the current event (a layout is taken first).
    void askToGrow();
    // How much the dialog's scrolling parts hide below their end, and their pages to hear of.
    int scrolledAway() const;
    void watchScrollingContent();
    bool dismissible_ = true;
    bool closesOnPressOutside_ = true;
    QWidget* header_ = nullptr;
    QList<QWidget*> actionWidgets_;
    QPointer<CVButton> default_;
    std::optional<QColor> background_;
    // The content's wanted size and what its scrolling parts hid when the dialog last measured.
    QSize shownHint_;
    int shownHidden_ = 0;
    bool growAsked_ = false;
    QList<QPointer<QWidget>> watched_;
};

// The margin between a dialog's surface and the window edge: 10 on narrow windows, else 20.
int dialogWindowMargin(int windowWidth);
// The window a dialog opened over `context` belongs to: the program's window, also when
// `context` lies in another dialog. A dialog is never larger than this window.
QWidget* dialogHost(QWidget* context);

struct ConfirmOptions {
    std::optional<char16_t> cancelIcon;
    QString cancelText;  // empty: "common.cancel"
    std::optional<char16_t> confirmIcon;
    QString confirmText;              // empty: "common.confirm"
    std::function<void()> onConfirm;  // runs after the dialog has closed
    bool showClose = false;
    std::optional<int> width;
    // The cancel answer is the default (focused at first, given by Enter): for a question
    // whose cancel is the harmless answer, such as copy rather than move.
    bool cancelIsDefault = false;
};

// Asks a yes/no question in a window-modal dialog over `context`'s window: true when
// confirmed, false when cancelled, none when closed otherwise. Message and title are shown as
// plain text.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString message, QString title,
                                                   ConfirmOptions options);
// The same with the default options. An overload, not a default argument: the options would be
// an aggregate made within each caller's awaiting statement, which GCC 12 destroys twice.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString message,
                                                   QString title);
// Completes with the dialog's result code when it finishes, or with Rejected when it is destroyed
// first. Safe for dialogs that delete themselves on close: the wait does not hang on the
// dialog's own event queue, which its deletion drops.
QCoro::Task<int> dialogFinished(QDialog* dialog);
// Shows a message with one "Ok" button; completes when the dialog is closed.
QCoro::Task<void> showAlertDialog(QWidget* context, QString message, QString title,
                                  std::optional<int> width = std::nullopt);

// The loading placeholder: the cloud logo under a sweeping shimmer, `height` pixels high. The
// shimmer runs only while the placeholder is shown.
class CorvantaLoading : public QWidget {
public:
    explicit CorvantaLoading(int height = 100, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool shimmering() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int height_;
    double phase_ = 0;
    QVariantAnimation* shimmer_;
};

}  // namespace corvanta
