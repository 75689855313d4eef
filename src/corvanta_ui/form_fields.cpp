#include "corvanta_ui/form_fields.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/decisions.h"
#include "corvanta_ui/token_controllers.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

QVBoxLayout* fieldColumn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    return layout;
}

// The token text of stored tags joined with ",": every item cleaned into a tag, each tag once.
QString tokenTextOfTags(const TagsEditingController& tags, const QString& stored) {
    return TagsEditingController::removeDuplicateTags(
        tags.transformStringToTag(stored + QLatin1Char(',')));
}

// The form's value as the text the controller's value is compared with (none: empty).
bool differsFromForm(const CVFormField& field, const QString& value) {
    const QVariant held = field.value();
    return (held.isNull() ? QString() : held.toString()) != value;
}

}  // namespace

// CVFormTokenField

CVFormTokenField::CVFormTokenField(std::unique_ptr<TokenController> controller, CVForm* form,
                                   const QString& name, const QString& initial, QWidget* parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      field_(new CVFormField(form, name, initial, this)) {}

CVFormTokenField::~CVFormTokenField() = default;

void CVFormTokenField::setReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}

namespace {

// Builds the chip field once the controller holds the initial text, and keeps it and the form
// field in step: edits that change `current` report it, patches and resets show `load` of the
// new value.
TokenTextField* tokenEdit(QWidget* owner, TokenController& controller, bool outlined,
                          const QString& name, const QString& label, CVFormField* field,
                          std::function<QString()> current,
                          std::function<void(const QString&)> load) {
    load(field->value().toString());
    auto* edit = new TokenTextField(
        controller, outlined ? TokenTextField::Chips::outlined : TokenTextField::Chips::filled,
        owner);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label.isEmpty() ? name : label);
    fieldColumn(owner)->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textEdited, field, [field, current](const QString&) {
        const QString value = current();
        if (differsFromForm(*field, value)) field->didChange(value);
    });
    QObject::connect(field, &CVFormField::valueSet, edit, [edit, load](const QVariant& v) {
        load(v.isNull() ? QString() : v.toString());
        edit->refresh();
    });
    return edit;
}

}  // namespace

CVFormTagsField::CVFormTagsField(CVForm* form, const QString& name, const QString& label,
                                 const QString& initial, QWidget* parent)
    : CVFormTokenField(std::make_unique<TagsEditingController>(), form, name, initial, parent) {
    auto& tags = static_cast<TagsEditingController&>(*controller_);
    const auto joined = [&tags] { return tags.tags().join(QLatin1Char(',')); };
    edit_ =
        tokenEdit(this, tags, false, name, label, field_, joined,
                  [&tags](const QString& stored) { tags.setText(tokenTextOfTags(tags, stored)); });
    // Leaving the field makes tags of the words still being typed, so none is lost.
    connect(edit_, &TokenTextField::left, field_, [this, &tags, joined] {
        const QString before = tags.text();
        tags.setText(TagsEditingController::transformStringToTagAll(before));
        if (tags.text() == before) return;
        edit_->refresh();
        field_->didChange(joined());
    });
}

QStringList CVFormTagsField::tags() const {
    return static_cast<const TagsEditingController&>(*controller_).tags();
}

// CVFormEmailField

namespace {

constexpr auto kPeopleSearchQuiet = std::chrono::milliseconds(500);
constexpr int kPersonRowHeight = 50;
constexpr int kPeoplePanelHeight = 200;

// One row of the people panel: the avatar of a person of a library, the name, and the address
// when it says more than the name.
QWidget* personRow(const FileUser& person, UserPhotos* photos, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(0);
    if (person.driveId) {
        auto* avatar =
            new SharePointAvatar(person.displayName, person.email.value_or(QString()), 7, row);
        avatar->followPhoto(photos, person.id, *person.driveId);
        layout->addSpacing(8);
        layout->addWidget(avatar);
        layout->addSpacing(8);
    } else {
        layout->addSpacing(8);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const QString address = person.email.value_or(person.id);
    auto* name = new QLabel(row);
    name->setTextFormat(Qt::PlainText);
    QFont bold = cvFont(CVTextStyle::smallBody);
    bold.setBold(true);
    name->setFont(bold);
    name->setText(QFontMetrics(bold).elidedText(person.displayName, Qt::ElideRight, 260));
    column->addWidget(name);
    if (person.displayName != person.email.value_or(QString())) {
        auto* mail = new QLabel(row);
        mail->setTextFormat(Qt::PlainText);
        mail->setFont(cvFont(CVTextStyle::smallBody));
        mail->setForegroundRole(QPalette::PlaceholderText);
        mail->setText(QFontMetrics(mail->font()).elidedText(address, Qt::ElideRight, 260));
        column->addWidget(mail);
    }
    layout->addLayout(column, 1);
    return row;
}

}  // namespace

CVFormEmailField::CVFormEmailField(CVForm* form, const QString& name, const QString& label,
                                   const QString& initial, QWidget* parent, SearchUsers searchUsers,
                                   Clock* clock)
    : CVFormTokenField(std::make_unique<EmailEditingController>([this] {
                           // A chip's remove button took its address out.
                           edit_->refresh();
                           commit();
                       }),
                       form, name, initial, parent),
      searchUsers_(std::move(searchUsers)) {
    if (!clock) {
        ownClock_ = std::make_unique<SystemClock>();
        clock = ownClock_.get();
    }
    typing_ = clock->createTimer();
    auto& addresses = emails();
    edit_ = tokenEdit(
        this, addresses, true, name, label, field_, [&addresses] { return addresses.emails(); },
        [&addresses](const QString& stored) { addresses.init(stored); });
    edit_->setChipsRemovable(true);
    connect(edit_, &TokenTextField::removeRequested, this,
            [this](const QString& address) { emails().removeEmail(address); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (searchUsers_) typing_->start(kPeopleSearchQuiet, false, [this] { searchEmails(); });
    });
    edit_->installEventFilter(this);
}

CVFormEmailField::~CVFormEmailField() {
    delete panel_.data();
}

EmailEditingController& CVFormEmailField::emails() const {
    return static_cast<EmailEditingController&>(*controller_);
}

void CVFormEmailField::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    CVFormTokenField::setReadOnly(readOnly);
    edit_->setChipsRemovable(!readOnly);
    if (readOnly && panel_) panel_->hide();
}

void CVFormEmailField::commit() {
    const QString value = emails().emails();
    if (differsFromForm(*field_, value)) field_->didChange(value);
}

void CVFormEmailField::submit() {
    if (readOnly_) return;
    EmailEditingController& addresses = emails();
    const QString fragment =
        EmailEditingController::getValueByIndex(addresses.text(), edit_->cursorPosition());
    // Anything but a whole address stays as typed.
    if (!isValidEmail(fragment)) return;
    addresses.addEmail(fragment);
    edit_->refresh();
    commit();
}

void CVFormEmailField::choose(const FileUser& person) {
    if (readOnly_ || !person.email || person.email->isEmpty()) return;
    emails().addEmail(*person.email);
    edit_->refresh();
    commit();
    searchEmails();
}

QCoro::Task<void> CVFormEmailField::searchEmails() {
    if (!searchUsers_ || readOnly_) co_return;
    const quint64 search = ++search_;
    QPointer<CVFormEmailField> self(this);
    const QString fragment =
        EmailEditingController::getValueByIndex(emails().text(), edit_->cursorPosition()).trimmed();
    std::vector<FileUser> people;
    QString failure;
    try {
        people = co_await searchUsers_(fragment);
    } catch (const std::exception& error) {
        // No people offered and the reason shown; the field works as before.
        failure = QString::fromUtf8(error.what());
    }
    // A newer search, or a field that is gone, takes no answer.
    if (!self || search != search_) co_return;
    searchError_ = failure;
    const QStringList chosen = emails().emails().split(QLatin1Char(','), Qt::SkipEmptyParts);
    found_.clear();
    for (FileUser& person : people)
        if (!person.email || !chosen.contains(*person.email)) found_.push_back(std::move(person));
    showPanel();
}

void CVFormEmailField::showPanel() {
    if (!edit_->hasFocus() || (found_.empty() && searchError_.isEmpty()) || readOnly_) {
        if (panel_) panel_->hide();
        return;
    }
    QWidget* window = edit_->window();
    if (!panel_ || panel_->parentWidget() != window) {
        delete panel_.data();
        panel_ = new QListWidget(window);
        panel_->setObjectName(QStringLiteral("peoplePanel"));
        panel_->setAccessibleName(corvanta::tr("kit_controls.people_found"));
        // A click in the panel leaves the focus in the field.
        panel_->setFocusPolicy(Qt::NoFocus);
        // A click chooses at once; no row stays marked after the list changed under it.
        panel_->setSelectionMode(QAbstractItemView::NoSelection);
        panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(panel_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const int row = panel_->row(item);
            if (row < 0 || row >= int(found_.size())) return;
            // The panel is filled anew by the search the choice starts: choose from a copy.
            const FileUser person = found_[std::size_t(row)];
            choose(person);
        });
    }
    panel_->clear();
    if (found_.empty()) {
        // Plain text: the reason may come from a service.
        auto* item = new QListWidgetItem(searchError_, panel_);
        item->setFlags(Qt::ItemIsEnabled);
        item->setToolTip(searchError_);
        item->setSizeHint(QSize(0, kPersonRowHeight));
    }
    for (const FileUser& person : found_) {
        auto* item = new QListWidgetItem(panel_);
        item->setSizeHint(QSize(0, kPersonRowHeight));
        item->setToolTip(person.email.value_or(person.id));
        item->setData(Qt::AccessibleTextRole, person.displayName);
        panel_->setItemWidget(item, personRow(person, photos_, panel_));
    }
    // Above the field, as wide as it.
    const int rows = std::max(1, int(found_.size()));
    const int height =
        std::min(kPeoplePanelHeight, rows * kPersonRowHeight) + 2 * panel_->frameWidth();
    const QPoint top = edit_->mapTo(window, QPoint(0, 0));
    panel_->setGeometry(top.x(), top.y() - height, edit_->width(), height);
    panel_->show();
    panel_->raise();
}

bool CVFormEmailField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn) {
            searchEmails();
        } else if (event->type() == QEvent::FocusOut) {
            typing_->stop();
            ++search_;
            if (panel_) panel_->hide();
        }
    }
    return CVFormTokenField::eventFilter(watched, event);
}

// CVFormDateField

CVFormDateField::CVFormDateField(CVForm* form, const QString& name, const QString& pattern,
                                 const QString& storedText, QWidget* parent)
    : QWidget(parent), field_(new CVFormField(form, name, storedText, this)) {
    const std::optional<QDateTime> initial =
        readStoredDateTime(field_->value().toString(), &unreadable_);
    date_ = new DateTextField(pattern, initial, this);
    auto* layout = fieldColumn(this);
    layout->addWidget(date_);
    // The mark of an unreadable stored text; none for a readable one.
    if (unreadable_) {
        mark_ = new QLabel(corvanta::tr("common.stored_value_unreadable", {storedText}), this);
        mark_->setTextFormat(Qt::PlainText);
        layout->addWidget(mark_);
    }
    connect(date_, &DateTextField::changed, field_, [this](std::optional<QDateTime> value) {
        unreadable_ = false;
        if (mark_) mark_->hide();
        field_->didChange(value ? dateTimeTextForm(*value) : QString());
    });
    connect(field_, &CVFormField::valueSet, date_, [this](const QVariant& v) {
        bool unreadable = false;
        date_->setValue(v.isNull() ? std::nullopt : readStoredDateTime(v.toString(), &unreadable));
    });
    // A typed text that cannot be read fails validation.
    field_->rules.push_back([this](const QVariant&) -> std::optional<QString> {
        if (date_->isValid()) return std::nullopt;
        return date_->errorText();
    });
}

// CVFormNumberField

CVFormNumberField::CVFormNumberField(CVForm* form, const QString& name, const QString& label,
                                     NumberFieldFormat format, const QString& storedText,
                                     QWidget* parent)
    : QWidget(parent), format_(format), field_(new CVFormField(form, name, storedText, this)) {
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(label);
    edit_->setAccessibleName(label.isEmpty() ? name : label);
    // Stored texts are read with the field's own marks ("1.234,50", "12,5" in the German form).
    const auto shownFor = [this](const QString& text) {
        const std::optional<double> number = format_.stringToDouble(text);
        return number ? format_.formatDouble(*number) : QString();
    };
    edit_->setText(shownFor(field_->value().toString()));
    fieldColumn(this)->addWidget(edit_);
    connect(edit_, &QLineEdit::textEdited, field_, [this](const QString& typed) {
        const QString formatted = format_.formatEdit(QString(), typed);
        if (formatted != typed) edit_->setText(formatted);
        const std::optional<double> number = format_.stringToDouble(formatted);
        field_->didChange(number ? numberTextForm(*number) : QString());
    });
    // A patched value shows in the field's format and is kept as plain decimal text; a value
    // already shown as it stands is left as it is.
    connect(field_, &CVFormField::valueSet, edit_, [this, shownFor](const QVariant& v) {
        const QString text = v.isNull() ? QString() : v.toString();
        const bool readable = format_.stringToDouble(text).has_value();
        const QString shown = shownFor(text);
        if (shown == edit_->text() && (readable || text.isEmpty())) return;
        edit_->setText(shown);
        const std::optional<double> number = format_.stringToDouble(shown);
        field_->setValue(number ? numberTextForm(*number) : QString());
    });
}

}  // namespace corvanta
