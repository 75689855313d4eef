/*
 * Lists the document types a user administers and starts editing, copying and creating them.
 * load() fetches the rights, then the types of the libraries concerned, and keeps what
 * administeredTypes() lets through in types_. redraw() turns the active or inactive part of types_
 * into rows and notes in rowTypes_ which type each row stands for, so a row number holds only
 * until the next redraw. The actions are coroutines that wait for their dialog, check that the
 * widget still exists and load again.
 */
#include "features/document_types_management/widgets/document_types_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_types_management/widgets/copy_document_type_selection.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "features/document_types_management/widgets/document_type_edit_dialog.h"
#include "features/file_manager/widget/templates/documenttype_template_dialog.h"
#include "features/permissions/permission_cubit.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"

namespace corvanta {

// The scope of a type decides which ids count: a connection-wide type goes by its tenant, and is
// dropped without one; the others go by their library. With adminDriveIds {L1} and adminTenantIds
// {T1}, a library type of L2 is dropped even if L2 belongs to T1.
std::vector<BackEndDocumentTypeResult> administeredTypes(
    std::vector<BackEndDocumentTypeResult> types, const QStringList& adminDriveIds,
    const QStringList& adminTenantIds) {
    std::vector<BackEndDocumentTypeResult> out;
    for (auto& t : types) {
        const bool mine = t.isTenantGlobal
                              ? t.tenantId && adminTenantIds.contains(*t.tenantId)
                              : adminDriveIds.contains(t.documentLibraryGuid.value_or(QString()));
        if (!mine) continue;
        // A type answered for two libraries is listed once.
        const bool seen =
            t.documentTypeId && std::any_of(out.begin(), out.end(), [&](const auto& o) {
                return o.documentTypeId == t.documentTypeId;
            });
        // The first of several types with one id stays, in input order. Types without an id never
        // count as seen.
        if (!seen) out.push_back(std::move(t));
    }
    return out;
}

// The first connection with the type's tenantId gives the third text and the icon; a custom name
// goes before the display name. Without a match both keep their defaults.
RecordRow documentTypeRow(const BackEndDocumentTypeResult& type,
                          const DocumentLibrariesState* registry) {
    RecordRow row;
    row.title = type.name;
    row.subtitle = type.info.value_or(QString());
    row.tinted = !type.isActive;
    if (registry && type.tenantId) {
        for (const TenantInfo& c : registry->connectionList()) {
            if (c.tenantId != *type.tenantId) continue;
            row.third = c.customName.value_or(c.displayName);
            row.iconPath = c.iconPath();
            break;
        }
    }
    return row;
}

// The order at the end matters: showActive() redraws into list_, so list_ must exist by then. The
// task of load() is not awaited; it reports through the list.
DocumentTypesSettingsDialog::DocumentTypesSettingsDialog(const DocumentTypesServices& services,
                                                         std::optional<TenantInfo> tenantFilter,
                                                         QWidget* parent)
    : QWidget(parent), services_(services), tenantFilter_(std::move(tenantFilter)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* segments = new QHBoxLayout;
    activeButton_ = new CVButton(
        CVButtonVariant::solid,
        corvanta::tr("file_manager.document_types_management.active_document_types"), this);
    inactiveButton_ = new CVButton(
        CVButtonVariant::outlined,
        corvanta::tr("file_manager.document_types_management.inactive_document_types"), this);
    for (CVButton* b : {activeButton_, inactiveButton_}) {
        b->setAccessibleName(b->text());
        b->setCheckable(true);
        segments->addWidget(b, 1);
    }
    connect(activeButton_, &CVButton::clicked, this, [this] { showActive(true); });
    connect(inactiveButton_, &CVButton::clicked, this, [this] { showActive(false); });
    column->addLayout(segments);
    list_ = new RecordListView(
        corvanta::tr("file_manager.document_types_management.manage_document_types"), this);
    list_->setEmptyText(corvanta::tr("file_manager.document_types_management.no_document_types"));
    column->addWidget(list_, 1);
    connect(list_, &RecordListView::chosen, this, [this](int row) { openType(row); });
    connect(list_, &RecordListView::retryRequested, this, [this] { load(); });
    // The copy button at the end of every row.
    list_->setRowAction(icons::contentCopy,
                        corvanta::tr("file_manager.document_types_management.copy_document_type"));
    connect(list_, &RecordListView::rowAction, this, [this](int row) { copyType(row); });
    auto* buttons = new QHBoxLayout;
    gallery_ = new CVButton(
        CVButtonVariant::solid,
        corvanta::tr("file_manager.document_types_management.create_document_type_template"), this);
    create_ = new CVButton(
        CVButtonVariant::solid,
        corvanta::tr("file_manager.document_types_management.create_document_type"), this);
    for (CVButton* b : {gallery_, create_}) {
        b->setAccessibleName(b->text());
        buttons->addWidget(b, 1);
    }
    connect(gallery_, &CVButton::clicked, this, [this] { openGallery(); });
    connect(create_, &CVButton::clicked, this, [this] { createType(); });
    column->addLayout(buttons);
    list_->search()->setFocus();
    showActive(true);
    load();
}

// Goes through two indexes. With types_ active, inactive, active and the active ones shown,
// rowTypes_ is {0, 2}, so row 1 is types_[2].
std::vector<BackEndDocumentTypeResult> DocumentTypesSettingsDialog::shownTypes() const {
    std::vector<BackEndDocumentTypeResult> out;
    for (int row : list_->shownRows()) out.push_back(types_[rowTypes_[row]]);
    return out;
}

void DocumentTypesSettingsDialog::showActive(bool active) {
    showActive_ = active;
    // Both buttons are set, because a click flips a checkable button: clicking the part already
    // shown would otherwise leave it unchecked.
    activeButton_->setChecked(active);
    inactiveButton_->setChecked(!active);
    activeButton_->setVariant(active ? CVButtonVariant::solid : CVButtonVariant::outlined);
    inactiveButton_->setVariant(active ? CVButtonVariant::outlined : CVButtonVariant::solid);
    redraw();
}

// rows and rowTypes_ must grow together, or a row would open another type. As rowTypes_ points
// into types_, every change of types_ needs a redraw before the next wait.
void DocumentTypesSettingsDialog::redraw() {
    const DocumentLibrariesState* registry =
        services_.libraries ? &services_.libraries->state() : nullptr;
    std::vector<RecordRow> rows;
    rowTypes_.clear();
    for (size_t i = 0; i < types_.size(); ++i) {
        const BackEndDocumentTypeResult& t = types_[i];
        if (t.isActive != showActive_) continue;
        rows.push_back(documentTypeRow(t, registry));
        rowTypes_.push_back(static_cast<int>(i));
    }
    list_->model()->setRows(std::move(rows));
}

// With loading false the list does not enter its loading state while the request runs. An
// exception at any stage becomes the list's error text.
QCoro::Task<void> DocumentTypesSettingsDialog::load(bool loading) {
    // If load 1 still waits when load 2 starts, generation_ is 2, and load 1 drops its answer
    // whichever comes first.
    const int generation = ++generation_;
    loading_ = loading;
    list_->setLoading(loading);
    QPointer<DocumentTypesSettingsDialog> self(this);
    QStringList drives;
    QStringList tenants;
    std::vector<BackEndDocumentTypeResult> types;
    QString error;
    try {
        if (!services_.backend || !services_.libraries) throw std::runtime_error("No backend");
        if (services_.permissions) {
            // Held weakly, as the cubit may go during the wait. Without it both id lists stay
            // empty and administeredTypes() keeps nothing.
            QPointer<PermissionCubit> rights(services_.permissions);
            co_await rights->run();
            // services_ is read again below, so a destroyed widget must end the load here already.
            if (!self) co_return;
            if (rights) {
                drives = rights->state().adminDriveIds;
                tenants = rights->state().adminTenantIds;
            }
        }
        QStringList asked;
        // Libraries of an administered connection are asked too, even when not administered
        // themselves: connection-wide types are accepted by tenant alone.
        for (const DocumentLibraryInfo& library : services_.libraries->state().cloudLibraries()) {
            const QString tenant = library.tenantId.value_or(QString());
            if (!drives.contains(library.lib.id) && !tenants.contains(tenant)) continue;
            if (tenantFilter_ && tenant != tenantFilter_->tenantId) continue;
            asked.append(library.lib.id);
        }
        std::optional<QStringList> tenantIds;
        if (tenantFilter_) tenantIds = QStringList{tenantFilter_->tenantId};
        types =
            co_await services_.backend->loadDocumentTypesByDocLib(asked, std::nullopt, tenantIds);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || generation != generation_) co_return;
    // After a failure types is empty, so the old rows go and the error does not stand beside them.
    types_ = administeredTypes(std::move(types), drives, tenants);
    loading_ = false;
    list_->setLoading(false);
    list_->setError(error.isEmpty()
                        ? QString()
                        : corvanta::tr("common.loading_failed") + QLatin1Char('\n') + error);
    redraw();
}

// The type is copied before the dialog opens: a load that ends meanwhile may replace types_, and
// the row would then mean another type.
QCoro::Task<void> DocumentTypesSettingsDialog::openType(int row) {
    if (row < 0 || row >= static_cast<int>(rowTypes_.size())) co_return;
    const BackEndDocumentTypeResult type = types_[rowTypes_[row]];
    QPointer<DocumentTypesSettingsDialog> self(this);
    co_await showDocumentTypeEditDialog(this, services_, type);
    if (!self) co_return;
    // The old rows go at once, so none can be opened with its values from before the edit. This
    // happens after a cancel too.
    types_.clear();
    redraw();
    co_await load();
}

QCoro::Task<void> DocumentTypesSettingsDialog::copyType(int row) {
    if (row < 0 || row >= static_cast<int>(rowTypes_.size())) co_return;
    const BackEndDocumentTypeResult type = types_[rowTypes_[row]];
    QPointer<DocumentTypesSettingsDialog> self(this);
    co_await showCopyDocumentTypeSelectionDialog(this, services_, type);
    if (self) co_await load();
}

// The list is loaded again in any case, but it enters the loading state only if the editor
// returned a stored type.
QCoro::Task<void> DocumentTypesSettingsDialog::createType() {
    QPointer<DocumentTypesSettingsDialog> self(this);
    const auto stored =
        co_await showDocumentTypeEditDialog(this, services_, BackEndDocumentTypeResult::newItem());
    if (self) co_await load(stored.has_value());
}

QCoro::Task<void> DocumentTypesSettingsDialog::openGallery() {
    QPointer<DocumentTypesSettingsDialog> self(this);
    co_await showDocumenttypeTemplateDialog(this, services_);
    if (self) co_await load();
}

// The title needs the dialog to close it, yet is built first. It gets the shared pointer shown,
// which is filled once the dialog exists.
CorvantaDialog* makeDocumentTypesSettingsDialog(QWidget* context,
                                                const DocumentTypesServices& services,
                                                std::optional<TenantInfo> tenantFilter) {
    auto* content = new DocumentTypesSettingsDialog(services, std::move(tenantFilter));
    const QString heading =
        corvanta::tr("file_manager.document_types_management.manage_document_types");
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    QWidget* title = titleWithClose(heading, shown);
    auto* dialog = new CorvantaDialog(title, content, {}, {}, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(heading);
    dialog->setMinimumWidth(700);
    // Leaves 40 pixels of the host free, up to a minimum of 760: a host 900 high gives 760, one
    // 600 high gives 560.
    if (QWidget* host = dialogHost(context))
        dialog->setMinimumHeight(std::min(760, host->height() - 40));
    return dialog;
}

// services is taken by value, so the coroutine owns a copy and does not depend on the caller's
// object during the wait.
QCoro::Task<void> showDocumentTypesSettingsDialog(QWidget* context, DocumentTypesServices services,
                                                  std::optional<TenantInfo> tenantFilter) {
    CorvantaDialog* dialog =
        makeDocumentTypesSettingsDialog(context, services, std::move(tenantFilter));
    co_await openModal(context, dialog);
}

}  // namespace corvanta
