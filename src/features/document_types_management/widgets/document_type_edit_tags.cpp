/*
 * Shows a document type's tag groups and fields as a list that can be reordered, with titles for
 * naming groups and adding tags. An edit made in a title, a chip, a dialog or by a drop goes as an
 * update to the shared DocumentTypeEditCubit; the widgets don't change the type themselves. The
 * cubit's changed signal runs rebuild(), which does the least that fits: nothing, moving one row,
 * new rows, or new rows and titles. For this, items_, rows_ and the remembered shown values must
 * keep describing what is on the screen.
 */
#include "features/document_types_management/widgets/document_type_edit_tags.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/paint_utils.h"
#include "features/document_types_management/widgets/tag_options_dialog.h"
#include "features/tags_management/widgets/all_tags_dialog.h"
#include "features/tags_management/widgets/edit_tag/edit_tag_dialog.h"
#include "utils/generate_guid.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

CVButton* titleButton(CVButtonVariant variant, std::optional<char16_t> glyph, const QString& text,
                      const QString& tooltip, QWidget* parent) {
    auto* b = text.isEmpty() ? new CVButton(variant, parent) : new CVButton(variant, text, parent);
    if (glyph) (text.isEmpty() ? b->setChildGlyph(*glyph) : b->setLeadingGlyph(*glyph));
    b->setToolTip(tooltip);
    b->setAccessibleName(text.isEmpty() ? tooltip : text);
    return b;
}

// A list that reports a drop instead of moving the row itself: moving rows that hold widgets,
// and then drawing the list anew, left the list with widgets it had already freed.
class TagDropList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // The dragged row and the row it goes before (the count for the end).
    std::function<void(int from, int before)> dropped;

protected:
    void dropEvent(QDropEvent* event) override {
        const int from = currentRow();
        // count() stands for a drop that hits no row. On row 5 the upper half gives 5 and the
        // lower half 6, the row that the dragged one goes before.
        int before = count();
        const QPoint at = event->position().toPoint();
        if (const QModelIndex index = indexAt(at); index.isValid()) {
            before = index.row();
            if (at.y() > visualRect(index).center().y()) ++before;
        }
        // With Qt::IgnoreAction the drag doesn't end as a move, so the view won't remove the
        // source row afterwards; the row's place is left to the state.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (from >= 0 && dropped) dropped(from, before);
    }
};

// A chip's number in bold, drawn by itself: a drop renumbers many chips, most of them out of
// sight, and a label would lay its chip out again and tell assistive tools of each new text.
class ChipNumber : public QWidget {
public:
    ChipNumber(int number, QWidget* parent) : QWidget(parent), number_(number) {
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    // The layout is told only when the number of digits changes: 9 to 10 needs more room, 10 to 11
    // just a repaint.
    void setNumber(int number) {
        if (number == number_) return;
        const bool wider = QString::number(number).size() != QString::number(number_).size();
        number_ = number;
        if (wider) updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QString::number(number_)), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, QString::number(number_));
    }

private:
    int number_;
};

// A field chip: number, name, link mark, options and edit buttons, in the tag colours.
class FieldChip : public QWidget {
public:
    // The colours are worked out once, from the field and the AI switch. moved() doesn't renew
    // them, so a change of the switch needs new chips, which rebuild() ensures by comparing
    // shownAi_.
    FieldChip(const BackEndCustomFieldOrder& field, bool aiActive, QWidget* parent)
        : QWidget(parent),
          field_(field),
          fill_(tagFillColor(field)),
          border_(tagBorderColor(field, aiActive)) {
        setCursor(Qt::OpenHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 6, 4);
        // Orders count from 0, the shown numbers from 1.
        number_ = new ChipNumber(field.order + 1, this);
        row->addWidget(number_);
        QString name = field.customField.customFieldName;
        if (field.isTemplate) name += QStringLiteral(" (Template)");
        auto* label = new QLabel(name, this);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label, 1);
        if (field.mappedField) {
            auto* link = new QLabel(QString(QChar(icons::link)), this);
            link->setFont(QFont(QStringLiteral("Material Icons")));
            link->setAccessibleName(QStringLiteral("Linked"));
            row->addWidget(link);
        }
        settings = titleButton(CVButtonVariant::text, icons::settings, {},
                               name + QStringLiteral(" ⚙"), this);
        settings->setAccessibleName(QStringLiteral("Options of ") + name);
        edit = titleButton(CVButtonVariant::text, icons::edit, {}, name, this);
        edit->setAccessibleName(QStringLiteral("Edit ") + name);
        for (CVButton* b : {settings, edit}) {
            b->setColor(Qt::white);
            row->addWidget(b);
        }
        setAccessibleName(name);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::white);
        setPalette(p);
    }
    CVButton* settings;
    CVButton* edit;
    const BackEndCustomFieldOrder& field() const { return field_; }
    // The same field at another place: only its number and group may differ.
    void moved(const BackEndCustomFieldOrder& field) {
        // The stored field must stay current, because the buttons hand field() to the dialogs at
        // the click. A chip that the move didn't touch has nothing to renew and returns at once.
        if (field.order == field_.order && field.groupGuid == field_.groupGuid) return;
        number_->setNumber(field.order + 1);
        field_ = field;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(fill_));
        p.setPen(border_.isEmpty() ? QPen(Qt::NoPen) : QPen(QColor(border_), 2));
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    BackEndCustomFieldOrder field_;
    ChipNumber* number_;
    QString fill_;
    QString border_;
};

}  // namespace

// ---- group title ----

TagGroupTitle::TagGroupTitle(std::optional<BackEndTagsGroup> group, bool isLast, int position,
                             Actions actions, QWidget* parent)
    : QWidget(parent),
      group_(std::move(group)),
      isLast_(isLast),
      position_(position),
      actions_(std::move(actions)),
      name_(group_ ? group_->name : std::nullopt) {
    // build() casts the layout to QHBoxLayout without a check, so it must be made first. name_ is
    // the draft of the name: typing changes it, while group_ keeps the given one for the
    // comparison and for cancel().
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 4, 0, 4);
    build();
}

// Gives the labels of the menu made in build() without opening it; the conditions for moving are
// repeated there and must stay the same. Without onDelete there is no menu. Position 0 is the one
// used for the default title, so moving up starts at 2, which goes to 1; position 1 can only move
// down.
QStringList TagGroupTitle::menuEntries() const {
    QStringList entries;
    if (!actions_.onDelete) return entries;
    if (position_ >= 2) entries << corvanta::tr("common.move_up");
    if (!isLast_) entries << corvanta::tr("common.move_down");
    entries << corvanta::tr("file_manager.document_types_management.delete_group");
    return entries;
}

void TagGroupTitle::startEditing() {
    editing_ = true;
    build();
}

// Drops the draft by going back to the given name. A title without a group returns to having no
// name, and build() then shows its add button again.
void TagGroupTitle::cancel() {
    editing_ = false;
    name_ = group_ ? group_->name : std::nullopt;
    build();
}

// A group with a guid is reported as a changed copy through onChange; a title without a group, or
// with one that has no guid, goes through onCreate with a new guid. group_ itself isn't touched:
// the new name comes back with the titles the owner makes from the state.
void TagGroupTitle::confirm() {
    editing_ = false;
    if (group_ && group_->guid) {
        BackEndTagsGroup changed = *group_;
        changed.name = name_;
        if (actions_.onChange) actions_.onChange(changed);
    } else if (actions_.onCreate) {
        actions_.onCreate({name_, generateGuid(), 0});
    }
    // The owner may rebuild the list: draw this title anew afterwards only while it lives.
    QPointer<TagGroupTitle> self(this);
    if (self) build();
}

// Empties the row and fills it for one of four cases: editing, no group, a group without a name, a
// group with a name. edit_ and confirm_ point into the old row, so they are cleared before
// anything new is made and stay null outside editing.
void TagGroupTitle::build() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    edit_ = nullptr;
    confirm_ = nullptr;
    const auto addButton = [this, row] {
        auto* add = titleButton(
            CVButtonVariant::outlined, icons::add, {},
            corvanta::tr("file_manager.document_types_management.add_tag_group_info"), this);
        connect(add, &CVButton::clicked, this, [this] {
            if (actions_.onAddTag) actions_.onAddTag();
        });
        row->addWidget(add);
    };
    if (editing_) {
        edit_ = new QLineEdit(name_.value_or(QString()), this);
        edit_->setPlaceholderText(corvanta::tr("file_manager.tags_management.group_name"));
        edit_->setAccessibleName(edit_->placeholderText());
        row->addWidget(edit_, 1);
        auto* cancelButton = titleButton(CVButtonVariant::text, icons::close, {},
                                         corvanta::tr("common.cancel"), this);
        confirm_ = titleButton(CVButtonVariant::text, icons::check, {},
                               corvanta::tr("common.confirm"), this);
        row->addWidget(cancelButton);
        row->addWidget(confirm_);
        const auto check = [this] {
            // The button needs a name that isn't empty and differs from the group's own. A title
            // without a group has nothing to compare with, so any text that isn't empty will do.
            const bool unchanged = group_ && name_ == group_->name;
            confirm_->setEnabled(name_ && !name_->isEmpty() && !unchanged);
        };
        connect(edit_, &QLineEdit::textEdited, this, [this, check](const QString& t) {
            name_ = t;
            check();
        });
        // Enter confirms without the checks.
        connect(edit_, &QLineEdit::returnPressed, this, [this] {
            // Queued because confirm() discards the line edit that is sending this signal; the
            // call runs from the event loop, after the handler has returned. The two buttons do
            // the same.
            QMetaObject::invokeMethod(
                this, [this] { confirm(); }, Qt::QueuedConnection);
        });
        connect(cancelButton, &CVButton::clicked, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { cancel(); }, Qt::QueuedConnection);
        });
        connect(confirm_, &CVButton::clicked, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { confirm(); }, Qt::QueuedConnection);
        });
        check();
        // The focus is requested from the event loop as well. Another build() may replace the line
        // edit before that, hence the QPointer.
        QMetaObject::invokeMethod(
            this,
            [e = QPointer<QLineEdit>(edit_)] {
                if (e) e->setFocus();
            },
            Qt::QueuedConnection);
        return;
    }
    const auto editLater = [this] {
        QMetaObject::invokeMethod(
            this, [this] { startEditing(); }, Qt::QueuedConnection);
    };
    if (!group_) {
        auto* add = titleButton(CVButtonVariant::outlined, std::nullopt,
                                corvanta::tr("file_manager.tags_management.add_group"), {}, this);
        connect(add, &CVButton::clicked, this, editLater);
        row->addWidget(add, 1);
        return;
    }
    // An unnamed group can be given a name and tags, but this case returns before the menu, so it
    // can be neither moved nor deleted from here.
    if (!name_) {
        auto* name =
            titleButton(CVButtonVariant::outlined, std::nullopt,
                        corvanta::tr("file_manager.tags_management.add_group_name"), {}, this);
        connect(name, &CVButton::clicked, this, editLater);
        row->addWidget(name);
        row->addStretch();
        addButton();
        return;
    }
    auto* heading = new QLabel(*name_, this);
    heading->setTextFormat(Qt::PlainText);
    QFont large = heading->font();
    large = cv::scaledFont(large, 1.3);
    heading->setFont(large);
    row->addWidget(heading, 1);
    auto* rename =
        titleButton(CVButtonVariant::text, icons::edit, {},
                    corvanta::tr("file_manager.document_types_management.edit_group_name"), this);
    connect(rename, &CVButton::clicked, this, editLater);
    row->addWidget(rename);
    row->addSpacing(8);
    addButton();
    if (actions_.onDelete) {
        auto* more = titleButton(CVButtonVariant::outlined, icons::moreHoriz, {},
                                 QStringLiteral("Menu ") + *name_, this);
        auto* menu = new QMenu(more);
        if (position_ >= 2)
            menu->addAction(corvanta::tr("common.move_up"), this, [this] {
                if (actions_.onMove) actions_.onMove(position_ - 1);
            });
        if (!isLast_)
            menu->addAction(corvanta::tr("common.move_down"), this, [this] {
                if (actions_.onMove) actions_.onMove(position_ + 1);
            });
        menu->addAction(corvanta::tr("file_manager.document_types_management.delete_group"), this,
                        [this] {
                            if (actions_.onDelete) actions_.onDelete();
                        });
        connect(more, &CVButton::clicked, more,
                [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        row->addWidget(more);
    }
}

// ---- the list ----

DocumentTypeEditTags::DocumentTypeEditTags(DocumentTypeEditCubit& cubit,
                                           const DocumentTypesServices& services, QWidget* parent)
    : QWidget(parent), cubit_(cubit), services_(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The default title and the title for a new group stand in slots above and below the list.
    // They can't be dragged, and they survive when only the rows are built anew.
    defaultSlot_ = new QWidget(this);
    new QVBoxLayout(defaultSlot_);
    defaultSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(defaultSlot_);
    auto* drops = new TagDropList(this);
    list_ = drops;
    list_->setAccessibleName(corvanta::tr("common.document_tags"));
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSpacing(2);
    // The drop is applied to the state, after the drag has ended; the list is drawn anew from it.
    drops->dropped = [this](int from, int before) {
        // Turns the row to go before into the index the dragged row has once it has been taken
        // out: row 1 dropped before 4 lands at 3, row 4 dropped before 1 lands at 1. Row 2 dropped
        // before 3 gives 2, which is no move.
        QMetaObject::invokeMethod(
            this, [this, from, before] { reorder(from, before > from ? before - 1 : before); },
            Qt::QueuedConnection);
    };
    column->addWidget(list_, 1);
    newGroupSlot_ = new QWidget(this);
    new QVBoxLayout(newGroupSlot_);
    newGroupSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(newGroupSlot_);
    connect(&cubit_, &CubitBase::changed, this, &DocumentTypeEditTags::rebuild);
    rebuild();
}

// The actions keep their group by value but read the rest of the type from the state when they are
// called, so changes made since the title was built aren't lost.
TagGroupTitle::Actions DocumentTypeEditTags::groupActions(const BackEndTagsGroup& group) {
    TagGroupTitle::Actions a;
    a.onChange = [this](BackEndTagsGroup changed) {
        cubit_.updateDocumentType(
            {.tagGroups = withRenamedGroup(cubit_.state().documentType, changed)});
    };
    a.onMove = [this, group](int position) {
        cubit_.updateDocumentType(
            {.tagGroups = withMovedGroup(cubit_.state().documentType, group, position)});
    };
    a.onDelete = [this, group] {
        auto [groups, fields] = withoutGroup(cubit_.state().documentType, group);
        cubit_.updateDocumentType(
            {.customFields = std::move(fields), .tagGroups = std::move(groups)});
    };
    a.onAddTag = [this, group] { addTag(group); };
    return a;
}

void DocumentTypeEditTags::rebuild() {
    const BackEndDocumentTypeResult& t = cubit_.state().documentType;
    // built_ covers the first call: a type without groups and fields would equal the empty
    // remembered values, and the titles would not be made. The AI switch counts like a change of
    // groups because the chips' border colours depend on it.
    const bool sameGroups = built_ && shownGroups_ == t.tagGroups && shownAi_ == t.isAiActive;
    if (sameGroups && shownFields_ == t.customFields) return;
    built_ = true;
    shownFields_ = t.customFields;
    shownGroups_ = t.tagGroups;
    shownAi_ = t.isAiActive;
    std::vector<TagListItem> next = generateReordableList(t);
    // A drop moves one row: its widget moves and the chips take their new numbers. Building
    // every row anew would take more than a frame at a few hundred fields.
    if (sameGroups && followMove(next)) return;
    // followMove() takes the contents of next only when it succeeds, so after a refusal the list
    // is still whole and serves for the full build.
    items_ = std::move(next);
    // The titles start afresh only with other groups; a change of fields keeps an edit open.
    if (!sameGroups) buildTitles(t);
    buildRows(t);
}

// Replaces both titles outside the list. The group with order 0 is the default one; if there is
// none, the title gets no group, and naming it goes through onCreate, which may change fields and
// groups together. Neither title gets onDelete, so both stay without a menu.
void DocumentTypeEditTags::buildTitles(const BackEndDocumentTypeResult& t) {
    const auto first = std::find_if(t.tagGroups.begin(), t.tagGroups.end(),
                                    [](const auto& g) { return g.order == 0; });
    if (defaultTitle_) defaultTitle_->deleteLater();
    TagGroupTitle::Actions defaults;
    defaults.onCreate = [this](BackEndTagsGroup named) {
        auto [groups, fields] = withNamedDefaultGroup(cubit_.state().documentType, named);
        cubit_.updateDocumentType(
            {.customFields = std::move(fields), .tagGroups = std::move(groups)});
    };
    defaults.onChange = [this](BackEndTagsGroup changed) {
        cubit_.updateDocumentType(
            {.tagGroups = withRenamedGroup(cubit_.state().documentType, changed)});
    };
    if (first != t.tagGroups.end()) {
        const BackEndTagsGroup group = *first;
        defaults.onAddTag = [this, group] { addTag(group); };
    }
    defaultTitle_ =
        new TagGroupTitle(first != t.tagGroups.end() ? std::optional(*first) : std::nullopt, false,
                          0, defaults, defaultSlot_);
    defaultSlot_->layout()->addWidget(defaultTitle_);

    if (newGroupTitle_) newGroupTitle_->deleteLater();
    TagGroupTitle::Actions added;
    added.onCreate = [this](BackEndTagsGroup group) {
        cubit_.updateDocumentType({.tagGroups = withNewGroup(cubit_.state().documentType, group)});
    };
    newGroupTitle_ = new TagGroupTitle(std::nullopt, false, -1, added, newGroupSlot_);
    newGroupSlot_->layout()->addWidget(newGroupTitle_);
}

QWidget* DocumentTypeEditTags::rowWidget(const TagListItem& item, QListWidgetItem* row,
                                         const BackEndDocumentTypeResult& t) {
    switch (item.kind) {
        case TagListItem::Kind::group: {
            // The position is the index in tagGroups, which decides what the title's menu offers:
            // the third group has 2 and may move up.
            const auto position =
                std::find(t.tagGroups.begin(), t.tagGroups.end(), item.group) - t.tagGroups.begin();
            row->setData(Qt::AccessibleTextRole, item.group.name.value_or(QString()));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
            return new TagGroupTitle(item.group, item.isLast, static_cast<int>(position),
                                     groupActions(item.group), list_);
        }
        case TagListItem::Kind::field: {
            auto* chip = new FieldChip(item.field, t.isAiActive, list_);
            // The field as the chip shows it at the click: a move renumbers the chip in place.
            connect(chip->settings, &CVButton::clicked, this,
                    [this, chip] { fieldOptions(chip->field()); });
            connect(chip->edit, &CVButton::clicked, this,
                    [this, chip] { editField(chip->field()); });
            // The row's name for assistive tools, which see the list's rows, not the chips.
            row->setData(Qt::AccessibleTextRole, item.field.customField.customFieldName);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            return chip;
        }
        case TagListItem::Kind::empty:
            break;
    }
    auto* slot = new QWidget(list_);
    slot->setFixedHeight(16);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    return slot;
}

// Afterwards rows_[i] is the widget of items_[i], on which followMove() relies. Clearing the list
// also deletes the widgets set on its rows, so rows_ must be emptied along with it or it would
// keep dangling pointers.
void DocumentTypeEditTags::buildRows(const BackEndDocumentTypeResult& t) {
    list_->clear();
    rows_.clear();
    // Every row first, then their widgets: a row added to a list that already holds widgets
    // places all of them again.
    for (std::size_t i = 0; i < items_.size(); ++i) new QListWidgetItem(list_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        QListWidgetItem* row = list_->item(static_cast<int>(i));
        QWidget* widget = rowWidget(items_[i], row, t);
        // The list doesn't size a row by the widget set on it, so the widget's hint is copied to
        // the item, with a lower limit: a chip with a hint of 30 gets 36, an empty slot at least
        // 16.
        const int least = items_[i].kind == TagListItem::Kind::empty ? 16 : 36;
        row->setSizeHint(QSize(0, std::max(widget->sizeHint().height(), least)));
        list_->setItemWidget(row, widget);
        rows_.push_back(widget);
    }
}

// Tries to turn the shown rows into next by moving a single row. On false the caller must build
// the rows anew; next and items_ are then unchanged.
bool DocumentTypeEditTags::followMove(std::vector<TagListItem>& next) {
    if (rows_.size() != items_.size()) return false;
    const auto move = rowMove(items_, next);
    if (!move) return false;
    const auto [from, to] = *move;
    // to is the index after the move, while moveRow() wants the row to go before, counted with the
    // moved row still in place: from 1 to 3 passes 4, from 3 to 1 passes 1. With equal indices
    // only the chips are brought up to date.
    if (from != to) {
        // The list's model moves the row together with its widget.
        if (!list_->model()->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to))
            return false;
        // rows_ gets the same move as the list. For a, b, c, d the first rotation, from 1 to 3,
        // gives a, c, d, b; the second, from 3 to 1, gives a, d, b, c.
        const auto at = rows_.begin();
        if (from < to)
            std::rotate(at + from, at + from + 1, at + to + 1);
        else
            std::rotate(at + to, at + from, at + from + 1);
    }
    // The cast holds because rows_ now matches next row for row and rowWidget() makes a FieldChip
    // for each field. It is visited for each field row, as one move also shifts the numbers of the
    // rows it passes.
    for (std::size_t i = 0; i < next.size(); ++i)
        if (next[i].kind == TagListItem::Kind::field)
            static_cast<FieldChip*>(rows_[i])->moved(next[i].field);
    items_ = std::move(next);
    return true;
}

// Only the state is changed here; the signal that follows leads through rebuild() to followMove(),
// which moves the row on the screen.
void DocumentTypeEditTags::reorder(int from, int to) {
    // The list follows the state; a drop that changes nothing leaves it as it is.
    if (const auto fields = reorderedFields(items_, cubit_.state().documentType, from, to))
        cubit_.updateDocumentType({.customFields = *fields});
}

// The group is taken by value, since the title that started this may be gone before the dialog is
// answered.
QCoro::Task<void> DocumentTypeEditTags::addTag(BackEndTagsGroup group) {
    const BackEndDocumentTypeResult type = cubit_.state().documentType;
    AllTagsOptions options;
    options.selectMode = true;
    options.disabledIds = unavailableFieldIds(type);
    if (!type.isTenantGlobal) {
        if (!type.documentLibraryGuid) {
            // Nothing can be picked before the type has its library.
            services_.showError(corvanta::tr("document_library.select"));
            co_return;
        }
        options.selectedDriveIds = {*type.documentLibraryGuid};
    } else {
        if (!type.tenantId) {
            services_.showError(corvanta::tr("document_library.select"));
            co_return;
        }
        options.selectedTenantId = type.tenantId;
    }
    QPointer<DocumentTypeEditTags> self(this);
    const auto chosen = co_await showAllTagsDialog(this, services_, std::move(options));
    // A list closed meanwhile drops the choice.
    if (!self || !chosen) co_return;
    // Read again, as the state may have changed while the dialog was open; adding to the earlier
    // copy would undo those changes.
    const BackEndDocumentTypeResult now = cubit_.state().documentType;
    auto fields = now.customFields;
    fields.push_back(newPlacement(now, group, *chosen));
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    cubit_.updateDocumentType({.customFields = std::move(fields)});
}

void DocumentTypeEditTags::changeField(const BackEndCustomFieldOrder& field) {
    cubit_.updateCustomField(field);
}

void DocumentTypeEditTags::deleteField(const BackEndCustomFieldOrder& field) {
    cubit_.updateDocumentType(
        {.customFields = withoutField(cubit_.state().documentType.customFields, field)});
}

QCoro::Task<void> DocumentTypeEditTags::editField(BackEndCustomFieldOrder field) {
    EditTagDialogOptions options;
    options.customField = field.customField;
    options.isTemplate = cubit_.initialDocumentType().isTemplate;
    QPointer<DocumentTypeEditTags> self(this);
    options.onDeleted = [self, field] {
        if (self) self->deleteField(field);
    };
    const auto changed = co_await showEditTagDialog(this, services_, std::move(options));
    if (!self || !changed) co_return;
    // Only customField is replaced; the order, the group and the other settings of the placement
    // stay as they were at the click.
    BackEndCustomFieldOrder updated = field;
    updated.customField = *changed;
    changeField(updated);
}

QCoro::Task<void> DocumentTypeEditTags::fieldOptions(BackEndCustomFieldOrder field) {
    QPointer<DocumentTypeEditTags> self(this);
    // Named before the wait: GCC 12 destroys lambda temporaries of a co_await expression twice,
    // which freed the pointer's shared count while others still held it.
    std::function<void(BackEndCustomFieldOrder)> changed = [self](BackEndCustomFieldOrder c) {
        if (self) self->changeField(c);
    };
    std::function<void()> removed = [self, field] {
        if (self) self->deleteField(field);
    };
    // The dialog reports through the two callbacks, so there is no answer to handle after the
    // wait, and nothing touches this widget then.
    co_await showTagOptionsDialog(this, cubit_, field, std::move(changed), std::move(removed));
}

}  // namespace corvanta
