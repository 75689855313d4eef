// The details pane: the property rows and the custom-field grid.
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/form.h"
#include "corvanta_ui/formats.h"
#include "features/file_manager/utils/file_size_format.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/properties/widget/properties_parts.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr char16_t kCopyGlyph = 0xe14d;

QString shownDate(const QDateTime& value) {
    return value.isValid() ? value.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                           : QString();
}

constexpr double kPropertyAvatarRadius = 12;

// The people rows show avatars; the other rows their text.
QWidget* propertyControl(const QString& label, const PropertiesViewState& s,
                         AvatarPhotoCache* photos) {
    const QString library = s.docLibId.value_or(QString());
    const auto user = [&](const BoxedOptional<FileUser>& u) -> QWidget* {
        if (!u) return new QWidget;
        QWidget* avatar = makeUserAvatar(std::optional<FileUser>(*u), true, kPropertyAvatarRadius,
                                         library, photos);
        avatar->setAccessibleName(label + QLatin1Char(' ') + avatarTextOf(*u).tooltip);
        return avatar;
    };
    if (s.file && label == corvanta::tr("file_manager.grid.creator"))
        return user(s.file->createdBy);
    if (s.file && label == corvanta::tr("file_manager.grid.edited_by"))
        return user(s.file->lastModifiedBy);
    if (s.externalFile && label == corvanta::tr("file_manager.grid.tags_edited_by")) {
        const QString upn = s.externalFile->tagLastEditedByUserUPN.value_or(QString());
        if (upn.isEmpty()) return new QWidget;
        const QString name = s.externalFile->tagLastEditedByUser.value_or(QString());
        SharePointAvatarUpn::Input input;
        input.showName = true;
        input.radius = kPropertyAvatarRadius;
        input.libraryId = s.docLibId;
        input.connectionId = s.tenantId;
        input.principalName = upn;
        input.name = name.isEmpty() ? upn : name;
        auto* avatar = new SharePointAvatarUpn(input, photos);
        avatar->setAccessibleName(label + QLatin1Char(' ') + input.name);
        return avatar;
    }
    return nullptr;
}

}  // namespace

std::vector<std::pair<QString, QString>> propertyRows(const PropertiesViewState& s, bool narrow) {
    std::vector<std::pair<QString, QString>> rows;
    if (!isNewItem(s))
        rows.emplace_back(corvanta::tr("file_manager.smart_upload.doc_type"),
                          s.docType ? s.docType->name : QStringLiteral("-"));
    if (s.file) {
        rows.emplace_back(corvanta::tr("file_manager.grid.size"), formatFileSize(s.file->size));
        // The creator shows as an avatar only: no text to copy.
        rows.emplace_back(corvanta::tr("file_manager.grid.creator"), QString());
        rows.emplace_back(corvanta::tr("file_manager.grid.created"),
                          shownDate(s.file->creatad.toQDateTime()));
        rows.emplace_back(
            corvanta::tr("file_manager.grid.edited_by"),
            s.file->lastModifiedBy ? s.file->lastModifiedBy->email.value_or(QString()) : QString());
        rows.emplace_back(corvanta::tr("file_manager.grid.last_modified"),
                          shownDate(s.file->lastModified.toQDateTime()));
    }
    if (s.externalFile && (narrow || s.externalFile->tagLastEditedByUserUPN)) {
        const QString upn = s.externalFile->tagLastEditedByUserUPN.value_or(QString());
        const QString name = s.externalFile->tagLastEditedByUser.value_or(QString());
        rows.emplace_back(corvanta::tr("file_manager.grid.tags_edited_by"),
                          name.isEmpty() ? upn : name);
        rows.emplace_back(corvanta::tr("file_manager.grid.tags_last_modified"),
                          s.externalFile->tagsLastEditedDateTime
                              ? shownDate(*s.externalFile->tagsLastEditedDateTime)
                              : QString());
    }
    if (!narrow && s.externalFile && s.externalFile->originalFilename)
        rows.emplace_back(corvanta::tr("file_manager.grid.orginal_filename"),
                          *s.externalFile->originalFilename);
    if (s.file) rows.emplace_back(QStringLiteral("ID"), s.file->id);
    return rows;
}

PropertyDisplay::PropertyDisplay(const QString& label, std::optional<QString> value,
                                 QWidget* control, QWidget* parent)
    : QWidget(parent), value_(std::move(value)) {
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* name = new QLabel(label, this);
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    top->addWidget(name);
    copy_ = new CVButton(CVButtonVariant::text, this);
    copy_->setChildGlyph(kCopyGlyph);
    copy_->setGlyphSize(14);
    copy_->setToolTip(corvanta::tr("file_manager.toolbar.copy_system"));
    copy_->setAccessibleName(corvanta::tr("file_manager.toolbar.copy_system") + QLatin1Char(' ') +
                             label);
    top->addWidget(copy_);
    top->addStretch(1);
    column->addLayout(top);
    if (control) {
        column->addWidget(control);
    } else {
        auto* text = new QLabel(value_.value_or(QString()), this);
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        text->setAccessibleName(label);
        column->addWidget(text);
    }
    connect(copy_, &CVButton::clicked, this, [this] {
        if (value_ && !value_->isEmpty()) QApplication::clipboard()->setText(*value_);
    });
    update();
}

void PropertyDisplay::update() {
    const bool active = hovered_ && value_ && !value_->isEmpty();
    // The button keeps its place; it shows and acts only while hovered.
    auto policy = copy_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    copy_->setSizePolicy(policy);
    copy_->setVisible(active);
}

void PropertyDisplay::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void PropertyDisplay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

std::vector<std::pair<const BackEndCustomFieldOrder*, const BackEndCustomFieldOrder*>> fieldGrid(
    const std::vector<const BackEndCustomFieldOrder*>& groupFields) {
    std::vector<const BackEndCustomFieldOrder*> sorted = groupFields;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->order < b->order; });
    int highest = -1;
    for (const auto* f : sorted) highest = std::max(highest, f->order);
    const int rows = sorted.empty() ? 0 : (highest + 2) / 2;
    std::vector<std::pair<const BackEndCustomFieldOrder*, const BackEndCustomFieldOrder*>> grid;
    for (int i = 0; i < rows; ++i) {
        const auto at = [&](std::size_t p) { return p < sorted.size() ? sorted[p] : nullptr; };
        grid.emplace_back(at(std::size_t(2 * i)), at(std::size_t(2 * i + 1)));
    }
    return grid;
}

bool fieldReadOnly(const BackEndCustomFieldOrder& order, const PropertiesViewState& s) {
    if (order.workflowManaged) return true;
    const bool library = order.customField.typeNumber == int(AutoFormFieldType::librarySelection);
    return s.docType && s.docType->isTenantGlobal && !isTaskItem(s) && !isNewItem(s) && library;
}

namespace {

CustomFieldsList::Shape gridShapeOf(const PropertiesViewState& s, std::size_t libraryItems) {
    CustomFieldsList::Shape shape;
    shape.valuesError = s.valuesError.has_value();
    shape.customFields = s.customFields;
    shape.docType = s.docType;
    shape.isMobile = s.isMobile;
    shape.newItem = isNewItem(s);
    shape.taskItem = isTaskItem(s);
    shape.docLibId = s.docLibId;
    shape.tenantId = s.tenantId;
    shape.repo = s.repo;
    shape.cfListKey = s.cfListKey;
    shape.libraryItems = libraryItems;
    return shape;
}

// A value as its field holds it: flags as "true"/"false", date-times in the stored text form, a
// chosen library by its id; none for no value or an empty text.
std::optional<QString> gridFormText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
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
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The document type by its id: -1 without a type, -2 for a type without id.
int typeKeyOf(const PropertiesViewState& s) {
    if (!s.docType) return -1;
    return s.docType->documentTypeId.value_or(-2);
}

// The type's further connections, for a task item's library fields.
QStringList additionalTenantsOf(const PropertiesViewState& s) {
    if (!isTaskItem(s) || !s.docType || !s.docType->additionalTenants) return {};
    QStringList out;
    for (const QString& t : s.docType->additionalTenants->split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty()) out << t.trimmed();
    return out;
}

}  // namespace

CustomFieldsList::CustomFieldsList(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("customFieldsList"));
    form_ = new CVForm(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    if (Clock* clock = dialog_.services().clock) validation_ = clock->createTimer();
    build();
    connect(&dialog_.cubit(), &CubitBase::changed, this, &CustomFieldsList::follow);
    scheduleValidation();
}

CustomFieldsList::~CustomFieldsList() = default;

void CustomFieldsList::follow() {
    const auto& s = dialog_.cubit().state();
    const Shape next = gridShapeOf(s, dialog_.libraryItems().size());
    // Another type or item marks its empty required fields anew.
    if (validationArmed_ &&
        (validatedType_ != typeKeyOf(s) || validatedIndex_ != s.navigationIndex.value_or(-1))) {
        validated_ = false;
        scheduleValidation();
    }
    if (next != shape_) {
        if (rebuildPending_) return;
        rebuildPending_ = true;
        // Not inside the report of a field that the rebuild replaces.
        QPointer<CustomFieldsList> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            self->rebuildPending_ = false;
            self->build();
        });
        return;
    }
    if (grid_) grid_->setEnabled(!s.valuesLoading);
    syncValues();
}

void CustomFieldsList::scheduleValidation() {
    const auto& s = dialog_.cubit().state();
    validationArmed_ = true;
    validatedType_ = typeKeyOf(s);
    validatedIndex_ = s.navigationIndex.value_or(-1);
    // A new item starts empty: nothing is marked before the user typed.
    if (isNewItem(s)) return;
    const auto run = [this] {
        validated_ = true;
        form_->validate();
    };
    if (validation_)
        validation_->start(std::chrono::milliseconds(kValidateAfterMs), false, run);
    else
        QTimer::singleShot(kValidateAfterMs, this, run);
}

void CustomFieldsList::syncValues() {
    const auto& values = dialog_.cubit().state().values;
    // Read without building the rows not built yet: their values stand in the form.
    const QVariantMap shown = form_->instantValue();
    syncing_ = true;
    for (const auto& [id, widget] : fields_) {
        const QString key = fieldKey(id);
        const std::optional<QString> held = gridFormText(values.value(key));
        if (!shown.contains(key) || gridFormText(shown.value(key)) == held) continue;
        form_->setFieldValue(key, held ? QVariant(*held) : QVariant());
        if (validated_)
            if (CVFormField* field = form_->field(key)) field->validate();
    }
    syncing_ = false;
}

std::optional<QString> CustomFieldsList::shownValue(int customFieldId) const {
    if (!fields_.count(customFieldId)) return std::nullopt;
    CVFormField* field = form_->field(fieldKey(customFieldId));
    return field ? gridFormText(field->value()) : std::nullopt;
}

void CustomFieldsList::clearGrid() {
    fields_.clear();
    if (!grid_) return;
    column_->removeWidget(grid_);
    grid_->hide();
    grid_->deleteLater();
    grid_ = nullptr;
}

void CustomFieldsList::build() {
    const auto& s = dialog_.cubit().state();
    shape_ = gridShapeOf(s, dialog_.libraryItems().size());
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
        PropertiesViewCubit* cubit = &dialog_.cubit();
        connect(retry, &CVButton::clicked, this, [cubit] { cubit->getCustomFieldValues(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    if (!s.customFields) return;
    std::vector<BackEndTagsGroup> groups =
        s.docType ? s.docType->tagGroups : std::vector<BackEndTagsGroup>{};
    if (std::none_of(groups.begin(), groups.end(), [](const auto& g) { return g.order == 0; }))
        groups.insert(groups.begin(), BackEndTagsGroup{std::nullopt, std::nullopt, 0});
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    const QString drive = s.docLibId.value_or(QString());
    PropertiesViewCubit* cubit = &dialog_.cubit();
    const QStringList additionalTenants = additionalTenantsOf(s);
    QWidget* previous = nullptr;
    QPointer<CustomFieldsList> list(this);
    for (const BackEndTagsGroup& group : groups) {
        std::vector<const BackEndCustomFieldOrder*> members;
        for (const auto& order : *s.customFields) {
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
                const int r = s.isMobile ? row * 2 + cell : row;
                const int c = s.isMobile ? 0 : cell;
                ++cell;
                if (!order || !order->customField.customFieldId) continue;
                const int id = *order->customField.customFieldId;
                const QString key = fieldKey(id);
                AutoFormBuilderSettings settings;
                settings.type = AutoFormFieldType(
                    std::clamp(order->customField.typeNumber, 0, kAutoFormFieldTypeCount - 1));
                settings.name = key;
                settings.label = order->customField.customFieldName;
                settings.readOnly = fieldReadOnly(*order, s);
                settings.initialValue = s.values.value(key);
                settings.required = order->required;
                settings.autovalidateMode = AutovalidateMode::onUserInteraction;
                settings.info = order->customField.info.value_or(QString());
                settings.dateFormat = order->dateFormat ? BackEndCustomFieldOrder::getDateFormat(
                                                              order->dateFormat, false)
                                                              .value_or(QString())
                                                        : QString();
                settings.customField = order->customField;
                if (order->customField.dropdownItems)
                    settings.dropdownItems = *order->customField.dropdownItems;
                settings.libraryItems = dialog_.libraryItems();
                settings.additionalTenantIds = additionalTenants;
                QPointer<PropertiesDialog> owner(&dialog_);
                settings.onChanged = [cubit, key, owner, list](const QVariant& value) {
                    // What the holder itself put into the field is no edit.
                    if (!list || list->syncing_) return;
                    cubit->setValue(key, value);
                    // A new item goes to the library chosen for it.
                    if (owner && value.userType() == qMetaTypeId<LibrarySelectionItem>())
                        owner->chooseTarget(value.value<LibrarySelectionItem>());
                };
                settings.onClear = [cubit, key, list] {
                    if (list && !list->syncing_) cubit->setValue(key, QVariant());
                };
                const bool suggests =
                    order->saveHistory || settings.type == AutoFormFieldType::librarySelection;
                const std::optional<int> typeId =
                    s.docType ? s.docType->documentTypeId : std::nullopt;
                BackendClient* backend = dialog_.services().holder.backend;
                if (suggests && typeId && backend) {
                    const std::optional<QString> tenant = s.tenantId;
                    const bool library = settings.type == AutoFormFieldType::librarySelection;
                    auto* self = this;
                    QPointer<CustomFieldsList> guard(this);
                    settings.suggestionsCallback =
                        [guard, self, backend, id, type = *typeId, tenant, drive,
                         library](QString text) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
                        return [](QPointer<CustomFieldsList> g, CustomFieldsList* list,
                                  BackendClient* b, int field, int docType, QString typed,
                                  std::optional<QString> t, QString d,
                                  bool lib) -> QCoro::Task<std::vector<BackEndTagSuggestion>> {
                            // Only the newest question of the grid is answered.
                            const quint64 request = ++list->suggestionRequest_;
                            std::optional<QString> libraryId =
                                d.isEmpty() ? (lib ? std::optional(typed) : std::nullopt)
                                            : std::optional(d);
                            std::vector<BackEndTagSuggestion> answer;
                            try {
                                answer = co_await b->getCustomFieldTagSuggestionsV2(
                                    field, docType, typed, t, libraryId);
                            } catch (const std::exception&) {
                                co_return std::vector<BackEndTagSuggestion>{};
                            }
                            if (!g || request != g->suggestionRequest_)
                                co_return std::vector<BackEndTagSuggestion>{};
                            co_return answer;
                        }(guard, self, backend, id, type, text, tenant, drive, library);
                    };
                    settings.onSuggestionSelected = [cubit, key](const BackEndTagSuggestion& sg) {
                        cubit->applySuggestion(key, sg.value, sg.mappedCustomField, sg.mappedValue);
                    };
                }
                if (auto repo = s.repo) {
                    settings.searchUsers =
                        [repo](QString text) -> QCoro::Task<std::vector<FileUser>> {
                        return [](std::shared_ptr<IFileManagerRepository> r,
                                  QString t) -> QCoro::Task<std::vector<FileUser>> {
                            if (t.isEmpty()) co_return std::vector<FileUser>{};
                            std::vector<FileUser> people;
                            try {
                                people = co_await r->searchUsers(t);
                            } catch (const std::exception&) {
                                co_return std::vector<FileUser>{};
                            }
                            for (auto& p : people) p.driveId = r->driveId();
                            co_return people;
                        }(repo, text);
                    };
                }
                // The check box and the choice show their own names.
                const bool captioned = settings.type != AutoFormFieldType::boolean &&
                                       settings.type != AutoFormFieldType::select;
                auto* box = new QWidget(grid_);
                auto* boxColumn = new QVBoxLayout(box);
                boxColumn->setContentsMargins(0, 0, 0, 0);
                boxColumn->setSpacing(2);
                if (captioned) {
                    // The field's name stays in sight once it holds a value.
                    auto* caption = new QLabel(order->customField.customFieldName, box);
                    caption->setObjectName(key + QStringLiteral("Caption"));
                    caption->setTextFormat(Qt::PlainText);
                    caption->setFont(cvFont(CVTextStyle::smallBody));
                    QPalette hint = caption->palette();
                    hint.setColor(QPalette::WindowText, cvThemeOf(this).hint);
                    caption->setPalette(hint);
                    boxColumn->addWidget(caption);
                }
                auto* field = new AutoFormBuilderField(form_, std::move(settings), box,
                                                       dialog_.services().clock);
                field->setObjectName(key);
                field->setAccessibleName(order->customField.customFieldName);
                boxColumn->addWidget(field);
                fields_[id] = field;
                grid->addWidget(box, r, c, Qt::AlignTop);
                if (previous) setTabOrder(previous, field);
                previous = field;
            }
            ++row;
        }
        column->addLayout(grid);
    }
    grid_->setEnabled(!s.valuesLoading);
    // Values that changed since the fields were made (none as a rule) show as well.
    syncValues();
    if (validated_) form_->validate();
}

QWidget* CustomFieldsList::fieldWidget(int customFieldId) const {
    const auto it = fields_.find(customFieldId);
    return it == fields_.end() ? nullptr : it->second;
}

PropertiesDialogDetails::PropertiesDialogDetails(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("propertiesDetails"));
    const auto& s = dialog.cubit().state();
    const bool local = dialog.services().holder.isLocal &&
                       dialog.services().holder.isLocal(s.docLibId, s.tenantId) && !isNewItem(s);
    auto* stack = new QStackedLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* properties = new QWidget;
    auto* column = new QVBoxLayout(properties);
    column->setContentsMargins(0, 10, 0, 0);
    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(rowsColumn_);
    refreshRows();
    connect(&dialog.cubit(), &CubitBase::changed, this, &PropertiesDialogDetails::refreshRows);
    if ((s.repo && !local) || isNewItem(s)) {
        fields_ = new CustomFieldsList(dialog, properties);
        column->addWidget(fields_);
    }
    column->addStretch(1);
    scroll->setWidget(properties);
    stack->addWidget(scroll);
    if (s.isMobile || local) return;
    // The files segment over the property column, which stays alive beneath it.
    auto* files = new AttachedFilesList(dialog, this);
    stack->addWidget(files);
    QWidget* chat = dialog.services().chatPage ? dialog.services().chatPage(this, s) : nullptr;
    if (chat) stack->addWidget(chat);
    PropertiesViewCubit* cubit = &dialog.cubit();
    const auto show = [stack, scroll, files, chat, cubit] {
        const int tab = cubit->state().selectedTabIndex;
        stack->setCurrentWidget(tab == kFilesTab          ? static_cast<QWidget*>(files)
                                : tab == kChatTab && chat ? chat
                                                          : scroll);
    };
    connect(cubit, &CubitBase::changed, this, show);
    show();
}

void PropertiesDialogDetails::refreshRows() {
    const auto& s = dialog_.cubit().state();
    const auto rows = propertyRows(s, s.isMobile);
    QString key = QString::number(s.isMobile);
    for (const auto& [label, value] : rows) key += u'\x1f' + label + u'\x1e' + value;
    // The avatars follow the people of the file and of the record.
    if (s.file) {
        if (s.file->createdBy) key += u'\x1f' + avatarTextOf(*s.file->createdBy).tooltip;
        if (s.file->lastModifiedBy) key += u'\x1f' + avatarTextOf(*s.file->lastModifiedBy).tooltip;
    }
    if (key == rowsShown_ && rows_) return;
    rowsShown_ = key;
    if (rows_) {
        rowsColumn_->removeWidget(rows_);
        rows_->hide();
        rows_->deleteLater();
    }
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("propertyRows"));
    AvatarPhotoCache* photos = dialog_.services().photos;
    if (s.isMobile) {
        auto* column = new QVBoxLayout(rows_);
        column->setContentsMargins(0, 0, 0, 0);
        for (const auto& [label, value] : rows)
            column->addWidget(new PropertyDisplay(label, value, propertyControl(label, s, photos)));
    } else {
        auto* grid = new QGridLayout(rows_);
        grid->setContentsMargins(0, 0, 0, 0);
        for (std::size_t i = 0; i < rows.size(); ++i)
            grid->addWidget(new PropertyDisplay(rows[i].first, rows[i].second,
                                                propertyControl(rows[i].first, s, photos)),
                            int(i / 2), int(i % 2), Qt::AlignTop);
    }
    rowsColumn_->addWidget(rows_);
}

}  // namespace corvanta
