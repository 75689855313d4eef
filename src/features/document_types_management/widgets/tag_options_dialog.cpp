/*
 * Builds the editor for one field of a document type on a working copy and wraps it in a dialog
 * that hands the copy back. The rows depend on the field's type number and on flags in the copy,
 * so some clicks empty the column and lay it out again. Edits go into tag_, while field_ keeps the
 * state at opening; the AI key column also changes the cubit at once. Close passes closed() to
 * onChange, and the remove button calls onDelete instead. The cubit is held by reference and must
 * outlive the dialog.
 */
#include "features/document_types_management/widgets/tag_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/date_format_field.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/form.h"
#include "corvanta_ui/material_icons.h"
#include "features/document_types_management/cubit/document_type_edit/tag_list_changes.h"
#include "features/document_types_management/widgets/dialog_parts.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

// Stored literally as the default value of a date field, so a default equal to this text reopens
// with the today box ticked.
constexpr const char* kToday = "[today]";

}  // namespace

// field_ is copied before field is moved into tag_, and isToday_ reads tag_, so the three must
// stay declared in this order in the class.
TagOptionsDialog::TagOptionsDialog(DocumentTypeEditCubit& cubit, BackEndCustomFieldOrder field,
                                   QWidget* parent)
    : QWidget(parent),
      cubit_(cubit),
      field_(field),
      tag_(std::move(field)),
      isToday_(tag_.defaultValue == QLatin1String(kToday)) {
    form_ = new CVForm(this);
    column_ = new QVBoxLayout(this);
    // Needs form_ and column_ in place, as build() starts by emptying both.
    build();
    // Only the linked-field list follows the editor while the dialog is open.
    connect(&cubit_, &CubitBase::changed, this, &TagOptionsDialog::fillLinked);
}

// Works on a copy, so tag_ keeps its link: with mappedField 17 and a type other than 9, switching
// history off drops 17 from the result, yet switching it on again before Close still finds 17.
BackEndCustomFieldOrder TagOptionsDialog::closed() const {
    BackEndCustomFieldOrder out = tag_;
    if (!out.saveHistory && out.customField.typeNumber != 9) out.mappedField.reset();
    return out;
}

// Matches the translated text first and then the raw text, which is how the untranslated "AI
// Context Tag" box is found. The search goes through nested children, so boxes wrapped in an info
// row count too. Null when no box matches.
QCheckBox* TagOptionsDialog::row(const QString& titleKey) const {
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box->text() == corvanta::tr(titleKey) || box->text() == titleKey) return box;
    return nullptr;
}

void TagOptionsDialog::fillLinked() {
    // The cubit can report a change while no link row is laid out; linked_ is null then.
    if (!linked_) return;
    linked_->clear();
    // The first entry carries an invalid QVariant, which the handler in build() reads as no link.
    linked_->addItem(corvanta::tr("file_manager.tags_management.select_tag_link"), QVariant());
    for (const BackEndCustomFieldOrder& other : cubit_.state().documentType.customFields) {
        const int kind = other.customField.typeNumber;
        // Compared with field_ and not tag_, because tag_ drifts away from the cubit's entry with
        // each edit. A field without an id is left out, since the id is what a link stores.
        if (other == field_ || !other.customField.customFieldId) continue;
        if (kind != 0 && kind != 2 && kind != 3 && kind != 9) continue;
        linked_->addItem(other.customField.customFieldName, *other.customField.customFieldId);
    }
    // With ids 12 and 17 listed after the placeholder, a mappedField of 17 selects index 2. An id
    // that is not listed gives -1 and shows the placeholder; tag_ itself is left as it is.
    const int at = tag_.mappedField ? linked_->findData(*tag_.mappedField) : -1;
    linked_->setCurrentIndex(at >= 0 ? at : 0);
}

void TagOptionsDialog::build() {
    // takeAt hands over the layout item, which must be deleted here. Its widget goes through
    // deleteLater because events for it may still be pending. The closing stretch has no widget,
    // hence the check.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Old controls live on until their deferred deletion, so they leave the form now, before a new
    // control registers under the same name "cf".
    for (const QString& name : form_->fieldNames())
        if (CVFormField* f = form_->field(name)) form_->unregisterField(f);
    // Cleared before the rows are chosen: a row that is not laid out again must not leave a
    // pointer to a widget about to be deleted, which fillLinked() would write to on the next cubit
    // change.
    linked_ = nullptr;
    today_ = nullptr;
    remove_ = nullptr;
    const BackEndDocumentTypeResult& type = cubit_.state().documentType;
    const int kind = tag_.customField.typeNumber;
    // saveHistory is an input here, which is why its checkbox has to trigger a new layout.
    const TagOptionRows rows =
        tagOptionRows(kind, type.isAiActive, otherFieldIsKeyColumn(type, field_), tag_.saveHistory);
    // A type number without a form type of its own is edited as a string.
    const auto formType = autoFormFieldTypeOf(kind).value_or(AutoFormFieldType::string);
    const auto defaultControl = [this, formType](bool readOnly, QVariant initial) {
        AutoFormBuilderSettings s;
        s.type = formType;
        s.name = QStringLiteral("cf");
        s.label = corvanta::tr("common.default_value");
        s.readOnly = readOnly;
        s.showClearButton = true;
        s.initialValue = std::move(initial);
        s.dropdownItems =
            tag_.customField.dropdownItems.value_or(std::vector<BackEndCustomFieldSelectionItem>{});
        s.customField = tag_.customField;
        // Null or empty text means no default, whereas an unticked box is a value: QVariant(false)
        // is stored as "false". Only this is captured, as the handler outlives the call of
        // build().
        s.onChanged = [this](const QVariant& v) {
            if (v.isNull() || (v.canConvert<QString>() && v.toString().isEmpty()))
                tag_.defaultValue.reset();
            else if (v.typeId() == QMetaType::Bool)
                tag_.defaultValue = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            else
                tag_.defaultValue = v.toString();
        };
        s.onClear = [this] { tag_.defaultValue.reset(); };
        auto* control = new AutoFormBuilderField(form_, std::move(s), this);
        column_->addWidget(control);
    };
    if (rows.defaultValue)
        defaultControl(false, tag_.defaultValue ? QVariant(*tag_.defaultValue) : QVariant());
    if (rows.dateDefault) {
        today_ = new QCheckBox(corvanta::tr("common.date_today"), this);
        today_->setAccessibleName(today_->text());
        today_->setChecked(isToday_);
        column_->addWidget(today_);
        // Listens to clicked, which setChecked does not emit, so laying out the box does not start
        // another round. Unticking removes the default: a date set before ticking was overwritten
        // by "[today]" and does not come back. The rebuild is queued so the click finishes before
        // its own box is taken away.
        connect(today_, &QCheckBox::clicked, this, [this](bool on) {
            isToday_ = on;
            if (on)
                tag_.defaultValue = QString::fromLatin1(kToday);
            else
                tag_.defaultValue.reset();
            // The other date control takes the place, starting from its own value.
            QMetaObject::invokeMethod(
                this, [this] { build(); }, Qt::QueuedConnection);
        });
        // Read-only while the box is ticked, so typing cannot replace the marker.
        if (isToday_)
            defaultControl(true, QString::fromLatin1(kToday));
        else
            defaultControl(false, tag_.defaultValue ? QVariant(*tag_.defaultValue) : QVariant());
    }
    if (rows.formats) {
        // Types 4 and 5 get date and date-time patterns; whatever other type is given format rows
        // is treated as a time.
        const DateFormatType formatType = kind == 4   ? DateFormatType::date
                                          : kind == 5 ? DateFormatType::dateTime
                                                      : DateFormatType::time;
        auto* display = new DateFormatTextField(formatType, tag_.dateFormat, false, this);
        // A "|" would split the stored pair of patterns: such a pattern is not taken.
        connect(display, &DateFormatTextField::changed, this, [this](const QString& p) {
            if (!p.contains(QLatin1Char('|'))) tag_.dateFormat = p;
        });
        column_->addWidget(display);
        auto* path = new DateFormatTextField(formatType, tag_.dateFormatPath, true, this);
        // Same rule as above: a pattern such as "yyyy|MM" is ignored and dateFormatPath keeps the
        // last one accepted.
        connect(path, &DateFormatTextField::changed, this, [this](const QString& p) {
            if (!p.contains(QLatin1Char('|'))) tag_.dateFormatPath = p;
        });
        column_->addWidget(path);
    }
    if (rows.linkedField) {
        linked_ = new QComboBox(this);
        linked_->setAccessibleName(corvanta::tr("file_manager.tags_management.select_tag_link"));
        column_->addWidget(linked_);
        fillLinked();
        // activated fires for a user's choice and not for clear() or setCurrentIndex(), so
        // refilling the list does not overwrite mappedField.
        connect(linked_, &QComboBox::activated, this, [this](int i) {
            const QVariant v = linked_->itemData(i);
            if (v.isValid())
                tag_.mappedField = v.toInt();
            else
                tag_.mappedField.reset();
        });
    }
    // title and tip are translation keys. The box shows the value as it was at layout time, so a
    // handler that alters another row's flag must also ask for a redraw.
    const auto check = [this](const char* title, const char* tip, bool value,
                              std::function<void(bool)> changed) {
        auto* box = new QCheckBox(corvanta::tr(title), this);
        box->setChecked(value);
        connect(box, &QCheckBox::clicked, this,
                [changed = std::move(changed)](bool on) { changed(on); });
        column_->addWidget(infoCheckRow(box, corvanta::tr(tip), this));
    };
    const auto redrawLater = [this] {
        // Queued for the same reason as the today box. The handlers below copy this lambda because
        // they run after build() has returned.
        QMetaObject::invokeMethod(
            this, [this] { build(); }, Qt::QueuedConnection);
    };
    if (rows.aiPrediction) {
        check("file_manager.tags_management.ai_prediction_enabled",
              "file_manager.tags_management.ai_prediction_enabled_info", tag_.isAiPredictionColumn,
              [this](bool on) { tag_.isAiPredictionColumn = on; });
        // Built by hand because check() would translate the title, and this one is fixed text.
        auto* context = new QCheckBox(QStringLiteral("AI Context Tag"), this);
        context->setChecked(tag_.isAiContectColumn);
        connect(context, &QCheckBox::clicked, this,
                [this](bool on) { tag_.isAiContectColumn = on; });
        column_->addWidget(infoCheckRow(
            context, corvanta::tr("file_manager.tags_management.ai_prediction_enabled_info"),
            this));
    }
    if (rows.aiKeyColumn) {
        check("file_manager.tags_management.ai_key_column",
              "file_manager.tags_management.ai_key_column_info", tag_.isAiKeyColumn.value_or(false),
              [this](bool on) {
                  // Acts on the cubit immediately, before Close, and on unticking as well as
                  // ticking. The flag for this field stays in the working copy until Close.
                  cubit_.resetAllAIKeyColumns();
                  tag_.isAiKeyColumn = on;
              });
    }
    if (rows.required) {
        check("common.required", "file_manager.tags_management.required_info", tag_.required,
              [this, redrawLater](bool on) {
                  tag_.required = on;
                  // Required and workflow managed exclude each other, so either click clears the
                  // other flag and redraws its box. A field that arrives with both set loses both
                  // when one is unticked.
                  tag_.workflowManaged = false;
                  redrawLater();
              });
    }
    if (rows.workflowManaged) {
        check("file_manager.tags_management.workflow_managed",
              "file_manager.tags_management.workflow_managed_info", tag_.workflowManaged,
              [this, redrawLater](bool on) {
                  tag_.workflowManaged = on;
                  tag_.required = false;
                  redrawLater();
              });
    }
    if (rows.overallSearch) {
        check("file_manager.tags_management.over_all_search",
              "file_manager.tags_management.over_all_search_info", tag_.overAllSearchResults,
              [this](bool on) { tag_.overAllSearchResults = on; });
    }
    if (rows.saveHistory) {
        check("file_manager.tags_management.save_history",
              "file_manager.tags_management.save_history_info", tag_.saveHistory,
              [this, redrawLater](bool on) {
                  tag_.saveHistory = on;
                  redrawLater();
              });
    }
    if (rows.remove) {
        remove_ = new CVButton(CVButtonVariant::outlined,
                               corvanta::tr("file_manager.tags_management.remove"), this);
        remove_->setColor(QColor(0xB3261E));
        remove_->setAccessibleName(remove_->text());
        // Just passes the request on; makeTagOptionsDialog() closes the dialog and calls onDelete.
        connect(remove_, &CVButton::clicked, this, &TagOptionsDialog::removeRequested);
        column_->addWidget(remove_);
    }
    // Takes the spare height so the rows stay together at the top.
    column_->addStretch();
}

CorvantaDialog* makeTagOptionsDialog(QWidget* context, DocumentTypeEditCubit& cubit,
                                     BackEndCustomFieldOrder field,
                                     std::function<void(BackEndCustomFieldOrder)> onChange,
                                     std::function<void()> onDelete) {
    // field is copied, not moved, because its name is still needed for the title and the
    // accessible name.
    auto* content = new TagOptionsDialog(cubit, field);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setMinimumHeight(380);
    auto* title = new QLabel(field.customField.customFieldName);
    title->setTextFormat(Qt::PlainText);
    // The close action must exist before the dialog it closes, so its handler shares this slot,
    // which is filled once the dialog is constructed. The QPointer turns null if the dialog is
    // destroyed first.
    auto shown = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction close;
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::elevated;
    close.key = QStringLiteral("close");
    QPointer<TagOptionsDialog> view(content);
    // The copy is read before done(), while the content still exists.
    close.onPressed = [shown, view, onChange] {
        if (view && onChange) onChange(view->closed());
        if (*shown) (*shown)->done(CorvantaDialog::confirmed);
    };
    // Only Close hands the choices on (a key column chosen here has already been taken from the
    // other fields), so nothing else closes it.
    CorvantaDialogOptions frame;
    frame.dismissible = false;
    auto* dialog = new CorvantaDialog(title, scroll, {close}, frame, dialogHost(context));
    *shown = dialog;
    dialog->setAccessibleName(field.customField.customFieldName);
    dialog->setMinimumWidth(520);
    // Ends as declined and skips onChange, so edits made before removing are dropped.
    QObject::connect(content, &TagOptionsDialog::removeRequested, dialog, [dialog, onDelete] {
        dialog->done(CorvantaDialog::declined);
        if (onDelete) onDelete();
    });
    return dialog;
}

// The task yields no value: the outcome arrives through onChange or onDelete.
QCoro::Task<void> showTagOptionsDialog(QWidget* context, DocumentTypeEditCubit& cubit,
                                       BackEndCustomFieldOrder field,
                                       std::function<void(BackEndCustomFieldOrder)> onChange,
                                       std::function<void()> onDelete) {
    CorvantaDialog* dialog = makeTagOptionsDialog(context, cubit, std::move(field),
                                                  std::move(onChange), std::move(onDelete));
    co_await openModal(context, dialog);
}

}  // namespace corvanta
