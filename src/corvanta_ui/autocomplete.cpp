/*
 * Offers suggestions below a line edit and lets keys or a click choose one. A text or caret change
 * goes through textOrCaretChanged to ask, a coroutine that stores the answer in options_ and has
 * updatePanel rebuild the panel. Focus, keys, moves and resizes of the field arrive through
 * eventFilter. A change of hiddenByUser_, selection_ or options_ shows on screen once updatePanel
 * has weighed it through shouldShow.
 */
#include "corvanta_ui/autocomplete.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "corvanta_branding/cv_theme.h"
#include "utils/logger.h"

namespace corvanta {

int wrapHighlight(int index, int count) {
    if (count <= 0) return 0;
    // In C++ the remainder takes the sign of the dividend, so count is added before the second %:
    // index -1 of 3 gives -1, then 2.
    return ((index % count) + count) % count;
}

CvAutocomplete::CvAutocomplete(QLineEdit* field, Source source, Label label, QObject* parent)
    : QObject(parent ? parent : field),
      field_(field),
      source_(std::move(source)),
      label_(std::move(label)) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &CvAutocomplete::textOrCaretChanged);
    connect(field, &QLineEdit::cursorPositionChanged, this, &CvAutocomplete::textOrCaretChanged);
    // Text already in the field is taken as known, so a first caret move does not count as an
    // edit. askedCaret_ stays -1, which makes the first focus ask.
    lastText_ = field->text();
}

CvAutocomplete::~CvAutocomplete() {
    // The panel is a child of the window, not of this object, so it would outlive it. The QPointer
    // is null if the window has already deleted it.
    if (panel_) delete panel_.data();
}

bool CvAutocomplete::panelShown() const {
    return panel_ && panel_->isVisible();
}

void CvAutocomplete::refresh() {
    if (!field_) return;
    askedText_ = field_->text();
    askedCaret_ = field_->cursorPosition();
    ask(askedText_, askedCaret_);
}

void CvAutocomplete::textOrCaretChanged() {
    if (!field_) return;
    const QString text = field_->text();
    const int caret = field_->cursorPosition();
    // An edit can emit both signals; the second finds the same text and caret and stops here, so
    // the source is not asked twice.
    if (text == askedText_ && caret == askedCaret_) return;
    askedText_ = text;
    askedCaret_ = caret;
    // A changed text forgets a choice it no longer matches and brings a hidden panel back; a
    // caret move alone does neither.
    if (selection_.isValid() && text != lastText_ && text != choiceTextOf(selection_))
        selection_ = QVariant();
    if (text != lastText_) {
        hiddenByUser_ = false;
        lastText_ = text;
    }
    ask(text, caret);
    updatePanel();
}

QCoro::Task<void> CvAutocomplete::ask(QString text, int caret) {
    // Numbers the question: if question 2 is asked while 1 is pending, the answer to 1 finds
    // generation_ at 2 and is dropped.
    const quint64 generation = ++generation_;
    // This object may be deleted during the wait, so self is tested before any member is read
    // again.
    QPointer<CvAutocomplete> self(this);
    QVariantList answer;
    try {
        answer = co_await source_(text, caret);
    } catch (const std::exception& error) {
        if (self)
            logger().e(
                QStringLiteral("Suggestions failed: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    // Only the answer to the newest question applies.
    if (!self || generation != generation_) co_return;
    options_ = std::move(answer);
    // Wraps the old row into the new list: row 1 becomes 0 when one option is left.
    setHighlight(highlight_);
    Q_EMIT optionsChanged();
    updatePanel();
}

void CvAutocomplete::setHighlight(int index) {
    highlight_ = wrapHighlight(index, int(options_.size()));
    // Until updatePanel refills it, the panel can hold fewer rows than options_.
    if (panel_ && panel_->count() > highlight_) {
        panel_->setCurrentRow(highlight_);
        panel_->scrollToItem(panel_->item(highlight_), QAbstractItemView::PositionAtCenter);
    }
}

bool CvAutocomplete::shouldShow() const {
    return field_ && !hiddenByUser_ && field_->hasFocus() && !selection_.isValid() &&
           !options_.isEmpty();
}

void CvAutocomplete::updatePanel() {
    if (!field_) return;
    if (!shouldShow()) {
        if (panel_) panel_->hide();
        return;
    }
    QWidget* window = field_->window();
    if (!panel_ || panel_->parentWidget() != window) {
        delete panel_.data();
        panel_ = new QListWidget(window);
        panel_->setObjectName(QStringLiteral("autocompletePanel"));
        panel_->setAccessibleName(field_->accessibleName());
        // If a click took the focus, the FocusOut branch would hide the panel.
        panel_->setFocusPolicy(Qt::NoFocus);
        panel_->setUniformItemSizes(true);
        panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(panel_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const int row = panel_->row(item);
            if (row >= 0 && row < options_.size()) select(options_.at(row));
        });
    }
    panel_->clear();
    for (const QVariant& option : std::as_const(options_)) {
        // Outside text: list items show plain text.
        auto* item = new QListWidgetItem(label_(option), panel_);
        item->setSizeHint(QSize(0, rowHeight_));
        item->setToolTip(label_(option));
    }
    const QPoint at = field_->mapTo(window, QPoint(0, field_->height()));
    // With the default sizes, 2 options take 100 pixels plus the frame, while 10 are cut to 400
    // and scroll.
    const int height =
        std::min(maxPanelHeight_, int(options_.size()) * rowHeight_ + 2 * panel_->frameWidth());
    panel_->setGeometry(at.x(), at.y(), field_->width(), height);
    panel_->setCurrentRow(highlight_);
    panel_->show();
    panel_->raise();
}

void CvAutocomplete::select(QVariant option) {
    if (!field_) return;
    if (selection_.isValid() && selection_ == option) return;
    selection_ = option;
    if (writer_) {
        writer_(option);
    } else {
        const QString label = label_(option);
        // setText re-enters textOrCaretChanged. With selection_ and lastText_ set beforehand, the
        // label counts neither as an edit nor as a reason to drop the choice.
        lastText_ = label;
        field_->setText(label);
        field_->setCursorPosition(int(label.size()));
    }
    updatePanel();
    Q_EMIT optionSelected(option);
    // A writer that put something else than the label into the field has ended the choice,
    // unless the field shows its text later.
    if (writer_ && !choiceText_ && field_ && field_->text() != label_(option))
        selection_ = QVariant();
}

QString CvAutocomplete::choiceTextOf(const QVariant& option) const {
    return choiceText_ ? choiceText_(option) : label_(option);
}

bool CvAutocomplete::submit() {
    if (options_.isEmpty() || hiddenByUser_) return false;
    select(options_.at(wrapHighlight(highlight_, int(options_.size()))));
    return true;
}

bool CvAutocomplete::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            hiddenByUser_ = false;
            // The first focus asks for suggestions at once, so the panel shows without an edit.
            if (askedCaret_ < 0) refresh();
            updatePanel();
            break;
        case QEvent::FocusOut:
            // Shares the flag with Escape, so coming back to the field clears either kind of
            // hiding.
            hiddenByUser_ = true;
            updatePanel();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Leaves hiddenByUser_ out on purpose of the arrow keys below, which must still work
            // on a hidden panel.
            const bool enabled = field_->hasFocus() && !selection_.isValid() && !options_.isEmpty();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // A consumed Enter never reaches the line edit; with nothing to choose it goes on
                // as usual.
                if (enabled && submit()) return true;
                break;
            }
            if (!enabled) break;
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                key->modifiers() == Qt::NoModifier) {
                // The first arrow after hiding just shows the panel and leaves the highlight where
                // it was.
                if (hiddenByUser_) {
                    hiddenByUser_ = false;
                } else {
                    setHighlight(highlight_ + (key->key() == Qt::Key_Up ? -1 : 1));
                }
                updatePanel();
                return true;
            }
            // Once the panel is hidden, a further Escape passes through to the field.
            if (key->key() == Qt::Key_Escape && !hiddenByUser_) {
                hiddenByUser_ = true;
                updatePanel();
                return true;
            }
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
            updatePanel();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvanta
