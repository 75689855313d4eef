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
#include "features/file_manager/utils/avatar_photo_cache.h"
#include "features/file_manager/utils/file_size_format.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/properties/widget/properties_parts.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/storage/repositories/repository_errors.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

constexpr char16_t kCopyGlyph = 0xe14d;

// An invalid time gives empty text, which PropertyDisplay treats as nothing to copy. A valid one
// is turned into local time first, so 23:30 UTC shows as 00:30 of the next day at UTC+1.
QString shownDate(const QDateTime& value) {
    return value.isValid() ? value.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                           : QString();
}

constexpr double kPropertyAvatarRadius = 12;

// The people rows show avatars; the other rows their text.
QWidget* propertyControl(const QString& label, const PropertiesViewState& s,
                         AvatarPhotoCache* photos) {
    const QString library = s.docLibId.value_or(QString());
    // A missing user gives an empty widget, not null: null would make PropertyDisplay fall back to
    // a text label.
    const auto user = [&](const BoxedOptional<FileUser>& u) -> QWidget* {
        if (!u) return new QWidget;
        QWidget* avatar = makeUserAvatar(std::optional<FileUser>(*u), true, kPropertyAvatarRadius,
                                         library, photos);
        avatar->setAccessibleName(label + QLatin1Char(' ') + avatarTextOf(*u).tooltip);
        return avatar;
    };
    // The rows are told apart by their translated label, so the keys here must stay the same as
    // those in propertyRows(). A row whose label matches none of them falls through to plain text.
    if (s.file && label == corvanta::tr("file_manager.grid.creator"))
        return user(s.file->createdBy);
    if (s.file && label == corvanta::tr("file_manager.grid.edited_by"))
        return user(s.file->lastModifiedBy);
    if (s.externalFile && label == corvanta::tr("file_manager.grid.tags_edited_by")) {
        const QString upn = s.externalFile->tagLastEditedByUserUPN.value_or(QString());
        // Without a principal name there is no avatar, although propertyRows() may still hand over
        // a display name that can be copied.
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
    // Null tells PropertyDisplay to show the value itself as text.
    return nullptr;
}

}  // namespace

// Pairs each label with the text that is shown and copied; for people rows the text is only
// copied, since propertyControl() puts an avatar in its place. The order of the pairs is the order
// on screen, and in the wide grid it also decides the column, so a row added or left out shifts
// all later ones.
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
        // The cell shows an avatar, while the copy button takes the e-mail address; without one
        // the text is empty and the button stays hidden.
        rows.emplace_back(
            corvanta::tr("file_manager.grid.edited_by"),
            s.file->lastModifiedBy ? s.file->lastModifiedBy->email.value_or(QString()) : QString());
        rows.emplace_back(corvanta::tr("file_manager.grid.last_modified"),
                          shownDate(s.file->lastModified.toQDateTime()));
    }
    // The narrow layout lists both tag rows for every external file, even with empty values; the
    // wide one only when the last editor is known.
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
    // Only the wide layout has this row, and only when a name was recorded.
    if (!narrow && s.externalFile && s.externalFile->originalFilename)
        rows.emplace_back(corvanta::tr("file_manager.grid.orginal_filename"),
                          *s.externalFile->originalFilename);
    if (s.file) rows.emplace_back(QStringLiteral("ID"), s.file->id);
    return rows;
}

// The value is kept even when a control replaces the text, because the copy button works from it.
// The parameter is moved into value_ before the body runs, so the code below must read value_ and
// not value.
PropertyDisplay::PropertyDisplay(const QString& label, std::optional<QString> value,
                                 QWidget* control, QWidget* parent)
    : QWidget(parent), value_(std::move(value)) {
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* name = new QLabel(label, this);
    // Plain text keeps a label that contains something like "<b>" from being read as markup; the
    // value below is treated alike, since it can hold names that users typed.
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
        // The name says which row it is; the value is told beside it.
        text->setAccessibleDescription(value_.value_or(QString()));
        column->addWidget(text);
    }
    // The check keeps an empty value from wiping what is already on the clipboard.
    connect(copy_, &CVButton::clicked, this, [this] {
        if (value_ && !value_->isEmpty()) QApplication::clipboard()->setText(*value_);
    });
    // This is the class's own update(), which hides QWidget::update(): it sets the button's
    // visibility for the first time and asks for no repaint.
    update();
}

void PropertyDisplay::update() {
    // A row without text, such as the creator's, never offers the button, even under the mouse.
    const bool active = hovered_ && value_ && !value_->isEmpty();
    // The button keeps its place; it shows and acts only while hovered.
    auto policy = copy_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    copy_->setSizePolicy(policy);
    copy_->setVisible(active);
}

void PropertyDisplay::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // update() reads hovered_, so the flag has to be set before the call.
    hovered_ = true;
    update();
}

void PropertyDisplay::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

namespace {

// The document type by its id: -1 without a type, -2 for a type without id.
int typeKeyOf(const PropertiesViewState& s) {
    if (!s.docType) return -1;
    return s.docType->documentTypeId.value_or(-2);
}

// The type's further connections, for a task item's library fields.
QStringList additionalTenantsOf(const PropertiesViewState& s) {
    // Other items get an empty list. The stored text is separated by commas, and blanks around or
    // between them are dropped: " a, ,b " gives "a" and "b".
    if (!isTaskItem(s) || !s.docType || !s.docType->additionalTenants) return {};
    QStringList out;
    for (const QString& t : s.docType->additionalTenants->split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty()) out << t.trimmed();
    return out;
}

// The grid of the dialog's item: the values the holder holds, edits written back at once.
class PropertiesFieldsHolder : public CustomFieldsHolder {
public:
    explicit PropertiesFieldsHolder(PropertiesDialog& dialog) : dialog_(&dialog) {}
    CubitBase& changes() const override { return dialog_->cubit(); }
    // A snapshot that is compared as a whole with the previous one. The entered values are left
    // out and come through values() instead, so they are not part of what decides a rebuild.
    CustomFieldsShape shape() const override {
        const auto& s = dialog_->cubit().state();
        CustomFieldsShape shape;
        // Only whether there is an error counts here, not its text, so a second, different error
        // leaves the shape equal.
        shape.valuesError = s.valuesError.has_value();
        shape.customFields = s.customFields;
        shape.docType = s.docType;
        shape.isMobile = s.isMobile;
        shape.docLibId = s.docLibId;
        shape.tenantId = s.tenantId;
        shape.repo = s.repo;
        shape.libraryItems = dialog_->libraryItems();
        shape.additionalTenants = additionalTenantsOf(s);
        // Holds only for a stored document with a tenant-global type; with the same type, a task
        // item or a new item can still change its library field.
        shape.libraryFieldsReadOnly =
            s.docType && s.docType->isTenantGlobal && !isTaskItem(s) && !isNewItem(s);
        // A new list key makes the shape differ even when all other parts are equal. The dialog's
        // layoutKey() contains the same number.
        shape.identity = QString::number(s.cfListKey);
        return shape;
    }
    QVariantMap values() const override { return dialog_->cubit().state().values; }
    bool followsValues() const override { return true; }
    bool loading() const override { return dialog_->cubit().state().valuesLoading; }
    std::optional<QString> markingScope() const override {
        const auto& s = dialog_->cubit().state();
        // A new item starts empty: nothing is marked before the user typed.
        if (isNewItem(s)) return std::nullopt;
        // Type 10 at position 3 gives "10|3". Moving on to position 4 gives "10|4", so the empty
        // required fields are marked again although the type stayed the same. Without navigation
        // the second part is -1.
        return QString::number(typeKeyOf(s)) + u'|' +
               QString::number(s.navigationIndex.value_or(-1));
    }
    Clock* clock() const override { return dialog_->services().clock; }
    Suggestions suggestions() const override {
        BackendClient* backend = dialog_->services().holder.backend;
        if (!backend) return {};
        // The function captures the backend pointer and neither the holder nor the dialog, so it
        // can be called after both are gone; the backend itself has to outlive it.
        return [backend](int field, int type, QString text, std::optional<QString> tenant,
                         std::optional<QString> library) {
            return backend->getCustomFieldTagSuggestionsV2(field, type, std::move(text),
                                                           std::move(tenant), std::move(library));
        };
    }
    void valueChanged(const QString& key, const QVariant& value) override {
        if (!dialog_) return;
        // The value is stored first, because chooseTarget() looks up the repository asynchronously
        // and may finish much later or not at all. It returns at once for an item that is not new.
        dialog_->cubit().setValue(key, value);
        // A new item goes to the library chosen for it.
        if (value.userType() == qMetaTypeId<LibrarySelectionItem>())
            dialog_->chooseTarget(value.value<LibrarySelectionItem>());
    }
    void suggestionChosen(const QString& key, const BackEndTagSuggestion& chosen) override {
        // A suggestion can bring a second field with its value along; both go to the cubit in one
        // call.
        if (dialog_)
            dialog_->cubit().applySuggestion(key, chosen.value, chosen.mappedCustomField,
                                             chosen.mappedValue);
    }
    void retry() override {
        if (dialog_) dialog_->cubit().getCustomFieldValues();
    }
    std::optional<FileManagerFile> peopleDocument() const override {
        return peopleSearchDocument(dialog_->cubit().state());
    }
    UserPhotos* photos() const override { return dialog_->services().photos; }

private:
    // Turns null when the dialog is destroyed, so an edit, a chosen suggestion or a retry that
    // arrives late is dropped.
    QPointer<PropertiesDialog> dialog_;
};

}  // namespace

PropertiesDialogDetails::PropertiesDialogDetails(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("propertiesDetails"));
    const auto& s = dialog.cubit().state();
    // The isLocal hook is optional and is tested before it is called. A new item never counts as
    // local. The answer is taken once, here; the pane is replaced as a whole when the dialog
    // rebuilds its body.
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
    // Filled once by hand, since the signal connected next reports only later changes.
    refreshRows();
    connect(&dialog.cubit(), &CubitBase::changed, this, &PropertiesDialogDetails::refreshRows);
    // A stored item needs a repository and must not be local. A new item gets its fields even
    // without a repository, as that may arrive only once a library is chosen in one of them.
    if ((s.repo && !local) || isNewItem(s)) {
        fields_ =
            new CustomFieldsList(std::make_unique<PropertiesFieldsHolder>(dialog), properties);
        column->addWidget(fields_);
    }
    column->addStretch(1);
    scroll->setWidget(properties);
    stack->addWidget(scroll);
    // From here on only the wide layout of an item that is not local continues; the narrow one
    // reaches the attached files through tabs of its own. The stack then holds the property column
    // alone.
    if (s.isMobile || local) return;
    // The files segment over the property column, which stays alive beneath it.
    auto* files = new AttachedFilesList(dialog, this);
    stack->addWidget(files);
    // The hook may be unset or return null. In both cases the chat tab's number falls back to the
    // property column in the function below.
    QWidget* chat = dialog.services().chatPage ? dialog.services().chatPage(this, s) : nullptr;
    if (chat) stack->addWidget(chat);
    PropertiesViewCubit* cubit = &dialog.cubit();
    // Captures the pointers by value, because the local variables end with the constructor while
    // the function runs on each change. The pages belong to this pane, which is also the
    // connection's context, so the calls stop with it.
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
    // The key gathers all that the rows show. The control characters between the parts keep them
    // apart: label "ab" with value "c" must not equal label "a" with value "bc". The layout flag
    // is included because it decides the arrangement.
    QString key = QString::number(s.isMobile);
    for (const auto& [label, value] : rows) key += u'\x1f' + label + u'\x1e' + value;
    // The avatars follow the people of the file and of the record.
    if (s.file) {
        if (s.file->createdBy) key += u'\x1f' + avatarTextOf(*s.file->createdBy).tooltip;
        if (s.file->lastModifiedBy) key += u'\x1f' + avatarTextOf(*s.file->lastModifiedBy).tooltip;
    }
    // The cubit also reports changes that do not touch these rows; leaving the widgets alone then
    // keeps a text selection and the hover state.
    if (key == rowsShown_ && rows_) return;
    rowsShown_ = key;
    // Deletion waits for the event loop, so the old rows are taken out and hidden now; otherwise
    // they would remain visible beside the new ones until then.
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
        // Two properties to a row, filled from left to right: index 5 lands in row 2, column 1.
        for (std::size_t i = 0; i < rows.size(); ++i)
            grid->addWidget(new PropertyDisplay(rows[i].first, rows[i].second,
                                                propertyControl(rows[i].first, s, photos)),
                            int(i / 2), int(i % 2), Qt::AlignTop);
    }
    rowsColumn_->addWidget(rows_);
}

}  // namespace corvanta
