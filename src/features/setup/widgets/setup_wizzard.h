#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"
#include "features/setup/cubit/setup_cubit.h"
#include "features/setup/cubit/template_text.h"
#include "utils/toast_sink.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace corvanta {

class Clock;
class CVButton;
class CVStepper;
class TemplateTextField;

// What the wizard's screens need besides their holder. The first two embed screens built
// elsewhere; an unset hook leaves its place empty.
struct SetupViewServices {
    // The add-connection form of a first setup.
    std::function<QWidget*(QWidget* parent)> connectionStep;
    // The library picker of the primary connection; reports the chosen library.
    std::function<QWidget*(QWidget* parent, std::function<void(DocumentLibraryInfo)> chosen)>
        libraryStep;
    // The selected connection is a local or iCloud one.
    std::function<bool()> selectedConnectionIsLocal;
    std::function<QCoro::Task<ExistingTypesAnswer>(DocumentLibraryInfo)> existingTypes;
    DocumentTypeEditServices editServices;
    Clock* clock = nullptr;
    // The path selection dialog over the library's repository; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString driveId)>
        selectDirectory;
    std::function<void(const Toast&)> toast;
    // Leaves for the home page after finishing; unset inside a tab's card.
    std::function<void()> goHome;
};

// The three steps of the wizard; shows the step its holder's state gives.
class SetupWizzard : public QWidget {
    Q_OBJECT

public:
    SetupWizzard(SetupCubit& cubit, SetupViewServices& services, QWidget* parent = nullptr);
    int shownStep() const { return shown_.step; }

Q_SIGNALS:
    // The embedded sign-in started or ended.
    void signInBusyChanged(bool busy);

private:
    struct Shown {
        int step = -1;
        bool saving = false;
        std::optional<bool> canConfigure;
        bool operator==(const Shown&) const = default;
    };
    void rebuild();
    SetupCubit& cubit_;
    SetupViewServices& services_;
    CVStepper* stepper_ = nullptr;
    Shown shown_;
};

// The count of the library's existing document types, with a dialog listing them.
class ExistingDocTypes : public QWidget {
    Q_OBJECT

public:
    ExistingDocTypes(DocumentLibraryInfo library, SetupViewServices& services,
                     QWidget* parent = nullptr);
    bool loading() const { return loading_; }
    const std::vector<BackEndDocumentTypeResult>& kept() const { return kept_; }
    CVButton* button() const { return button_; }

private:
    QCoro::Task<void> load();
    // The dialog listing the kept types.
    void showList(const QString& connectionName, const QString& connectionIcon);
    SetupViewServices& services_;
    DocumentLibraryInfo library_;
    bool loading_ = false;
    std::vector<BackEndDocumentTypeResult> kept_;
    CVButton* button_ = nullptr;
};

// A template's path and naming: read-only with field chips, or with the two editors.
class TemplateStringRenderer : public QWidget {
    Q_OBJECT

public:
    // Changes go to `editor`, then to `setup` when given.
    TemplateStringRenderer(DocumentTypeEditCubit& editor, SetupCubit* setup,
                           SetupViewServices& services, bool editable, QWidget* parent = nullptr);
    TemplateTextField* pathEditor() const { return pathEditor_; }
    TemplateTextField* namingEditor() const { return namingEditor_; }

private:
    void rebuild();
    void setPath(const QString& path);
    DocumentTypeEditCubit& editor_;
    SetupCubit* setup_;
    SetupViewServices& services_;
    bool editable_;
    BackEndDocumentTypeResult shownType_;
    TemplateTextField* pathEditor_ = nullptr;
    TemplateTextField* namingEditor_ = nullptr;
};

// One template of the picker: name, description and a check mark, or with `editMode` a name
// field and the template editors. Edits go to `editor`, then to `setup` when given (smart upload
// edits a template of its own, outside the wizard's selection).
class DocumentTypeTemplateItem : public QWidget {
    Q_OBJECT

public:
    DocumentTypeTemplateItem(BackEndDocumentTypeResult type, bool selected, bool editMode,
                             DocumentTypeEditCubit& editor, SetupCubit* setup,
                             SetupViewServices& services, QWidget* parent = nullptr,
                             std::optional<QColor> color = std::nullopt, int padding = 8);
    QLineEdit* nameField() const { return nameField_; }
    const BackEndDocumentTypeResult& type() const { return type_; }
    // Shows the selected flag (outside `editMode`).
    void setSelected(bool selected);

protected:
    // A press on the entry beside its tile picks it as one on the tile does.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BackEndDocumentTypeResult type_;
    bool editMode_;
    SetupCubit* setup_;
    QLineEdit* nameField_ = nullptr;
    QCheckBox* check_ = nullptr;
};

// The template step: gallery search, selection, custom setup and finishing.
class DocumenttypeTemplateConfigStep : public QWidget {
    Q_OBJECT

public:
    DocumenttypeTemplateConfigStep(SetupCubit& cubit, SetupViewServices& services,
                                   QWidget* parent = nullptr);
    ~DocumenttypeTemplateConfigStep() override;

    bool customSetup() const { return customSetup_; }
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    void setCustomSetup(bool on);
    QCoro::Task<void> handleSubmit(std::optional<bool> useDefaultConfiguration);
    // The cancel of custom setup: asks, then restores the templates.
    QCoro::Task<void> cancelCustomSetup();
    QList<DocumentTypeTemplateItem*> items() const;

private:
    void rebuild();
    void rebuildList();
    DocumentTypeEditCubit& editorFor(const BackEndDocumentTypeResult& type);
    SetupCubit& cubit_;
    SetupViewServices& services_;
    QString searchText_;
    bool customSetup_ = false;
    bool submittedLocal_ = false;
    QVBoxLayout* column_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* body_ = nullptr;
    // One editor per template, renewed when custom setup starts or ends.
    std::map<QString, std::unique_ptr<DocumentTypeEditCubit>> editors_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvanta
