/*
 * Builds the widgets that edit the display preferences and the dialog that holds them. Each
 * control is tied to one AppSettingsCubit in both directions: a user's choice calls a setter, the
 * cubit emits changed, and the control then copies the new state back into its widgets. There is
 * no apply step, since a choice reaches the cubit at once. The controls keep a reference to the
 * cubit, so it has to outlive them.
 */
#include "features/app_settings/widgets/settings_controls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "corvanta_ui/controls.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/paint_utils.h"
#include "features/app_settings/app_settings_cubit.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

QIcon materialIcon(char16_t codePoint, const QColor& color) {
    return cv::materialQIcon(codePoint, 22, color);
}

// The button starts with an empty value; the caller's first refresh selects the entry that matches
// the state.
CVDropdownButton* settingDropdown(std::vector<CVDropdownButton::Entry> entries, QWidget* parent) {
    auto* button =
        new CVDropdownButton(std::move(entries), QVariant(), CVButtonVariant::outlined, parent);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

SortDirectionSelect::SortDirectionSelect(SortDirection direction, QWidget* parent)
    : CVButton(CVButtonVariant::soft, parent), direction_(direction) {
    setDirection(direction);
    // A click leaves direction_ and the arrow as they are. They change when the owner answers with
    // setDirection, so the button shows the stored direction and not a mere request.
    connect(this, &QAbstractButton::clicked, this, [this] {
        Q_EMIT directionChosen(direction_ == SortDirection::ascending ? SortDirection::descending
                                                                      : SortDirection::ascending);
    });
}

void SortDirectionSelect::setDirection(SortDirection direction) {
    direction_ = direction;
    const bool up = direction == SortDirection::ascending;
    setLeadingGlyph(up ? icons::arrowUpward : icons::arrowDownward);
    // The qualified name is needed because a plain tr inside a QObject class would find
    // QObject::tr. The accessible name below follows the same text.
    setText(corvanta::tr(up ? "common.asc" : "common.desc"));
    setAccessibleName(text());
}

// Subclasses append their control to this vertical layout through layout(). DefaultSortSelect
// casts it to QVBoxLayout, so the layout type must stay.
SettingSection::SettingSection(const char* headingKey, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    heading_ = new QLabel(corvanta::tr(headingKey), this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    layout->addWidget(heading_);
}

// The view mode travels through the dropdown's QVariant as an int and is cast back when chosen.
// Those numbers live only in the widget; the stored record uses names.
FileManagerDefaultViewSelect::FileManagerDefaultViewSelect(AppSettingsCubit& settings,
                                                           QWidget* parent)
    : SettingSection("file_manager.default_view", parent),
      dropdown_(settingDropdown({{static_cast<int>(DirectoryViewMode::list),
                                  corvanta::tr("file_manager.views.list"), icons::list},
                                 {static_cast<int>(DirectoryViewMode::tile),
                                  corvanta::tr("file_manager.views.tile"), icons::viewQuilt},
                                 {static_cast<int>(DirectoryViewMode::tileBig),
                                  corvanta::tr("file_manager.views.tile_big"), icons::viewModule}},
                                this)) {
    dropdown_->setAccessibleName(heading_->text());
    layout()->addWidget(dropdown_);
    auto refresh = [this, &settings] {
        dropdown_->setValue(static_cast<int>(settings.state().directoryViewMode));
    };
    refresh();
    connect(&settings, &CubitBase::changed, this, refresh);
    // The handler does not touch the dropdown; the changed signal that follows from the setter
    // runs refresh.
    connect(dropdown_, &CVDropdownButton::valueChosen, this, [&settings](const QVariant& value) {
        settings.setFileManagerDefaultView(static_cast<DirectoryViewMode>(value.toInt()));
    });
}

// The initializer of direction_ calls current(), which reads settings_ and target_, so both must
// stay declared before it. dropdown_ is null until the entries have been built in the body.
DefaultSortSelect::DefaultSortSelect(AppSettingsCubit& settings, Target target, QWidget* parent)
    : SettingSection(
          target == Target::fileManager ? "file_manager.default_sort" : "search.default_sort",
          parent),
      settings_(settings),
      target_(target),
      dropdown_(nullptr),
      direction_(new SortDirectionSelect(current().sortDirection, this)) {
    const auto& columns =
        target == Target::fileManager ? fileManagerSortableColumns() : smartSerachSortableColumns();
    std::vector<CVDropdownButton::Entry> entries;
    for (const SortableColumn& column : columns)
        entries.push_back({column.key, corvanta::tr(column.label), std::nullopt});
    dropdown_ = settingDropdown(std::move(entries), this);
    dropdown_->setAccessibleName(heading_->text());
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(dropdown_, 1);
    row->addWidget(direction_);
    // QLayout has no addLayout, hence the cast to the type that SettingSection's constructor
    // installs.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    // Runs once now and again on each change, whichever setting changed, so the button is redrawn
    // only when its direction really differs.
    auto refresh = [this] {
        const SortColumn column = current();
        dropdown_->setValue(column.name);
        if (direction_->direction() != column.sortDirection)
            direction_->setDirection(column.sortDirection);
    };
    refresh();
    connect(&settings, &CubitBase::changed, this, refresh);
    // A choice supplies one half of the sort and the other half is read from the state at that
    // moment. With "name" ascending stored, choosing "lastModified" gives "lastModified"
    // ascending, and the button then gives "lastModified" descending.
    connect(dropdown_, &CVDropdownButton::valueChosen, this, [this](const QVariant& value) {
        choose({value.toString(), current().sortDirection});
    });
    connect(direction_, &SortDirectionSelect::directionChosen, this,
            [this](SortDirection direction) {
                choose({current().name, direction});
            });
}

SortColumn DefaultSortSelect::current() const {
    return target_ == Target::fileManager ? settings_.state().fileManagerDefaultSortColumn
                                          : settings_.state().smartSearchDefaultSortColumn;
}

// Must pick the setter of the same field that current() reads, or a choice would overwrite the
// other sort.
void DefaultSortSelect::choose(const SortColumn& column) {
    if (target_ == Target::fileManager)
        settings_.setFileManagerDefaultSort(column);
    else
        settings_.setSmartSearchDefaultSort(column);
}

// Works as the default view select does, with the enum carried as an int. The entries have no
// icon.
TagsConpactModeSelect::TagsConpactModeSelect(AppSettingsCubit& settings, QWidget* parent)
    : SettingSection("file_manager.show_tags", parent),
      dropdown_(settingDropdown(
          {{static_cast<int>(TagsCompactMode::always), corvanta::tr("common.always"), std::nullopt},
           {static_cast<int>(TagsCompactMode::never), corvanta::tr("common.never"), std::nullopt},
           {static_cast<int>(TagsCompactMode::onlyMobile), corvanta::tr("common.mobile_only"),
            std::nullopt}},
          this)) {
    dropdown_->setAccessibleName(heading_->text());
    layout()->addWidget(dropdown_);
    auto refresh = [this, &settings] {
        dropdown_->setValue(static_cast<int>(settings.state().tagsCompactMode));
    };
    refresh();
    connect(&settings, &CubitBase::changed, this, refresh);
    connect(dropdown_, &CVDropdownButton::valueChosen, this, [&settings](const QVariant& value) {
        settings.setTagsCompactMode(static_cast<TagsCompactMode>(value.toInt()));
    });
}

ShowHiddenElementsToggle::ShowHiddenElementsToggle(AppSettingsCubit& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), checkBox_(new QCheckBox(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(checkBox_);
    auto* heading = new QLabel(corvanta::tr("file_manager.show_hidden_elements"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    row->addWidget(heading, 1);
    // Set before toggled is connected, so showing the initial value does not write it back.
    checkBox_->setChecked(settings.state().showHiddenElements);
    connect(&settings, &CubitBase::changed, this, [this] {
        if (checkBox_->isChecked() != settings_.state().showHiddenElements) {
            // Without the blocker, following the state would emit toggled and call the setter
            // again from inside the cubit's own notification.
            const QSignalBlocker blocker(checkBox_);
            checkBox_->setChecked(settings_.state().showHiddenElements);
        }
    });
    // Serves clicks on the box itself. Clicks elsewhere on the row arrive in mouseReleaseEvent.
    connect(checkBox_, &QCheckBox::toggled, this,
            [this](bool checked) { settings_.setShowHiddenElements(checked); });
}

// QWidget ignores a press by default, which would pass it to the parent, and the release would
// then not come to this row.
void ShowHiddenElementsToggle::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// Only a left release inside the row counts, so dragging off it cancels the click. The stored
// value is flipped, not the checkbox, which then follows through the changed signal.
void ShowHiddenElementsToggle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        settings_.setShowHiddenElements(!settings_.state().showHiddenElements);
}

MoreSettingsDialog::MoreSettingsDialog(AppSettingsCubit& settings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("moreSettingsDialog"));
    setWindowTitle(corvanta::tr("common.more_settings"));
    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(corvanta::tr("common.more_settings"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont = cv::scaledFont(titleFont, 1.3);
    title->setFont(titleFont);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The palette colour is read once here, so a later palette change does not recolour the icon.
    close->setIcon(materialIcon(icons::close, palette().color(QPalette::WindowText)));
    close->setToolTip(corvanta::tr("common.close"));
    // Closing has nothing to save or undo, because each control has already passed its choices to
    // the cubit.
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);
    auto* content = new QWidget(this);
    content->setFixedWidth(700);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new FileManagerDefaultViewSelect(settings, content));
    column->addWidget(new FileManagerDefaultSortSelect(settings, content));
    column->addWidget(new SmartSearchDefaultSortSelect(settings, content));
    column->addWidget(new TagsConpactModeSelect(settings, content));
    column->addWidget(new ShowHiddenElementsToggle(settings, content));
    layout->addWidget(content);
}

// exec runs a nested event loop and returns when the dialog closes. The dialog and its controls
// are destroyed on return, so settings must stay valid for the whole call.
void showMoreSettingsDialog(AppSettingsCubit& settings, QWidget* parent) {
    MoreSettingsDialog dialog(settings, parent);
    dialog.exec();
}

}  // namespace corvanta
