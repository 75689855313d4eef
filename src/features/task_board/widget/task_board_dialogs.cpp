/*
 * Runs the task board's two modal dialogs, an editor for one board and a list of boards, as
 * coroutines that finish when their dialog does. In the editor, a form writes the user's input to
 * an edit cubit, whose change signal enables and disables the buttons. Saving and deleting are
 * coroutines of their own that close the dialog through a queued call; a saved board comes back in
 * a shared result. The list is redrawn from the board cubit, and a click leads to the editor or to
 * a new task. Both dialogs keep a pointer to the services, which must outlive them.
 */
#include "features/task_board/widget/task_board_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/tags_management/widgets/tags_oder_select.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/cubit/task_board_edit_cubit.h"
#include "features/task_board/widget/task_board_widgets.h"
#include "utils/backend/models/custom_field_type.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// Shown as plain text, so markup in a text appears literally. A pixelSize of 0 keeps the inherited
// font size.
QLabel* boardDialogLabel(const QString& text, QWidget* parent, int pixelSize = 0,
                         bool bold = false) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont f = label->font();
    if (pixelSize) f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

// Passed to fieldBox as a plain function pointer, as is titleKind, so neither can carry state.
bool statusKind(const BackEndcustomFieldResult& f) {
    return f.typeNumber == int(AutoFormFieldType::select) ||
           f.typeNumber == int(AutoFormFieldType::string);
}

// Works by exclusion, unlike statusKind: a field type added to the enum later counts as a title
// field unless it is named here.
bool titleKind(const BackEndcustomFieldResult& f) {
    const auto k = AutoFormFieldType(f.typeNumber);
    return k != AutoFormFieldType::boolean && k != AutoFormFieldType::librarySelection &&
           k != AutoFormFieldType::tags;
}

// The editor's body: rebuilt controls of the type and its fields when the place or type
// changes.
class TaskBoardEditForm : public QWidget {
public:
    // Builds the place, name and description controls once from the cubit's present board; the
    // type-dependent ones are left to rebuildTypeControls(). services and edit are kept as
    // references and have to live as long as the form.
    TaskBoardEditForm(const TaskBoardScreenServices& services, TaskBoardEditCubit& edit,
                      QWidget* parent)
        : QWidget(parent), services_(services), edit_(edit) {
        setMinimumWidth(560);
        auto* column = new QVBoxLayout(this);
        column->setSpacing(12);
        const TaskBoard& b = edit_.state().board;
        const bool isNew = !b.id;
        DocumentLibraryDropdown::Options place;
        place.type = DocumentLibraryDropdownType::globalAndDocumentLibraryOnly;
        // A connection is preselected by its tenant id, a library by its own id. A board without a
        // place leaves both empty.
        if (b.libraryInfo) {
            if (b.libraryInfo->isTenantItem)
                place.selectedTenantId = b.libraryInfo->tenantId;
            else
                place.selectedLibraryId = b.libraryInfo->docLibId;
        }
        // The place can be picked while the board has no id; for an existing board the dropdown is
        // shown but disabled.
        place.enabled = isNew;
        place.required = true;
        // The pickers get plain functions, which are not disconnected when the form is destroyed,
        // so they hold a guarded pointer.
        QPointer<TaskBoardEditForm> self(this);
        place.onChanged = [self](TenantLibraryInfo info) {
            if (!self) return;
            // The type choices follow the chosen connection or library, even while no type is
            // chosen yet.
            self->edit_.updateLibrary(info);
            // Called directly, not queued as for the type select: the library dropdown lies
            // outside typeArea_, so the rebuild does not delete the sender.
            self->rebuildTypeControls();
        };
        if (services_.pickers.registry) {
            auto* library = new DocumentLibraryDropdown(services_.pickers, place, this);
            library->setObjectName(QStringLiteral("taskBoardLibrary"));
            column->addWidget(library);
        }
        column->addWidget(
            boardDialogLabel(corvanta::tr("common.name") + QStringLiteral(" *"), this));
        name_ = new QLineEdit(b.name, this);
        name_->setObjectName(QStringLiteral("taskBoardName"));
        name_->setAccessibleName(corvanta::tr("common.name"));
        column->addWidget(name_);
        column->addWidget(boardDialogLabel(corvanta::tr("common.description"), this));
        auto* description = new QLineEdit(b.description.value_or(QString()), this);
        description->setObjectName(QStringLiteral("taskBoardDescription"));
        description->setAccessibleName(corvanta::tr("common.description"));
        column->addWidget(description);
        // textEdited reports typing but not setText(), so a value set by code would not be written
        // back to the cubit.
        connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
            TaskBoardEditCubit::Update u;
            u.name = text;
            edit_.updateBoard(u);
        });
        connect(description, &QLineEdit::textEdited, this, [this](const QString& text) {
            TaskBoardEditCubit::Update u;
            u.description = std::optional<QString>(text);
            edit_.updateBoard(u);
        });
        typeArea_ = new QWidget(this);
        new QVBoxLayout(typeArea_);
        typeArea_->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(typeArea_);
        column->addStretch();
        // Started last: without a loader it reaches rebuildTypeControls() at once, which needs
        // typeArea_ and its layout.
        loadTypes();
    }

private:
    // Continues after the constructor has returned if the load suspends. With no loader or no
    // libraryIds callback, types_ stays empty and the selects are built without choices.
    QCoro::Task<void> loadTypes() {
        QPointer<TaskBoardEditForm> self(this);
        if (services_.documentTypes.load && services_.documentTypes.libraryIds) {
            auto types =
                co_await services_.documentTypes.load(services_.documentTypes.libraryIds(), true);
            // The form may be gone after the wait, so this comes before any member is touched.
            if (!self) co_return;
            types_ = std::move(types);
        }
        rebuildTypeControls();
    }

    // The types of the chosen connection (connection-wide ones) or library.
    std::vector<BackEndDocumentTypeResult> offeredTypes() const {
        std::vector<BackEndDocumentTypeResult> out;
        const auto& place = edit_.state().board.libraryInfo;
        if (!place) return out;
        for (const auto& t : types_) {
            // A connection takes its tenant-wide types, a library the types with its guid. With
            // tenant A as the place, a global type of A is offered, while a type of A that is not
            // global is left out.
            const bool fits = place->isTenantItem
                                  ? t.isTenantGlobal && t.tenantId == place->tenantId
                                  : t.documentLibraryGuid == place->docLibId;
            if (fits) out.push_back(t);
        }
        return out;
    }

    // Replaces the controls in typeArea_ with new ones made from the cubit's state, since the
    // choices of each depend on the place or the type. It runs after the types load and after a
    // pick of place or type; name and description lie outside and keep their text.
    void rebuildTypeControls() {
        // The library choice may report its first pick while the form is still being built.
        if (!typeArea_) return;
        // Only direct children are collected, as nested parts go with their control. Hiding takes
        // the old controls out of the layout at once, while the deletion waits for the event loop.
        for (QWidget* w :
             typeArea_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            w->hide();
            w->deleteLater();
        }
        auto* box = static_cast<QVBoxLayout*>(typeArea_->layout());
        const TaskBoard& b = edit_.state().board;
        const auto offered = offeredTypes();
        DocumentTypeSelect::Settings typeSettings;
        typeSettings.selected = b.documentType;
        typeSettings.options = offered;
        typeSettings.required = true;
        typeSettings.enabled = b.libraryInfo.has_value();
        typeSettings.label = corvanta::tr("task_board.doc_type");
        QPointer<TaskBoardEditForm> self(this);
        typeSettings.onChanged = [self](const std::optional<BackEndDocumentTypeResult>& type) {
            if (!self) return;
            self->edit_.updateDocType(type);
            // Queued, because the rebuild removes the very select whose callback is running. The
            // cubit is updated first, so the later rebuild reads the new type.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self) self->rebuildTypeControls();
                },
                Qt::QueuedConnection);
        };
        auto* typeSelect = new DocumentTypeSelect(typeSettings, services_.documentTypes, typeArea_);
        typeSelect->setObjectName(QStringLiteral("taskBoardDocumentType"));
        box->addWidget(typeSelect);
        // The upload types are the offered ones without the board's own type. With A, B and C
        // offered and B as the board's type, the options are A and C; with no type chosen all
        // three are listed, but the select is disabled.
        DocumentTypeMultiSelect::Settings upload;
        upload.selected = b.smartUploadDocumentTypes;
        for (const auto& t : offered)
            if (!b.documentType || t.documentTypeId != b.documentType->documentTypeId)
                upload.options.push_back(t);
        upload.enabled = b.libraryInfo && b.documentType;
        upload.label = corvanta::tr("task_board.doc_type_upload");
        if (upload.enabled) upload.note = corvanta::tr("task_board.upload_info");
        upload.onChanged = [self](const std::vector<BackEndDocumentTypeResult>& chosen) {
            if (!self) return;
            TaskBoardEditCubit::Update u;
            u.smartUploadDocumentTypes = chosen;
            self->edit_.updateBoard(u);
        };
        box->addWidget(new DocumentTypeMultiSelect(upload, services_.documentTypes, typeArea_));
        // The status and title fields among the type's fields.
        std::vector<BackEndCustomFieldOrder> all =
            b.documentType ? b.documentType->customFields : std::vector<BackEndCustomFieldOrder>{};
        // Adds the dropdown for one field role. names and fields grow in step, so the dropdown's
        // index also addresses the field to store. It captures by reference and must not be kept
        // beyond this method.
        const auto fieldBox = [&](const char* label, bool (*fits)(const BackEndcustomFieldResult&),
                                  const std::optional<BackEndcustomFieldResult>& current,
                                  bool status) {
            std::vector<BackEndcustomFieldResult> fields;
            QStringList names;
            std::optional<int> selected;
            for (const auto& f : all)
                if (fits(f.customField)) {
                    // The index counts fitting fields only and is taken before the push. For a
                    // status among a boolean, a string and a select field, the boolean is dropped,
                    // the string gets 0, and the select, if current, gives 1.
                    if (current && f.customField.customFieldId == current->customFieldId)
                        selected = int(fields.size());
                    fields.push_back(f.customField);
                    QString name = f.customField.customFieldName;
                    // A status field shows its options too, as in "State (Open, Done)".
                    if (status && f.customField.dropdownItems &&
                        !f.customField.dropdownItems->empty()) {
                        QStringList options;
                        for (const auto& o : *f.customField.dropdownItems) options << o.text;
                        name += QStringLiteral(" (") + options.join(QStringLiteral(", ")) + u')';
                    }
                    names << name;
                }
            SearchDropdownOptions options;
            options.label = corvanta::tr(label);
            options.isRequired = true;
            options.enabled = b.documentType.has_value();
            options.emptyText = corvanta::tr("task_board.no_tags");
            auto* dropdown = new CorvantaSearchDropdown(names, selected, options, typeArea_);
            dropdown->setObjectName(
                QString::fromLatin1(status ? "taskBoardStatus" : "taskBoardTitle"));
            dropdown->setAccessibleName(corvanta::tr(label));
            // fields is copied into the handler, because the local vector is gone when the user
            // picks. An index outside it, such as -1, changes nothing.
            connect(dropdown, &CorvantaSearchDropdown::changed, this,
                    [this, fields, status](int index) {
                        if (index < 0 || index >= int(fields.size())) return;
                        TaskBoardEditCubit::Update u;
                        if (status)
                            u.statusCustomField = std::optional(fields[index]);
                        else
                            u.titleCustomField = std::optional(fields[index]);
                        edit_.updateBoard(u);
                    });
            box->addWidget(dropdown);
        };
        fieldBox("task_board.status_tag", statusKind, b.statusCustomField, true);
        fieldBox("task_board.title_tag", titleKind, b.titleCustomField, false);
        auto* visible = new TagsOrderSelect(
            all, b.visibleCustomFields.value_or(std::vector<BackEndCustomFieldOrder>{}),
            corvanta::tr("common.visible_tags"),
            [self](std::vector<BackEndCustomFieldOrder> chosen) {
                if (!self) return;
                TaskBoardEditCubit::Update u;
                u.visibleCustomFields = std::optional(std::move(chosen));
                self->edit_.updateBoard(u);
            },
            b.documentType.has_value(), typeArea_);
        visible->setAccessibleName(corvanta::tr("common.visible_tags"));
        box->addWidget(visible);
    }

    const TaskBoardScreenServices& services_;
    // The dialog function makes the cubit a child of this form, so the two go together.
    TaskBoardEditCubit& edit_;
    QLineEdit* name_;
    QWidget* typeArea_ = nullptr;
    // Loaded once and filtered by offeredTypes(), so a change of place needs no new load.
    std::vector<BackEndDocumentTypeResult> types_;
};

// Asks, deletes, then closes with reject(), so the editor completes without a board. The guarded
// pointers are taken by value to live in the coroutine across the waits, during which the dialog
// may vanish.
QCoro::Task<void> deleteEditedBoard(QPointer<TaskBoardEditCubit> h, QPointer<CorvantaDialog> d,
                                    const TaskBoardScreenServices* services, QString boardName) {
    const QString message = corvanta::tr("task_board.delete_confirm", QStringList{boardName});
    const QString title = corvanta::tr("task_board.delete");
    const auto confirmed = co_await showConfirmDialog(d, message, title);
    // No answer and a negative answer both stop here, before anything is deleted.
    if (!confirmed || !*confirmed || !h || !d) co_return;
    try {
        co_await h->remove();
        if (d)
            QMetaObject::invokeMethod(
                d,
                [d] {
                    if (d) d->reject();
                },
                Qt::QueuedConnection);
    } catch (const std::exception& e) {
        // A failed deletion shows the exception's text and leaves the dialog open.
        services->showError(QString::fromUtf8(e.what()));
    }
}

// Stores the saved board in out before the dialog is accepted, because the waiting editor reads it
// once the dialog has finished. After a refusal or an exception out stays as it was, so closing
// then completes with no board.
QCoro::Task<void> saveEditedBoard(QPointer<TaskBoardEditCubit> h,
                                  std::shared_ptr<QPointer<CorvantaDialog>> d,
                                  std::shared_ptr<std::optional<TaskBoard>> out,
                                  const TaskBoardScreenServices* services) {
    try {
        auto saved = co_await h->submit();
        if (!saved) {
            // Refused: the input stays for another try.
            services->showError(corvanta::tr("alerts.unexpectedError") + u' ');
            co_return;
        }
        *out = std::move(saved);
        // Closed after this call, not inside the button's own handler.
        if (*d)
            QMetaObject::invokeMethod(
                *d,
                [d] {
                    if (*d) (*d)->accept();
                },
                Qt::QueuedConnection);
    } catch (const std::exception&) {
        services->showError(corvanta::tr("alerts.unexpectedError") + u' ');
    }
}

}  // namespace

// Without a board cubit it completes at once with no board. Otherwise it opens the dialog and
// waits; the caller must keep services alive until then.
QCoro::Task<std::optional<TaskBoard>> showTaskBoardEditDialog(
    QWidget* context, const TaskBoardScreenServices& services, std::optional<TaskBoard> board) {
    if (!services.cubit) co_return std::nullopt;
    QWidget* window = context ? context->window() : nullptr;
    auto* edit = new TaskBoardEditCubit(*services.cubit, board);
    const bool isNew = !board || !board->id;
    auto* form = new TaskBoardEditForm(services, *edit, nullptr);
    // Ties the edit cubit's life to the form's; the button handlers reach it through the guarded
    // holder.
    edit->setParent(form);
    auto* title = boardDialogLabel(corvanta::tr(isNew ? "task_board.create" : "task_board.edit"),
                                   nullptr, 20, true);
    auto result = std::make_shared<std::optional<TaskBoard>>();
    // The button handlers are made before the dialog exists, so they share this holder, which is
    // filled afterwards. A copy of the plain pointer would stay null in them.
    auto dialog = std::make_shared<QPointer<CorvantaDialog>>();
    QPointer<TaskBoardEditCubit> holder(edit);
    const TaskBoardScreenServices* s = &services;
    std::vector<CorvantaDialogAction> actions;
    if (!isNew)
        actions.push_back({corvanta::tr("common.delete"),
                           std::nullopt,
                           ButtonType::outlined,
                           [holder, dialog, s] {
                               if (!holder || !*dialog) return;
                               const QString name = holder->state().board.name;
                               QPointer<CorvantaDialog> shown = *dialog;
                               deleteEditedBoard(holder, shown, s, name);
                           },
                           {},
                           cvThemeOf(context).colorScheme.error,
                           QString(),
                           QStringLiteral("taskBoardDelete")});
    actions.push_back({corvanta::tr("common.close"),
                       std::nullopt,
                       ButtonType::outlined,
                       [dialog] {
                           if (*dialog) (*dialog)->reject();
                       },
                       {},
                       std::nullopt,
                       QString(),
                       QStringLiteral("taskBoardClose")});
    actions.push_back({corvanta::tr(isNew ? "common.create" : "common.save"),
                       std::nullopt,
                       ButtonType::elevated,
                       [holder, dialog, result, s] {
                           // Repeats the condition that follow puts on the button, so a second
                           // submit does not start while one is running.
                           if (!holder || !holder->state().canSave() || holder->state().loading)
                               return;
                           saveEditedBoard(holder, dialog, result, s);
                       },
                       {},
                       std::nullopt,
                       QString(),
                       QStringLiteral("taskBoardSave")});
    CorvantaDialogOptions frame;
    frame.dismissible = false;
    *dialog = new CorvantaDialog(title, form, std::move(actions), frame, window);
    CorvantaDialog* shown = *dialog;
    shown->setObjectName(QStringLiteral("taskBoardEditDialog"));
    shown->setWindowTitle(title->text());
    shown->setAttribute(Qt::WA_DeleteOnClose);
    // Without a window to attach to, the dialog blocks the whole application instead.
    shown->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Buttons follow the editor's state: disabled while saving; Save only when it can.
    const auto follow = [shown, holder] {
        if (!holder) return;
        const auto& st = holder->state();
        for (QWidget* w : shown->actionWidgets()) {
            const QString key = w->objectName();
            if (key == QLatin1String("taskBoardSave")) {
                w->setEnabled(!st.loading && st.canSave());
                // The tooltip depends on canSave() alone: it points to missing input and stays
                // empty while a complete board is being saved.
                w->setToolTip(st.canSave() ? QString() : corvanta::tr("alerts.required"));
            } else {
                w->setEnabled(!st.loading);
            }
        }
    };
    // With the dialog as context the connection ends with it, so the raw pointer in follow is not
    // used afterwards.
    QObject::connect(edit, &CubitBase::changed, shown, follow);
    // The signal reports later changes; the first button states have to be set by hand.
    follow();
    shown->open();
    co_await dialogFinished(shown);
    co_return *result;
}

// The text is trimmed first: blanks alone return the whole list, and " road " finds "Roadmap". A
// missing description counts as empty and matches nothing. The boards keep their order.
std::vector<TaskBoard> boardsMatching(const std::vector<TaskBoard>& boards, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return boards;
    std::vector<TaskBoard> out;
    for (const auto& b : boards)
        if (b.name.contains(t, Qt::CaseInsensitive) ||
            b.description.value_or(QString()).contains(t, Qt::CaseInsensitive))
            out.push_back(b);
    return out;
}

// Serves both types with one body: manage adds a create button and opens the editor on a click,
// otherwise a click picks the board for a new task. services must stay alive while the dialog is
// open.
QCoro::Task<void> showTaskBoardListDialog(QWidget* context, const TaskBoardScreenServices& services,
                                          TaskBoardListDialogType type) {
    if (!services.cubit) co_return;
    TaskBoardCubit& cubit = *services.cubit;
    QWidget* window = context ? context->window() : nullptr;
    auto* body = new QWidget;
    body->setMinimumSize(560, 420);
    auto* column = new QVBoxLayout(body);
    auto* search = new QLineEdit(body);
    applySearchFieldLook(search);
    search->setPlaceholderText(corvanta::tr("common.search"));
    search->setAccessibleName(corvanta::tr("common.search"));
    column->addWidget(search);
    auto* progress = new QProgressBar(body);
    // An empty range makes the bar a busy indicator, as no progress value is fed to it.
    progress->setRange(0, 0);
    progress->setMaximumHeight(4);
    progress->setTextVisible(false);
    column->addWidget(progress);
    auto* list = new QListWidget(body);
    list->setObjectName(QStringLiteral("taskBoardList"));
    list->setAccessibleName(corvanta::tr("task_board.titel"));
    column->addWidget(list, 1);
    auto* placeholder = new QWidget(body);
    auto* placeholderColumn = new QVBoxLayout(placeholder);
    auto* loadin = new TaskBoardLoadin(placeholder);
    placeholderColumn->addWidget(loadin, 0, Qt::AlignHCenter);
    auto* none = boardDialogLabel(corvanta::tr("task_board.no_boards"), placeholder);
    none->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(none);
    column->addWidget(placeholder, 1);
    auto dialog = std::make_shared<QPointer<CorvantaDialog>>();
    const bool manage = type == TaskBoardListDialogType::manage;
    const TaskBoardScreenServices* s = &services;
    if (manage) {
        auto* create =
            new CVButton(CVButtonVariant::solid, corvanta::tr("task_board.create"), body);
        create->setObjectName(QStringLiteral("taskBoardListCreate"));
        column->addWidget(create);
        QObject::connect(create, &QAbstractButton::clicked, body, [s, body] {
            QPointer<QWidget> shown(body);
            // The editor's result is ignored: the boards are loaded again however it ended.
            QCoro::connect(showTaskBoardEditDialog(body, *s, std::nullopt), body,
                           [shown, s](const std::optional<TaskBoard>&) {
                               if (shown && s->cubit) s->cubit->loadBoards();
                           });
        });
    }
    // When managing, the boards come from adminBoards(), where a missing id callback counts as an
    // empty list. The search is applied last.
    const auto shownBoards = [s, manage, search] {
        const TaskBoardState& st = s->cubit->state();
        const auto all =
            manage ? st.adminBoards(s->adminTenantIds ? s->adminTenantIds() : QStringList(),
                                    s->adminDriveIds ? s->adminDriveIds() : QStringList())
                   : st.boards;
        return boardsMatching(all, search->text());
    };
    // Redraws everything from the state and the search text, on cubit changes, on typing and once
    // before opening. The rows are made anew, so no item pointer may be kept across calls.
    const auto fill = [s, list, progress, placeholder, loadin, none, shownBoards, search] {
        const TaskBoardState& st = s->cubit->state();
        progress->setVisible(st.loading);
        const auto boards = shownBoards();
        list->clear();
        for (const auto& b : boards) {
            // A library row: the name, the description, the connection and its kind's icon.
            DocLibListTile::Options row;
            if (b.libraryInfo) {
                row.title = b.name;
                row.subtitle = b.description.value_or(QString());
                if (s->connectionLabel) row.info = s->connectionLabel(b.libraryInfo->tenantId);
                if (s->connectionIcon) row.iconPath = s->connectionIcon(b.libraryInfo->tenantId);
            }
            auto* tile = new DocLibListTile(row);
            // Lets clicks through to the list, which would otherwise not report itemClicked for
            // the row the tile covers.
            tile->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* item = new QListWidgetItem(list);
            // A board without an id is stored as -1. The click handler compares that with the
            // optional id, and an empty optional does not equal -1, so the row finds no board.
            item->setData(Qt::UserRole, b.id ? *b.id : -1);
            item->setData(Qt::AccessibleTextRole, b.name);
            // The list does not measure item widgets, so the item takes its height from the tile.
            item->setSizeHint(QSize(0, tile->sizeHint().height()));
            list->setItemWidget(item, tile);
        }
        // Rows are shown even during a load. Without rows the list appears only when loading is
        // over and a search text is present: three boards searched for "xyz" give an empty list,
        // while no boards and no text give the placeholder.
        const bool showList =
            (!st.loading || !boards.empty()) && (!boards.empty() || !search->text().isEmpty());
        list->setVisible(showList);
        placeholder->setVisible(!showList);
        loadin->setLoading(st.loading);
        none->setVisible(!st.loading && boards.empty());
    };
    QObject::connect(&cubit, &CubitBase::changed, body, fill);
    QObject::connect(search, &QLineEdit::textChanged, body, fill);
    QObject::connect(
        list, &QListWidget::itemClicked, body, [s, dialog, manage, body](QListWidgetItem* item) {
            const int id = item->data(Qt::UserRole).toInt();
            std::optional<TaskBoard> board;
            // Looked up in the present state and copied, since the state may have changed after
            // the row was drawn. If the board is gone, the click is ignored.
            for (const auto& b : s->cubit->state().boards)
                if (b.id == id) board = b;
            if (!board) return;
            if (manage) {
                QPointer<QWidget> shown(body);
                QCoro::connect(showTaskBoardEditDialog(body, *s, board), body,
                               [shown, s](const std::optional<TaskBoard>&) {
                                   if (s->cubit) s->cubit->loadBoards();
                               });
                return;
            }
            // Closed first (after this click), then the new task's properties.
            QPointer<QWidget> host((*dialog) ? (*dialog)->parentWidget() : nullptr);
            // The dialog deletes itself on closing, so its parent was read beforehand to carry the
            // properties; it may be null.
            QMetaObject::invokeMethod(
                body,
                [dialog, s, board, host] {
                    if (*dialog) (*dialog)->accept();
                    // Without this callback the dialog just closes. Otherwise the tasks are loaded
                    // again once the properties finish.
                    if (s->openProperties)
                        QCoro::connect(s->openProperties(host, {*board, {}, {}, {}, false}),
                                       s->cubit, [s] {
                                           if (s->cubit) s->cubit->loadItems();
                                       });
                },
                Qt::QueuedConnection);
        });
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(
        boardDialogLabel(corvanta::tr(manage ? "task_board.manage" : "task_board.create_task"),
                         header, 20, true),
        1);
    auto* close = new CVButton(CVButtonVariant::text, corvanta::tr("common.close"), header);
    close->setTrailingGlyph(task_glyphs::close);
    close->setObjectName(QStringLiteral("taskBoardListClose"));
    headerRow->addWidget(close);
    QObject::connect(close, &QAbstractButton::clicked, header, [dialog] {
        if (*dialog) (*dialog)->reject();
    });
    *dialog = new CorvantaDialog(header, body, {}, CorvantaDialogOptions{}, window);
    CorvantaDialog* shown = *dialog;
    shown->setObjectName(QStringLiteral("taskBoardListDialog"));
    shown->setWindowTitle(corvanta::tr(manage ? "task_board.manage" : "task_board.create_task"));
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Shows what the cubit already holds before the dialog appears; the load started below updates
    // it through the changed signal.
    fill();
    shown->open();
    search->setFocus();
    cubit.loadBoards();
    co_await dialogFinished(shown);
}

}  // namespace corvanta
