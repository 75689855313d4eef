/*
 * Builds the dialog in which a tag is created, edited or deleted. The EditTagCubit holds the
 * state: the inputs read it in their redraw methods and mostly write back by taking keep(),
 * changing their own fields and passing the result to updateTag, while the cubit's changed signal
 * redraws them. Select options have an edit mode in which adding and the other rows' edit buttons
 * are off. The dialog owns the cubit, lets canSave decide on the save button and returns the
 * stored tag through a shared optional, which stays empty unless a save succeeded.
 */
#include "features/tags_management/widgets/edit_tag/edit_tag_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/color_picker.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/drag_reorder.h"
#include "corvanta_ui/formats.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/document_types_management/widgets/document_types_services.h"
#include "features/file_manager/widget/exfi_select_field.h"
#include "features/file_manager/widget/mail_select_field.h"
#include "features/permissions/permission_cubit.h"
#include "layout_utils/layout_utils.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/models/record_lookups.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// These numbers index the three tables below and are compared with the tag's typeNumber, so the
// entries cannot be moved without changing them: entry 3 is "double", 7 "select", 8 "tags" and 9
// "librarySelection".
constexpr int kDoubleKind = 3;
constexpr int kSelectKind = 7;
constexpr int kTagsKind = 8;
constexpr int kLibraryKind = 9;

// Written to the tag as its type, next to the number, when a kind is picked. Unlike the titles
// these are stored values and must not be translated.
const char* const kKindNames[] = {"string", "boolean",          "int",   "double",
                                  "date",   "dateTime",         "time",  "select",
                                  "tags",   "librarySelection", "people"};
// The kinds' titles and descriptions, by type number (library selection has none).
const char* const kKindTitles[] = {
    "types.string",   "types.bool", "types.int",    "types.double", "types.date",
    "types.dateTime", "types.time", "types.select", "types.tags",   "",
    "types.people"};
// The empty entry at 9 only holds the place, so that people stays at 10. The kind list does not
// ask for it, as editableTagKinds leaves 9 out.
const char* const kKindDescriptions[] = {"types_description.string", "types_description.bool",
                                         "types_description.int",    "types_description.double",
                                         "types_description.date",   "types_description.dateTime",
                                         "types_description.time",   "types_description.select",
                                         "types_description.tags",   "",
                                         "types_description.people"};

// Plain text, so that a tag or option name containing markup is shown as typed and not
// interpreted.
QLabel* tagEditorLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// An entry of the kind list: its title and, below it in the hint colour, its description.
class KindEntryDelegate : public QStyledItemDelegate {
public:
    // One above UserRole, because the combo box keeps the kind number under UserRole itself.
    static constexpr int kDescriptionRole = Qt::UserRole + 1;
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics metrics(option.font);
        const int width =
            std::max(metrics.horizontalAdvance(index.data().toString()),
                     metrics.horizontalAdvance(index.data(kDescriptionRole).toString()));
        // The extra room matches the margins in paint: 12 px on either side and 6 px above and
        // below. With a font 16 px high an entry is 2 * 16 + 12 = 44 px high.
        return {width + 24, 2 * metrics.height() + 12};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // With the text blanked, the style draws only the background, the selection and the like;
        // the two lines are then drawn by hand on top.
        base.text.clear();
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        const QRect text = option.rect.adjusted(12, 6, -12, -6);
        const int line = option.fontMetrics.height();
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRect(text.left(), text.top(), text.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->setPen(cvThemeOf(widget).hint);
        // Only the description is shortened with an ellipsis when the list is narrower than the
        // text.
        painter->drawText(QRect(text.left(), text.top() + line, text.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(kDescriptionRole).toString(),
                                                        Qt::ElideRight, text.width()));
        painter->restore();
    }
};

QColor colorOfText(const std::optional<QString>& text) {
    if (!text) return Qt::transparent;
    QString hex = *text;
    hex.remove(QLatin1Char('#'));
    bool ok = false;
    // More than eight significant digits do not fit a 32-bit number and fail here, as letters
    // beyond F do.
    const uint value = hex.toUpper().toUInt(&ok, 16);
    // Text that is no hexadecimal colour shows transparent.
    if (!ok || hex.isEmpty()) return Qt::transparent;
    // Up to six digits are read as RGB and made opaque: "FF0000" is red and "FF" is blue. Longer
    // text carries its alpha in front, so "80FF0000" is a half transparent red.
    return hex.size() <= 6 ? QColor::fromRgb(0xFF000000u | value) : QColor::fromRgba(value);
}

}  // namespace

EditTagServices editTagServices(const DocumentTypesServices& services) {
    // Functions whose service is null stay empty: no permission cubit leaves out the two rights
    // lookups, no backend leaves out saving and deleting.
    EditTagServices out;
    PermissionCubit* permissions = services.permissions;
    if (permissions) {
        out.userIsOwner = [permissions]() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
            // A local lives in the coroutine's frame, while the capture belongs to the lambda
            // object, which may be gone after the wait. The cubit itself may go too, so the
            // pointer is tested again; the list then stays empty.
            QPointer<PermissionCubit> rights(permissions);
            co_await rights->run();
            std::vector<std::pair<QString, bool>> owners;
            // Only administered drives are listed, each with true; a missing id has to be read as
            // not owned.
            if (rights)
                for (const QString& id : rights->state().adminDriveIds)
                    owners.emplace_back(id, true);
            co_return owners;
        };
        // Starts no run of its own: the ids are as fresh as the permission state at the time of
        // the call.
        out.adminTenants = [permissions]() -> QCoro::Task<QStringList> {
            co_return permissions->state().adminTenantIds;
        };
    }
    BackendClient* backend = services.backend;
    if (backend) {
        // The backend's task is handed on without being awaited here, so an exception surfaces at
        // whoever awaits it.
        out.saveField = [backend](BackEndcustomFieldResult f) {
            return backend->updateCustomField(std::move(f));
        };
        out.deleteField = [backend](BackEndcustomFieldResult f, std::optional<QString> tenant) {
            return backend->editorDeleteCustomField(std::move(f), std::move(tenant));
        };
    }
    return out;
}

std::vector<int> editableTagKinds() {
    // Library selection (9) cannot be picked. Each number added here needs a title, a description
    // and a name in the tables above.
    return {0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
}

QStringList numberExamples(std::optional<NumberDisplayFormat> format, std::optional<int> decimals,
                           const std::optional<QString>& pattern) {
    // The fallbacks are the same as in EditTagDetails::redraw, so the example agrees with what the
    // boxes show for a tag without stored values. 100000 is long enough for a thousands separator,
    // and 0 is short enough to show the effect of leading zeros.
    NumberFieldFormat f;
    f.display = format.value_or(kDefaultNumberDisplayFormat);
    f.decimalDigits = decimals.value_or(2);
    f.leadingZeros = getLeadingZerosCountFromPattern(pattern);
    return {f.formatDouble(100000), f.formatDouble(0)};
}

// ---- autofill ----

TagAutofillOptions::TagAutofillOptions(EditTagCubit& cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QCheckBox(corvanta::tr("file_manager.tags_management.autofill"));
    column->addWidget(
        infoCheckRow(toggle_, corvanta::tr("file_manager.tags_management.autofill_info"), this));
    // `clicked` comes from the user only. `toggled` would also fire on the setChecked in redraw
    // and write back to the cubit while its state is being shown.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            cubit_.enableAutoFill();
        else
            cubit_.resetAutoFill();
    });
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(24, 0, 0, 0);
    exif_ = new QRadioButton(corvanta::tr("file_manager.tags_management.isExifTag"));
    inner->addWidget(
        infoCheckRow(exif_, corvanta::tr("file_manager.tags_management.isExifTag_info"), body));
    mail_ = new QRadioButton(corvanta::tr("file_manager.tags_management.mail"));
    inner->addWidget(
        infoCheckRow(mail_, corvanta::tr("file_manager.tags_management.mail_info"), body));
    connect(exif_, &QRadioButton::clicked, this, [this] {
        EditTagUpdate u = cubit_.keep();
        u.mailOption.reset();
        // Starts with the first key of the list, which therefore must not be empty; the field
        // built by redraw offers the choice.
        u.exifKey = exifList().front().key;
        cubit_.updateTag(u);
    });
    connect(mail_, &QRadioButton::clicked, this, [this] {
        EditTagUpdate u = cubit_.keep();
        u.mailOption = EmailOption::date;
        cubit_.updateTag(u);
    });
    // Holds the one input that belongs to the chosen source; redraw replaces it.
    valueSlot_ = new QVBoxLayout;
    inner->addLayout(valueSlot_);
    // 500 ms, ease-in, as the section opens and closes.
    section_ = new ExpandedSection(body, false, ExpandedSection::Options{}, this);
    column->addWidget(section_);
    connect(&cubit_, &CubitBase::changed, this, &TagAutofillOptions::redraw);
    // The signal tells only of later changes, so the first drawing is asked for here.
    redraw();
}

void TagAutofillOptions::redraw() {
    const EditTagState& s = cubit_.state();
    const int kind = s.tag.typeNumber;
    // Autofill is offered for string (0), date (4) and dateTime (5); for other kinds the whole
    // widget hides.
    setVisible(kind == 0 || kind == 4 || kind == 5);
    // The section is open when a source is set, and also without one while the state asks for it,
    // as right after ticking the box.
    const bool on = s.tag.mailOption || s.tag.exifKey || s.showAutoFillOptions;
    toggle_->setChecked(on);
    toggle_->setEnabled(!s.readOnly);
    section_->setExpand(on);
    exif_->setChecked(s.tag.exifKey.has_value());
    mail_->setChecked(!s.tag.exifKey && s.tag.mailOption.has_value());
    // The value input is made anew only when the source changes, not while typing.
    const bool same = shownAny_ && shownExif_.has_value() == s.tag.exifKey.has_value() &&
                      shownMail_ == s.tag.mailOption;
    // For EXIF only the presence of a key is compared, so picking another key leaves the field in
    // place; another mail option does replace its input. shownAny_ makes the first call pass, when
    // nothing is recorded yet.
    if (same) return;
    shownAny_ = true;
    shownExif_ = s.tag.exifKey;
    shownMail_ = s.tag.mailOption;
    // Deleted later, since the change may have been started by this very input, whose handler is
    // still running.
    if (value_) value_->deleteLater();
    value_ = nullptr;
    if (s.tag.exifKey) {
        value_ = new ExfiSelectField(
            [this](const QString& key) {
                EditTagUpdate u = cubit_.keep();
                u.mailOption.reset();
                u.exifKey = key;
                cubit_.updateTag(u);
            },
            *s.tag.exifKey, section_);
    } else if (s.tag.mailOption) {
        value_ = new MailOptionSelectField(
            [this](EmailOption option) {
                EditTagUpdate u = cubit_.keep();
                u.mailOption = option;
                cubit_.updateTag(u);
            },
            s.tag.mailOption, kind, section_);
    }
    if (value_) valueSlot_->addWidget(value_);
}

// ---- select options ----

SelectItem::SelectItem(const BackEndCustomFieldSelectionItem& option, bool enabled, int position,
                       bool startEditing, QWidget* parent)
    : QWidget(parent),
      option_(option),
      copy_(option),
      enabled_(enabled),
      position_(position),
      editing_(startEditing) {
    // option_ stays as it was given, while copy_ takes the typing and the colour; the cubit learns
    // nothing of them until the option is confirmed. A row is built for one mode, shown or edited,
    // and SelectOptions replaces it to switch.
    build();
}

void SelectItem::setColor(const std::optional<QColor>& color) {
    // No colour at all leaves the present one alone; that differs from a transparent one, which
    // clears it.
    if (!color) return;
    // Otherwise the colour is stored as eight digits with the alpha in front. The padding restores
    // a leading zero that the number drops: alpha 0A with red gives "aff0000", stored as
    // "0AFF0000".
    if (color->alpha() == 0)
        copy_.color.reset();
    else
        copy_.color = QString::number(color->rgba(), 16).toUpper().rightJustified(8, u'0');
    // The painter set in build() reads copy_.color each time it paints, so a repaint is enough.
    color_->update();
}

void SelectItem::build() {
    // A row keeps its height: in a short dialog the list scrolls instead of squeezing the rows and
    // cutting their colour dots.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    // Orders count from 0 and are shown from 1; an option without an order shows 1.
    row->addWidget(tagEditorLabel(QString::number(option_.order.value_or(0) + 1), this));
    color_ = new CVButton(CVButtonVariant::text, this);
    color_->setAccessibleName(corvanta::tr("common.color"));
    color_->setChildPainter(
        [this](QPainter& p, const QRectF& r, const QColor& text) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(text, 1));
            p.setBrush(colorOfText(copy_.color));
            const QRectF circle(r.center().x() - 10, r.center().y() - 10, 20, 20);
            p.drawEllipse(circle);
        },
        QSize(24, 24));
    if (!editing_) {
        auto* texts = new QVBoxLayout;
        texts->addWidget(tagEditorLabel(option_.text, this));
        if (option_.info && !option_.info->isEmpty())
            texts->addWidget(tagEditorLabel(*option_.info, this));
        row->addLayout(texts, 1);
        color_->setEnabled(false);
        // Each shown option's colour is told apart from the one being edited.
        color_->setAccessibleName(corvanta::tr("common.color") + u' ' + corvanta::tr("common.of") +
                                  u' ' + option_.text);
        row->addWidget(color_);
        edit_ = new CVButton(CVButtonVariant::text, this);
        edit_->setChildGlyph(icons::edit);
        edit_->setAccessibleName(
            corvanta::tr("file_manager.tags_management.edit_option", {option_.text}));
        edit_->setEnabled(enabled_);
        // Only announces the wish: SelectOptions notes the position, turns the edit mode on and
        // builds this row anew as inputs.
        connect(edit_, &CVButton::clicked, this, [this] {
            editing_ = true;
            Q_EMIT editStarted();
        });
        row->addWidget(edit_);
    } else {
        text_ = new QLineEdit(copy_.text, this);
        text_->setPlaceholderText(corvanta::tr("file_manager.tags_management.selection_value"));
        text_->setAccessibleName(text_->placeholderText());
        connect(text_, &QLineEdit::textEdited, this, [this](const QString& t) { copy_.text = t; });
        // Enter in the value confirms the option, as its check button does, and goes no further:
        // the dialog's own button would save the field with the option unconfirmed.
        text_->installEventFilter(this);
        row->addWidget(text_, 1);
        // An option opened for editing takes the keyboard at once.
        QMetaObject::invokeMethod(
            text_, [field = text_] { field->setFocus(Qt::OtherFocusReason); },
            Qt::QueuedConnection);
        // The description may run over several lines.
        info_ = new QPlainTextEdit(copy_.info.value_or(QString()), this);
        info_->setPlaceholderText(corvanta::tr("file_manager.tags_management.selection_desc"));
        info_->setAccessibleName(info_->placeholderText());
        // Tab goes on to the next control instead of typing a tab into the description.
        info_->setTabChangesFocus(true);
        // Room for three lines: with a line spacing of 16 px the field is 3 * 16 + 12 = 60 px
        // high.
        info_->setFixedHeight(3 * info_->fontMetrics().lineSpacing() + 12);
        // Connected after the initial text is in place, so that filling the field does not write
        // to copy_.info.
        connect(info_, &QPlainTextEdit::textChanged, this,
                [this] { copy_.info = info_->toPlainText(); });
        row->addWidget(info_, 1);
        row->addWidget(color_);
        // The row and the start colour go in as parameters, because a coroutine copies those into
        // its frame; captures would vanish with the temporary lambda at the first wait. The row
        // may be gone when the picker closes, hence the QPointer.
        connect(color_, &CVButton::clicked, this, [this] {
            [](QPointer<SelectItem> self, QColor start) -> QCoro::Task<void> {
                const auto chosen = co_await showColorPicker(self, start);
                if (self) self->setColor(chosen);
            }(this, colorOfText(copy_.color));
        });
        delete_ = new CVButton(CVButtonVariant::text, this);
        delete_->setChildGlyph(icons::deleteIcon);
        delete_->setAccessibleName(corvanta::tr("common.delete"));
        // Sends the option as it was given, not the edited copy: the cubit's list knows only that
        // one, as the typing has not reached it.
        connect(delete_, &CVButton::clicked, this, [this] { Q_EMIT removed(option_); });
        row->addWidget(delete_);
        done_ = new CVButton(CVButtonVariant::text, this);
        done_->setChildGlyph(icons::check);
        done_->setAccessibleName(corvanta::tr("common.confirm"));
        connect(done_, &CVButton::clicked, this, [this] { Q_EMIT edited(copy_); });
        row->addWidget(done_);
    }
    handle_ = makeDragHandle(this, QStringLiteral("optionDragHandle"));
    handle_->setEnabled(enabled_);
    if (!enabled_) handle_->setCursor(Qt::ArrowCursor);
    row->addWidget(handle_);
    // A click on the option (its name, its number) takes the keyboard to its handle, so that
    // Alt+Up and Alt+Down move it.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(handle_);
}

bool SelectItem::eventFilter(QObject* watched, QEvent* event) {
    // Only the value field is watched, so Enter in the description still starts a new line.
    // Key_Return is the main key and Key_Enter the one on the number pad.
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT edited(copy_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

SelectOptions::SelectOptions(EditTagCubit& cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new QWidget(this);
    list_->setAccessibleName(corvanta::tr("types.select"));
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Rows are inserted by index in front of this stretch, which stays last and keeps them at the
    // top.
    rows->addStretch(1);
    // The rows are asked for through a function, since redraw replaces the widgets and a list
    // handed over once would go stale.
    reorder_ = new DragReorder(
        list_, [this] { return items_; }, QStringLiteral("optionDropMark"));
    connect(reorder_, &DragReorder::reordered, this, [this](int from, int to) {
        // The handle that reported the drop is inside a row that the move draws anew.
        QMetaObject::invokeMethod(
            this, [this, from, to] { move(from, to); }, Qt::QueuedConnection);
    });
    column->addWidget(list_);
    add_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.add_option"), this);
    add_->setAccessibleName(add_->text());
    // The new option has no text, and that is what makes redraw open it for typing. Its order is
    // the next free place: with three options, numbered 0 to 2, it gets 3.
    connect(add_, &CVButton::clicked, this, [this] {
        auto items = cubit_.state().tag.dropdownItems.value_or(
            std::vector<BackEndCustomFieldSelectionItem>{});
        BackEndCustomFieldSelectionItem added;
        added.info = QString();
        added.order = static_cast<int>(items.size());
        items.push_back(added);
        apply(std::move(items));
        // From here the add button and the other rows are off until the new option is confirmed or
        // removed.
        cubit_.toogleEditMode(true);
    });
    column->addWidget(add_);
    connect(&cubit_, &CubitBase::changed, this, &SelectOptions::redraw);
    redraw();
}

SelectItem* SelectOptions::item(int row) const {
    // A row out of range gives null.
    return qobject_cast<SelectItem*>(items_.value(row));
}

void SelectOptions::apply(std::vector<BackEndCustomFieldSelectionItem> items) {
    EditTagUpdate u = cubit_.keep();
    u.dropdownItems = std::move(items);
    cubit_.updateTag(u);
}

void SelectOptions::move(int from, int to) {
    auto items =
        cubit_.state().tag.dropdownItems.value_or(std::vector<BackEndCustomFieldSelectionItem>{});
    // The call arrives queued, so the list may have changed since the drop; a start that no longer
    // fits is ignored.
    if (from < 0 || from >= static_cast<int>(items.size())) return;
    // The target may equal the number of options, one past the last index, so the clamp includes
    // it.
    applyReorder(items, from, std::clamp(to, 0, static_cast<int>(items.size())));
    // Orders are numbered anew from 0, so that stored order, place in the list and the number
    // shown on the row agree after the move.
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<int>(i);
    apply(std::move(items));
}

void SelectOptions::redraw() {
    const EditTagState& s = cubit_.state();
    setVisible(s.tag.typeNumber == kSelectKind);
    // The cubit also reports changes that have nothing to do with the options, such as typing in
    // the tag's name. Rebuilding on those would throw away the unconfirmed text of an open option
    // and its keyboard focus, so the rows stay until the options, the kind or the edit mode differ
    // from what was last drawn.
    if (shownItems_ == s.tag.dropdownItems && shownType_ == s.tag.typeNumber &&
        shownEditing_ == s.editingOption)
        return;
    shownItems_ = s.tag.dropdownItems;
    shownType_ = s.tag.typeNumber;
    shownEditing_ = s.editingOption;
    // The marked row matters only during the edit mode; left set, it would open whichever option
    // stands at that place in the next drawing.
    if (!s.editingOption) editingRow_.reset();
    add_->setEnabled(!s.editingOption && !s.readOnly);
    reorder_->reset();
    // A row may be the sender of the signal being handled: it goes once that is done.
    for (QWidget* row : std::exchange(items_, {})) {
        // Taken out of the list at once, so the layout holds only the new rows although the old
        // ones live until control returns to the event loop.
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    auto* rows = static_cast<QVBoxLayout*>(list_->layout());
    const auto items = s.tag.dropdownItems.value_or(std::vector<BackEndCustomFieldSelectionItem>{});
    // An empty list keeps some room; a set minimum would otherwise stand for the rows' own and
    // let the editor squeeze them instead of scrolling.
    list_->setMinimumHeight(items.empty() ? 60 : 0);
    const bool enabled = !s.editingOption && !s.readOnly;
    for (size_t i = 0; i < items.size(); ++i) {
        const int position = static_cast<int>(i);
        // A new (empty) option and the one whose Edit was pressed open for typing.
        const bool editing = items[i].text.isEmpty() || editingRow_ == position;
        auto* widget = new SelectItem(items[i], enabled, position, editing, list_);
        // The row tells the option's place and name (or, while empty, what to type).
        const QString shownName = items[i].text.isEmpty()
                                      ? corvanta::tr("file_manager.tags_management.selection_value")
                                      : items[i].text;
        widget->setAccessibleName(QString::number(i + 1) + u' ' + shownName);
        rows->insertWidget(static_cast<int>(i), widget);
        items_ << widget;
        reorder_->watch(widget->dragHandle());
        connect(widget, &SelectItem::editStarted, this, [this, position] {
            // Set before the mode changes, because the redraw that follows looks here for the row
            // to open.
            editingRow_ = position;
            cubit_.toogleEditMode(true);
        });
        connect(widget, &SelectItem::removed, this,
                [this](const BackEndCustomFieldSelectionItem& option) {
                    // Ending the mode first clears editingRow_; otherwise the option that moves up
                    // into the removed one's place would open for editing. The reference to the
                    // option stays valid through the redraw, as the old row is deleted only later.
                    cubit_.toogleEditMode(false);
                    cubit_.removeOption(option);
                });
        connect(widget, &SelectItem::edited, this,
                [this, position](const BackEndCustomFieldSelectionItem& option) {
                    cubit_.toogleEditMode(false);
                    // Read from the cubit now rather than captured when the row was built, so that
                    // only the one option is replaced in the present list.
                    auto current = cubit_.state().tag.dropdownItems.value_or(
                        std::vector<BackEndCustomFieldSelectionItem>{});
                    // The position was fixed when the row was built. It fits as long as a change
                    // to the list also rebuilds the rows; the bound guards the write all the same.
                    if (position < static_cast<int>(current.size())) current[position] = option;
                    // Drawn anew so the item shows its display row.
                    shownItems_.reset();
                    apply(std::move(current));
                });
    }
}

// ---- the inputs ----

EditTagDetails::EditTagDetails(EditTagCubit& cubit, const DocumentTypesServices& services,
                               bool lockLibrary, QWidget* parent)
    : QWidget(parent), cubit_(cubit), lockLibrary_(lockLibrary) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(18);
    const EditTagState& s = cubit_.state();
    // No custom field in the cubit means a tag is being created; the library, and for tags other
    // than templates also the kind, can be chosen only then.
    const bool newTag = !cubit_.customField();
    // Templates, and services without a registry, get no library choice. redraw therefore tests
    // library_ before using it.
    if (!s.tag.isTemplate.value_or(false) && services.pickers.registry) {
        DocumentLibraryDropdown::Options options;
        options.type = DocumentLibraryDropdownType::globalAndDocumentLibraryOnly;
        options.selectedLibraryId = s.tag.docLibId;
        options.selectedTenantId = s.tag.tenantId;
        options.enabled = newTag && !s.readOnly && !lockLibrary_;
        options.onChanged = [this](TenantLibraryInfo choice) {
            EditTagUpdate u = cubit_.keep();
            u.tenantId = choice.tenantId;
            // A tenant entry stands for a global tag: it keeps the tenant but has no library id,
            // and tagRow in the tag list shows such a tag as "Global".
            u.docLibId = choice.isTenantItem ? std::nullopt : choice.docLibId;
            cubit_.updateTag(u);
        };
        library_ = new DocumentLibraryDropdown(services.pickers, options, this);
        library_->setAccessibleName(corvanta::tr("common.drive"));
        column->addWidget(library_);
    }
    const auto labelled = [this, column](const QString& label, QWidget* input) {
        column->addWidget(tagEditorLabel(label, this));
        input->setAccessibleName(label);
        column->addWidget(input);
    };
    name_ = new QLineEdit(s.tag.customFieldName, this);
    labelled(corvanta::tr("common.name"), name_);
    // redraw does not set the name or the description back, so the cursor stays where it is while
    // typing. Both fields are filled once, from the state at construction.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        EditTagUpdate u = cubit_.keep();
        u.customFieldName = text;
        cubit_.updateTag(u);
    });
    description_ = new QLineEdit(s.tag.info.value_or(QString()), this);
    labelled(corvanta::tr("common.description"), description_);
    connect(description_, &QLineEdit::textEdited, this, [this](const QString& text) {
        EditTagUpdate u = cubit_.keep();
        u.info = text;
        cubit_.updateTag(u);
    });

    kindRow_ = new QWidget(this);
    auto* kindColumn = new QVBoxLayout(kindRow_);
    kindColumn->setContentsMargins(0, 0, 0, 0);
    kindColumn->addWidget(tagEditorLabel(corvanta::tr("common.type"), kindRow_));
    kind_ = new QComboBox(kindRow_);
    kind_->setAccessibleName(corvanta::tr("common.type"));
    kind_->setItemDelegate(new KindEntryDelegate(kind_));
    for (int k : editableTagKinds()) {
        // The kind number travels as item data because it differs from the entry's index after the
        // gap at 9: people is the entry at index 9 and has number 10.
        kind_->addItem(corvanta::tr(kKindTitles[k]), k);
        kind_->setItemData(kind_->count() - 1, corvanta::tr(kKindDescriptions[k]), Qt::ToolTipRole);
        kind_->setItemData(kind_->count() - 1, corvanta::tr(kKindDescriptions[k]),
                           KindEntryDelegate::kDescriptionRole);
    }
    // `activated` reports a choice by the user; setCurrentIndex in redraw does not send it, so
    // showing the state does not write to it.
    connect(kind_, &QComboBox::activated, this, [this](int i) {
        const int k = kind_->itemData(i).toInt();
        EditTagUpdate u = cubit_.keep();
        // Name and number come from the same index and are set in one update, so they cannot
        // disagree.
        u.type = QString::fromLatin1(kKindNames[k]);
        u.typeNumber = k;
        cubit_.updateTag(u);
    });
    kindColumn->addWidget(kind_);
    column->addWidget(kindRow_);

    number_ = new QWidget(this);
    auto* numberColumn = new QVBoxLayout(number_);
    numberColumn->setContentsMargins(0, 0, 0, 0);
    numberColumn->addWidget(tagEditorLabel(QStringLiteral("Format"), number_));
    format_ = new QComboBox(number_);
    format_->setAccessibleName(QStringLiteral("Format"));
    const QString thousands = corvanta::tr("common.thousands_separator");
    const QString decimal = corvanta::tr("common.decimal_separator");
    // The separators in the text must describe the enum value stored as the entry's data, which is
    // what redraw looks up.
    format_->addItem(thousands + QStringLiteral(": ','   -   ") + decimal + QStringLiteral(": '.'"),
                     static_cast<int>(NumberDisplayFormat::commaThousandsDotDecimals));
    format_->addItem(thousands + QStringLiteral(": '.'   -   ") + decimal + QStringLiteral(": ','"),
                     static_cast<int>(NumberDisplayFormat::dotThousandsCommaDecimals));
    connect(format_, &QComboBox::activated, this, [this](int i) {
        EditTagUpdate u = cubit_.keep();
        u.numberDisplayFormat = static_cast<NumberDisplayFormat>(format_->itemData(i).toInt());
        cubit_.updateTag(u);
    });
    numberColumn->addWidget(format_);
    auto* numbers = new QHBoxLayout;
    const auto numberSelect = [this, numbers](const QString& label, int count) {
        auto* part = new QVBoxLayout;
        part->addWidget(tagEditorLabel(label, number_));
        auto* box = new QComboBox(number_);
        box->setAccessibleName(label);
        // The entries run from 1 to `count`. redraw looks a stored value up by its data; one
        // outside the range, such as 0, is not found and leaves the box without a selection.
        for (int n = 1; n <= count; ++n) box->addItem(QString::number(n), n);
        part->addWidget(box);
        numbers->addLayout(part, 1);
        return box;
    };
    zeros_ = numberSelect(corvanta::tr("common.leading_zeros"), 10);
    decimals_ = numberSelect(corvanta::tr("common.decimal_places_count"), 5);
    example_ = tagEditorLabel(QString(), number_);
    example_->setAlignment(Qt::AlignRight);
    example_->setAccessibleName(QStringLiteral("Example"));
    numbers->addWidget(example_, 1);
    numberColumn->addLayout(numbers);
    connect(zeros_, &QComboBox::activated, this, [this](int i) {
        EditTagUpdate u = cubit_.keep();
        // Leading zeros are kept as part of a number pattern, not as a count. The pattern is made
        // from the decimals, 2 if unset, and the chosen count, and redraw reads the count back out
        // of it.
        u.customNumberPattern = generatePatternFromCount(
            cubit_.state().tag.decimalDigits.value_or(2), zeros_->itemData(i).toInt());
        cubit_.updateTag(u);
    });
    connect(decimals_, &QComboBox::activated, this, [this](int i) {
        EditTagUpdate u = cubit_.keep();
        u.decimalPlaces = decimals_->itemData(i).toInt();
        cubit_.updateTag(u);
    });
    column->addWidget(number_);

    aiLabels_ = new QCheckBox(corvanta::tr("file_manager.tags_management.isAiImageLabelingTag"));
    column->addWidget(infoCheckRow(
        aiLabels_, corvanta::tr("file_manager.tags_management.isAiImageLabelingTag_info"), this));
    connect(aiLabels_, &QCheckBox::clicked, this, [this](bool on) {
        EditTagUpdate u = cubit_.keep();
        u.isAiImageLabelingTag = on;
        cubit_.updateTag(u);
    });
    // Autofill and select options listen to the cubit themselves and hide by kind on their own, so
    // redraw below leaves them alone.
    autofill_ = new TagAutofillOptions(cubit_, this);
    column->addWidget(autofill_);
    options_ = new SelectOptions(cubit_, this);
    column->addWidget(options_);
    column->addStretch();
    connect(&cubit_, &CubitBase::changed, this, &EditTagDetails::redraw);
    redraw();
}

QStringList EditTagDetails::examples() const {
    // Undoes the join made in redraw: the first entry is the example for 100000, the second the
    // one for 0.
    return example_->text().split(QLatin1Char('\n'));
}

void EditTagDetails::redraw() {
    const EditTagState& s = cubit_.state();
    const BackEndcustomFieldResult& t = s.tag;
    const bool newTag = !cubit_.customField();
    name_->setEnabled(!s.readOnly);
    description_->setEnabled(!s.readOnly);
    // The same rule as at construction, applied again because readOnly may change while the dialog
    // is open. A locked library stays fixed for a new tag too.
    if (library_) library_->setEnabled(newTag && !s.readOnly && !lockLibrary_);
    kindRow_->setVisible(t.typeNumber != kLibraryKind);
    // A library selection tag has no entry here, so findData gives -1 and nothing is selected; the
    // row is hidden in that case.
    kind_->setCurrentIndex(kind_->findData(t.typeNumber));
    // An existing tag keeps its kind, since only a new tag or an existing template may change it.
    kind_->setEnabled((newTag && !s.readOnly) ||
                      (!newTag && cubit_.customField()->isTemplate.value_or(false)));
    number_->setVisible(t.typeNumber == kDoubleKind);
    format_->setCurrentIndex(format_->findData(
        static_cast<int>(t.numberDisplayFormat.value_or(kDefaultNumberDisplayFormat))));
    zeros_->setCurrentIndex(
        zeros_->findData(getLeadingZerosCountFromPattern(t.customNumberPattern)));
    decimals_->setCurrentIndex(decimals_->findData(t.decimalDigits.value_or(2)));
    example_->setText(
        numberExamples(t.numberDisplayFormat, t.decimalDigits, t.customNumberPattern).join(u'\n'));
    // The parent is the row built around the box, so its info goes with it.
    aiLabels_->parentWidget()->setVisible(t.typeNumber == kTagsKind);
    aiLabels_->setChecked(t.isAiImageLabelingTag.value_or(false));
}

// ---- the dialog ----

CorvantaDialog* makeEditTagDialog(QWidget* context, const DocumentTypesServices& services,
                                  EditTagDialogOptions options,
                                  std::shared_ptr<std::optional<BackEndcustomFieldResult>> result) {
    // The starting values of a new tag. When editing, the cubit gets the existing tag as its
    // custom field besides.
    BackEndcustomFieldResult newTag =
        BackEndcustomFieldResult::newItem(options.driveId, options.tenantId);
    // Only a library given without its tenant needs the registry. If the lookup throws, the plain
    // item made above remains in use.
    if (!options.tenantId && options.driveId && services.libraries) {
        try {
            newTag = newCustomField(services.libraries->state(), options.driveId, options.tenantId);
        } catch (const std::exception&) {
            // A library that is no longer connected: the user picks another.
        }
    }
    auto* cubit = new EditTagCubit(options.customField, newTag, editTagServices(services));
    auto* details = new EditTagDetails(*cubit, services, options.lockLibrary);
    auto* scroll = new QScrollArea;
    // Lets the inputs take the width of the dialog, while a content taller than the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setWidget(details);
    scroll->setMinimumHeight(420);
    const bool editing = options.customField.has_value();
    auto* title = tagEditorLabel(corvanta::tr(editing ? "file_manager.tags_management.edit"
                                                      : "file_manager.tags_management.create"),
                                 nullptr);
    // The action handlers are handed to the dialog's constructor, before there is a dialog to
    // point to. They share this holder, which is filled right after; inside it the QPointer turns
    // null when the dialog is destroyed.
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    std::vector<CorvantaDialogAction> actions;
    // Only an existing tag can be deleted, and not while it is handled as a template.
    if (editing && !options.isTemplate) {
        CorvantaDialogAction remove;
        remove.title = corvanta::tr("common.delete");
        remove.type = ButtonType::outlined;
        remove.color = QColor(0xB3261E);
        remove.key = QStringLiteral("delete");
        remove.onPressed = [shown, cubit, services, onDeleted = options.onDeleted,
                            name = options.customField->customFieldName] {
            // What the coroutine needs after its waits comes in as parameters, copied into its
            // frame, so it does not depend on the handler object staying alive.
            [](QPointer<CorvantaDialog> dialog, QPointer<EditTagCubit> c, DocumentTypesServices sv,
               std::function<void()> deleted, QString tagName) -> QCoro::Task<void> {
                // Built before the wait: GCC 12 cannot keep a braced temporary across it.
                QStringList arguments;
                arguments.append(tagName);
                const QString title =
                    corvanta::tr("file_manager.tags_management.delete_title", arguments);
                const auto confirmed = co_await showConfirmDialog(
                    dialog, corvanta::tr("file_manager.tags_management.delete_description"), title);
                // Anything but a clear yes ends here, including a question closed without an
                // answer. The cubit may also have gone with the dialog in the meantime.
                if (confirmed != true || !c) co_return;
                // Held open while the backend works, so that a failure still finds the dialog and
                // its inputs; each way out below makes it dismissible again.
                if (dialog) dialog->setDismissible(false);
                try {
                    co_await c->deleteTag();
                } catch (const std::exception& error) {
                    if (dialog) dialog->setDismissible(true);
                    sv.showError(QString::fromUtf8(error.what()));
                    co_return;
                }
                if (dialog) dialog->setDismissible(true);
                // The caller hears of the deletion through this function alone: the dialog closes
                // as declined and the result stays empty, just as after a cancel.
                if (deleted) deleted();
                if (dialog) dialog->done(CorvantaDialog::declined);
            }(*shown, cubit, services, onDeleted, name);
        };
        actions.push_back(std::move(remove));
    }
    CorvantaDialogAction cancel = closingAction(corvanta::tr("common.cancel"), ButtonType::outlined,
                                                QStringLiteral("cancel"), shown);
    actions.push_back(std::move(cancel));
    CorvantaDialogAction save;
    save.title = corvanta::tr(editing ? "common.save" : "common.create");
    save.type = ButtonType::elevated;
    save.key = QStringLiteral("save");
    save.onPressed = [shown, cubit, services, result] {
        [](QPointer<CorvantaDialog> dialog, QPointer<EditTagCubit> c, DocumentTypesServices sv,
           std::shared_ptr<std::optional<BackEndcustomFieldResult>> out) -> QCoro::Task<void> {
            // The cubit is a child of the dialog, so a press handled after the dialog is gone
            // finds nothing to save.
            if (!c) co_return;
            // While the backend stores the tag, the dialog waits for its answer.
            if (dialog) dialog->setDismissible(false);
            const auto saved = co_await c->save();
            if (dialog) dialog->setDismissible(true);
            // A failed save leaves the dialog open with its inputs, so the user can change them
            // and press again.
            if (!saved) {
                sv.showTagCreationError();
                co_return;
            }
            // If either went during the wait, the result stays empty.
            if (!dialog || !c) co_return;
            *out = c->state().tag;
            // The result must be written before this call, because closing ends the wait in
            // showEditTagDialog, which reads it next.
            dialog->done(CorvantaDialog::confirmed);
        }(*shown, cubit, services, result);
    };
    actions.push_back(std::move(save));
    auto* dialog = new CorvantaDialog(title, scroll, std::move(actions), {}, dialogHost(context));
    *shown = dialog;
    // Made without a parent because the dialog did not exist yet; from here the dialog deletes it.
    cubit->setParent(dialog);
    dialog->setAccessibleName(title->text());
    dialog->setMinimumWidth(600);
    // The save button follows the save check.
    const auto follow = [dialog, cubit] {
        // The button is looked up by object name, which has to equal the key "save" given to the
        // action above.
        for (QWidget* w : dialog->actionWidgets())
            if (w->objectName() == QLatin1String("save")) w->setEnabled(cubit->state().canSave);
    };
    // With the dialog as context the connection ends together with it.
    QObject::connect(cubit, &CubitBase::changed, dialog, follow);
    // Sets the button for the initial state, before the first change is reported.
    follow();
    return dialog;
}

QCoro::Task<std::optional<BackEndcustomFieldResult>> showEditTagDialog(
    QWidget* context, DocumentTypesServices services, EditTagDialogOptions options) {
    // Shared between the save handler and this coroutine, so it remains readable whatever becomes
    // of the dialog.
    auto result = std::make_shared<std::optional<BackEndcustomFieldResult>>();
    CorvantaDialog* dialog = makeEditTagDialog(context, services, std::move(options), result);
    // The dialog pointer is not touched after this wait, as the dialog may be deleted by then.
    co_await openModal(context, dialog);
    // Empty after a cancel, a deletion or a dismissal.
    co_return *result;
}

}  // namespace corvanta
