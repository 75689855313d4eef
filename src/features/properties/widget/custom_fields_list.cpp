// The custom-field grid shared by the properties dialog and smart upload.
#include "features/properties/widget/custom_fields_list.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/form.h"
#include "corvanta_ui/formats.h"
#include "corvanta_ui/icon_cache.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "utils/clock.h"
#include "utils/cubit.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Builds the form fields for the custom fields a holder describes and keeps form and holder in
// step. build() reads the holder's shape, sorts the fields into groups and rows and has
// makeField() create each one; edits go back to the holder under the field's key. Change reports
// arrive in follow(), which schedules a rebuild when the shape differs and otherwise lets
// syncValues() copy changed values into the form. The syncing_ flag keeps those copies from being
// reported back as edits. Empty required fields are marked only after a delay, and again when the
// holder's marking scope changes.
constexpr char16_t kMoreVertGlyph = 0xe5d4;
constexpr char16_t kFileCopyGlyph = 0xe173;

// The same key names the value in the form and in the holder and the field's widget, for example
// "cf_12" for id 12.
QString gridFieldKey(int id) {
    return QStringLiteral("cf_") + QString::number(id);
}

// A value as its field holds it: flags as "true"/"false", date-times in the stored text form, a
// chosen library by its id; none for no value or an empty text.
std::optional<QString> gridFormText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    // syncValues() compares two values through this text, so a flag true and the text "true" count
    // as equal. A string list of a and b becomes "a,b".
    QString text;
    if (value.metaType().id() == QMetaType::Bool)
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.metaType().id() == QMetaType::QDateTime)
        text = dateTimeTextForm(value.toDateTime());
    else if (value.userType() == qMetaTypeId<LibrarySelectionItem>())
        text = value.value<LibrarySelectionItem>().id1;
    else if (value.metaType().id() == QMetaType::QStringList)
        text = value.toStringList().join(QLatin1Char(','));
    else
        text = value.toString();
    // A field emptied by hand and a field that never had a value thus compare as equal.
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The people of a repository whose names hold the text, each with the repository's library.
QCoro::Task<std::vector<FileUser>> gridPeople(std::shared_ptr<IFileManagerRepository> repository,
                                              std::optional<FileManagerFile> document,
                                              QString text) {
    // The parameters are taken by value because the coroutine goes on after its caller has
    // returned; references could dangle once it has been suspended.
    if (text.isEmpty()) co_return std::vector<FileUser>{};
    std::vector<FileUser> people;
    try {
        people = co_await repository->searchUsers(text, std::move(document));
    } catch (const PeopleSearchNeedsDocumentError&) {
        throw;  // the field says so
    } catch (const std::exception&) {
        // Any other failure looks like a search without hits, so typing goes on undisturbed.
        co_return std::vector<FileUser>{};
    }
    for (auto& p : people) p.driveId = repository->driveId();
    co_return people;
}

// Earlier values of a field; only the newest question of the grid is answered.
QCoro::Task<std::vector<BackEndTagSuggestion>> gridSuggestions(
    QPointer<QObject> guard, quint64* newest, CustomFieldsHolder::Suggestions ask, int field,
    int docType, QString typed, std::optional<QString> tenant, QString drive, bool library) {
    // The counter belongs to the list and is shared by its fields, so a question from one field
    // also outdates a pending one from another.
    const quint64 request = ++*newest;
    // A library field without a library asks with the typed library's id.
    std::optional<QString> libraryId =
        drive.isEmpty() ? (library ? std::optional(typed) : std::nullopt) : std::optional(drive);
    std::vector<BackEndTagSuggestion> answer;
    try {
        answer = co_await ask(field, docType, typed, tenant, libraryId);
    } catch (const std::exception&) {
        co_return std::vector<BackEndTagSuggestion>{};
    }
    // With questions 4 and 5 under way, the answer to 4 finds the counter at 5 and is dropped. The
    // guard is tested first because the counter lives inside the guarded list and is gone with it.
    if (!guard || request != *newest) co_return std::vector<BackEndTagSuggestion>{};
    co_return answer;
}

}  // namespace

// Fields are sorted by their order and then placed by position, two to a row, while the highest
// order sets the number of rows. Orders 0, 1 and 2 give (4 / 2) = 2 rows, the second with an empty
// right cell. Orders 0, 1 and 5 give 3 rows: the third field moves up beside the gap into row two,
// and the last row is empty.
std::vector<std::pair<const BackEndCustomFieldOrder*, const BackEndCustomFieldOrder*>> fieldGrid(
    const std::vector<const BackEndCustomFieldOrder*>& groupFields) {
    std::vector<const BackEndCustomFieldOrder*> sorted = groupFields;
    // Stable, so fields with the same order keep the sequence they came in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->order < b->order; });
    int highest = -1;
    for (const auto* f : sorted) highest = std::max(highest, f->order);
    const int rows = sorted.empty() ? 0 : (highest + 2) / 2;
    std::vector<std::pair<const BackEndCustomFieldOrder*, const BackEndCustomFieldOrder*>> grid;
    for (int i = 0; i < rows; ++i) {
        // Positions past the end give null, which build() skips.
        const auto at = [&](std::size_t p) { return p < sorted.size() ? sorted[p] : nullptr; };
        grid.emplace_back(at(std::size_t(2 * i)), at(std::size_t(2 * i + 1)));
    }
    return grid;
}

// A field managed by the workflow is locked in any case; a library field only when the caller asks
// for it.
bool fieldReadOnly(const BackEndCustomFieldOrder& order, bool libraryFieldsReadOnly) {
    if (order.workflowManaged) return true;
    return libraryFieldsReadOnly &&
           order.customField.typeNumber == int(AutoFormFieldType::librarySelection);
}

// Either the type's name or its number is enough to choose the conversion. A number or date that
// cannot be read gives an invalid value, so the field starts empty instead of showing text it
// cannot hold.
QVariant predictedFieldValue(const BackEndcustomFieldResult& field, const QString& predicted) {
    const QString type = field.type.toUpper();
    const auto kind = autoFormFieldTypeOf(field.typeNumber);
    if (type == QLatin1String("DOUBLE") || kind == AutoFormFieldType::doubleNumber) {
        QString text = predicted.trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QVariant(QString::number(number, 'f', 2)) : QVariant();
    }
    if (type == QLatin1String("DATE") || type == QLatin1String("DATETIME") ||
        kind == AutoFormFieldType::date || kind == AutoFormFieldType::dateTime) {
        const QDateTime at = QDateTime::fromString(predicted.trimmed(), Qt::ISODate);
        return at.isValid() ? QVariant(at) : QVariant();
    }
    return predicted;
}

CustomFieldsList::CustomFieldsList(std::unique_ptr<CustomFieldsHolder> holder, QWidget* parent)
    : QWidget(parent), holder_(std::move(holder)) {
    setObjectName(QStringLiteral("customFieldsList"));
    form_ = holder_->form();
    // A form from the holder is used as it is; otherwise the list makes one and owns it as its
    // child.
    if (!form_) form_ = new CVForm(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    if (Clock* clock = holder_->clock()) validation_ = clock->createTimer();
    // The first build runs before the connection below, so reports raised while it runs do not
    // reach follow().
    build();
    connect(&holder_->changes(), &CubitBase::changed, this, &CustomFieldsList::follow);
    // Must be set before the call below, which does nothing without a scope.
    validationScope_ = holder_->markingScope();
    scheduleValidation();
}

CustomFieldsList::~CustomFieldsList() = default;

void CustomFieldsList::follow() {
    // Another type or item marks its empty required fields anew.
    const std::optional<QString> scope = holder_->markingScope();
    if (scope != validationScope_) {
        validationScope_ = scope;
        // Until the delay has passed again, syncValues() and build() leave the fields unmarked.
        validated_ = false;
        scheduleValidation();
    }
    if (holder_->shape() != shape_) {
        // Several reports before the timer fires end in one rebuild, which loses nothing because
        // build() reads the holder's shape only when it runs.
        if (rebuildPending_) return;
        rebuildPending_ = true;
        // Not inside the report of a field that the rebuild replaces.
        QPointer<CustomFieldsList> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            self->rebuildPending_ = false;
            self->build();
        });
        // Values are not synced here, as the pending build() does that at its end.
        return;
    }
    // With an unchanged shape, loading only locks the fields that are there.
    if (grid_) grid_->setEnabled(!holder_->loading());
    syncValues();
}

// Without a scope nothing is marked. The wait runs on the holder's clock if there is one, else on
// a Qt timer bound to this list, which does not fire once the list is destroyed.
void CustomFieldsList::scheduleValidation() {
    if (!validationScope_) return;
    const auto run = [this] {
        // From here on, values synced later and fields made by a rebuild are validated at once.
        validated_ = true;
        form_->validate();
    };
    if (validation_)
        validation_->start(std::chrono::milliseconds(kValidateAfterMs), false, run);
    else
        QTimer::singleShot(kValidateAfterMs, this, run);
}

// Copies the holder's values into the form, but only for fields of the current grid whose text
// differs, so fields that already agree are not written to. A holder that does not follow values
// keeps whatever its form shows.
void CustomFieldsList::syncValues() {
    if (!holder_->followsValues()) return;
    const QVariantMap values = holder_->values();
    // Read without building the rows not built yet: their values stand in the form.
    const QVariantMap shown = form_->instantValue();
    // While this is set, the callbacks made in makeField() drop what they are told. Without it
    // each copied value would go back to the holder as an edit by the user.
    syncing_ = true;
    for (const auto& [id, widget] : fields_) {
        const QString key = gridFieldKey(id);
        const std::optional<QString> held = gridFormText(values.value(key));
        if (!shown.contains(key) || gridFormText(shown.value(key)) == held) continue;
        // An invalid value clears the field.
        form_->setFieldValue(key, held ? QVariant(*held) : QVariant());
        if (validated_)
            if (CVFormField* field = form_->field(key)) field->validate();
    }
    syncing_ = false;
}

// None stands both for an id without a field in this grid and for a field that is empty.
std::optional<QString> CustomFieldsList::shownValue(int customFieldId) const {
    if (!fields_.count(customFieldId)) return std::nullopt;
    CVFormField* field = form_->field(gridFieldKey(customFieldId));
    return field ? gridFormText(field->value()) : std::nullopt;
}

QWidget* CustomFieldsList::fieldWidget(int customFieldId) const {
    const auto it = fields_.find(customFieldId);
    return it == fields_.end() ? nullptr : it->second;
}

// The button exists only when the shape offers defaults for all files; otherwise this gives null.
QWidget* CustomFieldsList::defaultForAllButton(int customFieldId) const {
    const auto it = menus_.find(customFieldId);
    return it == menus_.end() ? nullptr : it->second;
}

void CustomFieldsList::clearGrid() {
    // Both maps hold plain pointers to widgets inside the grid, so they are emptied before the
    // grid goes.
    fields_.clear();
    menus_.clear();
    if (!grid_) return;
    column_->removeWidget(grid_);
    // Deletion waits for the event loop, so the old grid is hidden at once to keep it from showing
    // beside the new one.
    grid_->hide();
    grid_->deleteLater();
    grid_ = nullptr;
}

void CustomFieldsList::build() {
    // A field that had the focus has it again once made anew: a rebuild while the user clicked
    // into it (values or predictions arriving) must not drop what they type next.
    std::optional<int> focused;
    // This has to come before clearGrid(), which empties fields_ and hides the widget that has the
    // focus.
    if (QWidget* now = QApplication::focusWidget())
        for (const auto& [id, field] : fields_)
            if (field == now || field->isAncestorOf(now)) focused = id;
    // The shape is kept as a member because follow() compares against it and the field pointers
    // collected below point into it. It must not be replaced while the fields are being made.
    shape_ = holder_->shape();
    const Shape& s = shape_;
    clearGrid();
    grid_ = new QWidget(this);
    grid_->setObjectName(QStringLiteral("customFieldsGrid"));
    column_->addWidget(grid_);
    auto* column = new QVBoxLayout(grid_);
    column->setContentsMargins(0, 0, 0, 0);
    if (s.valuesError) {
        // A failed load never shows as "no values": typing would overwrite what is stored.
        auto* error = new QLabel(corvanta::tr("properties.values_not_loaded"), grid_);
        error->setObjectName(QStringLiteral("valuesError"));
        error->setWordWrap(true);
        column->addWidget(error);
        auto* retry =
            new CVButton(CVButtonVariant::outlined, corvanta::tr("properties.retry"), grid_);
        retry->setObjectName(QStringLiteral("retryValues"));
        retry->setAccessibleName(corvanta::tr("properties.retry"));
        CustomFieldsHolder* holder = holder_.get();
        connect(retry, &CVButton::clicked, this, [holder] { holder->retry(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        // No fields are made and fieldsReady() is not called, so the holder is not told of a grid
        // that shows only the error.
        return;
    }
    if (!s.customFields) return;
    std::vector<BackEndTagsGroup> groups =
        s.docType ? s.docType->tagGroups : std::vector<BackEndTagsGroup>{};
    // Fields that name no group need a place, so a nameless group without a guid is added when no
    // group has order 0.
    if (std::none_of(groups.begin(), groups.end(), [](const auto& g) { return g.order == 0; }))
        groups.insert(groups.begin(), BackEndTagsGroup{std::nullopt, std::nullopt, 0});
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    const QVariantMap values = holder_->values();
    QWidget* previous = nullptr;
    for (const BackEndTagsGroup& group : groups) {
        std::vector<const BackEndCustomFieldOrder*> members;
        for (const auto& order : *s.customFields) {
            // A field belongs to the group with its guid, or without one to a group that has none.
            // A field whose guid matches no group goes to the group of order 0 if that one has no
            // guid.
            const bool inGroup =
                order.groupGuid ? order.groupGuid == group.guid : !group.guid.has_value();
            const bool known = std::any_of(groups.begin(), groups.end(), [&](const auto& g) {
                return g.guid && order.groupGuid == g.guid;
            });
            if (inGroup || (!known && !group.guid && group.order == 0 && order.groupGuid))
                members.push_back(&order);
        }
        if (group.name && !group.name->isEmpty()) {
            auto* title = new QLabel(*group.name, grid_);
            title->setObjectName(QStringLiteral("customFieldsGroup"));
            // QLabel would otherwise guess the format and could render a name that looks like
            // markup.
            title->setTextFormat(Qt::PlainText);
            QFont f = title->font();
            f.setPixelSize(18);
            f.setWeight(QFont::Medium);
            title->setFont(f);
            column->addWidget(title);
        }
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        int row = 0;
        for (const auto& [a, b] : fieldGrid(members)) {
            int cell = 0;
            for (const BackEndCustomFieldOrder* order : {a, b}) {
                // The wide layout puts a pair side by side. On mobile there is one column and each
                // pair takes two rows: the pair of row 1 lands in rows 2 and 3.
                const int r = s.isMobile ? row * 2 + cell : row;
                const int c = s.isMobile ? 0 : cell;
                ++cell;
                // The cell was already counted, so a skipped left field does not pull its partner
                // into the left column.
                if (!order || !order->customField.customFieldId) continue;
                QWidget* box = makeField(*order, values);
                grid->addWidget(box, r, c, Qt::AlignTop);
                QWidget* field = fields_[*order->customField.customFieldId];
                // The chain runs across groups and follows the order in which the fields are
                // placed, whatever order their widgets were created in.
                if (previous) setTabOrder(previous, field);
                previous = field;
            }
            ++row;
        }
        column->addLayout(grid);
    }
    grid_->setEnabled(!holder_->loading());
    // Values that changed since the fields were made (none as a rule) show as well.
    syncValues();
    // New fields carry no marks, so marks shown before the rebuild are made again.
    if (validated_) form_->validate();
    // Comes after setEnabled(), because a disabled widget does not take the focus. While the
    // holder is loading, the focus is therefore not restored.
    if (focused) refocus(*focused);
    holder_->fieldsReady();
}

void CustomFieldsList::refocus(int customFieldId) {
    const auto it = fields_.find(customFieldId);
    if (it == fields_.end()) return;
    QWidget* target = nullptr;
    // The field is a container, so the first child that takes focus by click is looked for. The
    // bit test also matches strong and wheel focus, which include click focus, but not focus by
    // tab alone.
    for (QWidget* w : it->second->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::ClickFocus) {
            target = w;
            break;
        }
    if (!target) target = it->second;
    target->setFocus(Qt::OtherFocusReason);
}

// Needs an order with a custom field id, which build() checks. Returns the box to place in the
// grid and enters the field in fields_, and its menu button, if there is one, in menus_.
QWidget* CustomFieldsList::makeField(const BackEndCustomFieldOrder& order,
                                     const QVariantMap& values) {
    const Shape& s = shape_;
    const int id = *order.customField.customFieldId;
    const QString key = gridFieldKey(id);
    AutoFormBuilderSettings settings;
    // A type number outside the known range is moved to the nearest end, so the cast gives a kind
    // within it.
    settings.type =
        AutoFormFieldType(std::clamp(order.customField.typeNumber, 0, kAutoFormFieldTypeCount - 1));
    settings.name = key;
    settings.label = order.customField.customFieldName;
    settings.readOnly = fieldReadOnly(order, s.libraryFieldsReadOnly);
    // The held value; else what was predicted for the field.
    QVariant initial = values.value(key);
    if (isMissingValue(initial) && s.predictions && s.predictions->contains(id))
        initial = predictedFieldValue(order.customField, s.predictions->value(id));
    settings.initialValue = initial;
    settings.required = order.required;
    settings.autovalidateMode = AutovalidateMode::onUserInteraction;
    settings.info = order.customField.info.value_or(QString());
    settings.dateFormat =
        order.dateFormat
            ? BackEndCustomFieldOrder::getDateFormat(order.dateFormat, false).value_or(QString())
            : QString();
    settings.customField = order.customField;
    if (order.customField.dropdownItems) settings.dropdownItems = *order.customField.dropdownItems;
    settings.libraryItems = s.libraryItems;
    settings.additionalTenantIds = s.additionalTenants;
    CustomFieldsHolder* holder = holder_.get();
    QPointer<CustomFieldsList> list(this);
    // The holder is owned by the list, so the list is tested before the holder is used.
    settings.onChanged = [holder, key, list](const QVariant& value) {
        // What the holder itself put into the field is no edit.
        if (!list || list->syncing_) return;
        holder->valueChanged(key, value);
    };
    // Clearing is reported as an invalid value, under the same rule for the holder's own changes.
    settings.onClear = [holder, key, list] {
        if (list && !list->syncing_) holder->valueChanged(key, QVariant());
    };
    // Only fields that save their history and library fields offer suggestions, and only when the
    // document type has an id and the holder supplies the callback.
    const bool suggests = order.saveHistory || settings.type == AutoFormFieldType::librarySelection;
    const bool typed = s.docType && s.docType->documentTypeId;
    const int typeId = typed ? *s.docType->documentTypeId : 0;
    if (CustomFieldsHolder::Suggestions ask = holder_->suggestions(); suggests && typed && ask) {
        const std::optional<QString> tenant = s.tenantId;
        const QString drive = s.docLibId.value_or(QString());
        const bool library = settings.type == AutoFormFieldType::librarySelection;
        quint64* newest = &suggestionRequest_;
        QPointer<QObject> guard(this);
        settings.suggestionsCallback = [guard, newest, ask, id, type = typeId, tenant, drive,
                                        library](QString text) {
            return gridSuggestions(guard, newest, ask, id, type, std::move(text), tenant, drive,
                                   library);
        };
        settings.onSuggestionSelected = [holder, key](const BackEndTagSuggestion& chosen) {
            holder->suggestionChosen(key, chosen);
        };
    }
    settings.photos = holder_->photos();
    // The document is asked for now, when the field is made, and copied into the callback; later
    // searches use that copy. Without a repository the field gets no people search.
    if (auto repo = s.repo)
        settings.searchUsers = [repo, document = holder_->peopleDocument()](QString text) {
            return gridPeople(repo, document, std::move(text));
        };
    // The check box and the choice show their own names.
    const bool captioned =
        settings.type != AutoFormFieldType::boolean && settings.type != AutoFormFieldType::select;
    auto* box = new QWidget(grid_);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(2);
    if (captioned) {
        // The field's name stays in sight once it holds a value.
        auto* caption = new QLabel(order.customField.customFieldName, box);
        caption->setObjectName(key + QStringLiteral("Caption"));
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(cvFont(CVTextStyle::smallBody));
        QPalette hint = caption->palette();
        hint.setColor(QPalette::WindowText, cvThemeOf(this).hint);
        caption->setPalette(hint);
        boxColumn->addWidget(caption);
    }
    // The settings are moved away here, which is why captioned was worked out beforehand; below,
    // only order and the shape are read.
    auto* field = new AutoFormBuilderField(form_, std::move(settings), box, holder_->clock());
    field->setObjectName(key);
    field->setAccessibleName(order.customField.customFieldName);
    // build() looks the field up here right after this call to set the tab order.
    fields_[id] = field;
    if (!s.defaultForAll) {
        boxColumn->addWidget(field);
        return box;
    }
    // A batch: the field's value goes to the other files from its menu.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(field, 1);
    auto* more = new CVButton(CVButtonVariant::text, box);
    more->setChildGlyph(kMoreVertGlyph);
    more->setObjectName(key + QStringLiteral("Menu"));
    more->setAccessibleName(corvanta::tr("common.more_items") + QLatin1Char(' ') +
                            order.customField.customFieldName);
    more->setToolTip(corvanta::tr("common.more_items"));
    line->addWidget(more, 0, Qt::AlignTop);
    boxColumn->addLayout(line);
    menus_[id] = more;
    CVForm* form = form_;
    // Each click makes a new menu that deletes itself on closing. popup() returns at once, so the
    // actions run after this handler has ended and capture what they need by value.
    connect(more, &CVButton::clicked, this, [holder, form, id, key, more] {
        auto* menu = new QMenu(more);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto offer = [&](const char* text, bool overwrite) {
            QAction* action = menu->addAction(corvanta::tr(text));
            if (overwrite)
                action->setIcon(cv::materialQIcon(kFileCopyGlyph, 18,
                                                  more->palette().color(QPalette::ButtonText)));
            QObject::connect(action, &QAction::triggered, more, [holder, form, id, key, overwrite] {
                // Read when the entry is chosen, not when the menu opens. A field without a value
                // passes on an empty text instead of an invalid value.
                const QVariant value = form->instantValue().value(key);
                holder->defaultForAll(id, value.isValid() ? value : QVariant(QString()), overwrite);
            });
        };
        offer("file_manager.smart_upload.default_for_all", true);
        offer("file_manager.smart_upload.default_for_all_empty", false);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    return box;
}

}  // namespace corvanta
