/*
 * Lets the user edit an extended search as a form and hands the result to the search cubit. An
 * edit goes into form_ first, and rebuild() then brings the widgets in line with it; a change
 * inside a condition row is the exception and refreshes just that row and the apply button. The
 * search itself is written in submit() and clear(), which like cancel end in done(), the signal on
 * which showDocumentTypeFilterDialog() closes the surrounding dialog. A chosen type is loaded
 * again in a coroutine, whose answer reaches the form only if the dialog still exists.
 */
#include "features/smart_search/widgets/filter/document_type_filter_dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/document_type_select.h"
#include "features/file_manager/widget/search/filter/filter_editors.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "utils/backend/backend_client.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// The ids come by value, because a coroutine keeps its parameters in its own frame and a reference
// could dangle once it is suspended. Without a backend the answer is an empty list, not an error.
QCoro::Task<std::vector<BackEndDocumentTypeResult>> loadTypes(BackendClient* backend,
                                                              QStringList ids, bool active) {
    if (!backend) co_return std::vector<BackEndDocumentTypeResult>{};
    // False for `active` is passed on as no value at all, so it means "do not filter by active"
    // and not "give me the inactive ones".
    co_return co_await backend->getDocumentTypesByDocLib(
        std::move(ids), active ? std::optional(true) : std::nullopt);
}

}  // namespace

DocumentTypeSource searchDocumentTypeSource(const SmartSearchScreenServices& services) {
    return libraryDocumentTypeSource(services.libraries, services.backend);
}

// The returned source holds plain pointers to the cubit and the backend, so both must outlive it
// and whatever select it is given to.
DocumentTypeSource libraryDocumentTypeSource(Cubit<DocumentLibrariesState>& holder,
                                             BackendClient* backend) {
    DocumentTypeSource source;
    Cubit<DocumentLibrariesState>* libraries = &holder;
    // The state is read at each call, not when the source is made, so libraries that arrive later
    // are included in the next load.
    source.libraryIds = [libraries] {
        QStringList ids;
        for (const auto& library : libraries->state().myLibraries) ids << library.lib.id;
        return ids;
    };
    source.load = [backend](QStringList ids, bool active) {
        return loadTypes(backend, std::move(ids), active);
    };
    // Looks for the tenant in two steps: first by the type's own tenant id among the connections,
    // then through the library the type belongs to. A tenant id that matches no connection does
    // not end the search but falls through to the library. With neither, the answer is empty.
    source.tenantOf =
        [libraries](const BackEndDocumentTypeResult& type) -> std::optional<TenantInfo> {
        const auto& state = libraries->state();
        // Ids are compared without regard to case, so "AB12" finds a connection stored as "ab12".
        if (type.tenantId)
            for (const auto& c : state.connectionList())
                if (c.tenantId.compare(*type.tenantId, Qt::CaseInsensitive) == 0) return c;
        if (type.documentLibraryGuid)
            if (const auto library = state.getLibrary(*type.documentLibraryGuid))
                return state.tryTenantOf(*library);
        return std::nullopt;
    };
    return source;
}

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    // Plain text format matters for captions: by default a QLabel guesses, and a text that looks
    // like markup would be rendered as such.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(cvFont(CVTextStyle::smallTitle));
    return label;
}

// Titles stay in the order of the options, one for each, because the select reports its choice as
// indexes that are looked up in the same options.
QStringList orderTitles(const std::vector<BackEndOrderOperation>& options) {
    QStringList out;
    for (const auto& o : options) out << orderOperationTitle(o);
    return out;
}

// As with the sort titles, title i belongs to field i; skipping or sorting entries here would make
// the column select pick the wrong fields.
QStringList fieldTitles(const std::vector<BackEndcustomFieldResult>& fields) {
    QStringList out;
    for (const auto& f : fields) out << corvanta::tr(f.customFieldName);
    return out;
}

}  // namespace

DocumentTypeFilterDialog::DocumentTypeFilterDialog(const SmartSearchScreenServices& services,
                                                   QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("documentTypeFilterDialog"));
    // Wide enough for a condition row to show its chosen value beside the field and operator.
    setMinimumWidth(820);
    // Tall enough for its parts on the program's smallest window; on a lower one the body
    // scrolls.
    setMinimumHeight(520);
    form_ = smart_search::DocumentTypeFilterForm::open(services_.search.state().activeSearchView);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Everything but the buttons scrolls as one, so that no part runs past the dialog's edge on
    // a small window; each part keeps the height it needs.
    auto* bodyScroll = new QScrollArea(this);
    bodyScroll->setObjectName(QStringLiteral("extendedSearchBody"));
    bodyScroll->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area stretch the body to its own width. With the horizontal bar off there
    // would be no way to reach a part that ran out at the side.
    bodyScroll->setWidgetResizable(true);
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 8, 0);
    bodyColumn->setSpacing(12);
    bodyScroll->setWidget(body);
    // The stretch gives the scroll area all spare height, while the button row added to the same
    // column later stays in view below it.
    column->addWidget(bodyScroll, 1);

    DocumentTypeSelect::Settings settings;
    settings.selected = form_.documentType;
    settings.enabled = true;
    settings.required = false;
    QPointer<DocumentTypeFilterDialog> self(this);
    // The guard turns a late report into nothing once the dialog is gone. An empty choice is
    // ignored too, so the form keeps the type it has.
    settings.onChanged = [self](const std::optional<BackEndDocumentTypeResult>& type) {
        if (self && type) self->chooseType(*type);
    };
    typeSelect_ =
        new DocumentTypeSelect(std::move(settings), searchDocumentTypeSource(services_), body);
    typeSelect_->setObjectName(QStringLiteral("documentTypeSelect"));
    bodyColumn->addWidget(typeSelect_);

    // The selects' fields carry their labels, on screen and to the accessibility tree.
    SearchMultiDropdownOptions sortOptions;
    sortOptions.label = corvanta::tr("common.sorted_by");
    sortOptions.clock = &services_.clock;
    // Created without items or selection; rebuild() at the end of the constructor fills this
    // select, the order list and the column select from the form.
    sortSelect_ = new CorvantaSearchMultiDropdown({}, {}, std::move(sortOptions), body);
    sortSelect_->setObjectName(QStringLiteral("sortedBySelect"));
    sortSelect_->setAccessibleName(corvanta::tr("common.sorted_by"));
    connect(sortSelect_, &CorvantaSearchMultiDropdown::changed, this,
            [this](std::vector<int> indexes) {
                QStringList keys;
                // The indexes refer to the options listed by the last rebuild(). One outside the
                // present options is dropped instead of read past the end.
                for (int i : indexes)
                    if (i >= 0 && i < int(form_.orderOperationOptions.size()))
                        keys << form_.orderOperationOptions[std::size_t(i)].keyName;
                form_.setSelectedOrderKeys(keys);
                rebuild();
            });
    bodyColumn->addWidget(sortSelect_);

    orderArea_ = new QWidget(body);
    auto* orderColumn = new QVBoxLayout(orderArea_);
    orderColumn->setContentsMargins(0, 0, 0, 0);
    orderColumn->addWidget(caption(corvanta::tr("common.prioritization"), orderArea_));
    orderList_ = new OrderOperationList({}, orderArea_);
    orderList_->setObjectName(QStringLiteral("orderOperationList"));
    orderList_->setAccessibleName(corvanta::tr("common.prioritization"));
    connect(orderList_, &OrderOperationList::reordered, this, [this](int from, int to) {
        form_.moveOrderKey(from, to);
        rebuild();
    });
    connect(orderList_, &OrderOperationList::changed, this,
            [this](const BackEndOrderOperation& order) {
                form_.changeOrderKey(order);
                rebuild();
            });
    orderColumn->addWidget(orderList_);
    bodyColumn->addWidget(orderArea_);

    // The conditions under their own caption, apart from the sort keys above them.
    conditionsCaption_ = caption(corvanta::tr("common.filtering"), body);
    bodyColumn->addWidget(conditionsCaption_);
    conditionsArea_ = new QWidget(body);
    conditionsLayout_ = new QVBoxLayout(conditionsArea_);
    conditionsLayout_->setContentsMargins(0, 0, 0, 0);
    // This stretch has to stay the last item of the layout: rebuild() counts on it when it inserts
    // rows just before the end.
    conditionsLayout_->addStretch(1);
    bodyColumn->addWidget(conditionsArea_);

    add_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.add_filter"), body);
    add_->setObjectName(QStringLiteral("addFilter"));
    add_->setAccessibleName(corvanta::tr("common.add_filter"));
    connect(add_, &QAbstractButton::clicked, this, [this] {
        form_.addCondition();
        rebuild();
    });
    bodyColumn->addWidget(add_, 0, Qt::AlignLeft);

    SearchMultiDropdownOptions columnOptions;
    columnOptions.label = corvanta::tr("common.aditional_columns");
    columnOptions.clock = &services_.clock;
    columnSelect_ = new CorvantaSearchMultiDropdown({}, {}, std::move(columnOptions), body);
    columnSelect_->setObjectName(QStringLiteral("additionalColumnsSelect"));
    columnSelect_->setAccessibleName(corvanta::tr("common.aditional_columns"));
    connect(columnSelect_, &CorvantaSearchMultiDropdown::changed, this,
            [this](std::vector<int> indexes) {
                // Must be the same list, in the same order, that rebuild() gave to the select,
                // since the indexes are positions in it.
                const auto fields = form_.fields();
                std::vector<BackEndcustomFieldResult> chosen;
                for (int i : indexes)
                    if (i >= 0 && i < int(fields.size())) chosen.push_back(fields[std::size_t(i)]);
                form_.additionalColumns = std::move(chosen);
                rebuild();
            });
    bodyColumn->addWidget(columnSelect_);
    bodyColumn->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    clear_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.clear_filter"), this);
    clear_->setObjectName(QStringLiteral("clearFilter"));
    clear_->setAccessibleName(corvanta::tr("common.clear_filter"));
    clear_->setColor(cvThemeOf(this).colorScheme.error);
    connect(clear_, &QAbstractButton::clicked, this, [this] { clear(); });
    cancel_ = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAccessibleName(corvanta::tr("common.cancel"));
    // Leaves by the same signal as apply and clear, but without touching the search, so the edits
    // are dropped along with form_.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { Q_EMIT done(); });
    apply_ = new CVButton(CVButtonVariant::solid, corvanta::tr("common.apply"), this);
    apply_->setObjectName(QStringLiteral("apply"));
    apply_->setAccessibleName(corvanta::tr("common.apply"));
    connect(apply_, &QAbstractButton::clicked, this, [this] { submit(); });
    actions->addWidget(clear_);
    actions->addWidget(cancel_);
    actions->addWidget(apply_);
    column->addLayout(actions);

    rebuild();
    // Nobody awaits the task: a QCoro task starts at once and runs on without its handle. The
    // dialog thus shows what the form already knows while the complete record is loading.
    reloadDocumentType();
}

// Finds the rows among the direct children of the area, so a row that rebuild() has taken out but
// not yet deleted is no longer listed.
QList<QWidget*> DocumentTypeFilterDialog::conditionRows() const {
    QList<QWidget*> out;
    for (auto* row :
         conditionsArea_->findChildren<FilterOperation*>(QString(), Qt::FindDirectChildrenOnly))
        out << row;
    return out;
}

void DocumentTypeFilterDialog::chooseType(const BackEndDocumentTypeResult& type) {
    form_.chooseType(type);
    rebuild();
    reloadDocumentType();
}

// Fetches the complete record of the chosen type and merges it into the form. Does nothing without
// a type, without an id on it or without a loader in the services.
QCoro::Task<void> DocumentTypeFilterDialog::reloadDocumentType() {
    if (!form_.documentType || !form_.documentType->documentTypeId || !services_.documentTypesByIds)
        co_return;
    // Id and tenant are copied before the wait, because the user may choose another type
    // meanwhile. applyReload() then gets the id that was asked for, not the one now in the form.
    const int id = *form_.documentType->documentTypeId;
    const auto tenant = form_.documentType->tenantId;
    QPointer<DocumentTypeFilterDialog> self(this);
    std::vector<BackEndDocumentTypeResult> answer;
    try {
        std::vector<int> ids{id};
        answer = co_await services_.documentTypesByIds(std::move(ids), tenant);
    } catch (const std::exception&) {
        // A failed load counts as an empty answer: it still goes through applyReload() and
        // rebuild(), and no exception leaves the unawaited task.
        answer.clear();
    }
    // A dialog closed meanwhile is not touched.
    if (!self) co_return;
    form_.applyReload(id, answer);
    rebuild();
}

// Brings the widgets in line with form_. It runs after most edits, so it reuses what it can, above
// all the condition rows, which would lose the focus and the text being typed if they were
// replaced.
void DocumentTypeFilterDialog::rebuild() {
    const bool typed = form_.documentType.has_value();
    // Sort keys.
    std::vector<int> chosenOrders;
    // The outer loop runs over the chosen keys, so the indexes come in order of priority: with
    // options a, b, c and the chosen keys c, a the result is 2, 0. A key without an option gives
    // no index.
    for (const QString& key : form_.selectedOrderKeys)
        for (std::size_t i = 0; i < form_.orderOperationOptions.size(); ++i)
            if (form_.orderOperationOptions[i].keyName == key) chosenOrders.push_back(int(i));
    sortSelect_->setItems(orderTitles(form_.orderOperationOptions));
    // Set after the items, because the indexes are positions in the new list.
    sortSelect_->setSelected(chosenOrders);
    sortSelect_->setEnabled(typed);
    const auto selected = form_.selectOrderOperations();
    orderArea_->setVisible(!selected.empty());
    orderList_->setOrders(selected);

    // Condition rows: kept while their count stays, so that typing goes on.
    conditionsCaption_->setVisible(!form_.filterOperations.empty());
    const auto fields = form_.fieldsByName();
    QList<FilterOperation*> rows =
        conditionsArea_->findChildren<FilterOperation*>(QString(), Qt::FindDirectChildrenOnly);
    if (rows.size() != qsizetype(form_.filterOperations.size())) {
        // Out of the area at once, so that a second rebuild before the deletion counts right.
        for (auto* row : rows) {
            row->setParent(nullptr);
            // Deleted later and not at once, so that a row with an event still under way is not
            // destroyed beneath it.
            row->deleteLater();
        }
        rows.clear();
        for (std::size_t i = 0; i < form_.filterOperations.size(); ++i) {
            FilterOperationOptions options;
            options.customFields = fields;
            // Known only at creation. Since a change of count makes all rows anew, removing the
            // first condition turns the former second one into a proper first row.
            options.firstRow = i == 0;
            options.clock = &services_.clock;
            auto* row = new FilterOperation(form_.filterOperations[i], options, conditionsArea_);
            row->setObjectName(QStringLiteral("condition%1").arg(i));
            // The handlers keep this position for the life of the row. When condition 0 of three
            // is removed, the next rebuild() makes two new rows with the indexes 0 and 1.
            const int index = int(i);
            connect(row, &FilterOperation::changed, this,
                    [this, index, row](const BackEndFilterOperation& next) {
                        // No rebuild() here: the other rows do not depend on this change, and the
                        // row being edited stays in place. What does depend on it is whether the
                        // form can be applied.
                        form_.setCondition(index, next);
                        row->setCondition(next);
                        apply_->setEnabled(form_.filterIsValid());
                    });
            connect(row, &FilterOperation::deleteRequested, this, [this, index] {
                form_.removeCondition(index);
                // Not inside the row's own signal.
                QMetaObject::invokeMethod(
                    this, [this] { rebuild(); }, Qt::QueuedConnection);
            });
            // Inserts before the closing stretch: with two rows present the count is 3, so the new
            // row goes to position 2 and the rows keep the order of the conditions.
            conditionsLayout_->insertWidget(conditionsLayout_->count() - 1, row);
        }
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The fields are replaced before the condition, so that the condition is set against
            // the fields of the present type.
            rows[i]->setCustomFields(fields);
            rows[i]->setCondition(form_.filterOperations[std::size_t(i)]);
        }
    }
    add_->setEnabled(form_.canAddCondition());

    // Extra columns.
    const auto allFields = form_.fields();
    std::vector<int> chosenColumns;
    // Here the outer loop runs over the fields, since extra columns have no priority: for field
    // ids 4, 7, 9 and the columns 9, 4 the indexes are 0, 2.
    for (std::size_t i = 0; i < allFields.size(); ++i)
        for (const auto& c : form_.additionalColumns)
            if (c.customFieldId == allFields[i].customFieldId) chosenColumns.push_back(int(i));
    columnSelect_->setItems(fieldTitles(allFields));
    columnSelect_->setSelected(chosenColumns);
    columnSelect_->setEnabled(typed);

    clear_->setEnabled(typed);
    // The same test guards submit(), so the button and the method agree on when the form can be
    // applied.
    apply_->setEnabled(form_.filterIsValid());
}

// Checks validity again because it is public and can be called without the button. Reading
// documentType below relies on filterIsValid() being false while no type is chosen.
void DocumentTypeFilterDialog::submit() {
    if (!form_.filterIsValid()) return;
    services_.search.setExtendedSearch(
        {*form_.documentType}, form_.filterOperations, form_.selectOrderOperations(),
        form_.additionalColumns, form_.submitLibraries(services_.libraries.state().myLibraries));
    Q_EMIT done();
}

// Replaces the extended search by empty lists of types, conditions and sort keys, then closes.
// Without a chosen type it neither changes the search nor closes the dialog.
void DocumentTypeFilterDialog::clear() {
    if (!form_.documentType) return;
    services_.search.setExtendedSearch({}, {}, {});
    Q_EMIT done();
}

// The body keeps a reference to `services`, so the services must live until the dialog has closed,
// not just until this call first suspends.
QCoro::Task<void> showDocumentTypeFilterDialog(QWidget* context,
                                               const SmartSearchScreenServices& services) {
    auto* body = new DocumentTypeFilterDialog(services);
    auto* title = new QLabel(corvanta::tr("common.extended_search"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(cvFont(CVTextStyle::mediumTitle));
    auto* dialog = new CorvantaDialog(title, body, {}, {}, context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("extendedSearchDialog"));
    dialog->setDismissible(false);
    dialog->setAccessibleName(corvanta::tr("common.extended_search"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the window that the dialog is parented to, and not the whole application.
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<CorvantaDialog> guard(dialog);
    // The dialog deletes itself on closing, so the handler goes through a guarded pointer, and a
    // done() that arrives after that has no effect.
    QObject::connect(body, &DocumentTypeFilterDialog::done, dialog, [guard] {
        if (guard) guard->accept();
    });
    // open() returns at once, unlike exec() with its nested event loop; the wait is the co_await
    // that follows.
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace corvanta
