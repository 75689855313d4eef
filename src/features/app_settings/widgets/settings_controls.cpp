#include "features/app_settings/widgets/settings_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/app_settings/app_settings_cubit.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr int kEntryHeight = 48;

QComboBox* dropdownWithEntries(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: %1px; }")
                           .arg(kEntryHeight));
    return box;
}

QIcon materialIcon(char16_t codePoint, const QColor& color) {
    return cv::materialQIcon(codePoint, 22, color);
}

// Keeps a dropdown on the entry with `value` without reporting a choice.
void selectQuietly(QComboBox* box, const QVariant& value) {
    const int index = box->findData(value);
    if (index == box->currentIndex()) return;
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index);
}

}  // namespace

SortDirectionSelect::SortDirectionSelect(SortDirection direction, QWidget* parent)
    : QPushButton(parent), direction_(direction) {
    setDirection(direction);
    connect(this, &QPushButton::clicked, this, [this] {
        Q_EMIT directionChosen(direction_ == SortDirection::ascending ? SortDirection::descending
                                                                      : SortDirection::ascending);
    });
}

void SortDirectionSelect::setDirection(SortDirection direction) {
    direction_ = direction;
    const bool up = direction == SortDirection::ascending;
    setIcon(materialIcon(up ? icons::arrowUpward : icons::arrowDownward,
                         palette().color(QPalette::ButtonText)));
    setText(corvanta::tr(up ? "common.asc" : "common.desc"));
}

SettingSection::SettingSection(const char* headingKey, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    heading_ = new QLabel(corvanta::tr(headingKey), this);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    layout->addWidget(heading_);
}

FileManagerDefaultViewSelect::FileManagerDefaultViewSelect(AppSettingsCubit& settings,
                                                           QWidget* parent)
    : SettingSection("file_manager.default_view", parent), dropdown_(dropdownWithEntries(this)) {
    const QColor color = palette().color(QPalette::WindowText);
    dropdown_->addItem(materialIcon(icons::list, color), corvanta::tr("file_manager.views.list"),
                       static_cast<int>(DirectoryViewMode::list));
    dropdown_->addItem(materialIcon(icons::viewQuilt, color),
                       corvanta::tr("file_manager.views.tile"),
                       static_cast<int>(DirectoryViewMode::tile));
    dropdown_->addItem(materialIcon(icons::viewModule, color),
                       corvanta::tr("file_manager.views.tile_big"),
                       static_cast<int>(DirectoryViewMode::tileBig));
    layout()->addWidget(dropdown_);
    auto refresh = [this, &settings] {
        selectQuietly(dropdown_, static_cast<int>(settings.state().directoryViewMode));
    };
    refresh();
    connect(&settings, &CubitBase::changed, this, refresh);
    connect(dropdown_, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setFileManagerDefaultView(
            static_cast<DirectoryViewMode>(dropdown_->itemData(index).toInt()));
    });
}

DefaultSortSelect::DefaultSortSelect(AppSettingsCubit& settings, Target target, QWidget* parent)
    : SettingSection(
          target == Target::fileManager ? "file_manager.default_sort" : "search.default_sort",
          parent),
      settings_(settings),
      target_(target),
      dropdown_(dropdownWithEntries(this)),
      direction_(new SortDirectionSelect(current().sortDirection, this)) {
    const auto& columns =
        target == Target::fileManager ? fileManagerSortableColumns() : smartSerachSortableColumns();
    for (const SortableColumn& column : columns) {
        dropdown_->addItem(corvanta::tr(column.label), column.key);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(dropdown_, 1);
    row->addWidget(direction_);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    auto refresh = [this] {
        const SortColumn column = current();
        selectQuietly(dropdown_, column.name);
        if (direction_->direction() != column.sortDirection)
            direction_->setDirection(column.sortDirection);
    };
    refresh();
    connect(&settings, &CubitBase::changed, this, refresh);
    connect(dropdown_, &QComboBox::activated, this, [this](int index) {
        choose({dropdown_->itemData(index).toString(), current().sortDirection});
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

void DefaultSortSelect::choose(const SortColumn& column) {
    if (target_ == Target::fileManager)
        settings_.setFileManagerDefaultSort(column);
    else
        settings_.setSmartSearchDefaultSort(column);
}

TagsConpactModeSelect::TagsConpactModeSelect(AppSettingsCubit& settings, QWidget* parent)
    : SettingSection("file_manager.show_tags", parent), dropdown_(dropdownWithEntries(this)) {
    dropdown_->addItem(corvanta::tr("common.always"), static_cast<int>(TagsCompactMode::always));
    dropdown_->addItem(corvanta::tr("common.never"), static_cast<int>(TagsCompactMode::never));
    dropdown_->addItem(corvanta::tr("common.mobile_only"),
                       static_cast<int>(TagsCompactMode::onlyMobile));
    layout()->addWidget(dropdown_);
    auto refresh = [this, &settings] {
        selectQuietly(dropdown_, static_cast<int>(settings.state().tagsCompactMode));
    };
    refresh();
    connect(&settings, &CubitBase::changed, this, refresh);
    connect(dropdown_, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setTagsCompactMode(
            static_cast<TagsCompactMode>(dropdown_->itemData(index).toInt()));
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
    checkBox_->setChecked(settings.state().showHiddenElements);
    connect(&settings, &CubitBase::changed, this, [this] {
        if (checkBox_->isChecked() != settings_.state().showHiddenElements) {
            const QSignalBlocker blocker(checkBox_);
            checkBox_->setChecked(settings_.state().showHiddenElements);
        }
    });
    connect(checkBox_, &QCheckBox::toggled, this,
            [this](bool checked) { settings_.setShowHiddenElements(checked); });
}

void ShowHiddenElementsToggle::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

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
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(materialIcon(icons::close, palette().color(QPalette::WindowText)));
    close->setToolTip(corvanta::tr("common.close"));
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

void showMoreSettingsDialog(AppSettingsCubit& settings, QWidget* parent) {
    MoreSettingsDialog dialog(settings, parent);
    dialog.exec();
}

}  // namespace corvanta
