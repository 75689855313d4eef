#pragma once

#include <QDialog>
#include <QWidget>

#include "corvanta_ui/button.h"
#include "features/app_settings/app_settings_state.h"

class QCheckBox;
class QLabel;

namespace corvanta {

class AppSettingsCubit;
class CVDropdownButton;

// A soft kit button showing the arrow and "common.asc"/"common.desc" of a direction; a press
// reports the opposite.
class SortDirectionSelect : public CVButton {
    Q_OBJECT
public:
    explicit SortDirectionSelect(SortDirection direction, QWidget* parent = nullptr);
    void setDirection(SortDirection direction);
    SortDirection direction() const { return direction_; }

Q_SIGNALS:
    void directionChosen(SortDirection direction);

private:
    SortDirection direction_;
};

// A bold heading above one setting's control.
class SettingSection : public QWidget {
public:
    SettingSection(const char* headingKey, QWidget* parent);

protected:
    QLabel* heading_;
};

class FileManagerDefaultViewSelect : public SettingSection {
public:
    FileManagerDefaultViewSelect(AppSettingsCubit& settings, QWidget* parent = nullptr);
    CVDropdownButton* dropdown() const { return dropdown_; }

private:
    CVDropdownButton* dropdown_;
};

// The column dropdown and the direction button of a default sort (file manager or search).
class DefaultSortSelect : public SettingSection {
public:
    enum class Target { fileManager, smartSearch };
    DefaultSortSelect(AppSettingsCubit& settings, Target target, QWidget* parent = nullptr);
    CVDropdownButton* dropdown() const { return dropdown_; }
    SortDirectionSelect* directionButton() const { return direction_; }

private:
    SortColumn current() const;
    void choose(const SortColumn& column);
    AppSettingsCubit& settings_;
    Target target_;
    CVDropdownButton* dropdown_;
    SortDirectionSelect* direction_;
};

class FileManagerDefaultSortSelect : public DefaultSortSelect {
public:
    explicit FileManagerDefaultSortSelect(AppSettingsCubit& settings, QWidget* parent = nullptr)
        : DefaultSortSelect(settings, Target::fileManager, parent) {}
};

class SmartSearchDefaultSortSelect : public DefaultSortSelect {
public:
    explicit SmartSearchDefaultSortSelect(AppSettingsCubit& settings, QWidget* parent = nullptr)
        : DefaultSortSelect(settings, Target::smartSearch, parent) {}
};

class TagsConpactModeSelect : public SettingSection {
public:
    TagsConpactModeSelect(AppSettingsCubit& settings, QWidget* parent = nullptr);
    CVDropdownButton* dropdown() const { return dropdown_; }

private:
    CVDropdownButton* dropdown_;
};

// A checkbox and its heading; a click anywhere on the row flips the stored value.
class ShowHiddenElementsToggle : public QWidget {
public:
    ShowHiddenElementsToggle(AppSettingsCubit& settings, QWidget* parent = nullptr);
    QCheckBox* checkBox() const { return checkBox_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppSettingsCubit& settings_;
    QCheckBox* checkBox_;
};

// The more-settings dialog: the five controls, 8 pixels apart, and a close button.
class MoreSettingsDialog : public QDialog {
public:
    MoreSettingsDialog(AppSettingsCubit& settings, QWidget* parent = nullptr);
};

void showMoreSettingsDialog(AppSettingsCubit& settings, QWidget* parent);

}  // namespace corvanta
