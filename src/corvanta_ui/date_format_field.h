#pragma once

#include <QWidget>
#include <optional>

#include "corvanta_ui/formats.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace corvanta {

class Clock;

// Edits the display pattern of a date, date-time or time field: the user types a pattern or
// picks one of the fixed list, each shown with the current moment written with it. An example
// line under the field shows the initial pattern applied to now.
class DateFormatTextField : public QWidget {
    Q_OBJECT
public:
    // The examples are written with the moment of `clock` (null: the computer's time).
    DateFormatTextField(DateFormatType type, std::optional<QString> initialFormat, bool isPath,
                        QWidget* parent = nullptr, Clock* clock = nullptr);
    QLineEdit* edit() const { return edit_; }
    QString label() const;
    // The example line; hidden without an initial pattern or when it gives no text.
    QLabel* example() const { return example_; }
    // The suggestion list while it is shown.
    QListWidget* suggestions() const;
    void showSuggestions();
    void choose(int row);

Q_SIGNALS:
    void changed(const QString& pattern);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString exampleOf(const QString& pattern) const;

    Clock* clock_;
    DateFormatType type_;
    bool isPath_;
    QLineEdit* edit_;
    QLabel* label_;
    QLabel* example_;
    QListWidget* list_ = nullptr;
};

}  // namespace corvanta
