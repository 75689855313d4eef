#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;

#include <qcoro/qcorotask.h>

#include "corvanta_ui/button.h"
#include "corvanta_ui/date_picker.h"
#include "corvanta_ui/formats.h"
#include "corvanta_ui/token_controllers.h"

class QMenu;

namespace corvanta {

class Clock;

// A compact row of page buttons; a press reports the page index.
class Pagination : public QWidget {
    Q_OBJECT
public:
    Pagination(int currentPage, int pageCount, QWidget* parent = nullptr);
    void setPages(int currentPage, int pageCount);
    QList<CVButton*> pageButtons() const;

Q_SIGNALS:
    void pageChanged(int page);

private:
    void rebuild();
    int current_;
    int count_;
};

// A value picker drawn as a button with the current choice and a drop-down arrow; pressing it
// opens a popup menu of the entries.
class CVDropdownButton : public CVButton {
    Q_OBJECT
public:
    struct Entry {
        QVariant value;
        QString label;
        std::optional<char16_t> icon;
    };
    CVDropdownButton(std::vector<Entry> entries, QVariant value, CVButtonVariant variant,
                     QWidget* parent = nullptr);
    void setValue(const QVariant& value);
    QVariant value() const { return value_; }
    QMenu* openMenu() const { return menu_; }

Q_SIGNALS:
    void valueChosen(const QVariant& value);

private:
    void showLabel();
    std::vector<Entry> entries_;
    QVariant value_;
    QMenu* menu_ = nullptr;
};

// The row of navigation buttons of the narrow layout. A press runs the item's action, then
// reports the index unless it is the current one.
class CVBottomNavigationBar : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString label;  // may be empty
        char16_t icon;
        std::optional<char16_t> trailingIcon;
        std::function<void()> onPressed;
        QString accessibleName;  // for items without a label
    };
    CVBottomNavigationBar(std::vector<Item> items, int currentIndex, QWidget* parent = nullptr);
    void setCurrentIndex(int index);
    CVButton* button(int index) const;

Q_SIGNALS:
    void tapped(int index);

private:
    std::vector<Item> items_;
    std::vector<CVButton*> buttons_;
    int current_;
};

// Shows the current step only: a 32-pixel gap, the step's title when it has one, its content.
class CVStepper : public QWidget {
public:
    struct Item {
        QString title;
        std::function<QWidget*(QWidget* parent)> builder;
    };
    CVStepper(std::vector<Item> items, int currentIndex, QWidget* parent = nullptr);
    void setCurrentIndex(int index);
    QWidget* currentContent() const { return content_; }

private:
    std::vector<Item> items_;
    QWidget* title_ = nullptr;
    QWidget* content_ = nullptr;
};

// A text field whose tokens ("<tag>") are drawn as chips; every edit and caret move passes
// through its controller.
class TokenTextField : public QLineEdit {
    Q_OBJECT
public:
    enum class Chips { filled, outlined };
    TokenTextField(TokenController& controller, Chips chips, QWidget* parent = nullptr);
    // Shows the controller's value (after a change made outside the field).
    void refresh();
    // Gives every chip a remove button, which asks through `removeRequested`.
    void setChipsRemovable(bool removable);
    // The remove buttons of the chips now shown, in text order.
    QList<CVButton*> removeButtons() const;

Q_SIGNALS:
    // The focus went elsewhere (not to a popup of the field).
    void left();
    void removeRequested(const QString& content);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct ChipPlace {
        QRectF rect;
        bool token = false;
        QString content;
        bool operator==(const ChipPlace&) const = default;
    };
    void edited(const QString& text);
    void caretMoved(int oldPos, int newPos);
    // Where the chips are drawn now, as the line edit scrolls its text.
    std::vector<ChipPlace> chipPlaces() const;
    void schedulePlacement();
    void placeRemoveButtons();
    TokenController& controller_;
    Chips chips_;
    bool applying_ = false;
    bool removable_ = false;
    bool placing_ = false;
    std::vector<ChipPlace> placed_;
    std::vector<CVButton*> removeButtons_;
};

// A masked date field: digits fill the pattern's slots, readable text sets the value, a
// calendar button picks. Unreadable text stays, with an error naming the pattern.
class DateTextField : public QWidget {
    Q_OBJECT
public:
    DateTextField(QString pattern, std::optional<QDateTime> initial, QWidget* parent = nullptr);
    std::optional<QDateTime> value() const { return value_; }
    QString errorText() const { return error_; }
    bool isValid() const { return error_.isEmpty(); }
    QLineEdit* edit() const { return edit_; }
    void setValue(std::optional<QDateTime> value);
    // What the calendar button picks (a day by default); "today" comes from the clock.
    void setInputType(DateFieldInputType type) { inputType_ = type; }
    void setClock(Clock* clock) { clock_ = clock; }
    // Opens the pickers; a choice sets the value and reports it once.
    QCoro::Task<void> pick();
    CVButton* calendarButton() const { return calendar_; }

Q_SIGNALS:
    void changed(std::optional<QDateTime> value);

private:
    void typed(const QString& text);
    void checkText();
    QString pattern_;
    QString mask_;
    std::optional<QDateTime> value_;
    QString error_;
    QLineEdit* edit_;
    class QLabel* errorLabel_ = nullptr;
    CVButton* calendar_ = nullptr;
    DateFieldInputType inputType_ = DateFieldInputType::date;
    Clock* clock_ = nullptr;
    bool picking_ = false;
};

// A circle with a user's photo or initials; "NA" with the tooltip "Deleted user" when there is
// no user or no name.
class SharePointAvatar : public QWidget {
public:
    SharePointAvatar(const QString& displayName, const QString& email, double radius,
                     QWidget* parent = nullptr);
    QString initials() const { return initials_; }
    void setPhoto(const QPixmap& photo);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString initials_;
    double radius_;
    QPixmap photo_;
};

// The provider icon square of a library or connection: a globe for a connection, else the
// bundled image (the SharePoint image when none is named or the name is not bundled).
// A failed load's line: its message (plain text, wrapping) and the "common.retry" button, both
// hidden until shown.
struct RetryRow {
    QHBoxLayout* layout;
    QLabel* message;
    CVButton* retry;
};
RetryRow makeRetryRow(QWidget* parent);

class ListTileDriveIcon : public QWidget {
public:
    ListTileDriveIcon(bool isTenantItem, const QString& iconPath, int size, int padding,
                      QWidget* parent = nullptr);
    // The bundled image for an icon path; nothing is read from disk or network.
    static QPixmap bundledIcon(const QString& iconPath);
    // Puts a connection's service icon (of its icon path, 20 pixels) before a button's label,
    // as lists of connections show each one.
    static void showBefore(CVButton& button, const QString& iconPath);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool tenant_;
    QString iconPath_;
    int size_;
    int padding_;
};

// The row of library, connection, document-type, tag and board lists.
class DocLibListTile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subtitle;
        QString info;
        QString description;
        QString libraryLine;  // "site | library" of the named library, or "Global"
        QString iconPath;
        bool isTenantItem = false;
        bool rounded = false;
        bool selected = false;
        bool hideDescription = true;
        bool removable = false;
        // Takes focus and reports clicks and Enter/Space as `tapped`.
        bool tappable = false;
        int iconSize = 42;
        int iconPadding = 8;
    };
    explicit DocLibListTile(Options options, QWidget* parent = nullptr);

Q_SIGNALS:
    void tapped();
    void removeRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool tappable_ = false;
};

}  // namespace corvanta
