/*
 * Builds the modal editor for a document type: header and details in a scrolling column on the
 * left, the tag list on the right. The parts share one DocumentTypeEditCubit: input becomes a
 * partial update of it, and its changed signal makes the parts show the new state. Check boxes and
 * line edits listen to clicked and textEdited, which programmatic writes don't raise, so showing
 * the state doesn't feed back as an update. showDocumentTypeEditDialog() opens the dialog and
 * waits; a successful save puts the stored type into a shared result before closing, while
 * cancelling or deleting writes nothing there.
 */
#include "features/document_types_management/widgets/document_type_edit_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/template_text_field.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_types_management/cubit/document_type_edit/tag_list_changes.h"
#include "features/document_types_management/utils/template_strings.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/document_types_management/widgets/document_type_edit_tags.h"
#include "features/document_types_management/widgets/path_selection_dialog.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// Qt::PlainText switches off QLabel's automatic format detection, which would render a text that
// looks like HTML as markup.
QLabel* editorLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The only ids that may stand in a page count: 1 to 9999.
std::optional<int> pageCount(const QString& text) {
    // An empty result tells the callers to leave the state as it is. "12" gives 12, while "" fails
    // the conversion and "0" or "10000" fails the range, so all three give nothing.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > 9999) return std::nullopt;
    return n;
}

}  // namespace

// Walks the groups in the order the type holds them and offers only fields marked as required. An
// entry whose second member is empty is a heading; the others carry the field id as text, the form
// in which the details' label lookup compares ids.
std::vector<TemplateTextfieldOption> selectableTemplateOptions(
    const BackEndDocumentTypeResult& type, bool* noField) {
    std::vector<TemplateTextfieldOption> fields;
    for (const BackEndTagsGroup& group : type.tagGroups) {
        std::vector<BackEndCustomFieldOrder> required;
        for (const auto& p : type.customFields)
            if (p.groupGuid == group.guid && p.required) required.push_back(p);
        // The stable sort keeps fields of equal order in the sequence the type lists them: orders
        // 2, 0, 2 come out as 0, then the first 2, then the second.
        std::stable_sort(required.begin(), required.end(),
                         [](const auto& a, const auto& b) { return a.order < b.order; });
        // A group without required fields gets no heading, and a nameless group adds its fields
        // without one, so these follow directly on the previous entries.
        if (group.name && !required.empty()) fields.push_back({*group.name, std::nullopt});
        for (const auto& p : required)
            fields.push_back({p.customField.customFieldName,
                              QString::number(p.customField.customFieldId.value_or(0))});
    }
    // Read before the two fixed entries are put in front: the returned list is never empty, so its
    // size can't tell the caller that no field is on offer.
    if (noField) *noField = fields.empty();
    std::vector<TemplateTextfieldOption> out{
        {corvanta::tr("common.metadata"), std::nullopt},
        {corvanta::tr("file_manager.grid.orginal_filename"), QString::number(kOriginalFileNameId)}};
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

// ---- header ----

DocumentTypeEditHeader::DocumentTypeEditHeader(DocumentTypeEditCubit& cubit,
                                               bool isChangingLibraryAllowed, QWidget* parent)
    : QWidget(parent), cubit_(cubit), allowed_(isChangingLibraryAllowed) {
    auto* column = new QVBoxLayout(this);
    const BackEndDocumentTypeResult& t = cubit_.state().documentType;
    const QString nameLabel =
        corvanta::tr("file_manager.document_types_management.doc_type_name") + QStringLiteral(" *");
    column->addWidget(editorLabel(nameLabel, this));
    name_ = new QLineEdit(t.name, this);
    name_->setAccessibleName(nameLabel);
    column->addWidget(name_);
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { cubit_.updateDocumentType({.name = text}); });
    column->addWidget(editorLabel(corvanta::tr("common.description"), this));
    description_ = new QTextEdit(this);
    description_->setAcceptRichText(false);
    description_->setPlainText(t.description.value_or(QString()));
    description_->setAccessibleName(corvanta::tr("common.description"));
    description_->setMaximumHeight(2 * description_->fontMetrics().lineSpacing() + 16);
    column->addWidget(description_);
    // Connected after setPlainText(): textChanged also fires for programmatic changes, so an
    // earlier connection would send an update while the editor is still being built.
    connect(description_, &QTextEdit::textChanged, this,
            [this] { cubit_.updateDocumentType({.description = description_->toPlainText()}); });
    global_ =
        new QCheckBox(corvanta::tr("file_manager.document_types_management.general_document_type"));
    column->addWidget(infoCheckRow(
        global_,
        corvanta::tr("file_manager.document_types_management.general_document_type_tooltip"),
        this));
    connect(global_, &QCheckBox::clicked, this,
            [this](bool on) { cubit_.updateDocumentType({.isTenantGlobal = on}); });
    connect(&cubit_, &CubitBase::changed, this, &DocumentTypeEditHeader::redraw);
    redraw();
}

// Only the check box follows the state; name and description are filled once by the constructor.
// The switch is open while the type has no documentTypeId yet and the caller allows the change.
void DocumentTypeEditHeader::redraw() {
    const BackEndDocumentTypeResult& t = cubit_.state().documentType;
    global_->setChecked(t.isTenantGlobal);
    global_->setEnabled(!t.documentTypeId && allowed_);
}

// ---- details ----

DocumentTypeEditDetails::DocumentTypeEditDetails(DocumentTypeEditCubit& cubit,
                                                 const DocumentTypesServices& services,
                                                 bool isChangingLibraryAllowed, QWidget* parent)
    : QWidget(parent), cubit_(cubit), services_(services), allowed_(isChangingLibraryAllowed) {
    // The slots hold places in the column. Their contents are thrown away and made again by
    // rebuildLibrary() and redraw(), and a slot of its own lets the new widget appear where the
    // old one stood.
    auto* column = new QVBoxLayout(this);
    librarySlot_ = new QWidget(this);
    new QVBoxLayout(librarySlot_);
    librarySlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(librarySlot_);
    pathSlot_ = new QWidget(this);
    new QVBoxLayout(pathSlot_);
    pathSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pathSlot_);
    namingSlot_ = new QWidget(this);
    new QVBoxLayout(namingSlot_);
    namingSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(namingSlot_);

    active_ = new QCheckBox(corvanta::tr("file_manager.document_types_management.is_active"));
    column->addWidget(infoCheckRow(active_, QString(), this));
    connect(active_, &QCheckBox::clicked, this,
            [this](bool on) { cubit_.updateDocumentType({.isActive = on}); });
    subfolders_ =
        new QCheckBox(corvanta::tr("file_manager.document_types_management.allow_subfolders"));
    column->addWidget(infoCheckRow(
        subfolders_, corvanta::tr("file_manager.document_types_management.allow_subfolders_info"),
        this));
    connect(subfolders_, &QCheckBox::clicked, this,
            [this](bool on) { cubit_.updateDocumentType({.allowSubfolders = on}); });
    taskItem_ =
        new QCheckBox(corvanta::tr("file_manager.document_types_management.taskboard_item"));
    column->addWidget(infoCheckRow(
        taskItem_, corvanta::tr("file_manager.document_types_management.taskboard_item_info"),
        this));
    connect(taskItem_, &QCheckBox::clicked, this,
            [this](bool on) { cubit_.updateDocumentType({.isTaskItem = on}); });
    ai_ = new QCheckBox(corvanta::tr("file_manager.document_types_management.ai_active"));
    column->addWidget(infoCheckRow(
        ai_, corvanta::tr("file_manager.document_types_management.ai_active_info"), this));
    connect(ai_, &QCheckBox::clicked, this,
            [this](bool on) { cubit_.updateDocumentType({.isAiActive = on}); });

    // The AI page range.
    aiOptions_ = new QWidget(this);
    auto* ai = new QVBoxLayout(aiOptions_);
    ai->setContentsMargins(24, 0, 0, 0);
    scan_ = new QButtonGroup(aiOptions_);
    // Adds one radio button row and hands the line edit back through input, which is null for the
    // row that needs no count. The value is both the button id and the aiScanType sent to the
    // state, so the numbers passed below must keep their meaning.
    const auto pages = [this, ai](int value, const QString& before, QLineEdit** input) {
        auto* row = new QHBoxLayout;
        auto* radio = new QRadioButton(before.trimmed(), aiOptions_);
        radio->setAccessibleName(before.trimmed());
        scan_->addButton(radio, value);
        row->addWidget(radio);
        if (input) {
            *input = new QLineEdit(aiOptions_);
            (*input)->setValidator(new QIntValidator(1, 9999, *input));
            (*input)->setMaximumWidth(70);
            (*input)->setAccessibleName(before.trimmed() + QStringLiteral(" pages"));
            row->addWidget(*input);
            row->addWidget(editorLabel(QStringLiteral(" pages"), aiOptions_));
        }
        row->addStretch();
        ai->addLayout(row);
    };
    pages(0, QStringLiteral("Scan all pages"), nullptr);
    pages(1, QStringLiteral("Scan first "), &first_);
    pages(2, QStringLiteral("Scan last "), &last_);
    connect(scan_, &QButtonGroup::idClicked, this,
            [this](int id) { cubit_.updateDocumentType({.aiScanType = id}); });
    // Counts outside 1 to 9999 are refused: the input keeps them from the type.
    connect(first_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The validator alone isn't enough: it lets an emptied input through as an unfinished
        // entry, and textEdited still fires for it. The state then keeps its last valid count.
        if (const auto n = pageCount(text))
            cubit_.updateDocumentType({.aiScanPageNumberFirst = *n});
    });
    connect(last_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto n = pageCount(text)) cubit_.updateDocumentType({.aiScanPageNumberLast = *n});
    });
    column->addWidget(aiOptions_);
    column->addStretch();
    // The first redraw() comes after every control exists, because it writes to them without null
    // checks. libraryGlobal_ and offeredGlobal_ are still empty then, which differs from both true
    // and false and so triggers the first build of the picker and the template inputs.
    connect(&cubit_, &CubitBase::changed, this, &DocumentTypeEditDetails::redraw);
    redraw();
}

// Discards the current picker and makes one whose kind follows isTenantGlobal, with the selection
// the state holds now. Without a registry nothing is built and library() gives null.
void DocumentTypeEditDetails::rebuildLibrary() {
    const BackEndDocumentTypeResult& t = cubit_.state().documentType;
    if (library_) library_->deleteLater();
    library_ = nullptr;
    if (!services_.pickers.registry) return;
    DocumentLibraryDropdown::Options options;
    options.type = t.isTenantGlobal ? DocumentLibraryDropdownType::globalOnly
                                    : DocumentLibraryDropdownType::documentLibraryOnly;
    options.selectedLibraryId = t.documentLibraryGuid;
    options.selectedTenantId = t.tenantId;
    options.enabled = cubit_.initialDocumentType().isTemplate && allowed_;
    // For a global type the tenant is the key, for the others the library, so each branch compares
    // and updates its own. A choice without a library is ignored for a type that isn't global.
    options.onChanged = [this](TenantLibraryInfo choice) {
        const BackEndDocumentTypeResult& type = cubit_.state().documentType;
        // The picker's own choice of its first item must not undo what the type holds.
        if (type.isTenantGlobal) {
            if (type.tenantId == choice.tenantId) return;
            cubit_.updateDocumentLibrary(choice.tenantId);
        } else if (choice.docLibId) {
            if (type.documentLibraryGuid == choice.docLibId) return;
            cubit_.updateDocumentLibrary(choice.tenantId, choice.docLibId);
        }
    };
    library_ = new DocumentLibraryDropdown(services_.pickers, options, librarySlot_);
    library_->setAccessibleName(corvanta::tr("common.drive"));
    librarySlot_->layout()->addWidget(library_);
}

// Runs after each change of the state, thus also after each edit made here. The simple controls
// are written every time. The picker and the template inputs are replaced only when something they
// depend on differs from the remembered values: typing in a template changes none of these, so the
// input being typed in stays.
void DocumentTypeEditDetails::redraw() {
    const BackEndDocumentTypeResult& t = cubit_.state().documentType;
    if (libraryGlobal_ != t.isTenantGlobal) {
        libraryGlobal_ = t.isTenantGlobal;
        rebuildLibrary();
    }
    // The template inputs are made anew when the fields they offer change.
    if (offeredFields_ != t.customFields || offeredGroups_ != t.tagGroups ||
        offeredGlobal_ != t.isTenantGlobal) {
        offeredFields_ = t.customFields;
        offeredGroups_ = t.tagGroups;
        offeredGlobal_ = t.isTenantGlobal;
        bool noField = false;
        const auto options = selectableTemplateOptions(t, &noField);
        // Looks the id up in the state at the time of the call, not in the list of this redraw. An
        // id that none of the type's fields carries gives the translated word for removed.
        const auto nameOf = [this](const QString& id) {
            for (const auto& p : cubit_.state().documentType.customFields)
                if (p.customField.customFieldId &&
                    QString::number(*p.customField.customFieldId) == id)
                    return p.customField.customFieldName;
            return corvanta::tr("common.removed");
        };
        // Makes one template input with its label inside a slot. field refers to path_ or naming_,
        // so the assignment further down also updates the member; until then it still points to
        // the old input, which the clean-up relies on.
        const auto make = [&](QWidget* slot, TemplateTextField*& field, bool path) {
            if (field) {
                // The old input says nothing more: its last text (sent when it loses the
                // focus) would undo the text the new one starts with.
                QObject::disconnect(field, nullptr, this, nullptr);
                field->hide();
                field->deleteLater();
            }
            const QString label =
                corvanta::tr(path ? "common.path" : "common.name") + QStringLiteral(" *");
            // takeAt() hands the layout item to the caller, hence the delete; the item doesn't own
            // its widget, which needs its own deleteLater(). The old input is left out because it
            // was scheduled above.
            while (QLayoutItem* item = slot->layout()->takeAt(0)) {
                if (item->widget() && item->widget() != field) item->widget()->deleteLater();
                delete item;
            }
            slot->layout()->addWidget(editorLabel(label, slot));
            TemplateTextField::Options o;
            o.options = options;
            o.fallbackLabel = nameOf;
            o.initialText = path ? t.pathTemplate : t.namingTemplate.value_or(QString());
            o.allowFolders = path;
            o.showRequiredHint = noField;
            if (path) {
                const bool global = t.isTenantGlobal;
                o.extraActions = [this, global](
                                     QWidget* parent,
                                     std::function<void(const TemplateTextfieldOption&)> insert) {
                    auto* row = new QWidget(parent);
                    auto* layout = new QHBoxLayout(row);
                    layout->setContentsMargins(0, 0, 0, 0);
                    // Browsing works on the type's library, while a global type is chosen by its
                    // tenant, so it gets no browse button.
                    if (!global) {
                        auto* select = new CVButton(CVButtonVariant::text,
                                                    corvanta::tr("common.select_directoy"), row);
                        select->setLeadingGlyph(icons::folder);
                        select->setAccessibleName(select->text());
                        // The panel's rows leave the focus in the field, which keeps the panel
                        // up until the click is over.
                        select->setFocusPolicy(Qt::NoFocus);
                        connect(select, &CVButton::clicked, this, [this] { selectDirectory(); });
                        layout->addWidget(select);
                    }
                    auto* level = new CVButton(
                        CVButtonVariant::text,
                        corvanta::tr("file_manager.document_types_management.add_new_level"), row);
                    level->setLeadingGlyph(icons::folder);
                    level->setAccessibleName(level->text());
                    level->setFocusPolicy(Qt::NoFocus);
                    connect(level, &CVButton::clicked, row, [insert] {
                        insert({QStringLiteral("/"), QStringLiteral("/")});
                    });
                    layout->addWidget(level);
                    return row;
                };
            }
            field = new TemplateTextField(std::move(o), slot);
            field->setAccessibleName(label);
            slot->layout()->addWidget(field);
            connect(field, &TemplateTextField::templateChanged, this,
                    [this, path](const QString& s) {
                        if (path)
                            cubit_.updateDocumentType({.pathTemplate = s});
                        else
                            cubit_.updateDocumentType({.namingTemplate = s});
                    });
        };
        make(pathSlot_, path_, true);
        make(namingSlot_, naming_, false);
    }
    active_->setChecked(t.isActive);
    subfolders_->setChecked(t.allowSubfolders);
    taskItem_->setChecked(t.isListType);
    ai_->setChecked(t.isAiActive);
    aiOptions_->setVisible(t.isAiActive);
    // A missing aiScanType counts as 0, the row for all pages. A value without a button gives null
    // and leaves the selection as it is.
    if (QAbstractButton* b = scan_->button(t.aiScanType ? static_cast<int>(*t.aiScanType) : 0))
        b->setChecked(true);
    // An input with the focus is left alone. A user who clears "5" to type "12" passes through an
    // empty text, which the state doesn't take; writing the state back at that moment could put
    // the 5 under the cursor again. A missing count shows as 1.
    if (!first_->hasFocus()) first_->setText(QString::number(t.aiScanPageNumberFirst.value_or(1)));
    if (!last_->hasFocus()) last_->setText(QString::number(t.aiScanPageNumberLast.value_or(1)));
}

// A coroutine that the button starts without waiting for it. The widget can be destroyed while the
// folder browser is open, so self is taken before the wait and tested before any member is used
// again.
QCoro::Task<void> DocumentTypeEditDetails::selectDirectory() {
    const auto library = cubit_.state().documentType.documentLibraryGuid;
    auto repository = library && services_.repository ? services_.repository(*library) : nullptr;
    QPointer<DocumentTypeEditDetails> self(this);
    if (!repository) {
        // Nothing to browse before a library is chosen, or for one without a repository.
        services_.showError(corvanta::tr("document_library.select"));
        co_return;
    }
    const auto chosen = co_await showPathSelectionDialog(this, repository);
    if (!self || !chosen) co_return;
    // The answer from the root begins with "/": put into the template's normal form at once.
    const QString normal = TemplateEditingController::fixedFolderStructure(*chosen);
    offeredFields_.clear();  // the path input is made anew with the new text
    cubit_.updateDocumentType({.pathTemplate = normal});
    redraw();
}

// ---- dialog ----

CorvantaDialog* makeDocumentTypeEditDialog(
    QWidget* context, const DocumentTypesServices& services, BackEndDocumentTypeResult type,
    DocumentTypeEditOptions options,
    std::shared_ptr<std::optional<BackEndDocumentTypeResult>> result) {
    Clock* clock = services.clock;
    // Static, so that the fallback clock outlives each cubit that was given it; a plain local one
    // would be gone when this function returns.
    static SystemClock systemClock;
    // Made without a parent, as the dialog that will own it doesn't exist yet; setParent() below
    // hands it over. Without a backend or libraries it gets empty services.
    auto* cubit = new DocumentTypeEditCubit(
        type,
        services.backend && services.libraries
            ? documentTypeEditServices(*services.backend, *services.libraries)
            : DocumentTypeEditServices{},
        clock ? *clock : systemClock);
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    auto* leftScroll = new QScrollArea(content);
    leftScroll->setWidgetResizable(true);
    leftScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->addWidget(
        new DocumentTypeEditHeader(*cubit, options.isChangingLibraryAllowed, left));
    leftColumn->addWidget(
        new DocumentTypeEditDetails(*cubit, services, options.isChangingLibraryAllowed, left));
    leftScroll->setWidget(left);
    columns->addWidget(leftScroll, 1);
    auto* tags = new DocumentTypeEditTags(*cubit, services, content);
    columns->addWidget(tags, 1);
    const bool stored = type.documentTypeId.has_value();
    auto* title = editorLabel(
        corvanta::tr(stored ? "file_manager.document_types_management.edit_document_type"
                            : "file_manager.document_types_management.create_document_type"),
        nullptr);
    // The actions are needed to construct the dialog but must also close it. They share this
    // holder, which is filled once the dialog exists and turns null when the dialog is destroyed.
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    std::vector<CorvantaDialogAction> actions;
    CorvantaDialogAction cancel = closingAction(corvanta::tr("common.cancel"), ButtonType::outlined,
                                                QStringLiteral("cancel"), shown);
    actions.push_back(std::move(cancel));
    if (stored) {
        CorvantaDialogAction remove;
        remove.title = corvanta::tr("common.delete");
        remove.type = ButtonType::outlined;
        remove.color = QColor(0xB3261E);
        remove.key = QStringLiteral("delete");
        remove.onPressed = [shown, cubit, services] {
            // The lambda captures nothing and takes its values as parameters: a coroutine keeps
            // its parameters in its own frame, whereas captures live in the lambda object, which
            // is gone after this statement while the coroutine still waits.
            [](QPointer<CorvantaDialog> dialog, QPointer<DocumentTypeEditCubit> c,
               DocumentTypesServices sv) -> QCoro::Task<void> {
                if (!c) co_return;
                QStringList arguments;
                arguments.append(c->initialDocumentType().name);
                const QString title =
                    corvanta::tr("file_manager.tags_management.delete_title", arguments);
                const auto confirmed = co_await showConfirmDialog(
                    dialog, corvanta::tr("file_manager.tags_management.delete_description"), title);
                // A missing answer counts as no. The cubit is tested again because the editor can
                // be destroyed during the wait.
                if (confirmed != true || !c) co_return;
                try {
                    co_await c->deleteType();
                } catch (const std::exception& error) {
                    // The editor stays open and unchanged.
                    sv.showError(QString::fromUtf8(error.what()));
                    co_return;
                }
                // Closes without touching the result, so the caller gets no type back, just as
                // after a cancel.
                if (dialog) dialog->done(CorvantaDialog::declined);
            }(*shown, cubit, services);
        };
        actions.push_back(std::move(remove));
    }
    CorvantaDialogAction save;
    save.title = corvanta::tr(stored ? "common.save" : "common.create");
    save.type = ButtonType::elevated;
    save.key = QStringLiteral("save");
    save.onPressed = [shown, cubit, services, result] {
        [](QPointer<CorvantaDialog> dialog, QPointer<DocumentTypeEditCubit> c,
           DocumentTypesServices sv,
           std::shared_ptr<std::optional<BackEndDocumentTypeResult>> out) -> QCoro::Task<void> {
            if (!c) co_return;
            std::optional<BackEndDocumentTypeResult> saved;
            // Saving can fail in two ways: by an exception, reported here, or by an empty answer,
            // handled below. Neither closes the dialog or writes to the result.
            try {
                saved = co_await c->save();
            } catch (const std::exception&) {
                sv.showTagCreationError();
                co_return;
            }
            if (!saved) {
                // The backend refused the type: the editor stays for another try.
                if (dialog) sv.showError(corvanta::tr("common.save_failed"));
                co_return;
            }
            // The stored type is the caller's answer also when the dialog has gone meanwhile.
            *out = saved;
            // Closing comes after the result is written, because showDocumentTypeEditDialog()
            // reads it as soon as its wait for the dialog ends.
            if (dialog) dialog->done(CorvantaDialog::confirmed);
        }(*shown, cubit, services, result);
    };
    actions.push_back(std::move(save));
    CorvantaDialogOptions frame;
    frame.dismissible = false;
    auto* dialog =
        new CorvantaDialog(title, content, std::move(actions), frame, dialogHost(context));
    *shown = dialog;
    // From here on the dialog owns the cubit. Its actions can therefore hold a plain pointer,
    // while the coroutines they start may outlast the dialog and use a QPointer.
    cubit->setParent(dialog);
    dialog->setAccessibleName(title->text());
    // Nine tenths of the host, but at least the minimum set next: a host of 800 by 600 gives 720
    // by 540, which the minimum raises to 900 by 560.
    if (QWidget* host = dialogHost(context)) dialog->resize(host->size() * 0.9);
    dialog->setMinimumSize(900, 560);
    // The save and cancel actions follow the state: disabled while saving, the save action
    // with the tooltip of what is missing.
    const auto follow = [dialog, cubit] {
        // One value decides both: no key means that the type can be saved, a key blocks the action
        // and names the reason. The buttons are found by the same strings as the action keys
        // above, so these must change together.
        const auto tip = saveTooltipKey(cubit->state());
        for (QWidget* w : dialog->actionWidgets()) {
            if (w->objectName() == QLatin1String("save")) {
                w->setEnabled(!tip);
                w->setToolTip(tip ? corvanta::tr(*tip) : QString());
            } else if (w->objectName() == QLatin1String("cancel")) {
                w->setEnabled(!cubit->state().saving);
            }
        }
    };
    QObject::connect(cubit, &CubitBase::changed, dialog, follow);
    follow();
    return dialog;
}

QCoro::Task<std::optional<BackEndDocumentTypeResult>> showDocumentTypeEditDialog(
    QWidget* context, DocumentTypesServices services, BackEndDocumentTypeResult type,
    DocumentTypeEditOptions options) {
    // Shared by this coroutine and the save action, so a save that finishes late still has a valid
    // place to write to.
    auto result = std::make_shared<std::optional<BackEndDocumentTypeResult>>();
    CorvantaDialog* dialog =
        makeDocumentTypeEditDialog(context, services, std::move(type), options, result);
    co_await openModal(context, dialog);
    co_return *result;
}

}  // namespace corvanta
