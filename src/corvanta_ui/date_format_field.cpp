/*
 * Builds a line edit with a caption above and an example line below, and runs a popup list of
 * patterns for it. Focusing the edit or typing in it opens the list, the arrow keys move through
 * it while the edit keeps the focus, and Enter or a click leads to choose(), which closes the
 * list, fills the edit and emits changed(). A non-null list_ is what counts as open, so the code
 * that closes the list clears the pointer together with its deleteLater() call.
 */
#include "corvanta_ui/date_format_field.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

// The current moment written with a pattern; empty when the pattern gives nothing.
QString DateFormatTextField::exampleOf(const QString& pattern) const {
    const QDateTime now = clock_ ? clock_->now() : QDateTime::currentDateTime();
    return formatDateTime(pattern, now, uiDateLocale());
}

DateFormatTextField::DateFormatTextField(DateFormatType type, std::optional<QString> initialFormat,
                                         bool isPath, QWidget* parent, Clock* clock)
    : QWidget(parent), clock_(clock), type_(type), isPath_(isPath) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    label_ = new QLabel(label(), this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(cvFont(CVTextStyle::smallBody));
    edit_ = new QLineEdit(initialFormat.value_or(QString()), this);
    edit_->setAccessibleName(label());
    example_ = new QLabel(this);
    example_->setTextFormat(Qt::PlainText);
    example_->setFont(cvFont(CVTextStyle::smallBody));
    const QString example = initialFormat ? exampleOf(*initialFormat) : QString();
    example_->setText(example);
    example_->setVisible(!example.isEmpty());
    column->addWidget(label_);
    column->addWidget(edit_);
    column->addWidget(example_);
    edit_->installEventFilter(this);
    // textEdited fires for user input but not for setText(), so choose() can fill the edit without
    // reopening the list, and has to emit changed() itself.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        showSuggestions();
        Q_EMIT changed(text);
    });
}

QString DateFormatTextField::label() const {
    // Indexed by the integer value of type_, so the order here must follow the enumerators of
    // DateFormatType.
    static const char* const keys[] = {"types.dateTime_format", "types.date_format",
                                       "types.time_format"};
    const QString text = corvanta::tr(keys[int(type_)]);
    return isPath_ ? QStringLiteral("Path: ") + text : text;
}

QListWidget* DateFormatTextField::suggestions() const {
    return list_;
}

void DateFormatTextField::showSuggestions() {
    // Runs on every keystroke; an open list is kept, and with it the row the user has moved to.
    if (list_) return;
    // The window is the parent because a child widget is clipped to its parent, and the list
    // reaches below this field.
    list_ = new QListWidget(window());
    list_->setAccessibleName(label());
    // Without this a click on the list would take the focus from the edit, and the FocusOut branch
    // would drop the list before the click is handled.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setAttribute(Qt::WA_StyledBackground);
    list_->setStyleSheet(QStringLiteral("QListWidget { border-radius: 10px; background: %1; }")
                             .arg(cvThemeOf(this).popupMenu.name()));
    // Whatever has been typed, every pattern of the kind is offered.
    for (const QString& pattern : dateFormatPatterns(type_)) {
        auto* item =
            new QListWidgetItem(pattern + QStringLiteral("    ") + exampleOf(pattern), list_);
        // The visible text also holds the example, so choose() reads the bare pattern from here.
        item->setData(Qt::UserRole, pattern);
    }
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(list_->row(item)); });
    const QPoint below = edit_->mapTo(window(), QPoint(0, edit_->height()));
    // Capped at 300 high and at the room left: in a window 600 high, an edit ending at 450 gets a
    // list of 150.
    list_->setGeometry(below.x(), below.y(), std::max(edit_->width(), 320),
                       std::min(300, window()->height() - below.y()));
    list_->show();
    list_->raise();
}

void DateFormatTextField::choose(int row) {
    if (!list_ || row < 0 || row >= list_->count()) return;
    const QString pattern = list_->item(row)->data(Qt::UserRole).toString();
    // Deletion is deferred because this can run inside the list's own itemClicked signal.
    list_->deleteLater();
    list_ = nullptr;
    edit_->setText(pattern);
    Q_EMIT changed(pattern);
}

bool DateFormatTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn)
            showSuggestions();
        else if (event->type() == QEvent::FocusOut && list_) {
            list_->deleteLater();
            list_ = nullptr;
        } else if (event->type() == QEvent::KeyPress && list_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const int count = list_->count();
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                const int step = key == Qt::Key_Down ? 1 : -1;
                // Adding count keeps the remainder from going negative: with 15 rows, Up from row
                // 0 gives (0 - 1 + 15) % 15 = 14.
                list_->setCurrentRow((list_->currentRow() + step + count) % count);
                return true;
            }
            // With no row selected, Enter is left to the line edit.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentRow() >= 0) {
                choose(list_->currentRow());
                return true;
            }
            if (key == Qt::Key_Escape) {
                list_->deleteLater();
                list_ = nullptr;
                // Consumed only while the list is open; the next Escape travels on as usual.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvanta
