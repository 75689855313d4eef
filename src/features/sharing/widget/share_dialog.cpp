/*
 * Builds the dialog that creates a sharing link for a file or folder and copies it to the
 * clipboard. Clicks and edits go to the cubit, mostly through `updateState` and `addUser`, and
 * bindings bring the new state back to the widgets. What the repository supports decides which
 * controls exist or are enabled. `copy` asks the cubit for the link and then closes the dialog or
 * shows why it failed. Some reactions are queued with a zero timer, so that a widget is not
 * changed or deleted inside its own event.
 */
#include "features/sharing/widget/share_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/date_picker.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/formats.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/toggle_buttons.h"
#include "features/file_manager/cubit/listing_error.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/sharing/widget/share_widgets.h"
#include "features/storage/repositories/dorvik_repository.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

namespace shareGlyph {
constexpr char16_t work = 0xe8f9;
constexpr char16_t people = 0xe7fb;
constexpr char16_t visibilityOff = 0xe8f5;
constexpr char16_t errorOutline = 0xe001;
}  // namespace shareGlyph

QString shareDateText(const QDate& date) {
    const QString locale = uiDateLocale();
    const QString pattern = locale.startsWith(QLatin1String("de")) ? QStringLiteral("d. MMMM y")
                                                                   : QStringLiteral("MMMM d, y");
    return formatDateTime(pattern, QDateTime(date, QTime(0, 0)), locale);
}

}  // namespace

bool isValidShareEmail(const QString& text) {
    if (text.isEmpty() || text.size() > 254) return false;
    static const QRegularExpression form(QStringLiteral(
        R"(^(([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    return form.match(text).hasMatch();
}

// Fits the rows of 50 that `showSuggestions` sets, so the two must change together: 1 row gives
// 50, 4 give 200, and from there the list scrolls, so 7 rows also give 200.
int suggestionListHeight(int rows) {
    return std::min(rows * 50, 200);
}

// ---- header ----

ShareDialogHeader::ShareDialogHeader(ShareDialogCubit& cubit, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shareDialogHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    const ShareDialogState& s = cubit.state();
    QWidget* icon = nullptr;
    // The folder symbol also stands in when there is no item at all; the name is then empty.
    if (s.file) {
        icon = IconReaderDefault().loadIcon(s.file->name, {std::nullopt, false, 30});
    } else {
        auto* folder = new QLabel;
        folder->setPixmap(cv::materialIcon(icons::folder, 30, cvThemeOf(parent).primaryColor()));
        icon = folder;
    }
    icon->setParent(this);
    icon->setFixedSize(30, 30);
    row->addWidget(icon);
    const QString name = s.file ? s.file->name : s.directory ? s.directory->name : QString();
    row->addWidget(shareText(name, CVTextStyle::smallBody, this), 1);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, withOpacity(cvThemeOf(parent).primaryColor(), 0.1));
    setPalette(palette);
}

// ---- audience ----

ShareAccessSelect::ShareAccessSelect(ShareDialogCubit& cubit, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const IFileManagerRepository& repo = cubit.repository();
    const bool folder = cubit.state().directory.has_value();
    struct Option {
        AccessibilityOption value;
        const char* label;
        char16_t icon;
        bool enabled;
    };
    // The rows must follow the numeric order of `AccessibilityOption`, since `buttons_` is later
    // indexed by that value. "Anyone" is off just for a folder whose service cannot link folders;
    // for a file it is on.
    const Option options[] = {
        {AccessibilityOption::anyoneWithTheLink, "share.anyone", icons::publicGlobe,
         !(folder && !repo.folderLinkSupported())},
        {AccessibilityOption::inOrganisation, "share.org", shareGlyph::work,
         repo.organisationLinkSupported()},
        {AccessibilityOption::specificPeople, "share.people", shareGlyph::people,
         repo.specificPeopleSupported()},
    };
    for (const Option& o : options) {
        auto* button = new CVButton(CVButtonVariant::text, corvanta::tr(o.label), this);
        button->setObjectName(QStringLiteral("shareOption_") + QString::number(int(o.value)));
        button->setAccessibleName(corvanta::tr(o.label));
        button->setLeadingGlyph(o.icon);
        CVButtonStyle style;
        style.padding = QMarginsF(16, 12, 16, 12);
        style.mainAxisAlignment = MainAxisAlignment::start;
        button->setButtonStyle(style);
        button->setEnabled(o.enabled);
        // A disabled option gets no click handler, but an icon and a tooltip that say why. Its
        // icon must stay, so the binding below changes the trailing glyph of enabled buttons
        // alone.
        if (!o.enabled) {
            button->setTrailingGlyph(icons::infoOutline);
            button->setToolTip(corvanta::tr("share.not_supported"));
        } else {
            const AccessibilityOption value = o.value;
            QObject::connect(button, &CVButton::clicked, this, [&cubit, value] {
                ShareDialogUpdate update;
                update.accessibilityOption = value;
                cubit.updateState(update);
            });
        }
        column->addWidget(button);
        buttons_.push_back(button);
    }
    cv::bindField(
        cubit, this, &ShareDialogState::accessibilityOption, [this](AccessibilityOption chosen) {
            const CVThemeData& theme = cvThemeOf(this);
            for (std::size_t i = 0; i < buttons_.size(); ++i) {
                CVButton* b = buttons_[i];
                const bool selected = int(i) == int(chosen);
                b->setVariant(selected ? CVButtonVariant::soft : CVButtonVariant::text);
                b->setColor(selected ? std::optional<QColor>()
                                     : std::optional<QColor>(theme.onSurface()));
                if (b->isEnabled())
                    b->setTrailingGlyph(selected ? std::optional<char16_t>(icons::check)
                                                 : std::nullopt);
                b->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
            }
        });
}

CVButton* ShareAccessSelect::option(AccessibilityOption option) const {
    return buttons_.at(std::size_t(option));
}

// ---- e-mail picker ----

ShareEmailPeaker::ShareEmailPeaker(ShareDialogCubit& cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionTitle(corvanta::tr("common.email"), this));
    chips_ = new QWidget(this);
    chips_->setLayout(new ShareFlowLayout(4));
    column->addWidget(chips_);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("shareEmailInput"));
    input_->setPlaceholderText(corvanta::tr("common.email_input"));
    input_->setAccessibleName(corvanta::tr("common.email_input"));
    input_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    input_->installEventFilter(this);
    column->addWidget(input_);
    error_ = shareText(corvanta::tr("common.email_invalid"), CVTextStyle::smallBody, this);
    error_->setObjectName(QStringLiteral("shareEmailError"));
    QPalette palette = error_->palette();
    palette.setColor(QPalette::WindowText, cvThemeOf(parent).colorScheme.error);
    error_->setPalette(palette);
    error_->hide();
    column->addWidget(error_);
    // `textEdited` comes with typing and pasting but not with `setText` or `clear`. So the
    // cleaning below does not call itself, and code that clears the field has to call
    // `searchUsers` when the list should follow.
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // White space cannot be entered.
        QString cleaned = text;
        cleaned.remove(QRegularExpression(QStringLiteral("\\s")));
        if (cleaned != text) {
            // Moves the caret back by the removed characters: a space typed after "ann" gives "ann
            // " with the caret at 4, and 4 - 1 = 3 puts it back behind the last letter.
            const int caret = input_->cursorPosition() - int(text.size() - cleaned.size());
            input_->setText(cleaned);
            input_->setCursorPosition(std::max(0, caret));
        }
        // Typing can only take the error away; it is `submit` that raises it. A half-typed address
        // is therefore not marked as wrong.
        if (invalid_ && isValidShareEmail(cleaned)) setInvalid(false);
        searchUsers();
    });
    connect(input_, &QLineEdit::returnPressed, this, [this] { submit(); });
    cv::bind(cubit_, this, [this](const ShareDialogState& s) { showChips(s); });
}

// The list is a child of the window, not of the picker, so it would outlive the picker unless
// removed here.
ShareEmailPeaker::~ShareEmailPeaker() {
    if (list_) list_->deleteLater();
}

void ShareEmailPeaker::setInvalid(bool invalid) {
    invalid_ = invalid;
    error_->setVisible(invalid);
}

// Runs on Enter. After the field is cleared, `searchUsers` finds an empty text, which empties the
// suggestions and hides the list. An invalid text stays in the field for correction.
void ShareEmailPeaker::submit() {
    const QString text = input_->text();
    if (isValidShareEmail(text)) {
        cubit_.addUser(text);
        input_->clear();
        searchUsers();
    } else {
        setInvalid(true);
    }
    input_->setFocus();
}

bool ShareEmailPeaker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_) {
        if (event->type() == QEvent::FocusIn) {
            searchUsers();
        } else if (event->type() == QEvent::FocusOut) {
            if (list_) list_->hide();
            // Leaving the field counts as confirming: a valid address is added without Enter.
            // Anything else stays as typed and raises no error.
            const QString text = input_->text();
            if (isValidShareEmail(text)) {
                cubit_.addUser(text);
                input_->clear();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShareEmailPeaker::showChips(const ShareDialogState& state) {
    QLayout* flow = chips_->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            // Taking the layout item does not free its widget. The chip is hidden and detached at
            // once, so it no longer counts as part of `chips_`, while its deletion waits for the
            // event loop.
            chip->hide();
            chip->setParent(nullptr);
            chip->deleteLater();
        }
        delete item;
    }
    const CVThemeData& theme = cvThemeOf(this);
    for (const QString& mail : state.users) {
        const bool external = state.externalUsers.contains(mail);
        auto* chip = new QWidget(chips_);
        chip->setObjectName(QStringLiteral("shareChip"));
        chip->setAccessibleName(mail);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 2, 2, 2);
        row->setSpacing(4);
        const QColor fill = external ? theme.colorScheme.surface : theme.primaryColor();
        const QColor text = external ? theme.onSurface() : theme.colorScheme.onPrimary;
        chip->setAutoFillBackground(true);
        QPalette p = chip->palette();
        p.setColor(QPalette::Window, fill);
        p.setColor(QPalette::WindowText, text);
        chip->setPalette(p);
        row->addWidget(shareText(mail, CVTextStyle::smallBody, chip));
        if (external)
            row->addWidget(shareText(QStringLiteral("(") +
                                         corvanta::tr("common.external").toLower() +
                                         QStringLiteral(")"),
                                     CVTextStyle::smallBody, chip));
        auto* remove = new CVButton(CVButtonVariant::text, chip);
        remove->setChildGlyph(icons::close);
        remove->setGlyphSize(16);
        remove->setColor(text);
        remove->setAccessibleName(corvanta::tr("common.delete") + QLatin1Char(' ') + mail);
        connect(remove, &CVButton::clicked, this, [this, mail] {
            // The chip goes with the next record; its button must not be deleted in its click.
            QTimer::singleShot(0, this, [this, mail] { cubit_.removeUser(mail); });
        });
        row->addWidget(remove);
        flow->addWidget(chip);
    }
    chips_->setVisible(!state.users.isEmpty());
    // Addresses already invited are no longer suggested.
    std::erase_if(suggestions_, [&state](const FileUser& u) {
        return u.email && state.users.contains(*u.email);
    });
    // Redrawn just when open; otherwise a change of the chips could make the list pop up.
    if (list_ && list_->isVisible()) showSuggestions();
}

QCoro::Task<void> ShareEmailPeaker::searchUsers() {
    const QString text = input_->text();
    const QStringList noted = cubit_.state().users;
    // Started for an empty text too, so that a search still under way for the earlier text is
    // outdated and cannot fill the list after the field was cleared.
    const RequestSlot::Request request = search_.start();
    std::vector<FileUser> found;
    if (!text.isEmpty()) {
        try {
            auto answer = co_await request.guard(cubit_.repository().searchUsers(text));
            if (!answer) co_return;  // an older text's answer, or the picker is gone
            found = std::move(*answer);
        } catch (...) {
            co_return;  // the previous suggestions stay
        }
    } else if (!request.isCurrent()) {
        co_return;
    }
    std::vector<FileUser> next;
    // People without an e-mail address pass this filter, as there is nothing to compare;
    // `chooseSuggestion` does not invite them.
    for (FileUser& user : found)
        if (!(user.email && noted.contains(*user.email))) next.push_back(std::move(user));
    suggestions_ = std::move(next);
    showSuggestions();
}

// The list is made on first use and then refilled. It hangs on the window rather than the picker,
// so that it can cover other parts of the dialog and is not clipped by the scroll area.
void ShareEmailPeaker::showSuggestions() {
    if (!list_) {
        QWidget* host = window();
        list_ = new QListWidget(host);
        list_->setObjectName(QStringLiteral("shareSuggestions"));
        list_->setAccessibleName(corvanta::tr("common.email"));
        // Without this a click on the list would take the focus from the field, and the focus-out
        // handling would hide the list before the click was done.
        list_->setFocusPolicy(Qt::NoFocus);
        list_->setUniformItemSizes(true);
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const int row = list_->row(item);
            // Queued, since choosing refills the list and so deletes the clicked item while its
            // signal is still being handled. The row number is passed, not the item pointer, which
            // might be gone by then.
            QTimer::singleShot(0, this, [this, row] { chooseSuggestion(row); });
        });
    }
    list_->clear();
    for (const FileUser& user : suggestions_) {
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(QSize(0, 50));
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->setSpacing(20);
        layout->addWidget(makeUserAvatar(user, false, 18, cubit_.repository().driveId(), nullptr));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel* name = shareText(user.displayName, CVTextStyle::smallBody, row);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        texts->addWidget(name);
        QLabel* mail = shareText(user.email.value_or(user.id), CVTextStyle::smallBody, row);
        QPalette p = mail->palette();
        p.setColor(QPalette::WindowText, cvThemeOf(this).hint);
        mail->setPalette(p);
        texts->addWidget(mail);
        layout->addLayout(texts, 1);
        // The row widget already shows the name. The item's own text is made transparent, or it
        // would show through behind the labels.
        item->setText(user.displayName);
        item->setForeground(Qt::transparent);
        list_->setItemWidget(item, row);
    }
    // An answer can arrive after the user has left the field; the focus test keeps the list from
    // opening then.
    const bool show = !suggestions_.empty() && input_->hasFocus();
    list_->setVisible(show);
    if (show) placeSuggestions();
}

void ShareEmailPeaker::placeSuggestions() {
    if (!list_) return;
    // The list sits directly above the field. With 3 rows and a frame of 1 it is 152 high, so for
    // a field at y = 300 it begins at 148 and ends at the field's upper edge.
    const int height = suggestionListHeight(int(suggestions_.size())) + 2 * list_->frameWidth();
    const QPoint topLeft = input_->mapTo(list_->parentWidget(), QPoint(0, 0));
    list_->setGeometry(topLeft.x(), topLeft.y() - height, input_->width(), height);
    list_->raise();
}

void ShareEmailPeaker::chooseSuggestion(int row) {
    // The call was queued, and the suggestions may have changed since the click, so the row is
    // checked first.
    if (row < 0 || row >= int(suggestions_.size())) return;
    // A copy, because clearing `suggestions_` below would destroy the element a reference points
    // to.
    const FileUser user = suggestions_[std::size_t(row)];
    input_->clear();
    suggestions_.clear();
    searchUsers();
    // A person without e-mail cannot be invited by address.
    if (user.email && !user.email->isEmpty()) cubit_.addUser(*user.email);
}

// ---- dialog ----

ShareDialog::ShareDialog(ShareDialogCubit& cubit, InAppNotificationUtils* notifications,
                         QWidget* parent)
    : QWidget(parent), cubit_(cubit), notifications_(notifications) {
    setObjectName(QStringLiteral("shareDialog"));
    const IFileManagerRepository& repo = cubit.repository();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(8);
    column->addWidget(sectionTitle(corvanta::tr("common.access"), body));
    access_ = new ShareAccessSelect(cubit, body);
    column->addWidget(access_);
    if (repo.linkRoleSupported()) {
        column->addWidget(sectionTitle(corvanta::tr("common.authorization"), body));
        // Index 0 stands for read and index 1 for write. Both the handler and the binding rely on
        // this order.
        auto* roles = new CVToggleButtons({{corvanta::tr("common.read"), icons::visibility},
                                           {corvanta::tr("common.write"), icons::edit}},
                                          {true, false}, body);
        roles->setObjectName(QStringLiteral("shareRole"));
        roles->setAccessibleName(corvanta::tr("common.authorization"));
        connect(roles, &CVToggleButtons::pressed, this, [&cubit](int index) {
            ShareDialogUpdate update;
            update.roleOption = index == 0 ? RoleOption::read : RoleOption::write;
            cubit.updateState(update);
        });
        cv::bindField(cubit, roles, &ShareDialogState::roleOption, [roles](RoleOption role) {
            roles->setSelected({role == RoleOption::read, role == RoleOption::write});
        });
        column->addWidget(roles, 0, Qt::AlignLeft);
    }
    // The people or the password, by audience.
    section_ = new QWidget(body);
    auto* sectionColumn = new QVBoxLayout(section_);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    peaker_ = new ShareEmailPeaker(cubit, section_);
    sectionColumn->addWidget(peaker_);
    if (repo.linkPasswordSupported()) {
        passwordBlock_ = new QWidget(section_);
        auto* block = new QVBoxLayout(passwordBlock_);
        block->setContentsMargins(0, 0, 0, 0);
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(sectionTitle(corvanta::tr("common.password"), passwordBlock_));
        QLabel* optional =
            shareText(QStringLiteral(" (") + corvanta::tr("common.optional") + QStringLiteral(")"),
                      CVTextStyle::smallBody, passwordBlock_);
        QPalette p = optional->palette();
        p.setColor(QPalette::WindowText, cvThemeOf(parent).hint);
        optional->setPalette(p);
        titleRow->addWidget(optional);
        titleRow->addStretch(1);
        block->addLayout(titleRow);
        auto* fieldRow = new QHBoxLayout;
        password_ = new QLineEdit(passwordBlock_);
        password_->setObjectName(QStringLiteral("sharePassword"));
        password_->setEchoMode(QLineEdit::Password);
        password_->setPlaceholderText(corvanta::tr("common.password_input"));
        password_->setAccessibleName(corvanta::tr("common.password"));
        password_->setText(cubit.state().password.value_or(QString()));
        fieldRow->addWidget(password_, 1);
        auto* eye = new CVButton(CVButtonVariant::text, passwordBlock_);
        eye->setObjectName(QStringLiteral("sharePasswordShow"));
        eye->setChildGlyph(icons::visibility);
        eye->setAccessibleName(corvanta::tr("common.password"));
        connect(eye, &CVButton::clicked, this, [this, eye] {
            const bool hidden = password_->echoMode() == QLineEdit::Password;
            password_->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            eye->setChildGlyph(hidden ? shareGlyph::visibilityOff : icons::visibility);
        });
        fieldRow->addWidget(eye);
        block->addLayout(fieldRow);
        // Emptying the field sends an empty text, which removes the password, and not an unset
        // one, which would keep it. As `textEdited` ignores `setText`, filling the field from the
        // state does not send it back.
        connect(password_, &QLineEdit::textEdited, this, [&cubit](const QString& text) {
            ShareDialogUpdate update;
            update.password = text;
            cubit.updateState(update);
        });
        sectionColumn->addWidget(passwordBlock_);
    }
    column->addWidget(section_);
    if (repo.linkExpirationSupported()) {
        column->addWidget(sectionTitle(corvanta::tr("common.valid_until"), body));
        auto* dateRow = new QHBoxLayout;
        date_ = new QLineEdit(body);
        date_->setObjectName(QStringLiteral("shareValidUntil"));
        date_->setReadOnly(true);
        date_->setPlaceholderText(QStringLiteral("-"));
        date_->setAccessibleName(corvanta::tr("common.valid_until"));
        date_->installEventFilter(this);
        dateRow->addWidget(date_, 1);
        auto* pick = new CVButton(CVButtonVariant::text, body);
        pick->setObjectName(QStringLiteral("sharePickDate"));
        pick->setChildGlyph(icons::calendarToday);
        pick->setAccessibleName(corvanta::tr("common.valid_until"));
        connect(pick, &CVButton::clicked, this, [this] { pickDate(); });
        dateRow->addWidget(pick);
        clearDate_ = new CVButton(CVButtonVariant::text, body);
        clearDate_->setObjectName(QStringLiteral("shareClearDate"));
        clearDate_->setChildGlyph(icons::clear);
        clearDate_->setGlyphSize(16);
        clearDate_->setAccessibleName(corvanta::tr("common.delete") + QLatin1Char(' ') +
                                      corvanta::tr("common.valid_until"));
        // Needs its own call, because an update with an unset date keeps the old one.
        connect(clearDate_, &CVButton::clicked, this, [&cubit] { cubit.clearExpirationDate(); });
        dateRow->addWidget(clearDate_);
        column->addLayout(dateRow);
    }
    errorBox_ = new QWidget(body);
    errorBox_->setObjectName(QStringLiteral("shareErrorBox"));
    auto* errorRow = new QHBoxLayout(errorBox_);
    auto* errorIcon = new QLabel(errorBox_);
    errorIcon->setPixmap(
        cv::materialIcon(shareGlyph::errorOutline, 20, cvThemeOf(parent).colorScheme.error));
    errorRow->addWidget(errorIcon);
    error_ = shareText({}, CVTextStyle::smallBody, errorBox_);
    error_->setObjectName(QStringLiteral("shareError"));
    errorRow->addWidget(error_, 1);
    errorBox_->setAutoFillBackground(true);
    QPalette ep = errorBox_->palette();
    ep.setColor(QPalette::Window, withOpacity(cvThemeOf(parent).colorScheme.error, 0.12));
    errorBox_->setPalette(ep);
    errorBox_->hide();
    column->addWidget(errorBox_);
    column->addStretch(1);
    // Set after the body has its layout, as the scroll area requires. The scroll area also takes
    // over the body, which was made without a parent.
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // A folder the service cannot link for anyone starts on people.
    if (cubit.state().directory && !repo.folderLinkSupported()) {
        ShareDialogUpdate update;
        update.accessibilityOption = AccessibilityOption::specificPeople;
        cubit.updateState(update);
    }
    // Bound last, since `showState` uses the section, the e-mail picker and the error box, which
    // must all exist by then.
    cv::bind(cubit, this, [this](const ShareDialogState& s) { showState(s); });
}

void ShareDialog::showState(const ShareDialogState& state) {
    // Any new state clears the error of the last attempt, as the choices it was about may have
    // changed.
    setError({});
    // Three cases: the organisation hides the whole section, specific people shows the e-mail
    // picker, and anyone shows the password if the service supports one.
    const bool open = state.accessibilityOption != AccessibilityOption::inOrganisation;
    section_->setVisible(open);
    const bool people = state.accessibilityOption == AccessibilityOption::specificPeople;
    peaker_->setVisible(people);
    if (passwordBlock_) {
        passwordBlock_->setVisible(!people);
        const QString shown = state.password.value_or(QString());
        // Set only when different: `setText` moves the caret to the end, which would disturb
        // typing in the middle. The texts differ when the state dropped the password, for example
        // after a change of audience.
        if (password_->text() != shown) password_->setText(shown);
    }
    if (date_) {
        date_->setText(state.expirationDate ? shareDateText(state.expirationDate->date())
                                            : QString());
        clearDate_->setVisible(state.expirationDate.has_value());
    }
    Q_EMIT copyEnabledChanged(copyEnabled());
}

bool ShareDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == date_ && event->type() == QEvent::MouseButtonRelease) {
        // Queued: the calendar opens after the field has handled its own release.
        QTimer::singleShot(0, this, [this] { pickDate(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The button depends on both the choices and a running request, so `copying_` has to change before
// `copyEnabledChanged` is sent.
bool ShareDialog::copyEnabled() const {
    return cubit_.state().canSave() && !copying_;
}

void ShareDialog::setError(const QString& text) {
    error_->setText(text);
    errorBox_->setVisible(!text.isEmpty());
}

// `isVisible` also asks the parents: in a dialog that is not shown the answer is empty, even if an
// error has been set.
QString ShareDialog::errorText() const {
    return errorBox_->isVisible() ? error_->text() : QString();
}

QCoro::Task<void> ShareDialog::pickDate() {
    QPointer<ShareDialog> self(this);
    // A link cannot end before today.
    const QDate today = QDate::currentDate();
    // The calendar opens on the stored day unless that has passed: with 5 March stored and today
    // 10 March it opens on 10 March, with 20 March stored on 20 March.
    const QDate start = cubit_.state().expirationDate
                            ? std::max(cubit_.state().expirationDate->date(), today)
                            : today;
    const std::optional<QDate> day = co_await showDatePicker(this, start, today);
    // No day answered leaves the date as it was. The dialog may also be gone by now, and then
    // `cubit_` must not be used.
    if (!self || !day) co_return;
    ShareDialogUpdate update;
    update.expirationDate = QDateTime(*day, QTime(0, 0));
    cubit_.updateState(update);
}

QCoro::Task<void> ShareDialog::copy() {
    if (!copyEnabled()) co_return;
    copying_ = true;
    Q_EMIT copyEnabledChanged(false);
    QPointer<ShareDialog> self(this);
    // A copy in the coroutine, so that the message after `finished` does not read a member of a
    // dialog that may be closing.
    InAppNotificationUtils* notifications = notifications_;
    // Noted before the wait, as the audience could be changed while the request runs. It tells an
    // empty answer that is a success, a sent invitation, from one that is an error.
    const bool invitation =
        dynamic_cast<DorvikRepository*>(&cubit_.repository()) != nullptr &&
        cubit_.state().accessibilityOption == AccessibilityOption::specificPeople;
    QString link;
    QString failure;
    try {
        link = co_await cubit_.copyLink();
    } catch (...) {
        failure = describeListingError(std::current_exception()).message;
        // Without a fallback text an exception with an empty message would pass for a success
        // below, since `failure` is the only sign of it.
        if (failure.isEmpty()) failure = corvanta::tr("alerts.link_copy_error");
    }
    if (!self) co_return;
    copying_ = false;
    if (!failure.isEmpty()) {
        // `copying_` is already false, so the button comes back for another try. On success no
        // such signal is sent, and the button stays disabled while the dialog closes.
        Q_EMIT copyEnabledChanged(copyEnabled());
        setError(failure);
        co_return;
    }
    if (!link.isEmpty()) {
        QApplication::clipboard()->setText(link);
        Q_EMIT finished();
        if (notifications) notifications->showFlushbar(corvanta::tr("alerts.link_copied"));
    } else if (invitation) {
        Q_EMIT finished();
        if (notifications) notifications->showFlushbar(corvanta::tr("alerts.invitation_sent"));
    } else {
        // No link and no invitation: the dialog stays open with its choices, and the error goes to
        // the notification, not into the error box.
        Q_EMIT copyEnabledChanged(copyEnabled());
        if (notifications) notifications->showFlushbarError(corvanta::tr("alerts.link_copy_error"));
    }
}

CorvantaDialog* makeShareDialog(QWidget* context, std::optional<AnyItem> item,
                                std::shared_ptr<IFileManagerRepository> repository,
                                InAppNotificationUtils* notifications) {
    // The cubit has to exist before the form that refers to it, so it gets its parent afterwards.
    // From then on the form owns it and deletes it.
    auto* cubit = new ShareDialogCubit(std::move(item), std::move(repository));
    auto* content = new ShareDialog(*cubit, notifications);
    cubit->setParent(content);
    content->setMinimumWidth(420);
    auto* header = new ShareDialogHeader(*cubit);
    QPointer<ShareDialog> form(content);
    CorvantaDialogAction copy;
    copy.title = corvanta::tr("common.copy_link");
    copy.icon = icons::link;
    copy.type = ButtonType::elevated;
    copy.key = QStringLiteral("shareCopyLink");
    copy.onPressed = [form] {
        if (form) form->copy();
    };
    CorvantaDialogOptions options;
    options.showClose = true;
    auto* dialog =
        new CorvantaDialog(header, content, {copy}, options, context ? context->window() : nullptr);
    dialog->setWindowTitle(corvanta::tr("file_manager.toolbar.share"));
    dialog->setAccessibleName(corvanta::tr("file_manager.toolbar.share"));
    QWidget* button = dialog->actionWidgets().value(0);
    button->setAccessibleName(copy.title);
    // Set by hand, because any signal the form sent while it was being built came before the
    // connection below. A folder that starts on specific people has no address yet, so its button
    // begins disabled.
    button->setEnabled(cubit->state().canSave());
    QObject::connect(content, &ShareDialog::copyEnabledChanged, button, &QWidget::setEnabled);
    QObject::connect(content, &ShareDialog::finished, dialog, [dialog] {
        // Queued, because `finished` is sent from inside `copy`, which still has its message to
        // show; the dialog closes once control is back in the event loop.
        QTimer::singleShot(0, dialog, [dialog] { dialog->done(CorvantaDialog::confirmed); });
    });
    return dialog;
}

QCoro::Task<void> showShareDialog(QWidget* context, std::optional<AnyItem> item,
                                  std::shared_ptr<IFileManagerRepository> repository,
                                  InAppNotificationUtils* notifications) {
    CorvantaDialog* dialog =
        makeShareDialog(context, std::move(item), std::move(repository), notifications);
    // `open` returns at once and the wait happens in the `co_await`. The dialog deletes itself on
    // closing, so the pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
