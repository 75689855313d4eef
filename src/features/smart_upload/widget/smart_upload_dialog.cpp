/*
 * Shows the window in which files get a document type, values, a folder and names before their
 * upload. The cubit holds the state; header, preview and details read it in their refresh methods,
 * and presses go back to the cubit, whose change signal refreshes them again. Until a type is
 * selected the details lead through connection, library and predicted types; after that they show
 * the field form. Typed values live in one form, which the cubit reaches through an adapter.
 * Callbacks that may come late hold guarded pointers, because the dialog deletes itself on
 * closing.
 */
#include "features/smart_upload/widget/smart_upload_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/document_type_select.h"
#include "corvanta_ui/form.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/motion.h"
#include "corvanta_ui/paint_utils.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "features/document_types_management/widgets/document_type_action_row.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/properties/widget/custom_fields_list.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "layout_utils/layout_utils.h"
#include "models/connection_names.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "utils/clock.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Glyph code points for `setChildGlyph`, used by the buttons below that take none of the `icons::`
// constants.
constexpr char16_t kAutoAwesomeGlyph = 0xe65f;
constexpr char16_t kNavigateBeforeGlyph = 0xe408;
constexpr char16_t kNavigateNextGlyph = 0xe409;
constexpr char16_t kCreateFolderGlyph = 0xe2cc;

// The details form as the holder reaches it.
class CVFormAdapter : public ISmartUploadForm {
public:
    // Does not own the form. Once the form is gone, reading gives empty maps and writing does
    // nothing, so work of the holder that ends late does no harm.
    explicit CVFormAdapter(CVForm* form) : form_(form) {}
    // What the fields hold at this moment, including input no save has taken over yet;
    // `savedValues` gives the state of the last save.
    QVariantMap currentValues() const override {
        return form_ ? form_->instantValue() : QVariantMap{};
    }
    QVariantMap savedValues() const override { return form_ ? form_->value() : QVariantMap{}; }
    void save() override {
        if (form_) form_->save();
    }
    // Without a form there is nothing to validate, so the answer is true and the caller is not
    // held up.
    bool saveAndValidate() override { return form_ ? form_->saveAndValidate() : true; }
    void patch(const QVariantMap& values) override {
        if (form_) form_->patchValue(values);
    }

private:
    QPointer<CVForm> form_;
};

// The plain text format matters: labels here show file names, type names and error texts, and
// QLabel would otherwise render a text that looks like markup as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

CVButton* textButton(const QString& text, const QString& name, QWidget* parent,
                     CVButtonVariant variant = CVButtonVariant::outlined) {
    auto* b = new CVButton(variant, text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    return b;
}

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A text-style back arrow of 18 px.
CVButton* backArrow(const QString& name, QWidget* parent) {
    // The button shows only a glyph, so the accessible name and the tooltip are the only words a
    // user gets for it.
    auto* b = new CVButton(CVButtonVariant::text, parent);
    b->setChildGlyph(icons::arrowBack);
    b->setGlyphSize(18);
    b->setObjectName(name);
    b->setAccessibleName(corvanta::tr("common.back"));
    b->setToolTip(b->accessibleName());
    return b;
}

// A way on from the steps: a soft button as wide as the steps, 8 px below what stands above
// it, its label at the start and a forward arrow at the end.
CVButton* stepChoice(const QString& text, const QString& name, QWidget* parent) {
    auto* b = textButton(text, name, parent, CVButtonVariant::soft);
    b->setTrailingGlyph(icons::arrowForward);
    CVButtonStyle style;
    style.margin = QMarginsF(0, 8, 0, 0);
    style.padding = QMarginsF(16, 12, 16, 12);
    style.mainAxisAlignment = MainAxisAlignment::spaceBetween;
    b->setButtonStyle(style);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// Whether the steps ask for the library (after the connection, before the type).
bool libraryStepShown(const SmartUploadState& s) {
    // False leads from the connection straight to the predicted types: a library is already
    // chosen, the state skips the library prediction, or prediction is not supported. Both the
    // step's title and its content ask this function, so they cannot disagree.
    return !s.preSelectedLibraryId && !s.skipDirvePrediction() && s.predictionSupported();
}

// A predicted library as the user knows it: its site's name and its own; the backend's name
// for one not connected by itself (a connection connected as a whole).
QString candidateTitle(const BackEndDrivePrediction& d, const SmartUploadServices& services) {
    // For a site "Finance" with a library "Invoices" the title is "Finance - Invoices". Without
    // the look-up service, or when it does not know the id, the prediction's own name is used.
    if (services.libraryInfo)
        if (const auto library = services.libraryInfo(d.driveId))
            return library->site.displayName + QStringLiteral(" - ") + library->lib.name;
    return d.driveName;
}

// `takeAt` hands the item over, so it is deleted here. The widgets are deleted later, since a step
// is often rebuilt from the click of a widget inside it, which must survive until its handler
// returns.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        // A nested layout is emptied first: its widgets belong to the host widget and not to the
        // layout, so they would stay on screen if only the layout went.
        if (QLayout* l = item->layout()) {
            clearLayout(l);
            l->deleteLater();
        }
        delete item;
    }
}

QString percent(double score) {
    // Rounded to the nearest whole number: a score of 0.876 gives 88%.
    return QString::number(int(std::lround(score * 100))) + u'%';
}

// A row of a step (a connection, a predicted library): a tile that a click, a key or a screen
// reader's press picks.
DocLibListTile* stepTile(DocLibListTile::Options o, const QString& objectName, QWidget* parent) {
    // These options hold for each tile of a step whatever the caller set; title, info, icon and
    // selection come from the caller.
    o.tappable = true;
    o.rounded = true;
    o.iconSize = 32;
    auto* tile = new DocLibListTile(std::move(o), parent);
    tile->setObjectName(objectName);
    // Keys and a screen reader's press are turned into `tapped`, so callers need to connect to
    // that one signal only.
    makePressable(tile, QAccessible::Button, [tile] { Q_EMIT tile->tapped(); });
    return tile;
}

// The provider icon of the connection with this tenant id, at `side` pixels; an empty label
// without one.
QLabel* connectionIcon(const std::vector<TenantInfo>& connections, const QString& tenantId,
                       int side, QWidget* parent) {
    auto* icon = new QLabel(parent);
    // The size is fixed even without a picture, so that titles beside the icons stay in line.
    icon->setFixedSize(side, side);
    for (const auto& c : connections)
        if (c.tenantId.compare(tenantId, Qt::CaseInsensitive) == 0) {
            // The first connection with the tenant id decides. If it has no bundled picture the
            // search still ends and the label stays empty.
            const QPixmap picture = ListTileDriveIcon::bundledIcon(c.iconPath());
            if (!picture.isNull())
                icon->setPixmap(
                    picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            break;
        }
    return icon;
}

// A chip of a predicted document type: a solid button holding the type's connection's icon and,
// in two lines, the type's name in small text and the prediction's key value in bold.
CVButton* predictionChip(const BackEndDocumentTypeResult& type, const QString& keyValue,
                         const std::vector<TenantInfo>& connections, QWidget* parent) {
    auto* chip = new CVButton(CVButtonVariant::solid, parent);
    chip->setObjectName(QStringLiteral("smartUploadPrediction"));
    chip->setAccessibleName(type.name);
    chip->setToolTip(type.name + QStringLiteral(": ") + keyValue);
    CVButtonStyle style;
    style.padding = QMarginsF(8, 4, 8, 4);
    style.margin = QMarginsF(0, 0, 4, 0);
    chip->setButtonStyle(style);
    auto* content = new QWidget(chip);
    // Without this the labels would take the mouse, and a click on the chip's text would not reach
    // the button.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(connectionIcon(connections, type.tenantId.value_or(QString()), 20, content));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    // Drawn in the button's own text colour.
    const QColor onPrimary = chip->look().foreground;
    auto* name = plainLabel(type.name, content);
    name->setObjectName(QStringLiteral("smartUploadPredictionType"));
    QFont small = name->font();
    small.setPointSize(10);
    name->setFont(small);
    auto* value = plainLabel(keyValue, content);
    value->setObjectName(QStringLiteral("smartUploadPredictionValue"));
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    // A QLabel draws its text in the palette's WindowText colour. Left alone, the labels would
    // take the window's text colour, which need not be readable on the solid button.
    for (QLabel* l : {name, value}) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, onPrimary);
        l->setPalette(palette);
        lines->addWidget(l);
    }
    row->addLayout(lines);
    chip->setChildWidget(content);
    return chip;
}

// The chip shown while a prediction runs: "AI processing..." on the primary colour under a
// shimmer.
class LoadingChip : public QWidget {
public:
    // The chip has no input of its own; the caller puts it into the shimmer wrapper.
    explicit LoadingChip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("smartUploadLoadingChip"));
        const QString text = corvanta::tr("file_manager.smart_upload.ai_processing");
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        // The left margin of 4 and the spacing of 14 below reserve the place where `paintEvent`
        // draws the square, from x = 4 to 18. Change these numbers together with the painting.
        row->setContentsMargins(4, 4, 8, 4);
        row->setSpacing(6);
        row->addSpacing(14);  // the square, painted
        // The dots are added only when the translation does not end with them, so they do not
        // appear twice.
        label_ = new QLabel(
            text.endsWith(QLatin1String("...")) ? text : text + QStringLiteral("..."), this);
        label_->setTextFormat(Qt::PlainText);
        QFont small = label_->font();
        small.setPointSize(10);
        label_->setFont(small);
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label_->setPalette(palette);
        row->addWidget(label_);
    }
    QLabel* label() const { return label_; }

protected:
    // The background goes first and the half-transparent square over it; the label, a child
    // widget, is drawn after both. The square is centred by height: in a chip 30 pixels high it
    // starts at 8.
    void paintEvent(QPaintEvent*) override {
        const CVThemeData& theme = cvThemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.primaryColor());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        QColor square(Qt::white);
        square.setAlphaF(0.6f);
        p.setBrush(square);
        p.drawRoundedRect(QRectF(4, (height() - 14) / 2.0, 14, 14), 5, 5);
    }

private:
    QLabel* label_;
};

// A row that scrolls sideways when its chips do not fit.
QHBoxLayout* sidewaysRow(QVBoxLayout* column, const QString& name, QWidget* parent) {
    // Builds the empty row and returns its layout for the caller to fill. Once the chips are in,
    // the caller has to call `fitSidewaysRow`, which sets the height; before that the scroll area
    // has no fixed one.
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(scroll);
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Moves the strip into the scroll area's viewport. `fitSidewaysRow` relies on that nesting
    // when it climbs from the strip to the scroll area.
    scroll->setWidget(strip);
    column->addWidget(scroll);
    return row;
}

// Fixes a sideways row's height to its content's, plus room for the scroll bar; an empty row
// takes no room.
void fitSidewaysRow(QHBoxLayout* row) {
    // Must be read before the stretch is added, because the stretch counts as an item and the row
    // would never look empty.
    const bool empty = row->count() == 0;
    // Takes the spare width, so that a few chips stay together at the start and are not spread
    // over the row.
    row->addStretch(1);
    QWidget* strip = row->parentWidget();
    // Two steps up: the strip's parent is the viewport, and the viewport's parent is the scroll
    // area.
    auto* scroll = qobject_cast<QScrollArea*>(strip->parentWidget()->parentWidget());
    if (!scroll) return;
    scroll->setVisible(!empty);
    // The scroll bar's height is reserved whether or not the bar is needed, so it does not cover
    // the chips when the window gets narrower.
    scroll->setFixedHeight(strip->sizeHint().height() +
                           scroll->horizontalScrollBar()->sizeHint().height());
}

}  // namespace

// ---- dialog ----

SmartUploadDialog::SmartUploadDialog(std::unique_ptr<SmartUploadCubit> cubit,
                                     SmartUploadDialogServices services, QWidget* parent)
    : QDialog(parent),
      cubit_(std::move(cubit)),
      services_(std::move(services)),
      form_(new CVForm(this)) {
    setObjectName(QStringLiteral("smartUploadDialog"));
    setAccessibleName(corvanta::tr("file_manager.toolbar.smartUpload"));
    setWindowTitle(corvanta::tr("file_manager.toolbar.smartUpload"));
    // The viewer gets the holder's clock unless it was given one, so both run on the same time.
    if (!services_.viewer.clock) services_.viewer.clock = services_.holder.clock;
    formAdapter_ = std::make_unique<CVFormAdapter>(form_);
    // From here on the cubit reads and fills the form through the state. The adapter is a member
    // of this dialog, so the destructor has to take this pointer back.
    cubit_->state().fbKey->form = formAdapter_.get();
    // Without a clock there is no timer, and `scheduleFormSave` then saves at once.
    if (services_.holder.clock) saveTimer_ = services_.holder.clock->createTimer();
    connect(form_, &CVForm::changed, this, [this] { scheduleFormSave(); });

    // A file of the batch shown later through the backend's preview page: its web view comes
    // into this window once shown.
    prepareWindowForPreviews(this, cubit_->state().filePath, services_.viewer);

    auto* root = new QVBoxLayout(this);
    root->setSpacing(14);
    auto* header = header_ = new SmartUploadHeader(*this, this);
    root->addWidget(header);
    auto* body = body_ = new QBoxLayout(QBoxLayout::LeftToRight);
    body->setSpacing(18);
    auto* preview = preview_ = new SmartUploadPreview(*this, this);
    // This constructor already reads the dialog's form, cubit and services, so those must be set
    // before it runs.
    auto* details = details_ = new SmartUploadDetails(*this, this);
    body->addWidget(preview, 1);
    body->addWidget(details, 1);
    root->addLayout(body, 1);
    error_ = plainLabel(QString(), this);
    error_->setObjectName(QStringLiteral("smartUploadError"));
    error_->setStyleSheet(QStringLiteral("color: #c62828"));
    error_->hide();
    root->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel =
        textButton(corvanta::tr("common.cancel"), QStringLiteral("smartUploadCancel"), this);
    // Cancel drops what was typed without asking: it says so itself.
    connect(cancel, &QAbstractButton::clicked, this, [this] { QDialog::reject(); });
    buttons->addWidget(cancel);
    upload_ = textButton(corvanta::tr("common.upload"), QStringLiteral("smartUploadUpload"), this,
                         CVButtonVariant::solid);
    connect(upload_, &QAbstractButton::clicked, this, [this] { runUpload(); });
    buttons->addWidget(upload_);
    root->addLayout(buttons);

    // One signal refreshes the three parts and the dialog itself, whatever changed. The costly
    // pieces (viewer, type choice, steps, type actions) therefore compare with what they show and
    // stay as they are when nothing of theirs changed.
    connect(cubit_.get(), &CubitBase::changed, this, [this, header, preview, details] {
        header->refresh();
        preview->refresh();
        details->refresh();
        refresh();
    });
    // The first fill, since the signal connected above reports only later changes.
    header->refresh();
    preview->refresh();
    details->refresh();
    refresh();
}

// The members, the cubit and the adapter among them, are destroyed before the QWidget base deletes
// the child widgets. A destructor of header, preview or details must therefore not use the cubit.
SmartUploadDialog::~SmartUploadDialog() {
    // Work still running for the holder must not reach the form.
    cubit_->state().fbKey->form = nullptr;
    cubit_->close();
}

// Called on each change of the form, so the save is put off by `kFormSaveDelayMs` and does not run
// for every keystroke.
void SmartUploadDialog::scheduleFormSave() {
    if (!saveTimer_) {
        form_->save();
        return;
    }
    QPointer<SmartUploadDialog> self(this);
    saveTimer_->start(std::chrono::milliseconds(kFormSaveDelayMs), false, [self] {
        if (!self) return;
        // Path, file name and the warning about missing values are worked out from the saved
        // values, so they are drawn again only after the save.
        self->form_->save();
        self->details_->refreshNames();
        self->header_->refresh();
    });
}

void SmartUploadDialog::refresh() {
    const auto& s = cubit_->state();
    // Narrow: the preview strip above the details, which take the rest of the height.
    const auto direction = s.isMobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Only on a real change of direction, as this runs after every state change. In the narrow
    // layout the preview gives up its stretch and keeps its fixed height.
    if (body_->direction() != direction) {
        body_->setDirection(direction);
        body_->setStretchFactor(preview_, s.isMobile ? 0 : 1);
    }
    // An upload needs a chosen type, and a second one cannot start while the first is running.
    // Missing values do not disable the button.
    upload_->setEnabled(s.selectedDocumentType.has_value() && !s.uploadInProgress);
    error_->setVisible(s.uploadError.has_value());
    error_->setText(s.uploadError.value_or(QString()));
}

void SmartUploadDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const bool mobile = event->size().width() < kMobileBelow;
    // Resizing sends many events, but only crossing `kMobileBelow` changes the state. The refresh
    // that follows swaps the layout, and going back over the width undoes it.
    if (mobile != cubit_->state().isMobile) {
        SmartUploadUpdate u;
        u.isMobile = mobile;
        cubit_->updateState(std::move(u));
    }
}

CVButton* SmartUploadDialog::withoutButton() const {
    return details_ ? details_->withoutButton() : nullptr;
}

void SmartUploadDialog::chooseWithout() {
    // Set before `accept`, because `accept` emits `finished` at once and the handler in
    // `showSmartUploadDialog` reads the flag there.
    choseWithout_ = true;
    accept();
}

bool SmartUploadDialog::hasTypedValues() const {
    // Values that only a prediction filled in do not count: unless the user has edited something,
    // closing asks no question.
    if (!edited_) return false;
    const auto holdsValue = [](const QVariantMap& values) {
        return std::any_of(values.begin(), values.end(),
                           [](const QVariant& v) { return !isMissingFormValue(v); });
    };
    const auto& stored = cubit_->state().fbValues;
    // Looks at the shown file's form, which may hold input not stored yet, and at the stored
    // values of all files, so text typed for another file of the batch is not lost silently.
    return holdsValue(form_->instantValue()) ||
           std::any_of(stored.begin(), stored.end(), holdsValue);
}

// Qt sends Escape and the window's close button through here. While the question is open further
// attempts are ignored, so that it does not appear twice.
void SmartUploadDialog::reject() {
    if (asking_) return;
    if (!hasTypedValues()) {
        QDialog::reject();
        return;
    }
    askBeforeClosing();
}

QCoro::Task<void> SmartUploadDialog::askBeforeClosing() {
    QPointer<SmartUploadDialog> self(this);
    asking_ = true;
    ConfirmOptions options;
    options.confirmText = corvanta::tr("file_manager.smart_upload.discard");
    // Keeping the values is the harmless answer.
    options.cancelIsDefault = true;
    // The answer is empty when the question is dismissed without a choice. Only an explicit true
    // closes the dialog; false and empty both keep it open with its values.
    const std::optional<bool> drop = co_await showConfirmDialog(
        this, corvanta::tr("file_manager.smart_upload.discard_text"),
        corvanta::tr("file_manager.smart_upload.discard_title"), options);
    // The dialog may have been destroyed while the question was open, so no member, `asking_`
    // included, may be touched before this check.
    if (!self) co_return;
    asking_ = false;
    // The base version is called by name, since the override above would ask again.
    if (drop == true) QDialog::reject();
}

QCoro::Task<void> SmartUploadDialog::runUpload() {
    QPointer<SmartUploadDialog> self(this);
    // The upload reports its failure through the state's `uploadError`, which `refresh` shows.
    // Here any result other than true just leaves the dialog open.
    const auto result = co_await cubit_->upload();
    if (!self) co_return;
    // Queued, so that closing starts from the event loop and not inside whatever resumed this
    // coroutine. Should the dialog be destroyed first, Qt drops the call.
    if (result == true) QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

// ---- header ----

SmartUploadHeader::SmartUploadHeader(SmartUploadDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("smartUploadHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    title_ = new QLabel(this);
    // The title contains the file name, which is outside text and must not be read as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("smartUploadTitle"));
    QFont f = title_->font();
    f = cv::scaledFont(f, 1.2);
    f.setBold(true);
    title_->setFont(f);
    path_ = plainLabel(QString(), this);
    path_->setObjectName(QStringLiteral("smartUploadPath"));
    path_->setStyleSheet(QStringLiteral("color: gray"));
    column->addWidget(title_);
    column->addWidget(path_);
    row->addLayout(column, 1);
    warning_ = new CVButton(CVButtonVariant::text, this);
    warning_->setChildGlyph(icons::warning);
    warning_->setColor(QColor(QStringLiteral("#D6E500")));
    warning_->setObjectName(QStringLiteral("smartUploadMissing"));
    warning_->setAccessibleName(corvanta::tr("file_manager.smart_upload.missing_tags"));
    warning_->setToolTip(warning_->accessibleName());
    connect(warning_, &QAbstractButton::clicked, this,
            [this] { dialog_.cubit().jumpToFileWithMissingTags(); });
    row->addWidget(warning_);
    row->addSpacing(20);
    previous_ = new CVButton(CVButtonVariant::text, this);
    previous_->setChildGlyph(kNavigateBeforeGlyph);
    previous_->setGlyphSize(28);
    previous_->setObjectName(QStringLiteral("smartUploadPrevious"));
    previous_->setAccessibleName(corvanta::tr("common.prev_doc"));
    previous_->setToolTip(previous_->accessibleName());
    connect(previous_, &QAbstractButton::clicked, this, [this] { dialog_.cubit().previousFile(); });
    next_ = new CVButton(CVButtonVariant::text, this);
    next_->setChildGlyph(kNavigateNextGlyph);
    next_->setGlyphSize(28);
    next_->setObjectName(QStringLiteral("smartUploadNext"));
    next_->setAccessibleName(corvanta::tr("common.next_doc"));
    next_->setToolTip(next_->accessibleName());
    connect(next_, &QAbstractButton::clicked, this, [this] { dialog_.cubit().nextFile(); });
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addSpacing(20);
    // Kept because `refreshTypeActions` adds its widget to the end of this row later, each time
    // the selected type changes.
    row_ = row;
}

// Rebuilds the action row only when its key changes. Type 10 named "Invoice" gives "10|Invoice", a
// type without an id starts with -1, and no type gives "-2|". An empty key stands for no actions
// at all: no services for them, or the narrow layout.
void SmartUploadHeader::refreshTypeActions() {
    const auto& s = dialog_.cubit().state();
    const auto& services = dialog_.services().documentTypes;
    // The actions follow the selected type; the narrow layout has none.
    const QString key =
        !services || s.isMobile
            ? QString()
            : QStringLiteral("%1|%2")
                  .arg(s.selectedDocumentType ? s.selectedDocumentType->documentTypeId.value_or(-1)
                                              : -2)
                  .arg(s.selectedDocumentType ? s.selectedDocumentType->name : QString());
    // The second half covers a first call with an empty key and a row that does not match it: the
    // row has to exist exactly when the key is not empty.
    if (key == typeActionsShown_ && (typeActions_ != nullptr) == !key.isEmpty()) return;
    typeActionsShown_ = key;
    if (typeActions_) {
        // Hidden at once, because `deleteLater` waits for the event loop and the old row would
        // stand beside the new one until then.
        typeActions_->hide();
        typeActions_->deleteLater();
        typeActions_ = nullptr;
    }
    if (key.isEmpty()) return;
    QPointer<SmartUploadDialog> dialog(&dialog_);
    DocumentTypeActionsRow::Options options;
    options.documentType = s.selectedDocumentType;
    // The changed type replaces the selected one right away, and the list is loaded again so that
    // the type choice offers the change as well. The row may report after the dialog has closed,
    // hence the guarded pointer.
    options.onChanged = [dialog](BackEndDocumentTypeResult type) {
        if (!dialog) return;
        SmartUploadUpdate u;
        u.selectedDocumentType = std::move(type);
        dialog->cubit().updateState(std::move(u));
        dialog->cubit().loadDocTyps();
    };
    typeActions_ = new DocumentTypeActionsRow(*services, std::move(options), this);
    typeActions_->setObjectName(QStringLiteral("smartUploadTypeActions"));
    typeActions_->setAccessibleName(corvanta::tr("file_manager.smart_upload.doc_type"));
    row_->addWidget(typeActions_);
}

void SmartUploadHeader::refresh() {
    const auto& s = dialog_.cubit().state();
    const QString name = s.filename();
    // The title shows the name the file will be uploaded under, the line below it the name of the
    // local file, so the two can differ.
    title_->setText(corvanta::tr("file_manager.toolbar.smartUpload") + u' ' + name);
    title_->setToolTip(s.isMobile ? QString() : name);
    const QString base = lastSegment(s.currentFilePath());
    path_->setText(base);
    path_->setToolTip(base);
    const bool batch = s.isMultiFileUpload();
    bool cannotSave = false;
    // The warning belongs to batches only. It shows when values are missing, or when a type that
    // is not global to its tenant has no repository. If no repository look-up was given, that
    // second reason does not apply.
    if (batch && s.selectedDocumentType) {
        const bool noRepository = !s.selectedDocumentType->isTenantGlobal &&
                                  dialog_.services().holder.repositoryOf &&
                                  !dialog_.services().holder.repositoryOf(*s.selectedDocumentType);
        cannotSave = noRepository || !s.checkCanSave();
    }
    warning_->setVisible(cannotSave);
    previous_->setVisible(batch);
    next_->setVisible(batch);
    // The buttons stop at both ends: with three files "previous" is off at index 0 and "next" at
    // index 2.
    previous_->setEnabled(s.selectedIndex > 0);
    next_->setEnabled(s.selectedIndex < s.filePath.size() - 1);
    refreshTypeActions();
}

// ---- preview ----

SmartUploadPreview::SmartUploadPreview(SmartUploadDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("smartUploadPreview"));
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Called on each state change, but loads a file only when the current path differs from the shown
// one. Otherwise every typed value would reload the preview and lose its scroll position.
void SmartUploadPreview::refresh() {
    const auto& s = dialog_.cubit().state();
    const QString path = s.currentFilePath();
    if (s.isMobile != narrowShown_) {
        narrowShown_ = s.isMobile;
        if (s.isMobile)
            setFixedHeight(kNarrowHeight);
        else {
            // `setFixedHeight` set both the minimum and the maximum, so both have to be released
            // before the preview can grow again.
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
        }
        // An existing viewer is kept when the width changes, so its input is switched here; a new
        // one gets the same setting below.
        if (viewer_) viewer_->setAttribute(Qt::WA_TransparentForMouseEvents, s.isMobile);
        setCursor(s.isMobile ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setToolTip(s.isMobile ? corvanta::tr("common.preview") : QString());
    }
    if (path == shown_ && viewer_) return;
    shown_ = path;
    // Not deleted directly: this refresh can come from the viewer's own callback below, through
    // the state change it makes, and the viewer is then still at work.
    if (viewer_) viewer_->deleteLater();
    QPointer<SmartUploadDialog> dialog(&dialog_);
    // The viewer reports the path of a recognised version of the file. That path takes the current
    // file's place in the state, which brings a new viewer, and the library prediction runs again
    // on it.
    viewer_ = new FileViewer(
        path, false,
        [dialog](const QString& recognised) {
            if (!dialog) return;
            SmartUploadUpdate u;
            u.filePath = recognised;
            dialog->cubit().updateState(std::move(u));
            dialog->cubit().runDrivePrediction();
        },
        std::nullopt, dialog_.services().viewer, this);
    viewer_->setObjectName(QStringLiteral("smartUploadViewer"));
    viewer_->setAccessibleName(lastSegment(path));
    viewer_->setMinimumHeight(s.isMobile ? 0 : 300);
    // The narrow strip does not take input: a press on it opens the full preview.
    viewer_->setAttribute(Qt::WA_TransparentForMouseEvents, s.isMobile);
    layout_->addWidget(viewer_);
}

void SmartUploadPreview::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Reached in the narrow layout because the viewer lets the mouse through. A press that is
    // dragged off the strip before it is released opens nothing.
    if (event->button() == Qt::LeftButton && dialog_.cubit().state().isMobile &&
        rect().contains(event->position().toPoint()))
        openFullPreview();
}

// Opens a second, larger viewer on the same file and returns without waiting for it to close. The
// returned dialog deletes itself on closing, so a caller must not hold on to the bare pointer.
QDialog* SmartUploadPreview::openFullPreview() {
    const QString path = dialog_.cubit().state().currentFilePath();
    auto* full = new QDialog(&dialog_);
    full->setObjectName(QStringLiteral("smartUploadFullPreview"));
    full->setAccessibleName(lastSegment(path));
    full->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(full);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* close = new CVButton(CVButtonVariant::soft, full);
    close->setChildGlyph(icons::close);
    close->setObjectName(QStringLiteral("smartUploadFullPreviewClose"));
    close->setAccessibleName(corvanta::tr("common.close"));
    close->setToolTip(close->accessibleName());
    connect(close, &QAbstractButton::clicked, full, &QDialog::reject);
    top->addWidget(close);
    column->addLayout(top);
    QPointer<SmartUploadDialog> dialog(&dialog_);
    // Recognition can end after the full preview was closed, so both the main dialog and this
    // window are checked on their own.
    QPointer<QDialog> guard(full);
    auto* viewer = new FileViewer(
        path, false,
        [dialog, guard](const QString& recognised) {
            if (!dialog) return;
            SmartUploadUpdate u;
            u.filePath = recognised;
            dialog->cubit().updateState(std::move(u));
            dialog->cubit().runDrivePrediction();
            // Closed last, once the state holds the new path: this window still shows the old
            // file, while the preview behind it already shows the new one.
            if (guard) guard->accept();
        },
        std::nullopt, dialog_.services().viewer, full);
    viewer->setObjectName(QStringLiteral("smartUploadFullViewer"));
    viewer->setAccessibleName(lastSegment(path));
    column->addWidget(viewer, 1);
    full->resize(dialog_.size());
    full->open();
    return full;
}

// ---- details ----

namespace {

// The details form's grid: the shown file's values start its fields, the dialog's form holds
// what is typed, and the holder stores it per file.
class SmartUploadFieldsHolder : public CustomFieldsHolder {
public:
    // Methods that read (`shape`, `values`, `changes`) need a living dialog and do not check for
    // one; those that report something back do, since they may be called late.
    explicit SmartUploadFieldsHolder(SmartUploadDialog& dialog) : dialog_(&dialog) {}
    CubitBase& changes() const override { return dialog_->cubit(); }
    // Describes which fields to show and where their choices come from. Without a selected type
    // the shape stays empty, so the list has no fields.
    CustomFieldsShape shape() const override {
        const auto& s = dialog_->cubit().state();
        CustomFieldsShape shape;
        if (!s.selectedDocumentType) return shape;
        const auto& type = *s.selectedDocumentType;
        shape.customFields = type.customFields;
        shape.docType = type;
        shape.isMobile = s.isMobile;
        // The type's library; for a type of the whole connection the library chosen for it.
        shape.docLibId = type.documentLibraryGuid ? type.documentLibraryGuid
                         : s.selectedLibrary      ? std::optional(s.selectedLibrary->id1)
                                                  : s.preSelectedLibraryId;
        shape.tenantId = type.tenantId;
        const auto& services = dialog_->services().holder;
        if (services.repositoryOf) shape.repo = services.repositoryOf(type);
        if (s.librarySelectionItems) shape.libraryItems = *s.librarySelectionItems;
        // Setting a value for every file makes sense only with more than one, so a single file
        // does not get the offer.
        shape.defaultForAll = s.isMultiFileUpload();
        shape.predictions = s.predictions;
        // Each file gets fresh fields (each type does by `docType`). Not `updater`: the holder
        // raises it after it patched values into the form, which the fields show already, and
        // a rebuild then would take away the field the user just clicked into.
        shape.identity = QString::number(s.selectedIndex);
        return shape;
    }
    // Starts from the values stored for the shown file and fills their gaps from the form. A
    // selected index outside the stored list, for example before values were stored, gives an
    // empty start.
    QVariantMap values() const override {
        const auto& s = dialog_->cubit().state();
        QVariantMap values = s.selectedIndex >= 0 && s.selectedIndex < int(s.fbValues.size())
                                 ? s.fbValues[s.selectedIndex]
                                 : QVariantMap{};
        // What was typed since the last store stays.
        const QVariantMap typed = dialog_->form()->instantValue();
        // A stored value wins. With "ACME" stored and "AC" still in the form the result is "ACME";
        // with nothing stored the typed "AC" is taken.
        for (auto it = typed.begin(); it != typed.end(); ++it)
            if (isMissingFormValue(values.value(it.key())) && !isMissingFormValue(it.value()))
                values.insert(it.key(), it.value());
        return values;
    }
    bool followsValues() const override { return false; }
    CVForm* form() const override { return dialog_->form(); }
    Clock* clock() const override { return dialog_->services().holder.clock; }
    Suggestions suggestions() const override { return dialog_->services().suggestions; }
    UserPhotos* photos() const override { return dialog_->services().photos; }
    void valueChanged(const QString&, const QVariant& value) override {
        if (!dialog_) return;
        // The list reports what the user changed, not what the holder put in.
        dialog_->markEdited();
        dialog_->cubit().customFieldValueChanged(value);
    }
    // A suggestion can bring a second value for a mapped field. Both go into the form in one
    // patch, and the save is then delayed just as after typing.
    void suggestionChosen(const QString& key, const BackEndTagSuggestion& chosen) override {
        if (!dialog_) return;
        QVariantMap values{{key, chosen.value}};
        if (chosen.mappedCustomField && chosen.mappedValue)
            values.insert(cfKey(*chosen.mappedCustomField), *chosen.mappedValue);
        dialog_->form()->patchValue(values);
        dialog_->scheduleFormSave();
    }
    void fieldsReady() override {
        if (!dialog_) return;
        // The fresh fields' starting values are saved in the form before the cubit is told to
        // store it, so they count as this file's values without the user touching a field.
        dialog_->form()->save();
        dialog_->cubit().saveFbKeyToState();
    }
    void defaultForAll(int customFieldId, const QVariant& value, bool overwrite) override {
        if (dialog_) dialog_->cubit().overWriteValue(customFieldId, value, overwrite);
    }

private:
    QPointer<SmartUploadDialog> dialog_;
};

}  // namespace

// Builds the frames once, as two nested stacks: the outer one switches between steps and form, the
// inner one between the steps and the list of all types. `refresh` chooses the outer page and
// `rebuildSteps` the inner one. Only the contents of `stepsLayout_` and `manualLayout_` are thrown
// away and built anew; the header, the back arrows and the ways on stay.
SmartUploadDetails::SmartUploadDetails(SmartUploadDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("smartUploadDetails"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    // The steps and the list of every type, each a page: they slide along one axis.
    steps_ = new QWidget(stack_);
    steps_->setObjectName(QStringLiteral("smartUploadSteps"));
    stepsStack_ = new QStackedLayout(steps_);
    stepsPage_ = new QWidget(steps_);
    stepsPage_->setObjectName(QStringLiteral("smartUploadStepsPage"));
    auto* stepsColumn = new QVBoxLayout(stepsPage_);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    // The header: back (sliding in while a connection is chosen) and the step's title.
    stepHeader_ = new QWidget(stepsPage_);
    stepHeader_->setObjectName(QStringLiteral("smartUploadStepHeader"));
    auto* headerRow = new QHBoxLayout(stepHeader_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    back_ = backArrow(QStringLiteral("smartUploadBack"), stepHeader_);
    ExpandedSection::Options slide;
    slide.duration = motion::duration(motion::kExpand);
    slide.curve = QEasingCurve::InQuad;
    slide.axis = Qt::Horizontal;
    // Starts folded, as no connection is chosen at first; `refreshStepHeader` unfolds it.
    backSection_ =
        new ExpandedSection(back_, false, slide, stepHeader_, dialog_.services().holder.clock);
    backSection_->setObjectName(QStringLiteral("smartUploadBackSection"));
    headerRow->addWidget(backSection_);
    stepTitle_ = boldLabel(QString(), stepHeader_);
    stepTitle_->setObjectName(QStringLiteral("smartUploadStepTitle"));
    headerRow->addWidget(stepTitle_, 1);
    stepsColumn->addWidget(stepHeader_);
    connect(back_, &QAbstractButton::clicked, this, [this] {
        // One step back: the template, else the connection, else the library.
        auto& c = dialog_.cubit();
        // The template comes first because its page lies over the other steps. With a library
        // chosen, back gives up that library and stays with the connection; only without one is
        // the connection itself dropped.
        if (c.state().selectedTemplate)
            c.setSelectedTemplate(std::nullopt);
        else if (!c.state().preSelectedLibraryId)
            c.selectConnection(std::nullopt);
        else
            c.clearSelectedDrive();
    });
    // A host of its own for the changing part, so that clearing it leaves the header above and the
    // buttons below untouched.
    auto* stepsContent = new QWidget(stepsPage_);
    stepsLayout_ = new QVBoxLayout(stepsContent);
    stepsLayout_->setContentsMargins(0, 0, 0, 0);
    stepsColumn->addWidget(stepsContent, 1);
    withoutAi_ = stepChoice(corvanta::tr("file_manager.smart_upload.without_ai"),
                            QStringLiteral("smartUploadWithoutAi"), stepsPage_);
    connect(withoutAi_, &QAbstractButton::clicked, this, [this] { showManualList(true); });
    stepsColumn->addWidget(withoutAi_);
    // Read once, here: the button does not exist without the option, and a later change of the
    // state would not add it.
    if (dialog_.cubit().state().showContinueWhitoutSmartUpload) {
        without_ = stepChoice(corvanta::tr("file_manager.smart_upload.without"),
                              QStringLiteral("smartUploadWithout"), stepsPage_);
        connect(without_, &QAbstractButton::clicked, this, [this] { dialog_.chooseWithout(); });
        stepsColumn->addWidget(without_);
    }
    stepsStack_->addWidget(stepsPage_);
    // The list of every type, with its own way back to the steps.
    manualPage_ = new QWidget(steps_);
    manualPage_->setObjectName(QStringLiteral("smartUploadManualPage"));
    auto* manualColumn = new QVBoxLayout(manualPage_);
    manualColumn->setContentsMargins(0, 0, 0, 0);
    auto* manualRow = new QHBoxLayout;
    auto* manualBack = backArrow(QStringLiteral("smartUploadManualBack"), manualPage_);
    connect(manualBack, &QAbstractButton::clicked, this, [this] { showManualList(false); });
    manualRow->addWidget(manualBack);
    manualRow->addWidget(
        boldLabel(corvanta::tr("file_manager.smart_upload.select_doc_type"), manualPage_), 1);
    manualColumn->addLayout(manualRow);
    manualColumn->addSpacing(8);
    auto* manualContent = new QWidget(manualPage_);
    manualLayout_ = new QVBoxLayout(manualContent);
    manualLayout_->setContentsMargins(0, 0, 0, 0);
    manualColumn->addWidget(manualContent, 1);
    stepsStack_->addWidget(manualPage_);
    stack_->addWidget(steps_);

    details_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(details_);
    auto* top = new QHBoxLayout;
    typeRow_ = top;
    aiButton_ = new CVButton(CVButtonVariant::soft, this);
    aiButton_->setChildGlyph(kAutoAwesomeGlyph);
    aiButton_->setObjectName(QStringLiteral("smartUploadAiValues"));
    aiButton_->setAccessibleName(corvanta::tr("file_manager.smart_upload.ai_suggestions"));
    aiButton_->setToolTip(aiButton_->accessibleName());
    connect(aiButton_, &QAbstractButton::clicked, this,
            [this] { dialog_.cubit().predictSelected(); });
    top->addWidget(aiButton_);
    column->addLayout(top);
    auto* scroll = new QScrollArea(details_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* fieldsHost = new QWidget(scroll);
    auto* fieldsColumn = new QVBoxLayout(fieldsHost);
    fieldsColumn->setContentsMargins(0, 8, 0, 0);
    // The list takes over the holder, which reaches the dialog's cubit, form and services for it.
    fields_ = new CustomFieldsList(std::make_unique<SmartUploadFieldsHolder>(dialog_), fieldsHost);
    fieldsColumn->addWidget(fields_);
    fieldsColumn->addStretch(1);
    scroll->setWidget(fieldsHost);
    column->addWidget(scroll, 1);
    auto* pathRow = new QHBoxLayout;
    path_ = plainLabel(QString(), details_);
    path_->setObjectName(QStringLiteral("smartUploadTargetPath"));
    pathRow->addWidget(path_, 1);
    subfolder_ = new CVButton(CVButtonVariant::solid, this);
    subfolder_->setChildGlyph(kCreateFolderGlyph);
    subfolder_->setObjectName(QStringLiteral("smartUploadSubfolder"));
    subfolder_->setAccessibleName(QStringLiteral("create_new_folder"));
    connect(subfolder_, &QAbstractButton::clicked, this, [this] { pickSubfolder(); });
    pathRow->addWidget(subfolder_);
    column->addLayout(pathRow);
    // The read-only name with its file-type icon; the typed name with the fixed extension.
    nameRow_ = new QWidget(details_);
    auto* nameLine = new QHBoxLayout(nameRow_);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(10);
    name_ = plainLabel(QString(), nameRow_);
    name_->setObjectName(QStringLiteral("smartUploadFileName"));
    nameLine->addWidget(name_, 1);
    column->addWidget(nameRow_);
    customName_ = new QLineEdit(details_);
    customName_->setObjectName(QStringLiteral("smartUploadCustomName"));
    customName_->setAccessibleName(corvanta::tr("common.name"));
    // The line edit is not a form field itself. This field stands for it in the form under "name",
    // so a typed name is saved with the custom field values.
    nameField_ = new CVFormField(dialog_.form(), QStringLiteral("name"), QVariant(), this);
    // `textEdited` reports only what the user types. The `setText` in `refreshNames` does not
    // trigger it and so does not mark the dialog as edited.
    connect(customName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        nameField_->didChange(text);
        dialog_.markEdited();
        // Saved at once and not after the delay, so the header's title follows each letter.
        dialog_.form()->save();
        dialog_.cubit().refreshSavedFbKeys();
        dialog_.header()->refresh();
    });
    customSuffix_ = plainLabel(QString(), details_);
    customSuffix_->setObjectName(QStringLiteral("smartUploadCustomSuffix"));
    auto* customLine = new QHBoxLayout;
    customLine->addWidget(customName_, 1);
    customLine->addWidget(customSuffix_);
    column->addLayout(customLine);
    customNameBox_ =
        new QCheckBox(corvanta::tr("file_manager.smart_upload.custom_filename"), details_);
    customNameBox_->setObjectName(QStringLiteral("smartUploadCustomNameBox"));
    // Also fires when code changes the box, which is why `refreshNames` blocks the signal while it
    // sets the state.
    connect(customNameBox_, &QCheckBox::toggled, this, [this](bool on) {
        SmartUploadUpdate u;
        u.customFilename = on;
        dialog_.cubit().updateState(std::move(u));
    });
    column->addWidget(customNameBox_);
    stack_->addWidget(details_);
}

QWidget* SmartUploadDetails::fieldWidget(int id) const {
    return fields_->fieldWidget(id);
}

// The selected type alone decides between steps and form. The pages not shown are left as they are
// and brought up to date when they are needed again.
void SmartUploadDetails::refresh() {
    const auto& s = dialog_.cubit().state();
    if (!s.selectedDocumentType) {
        stack_->setCurrentWidget(steps_);
        rebuildSteps();
        return;
    }
    stack_->setCurrentWidget(details_);
    refreshTypeSelect();
    refreshNames();
}

// Also called by the delayed form save, when the type may have been given up in the meantime,
// hence the check of its own.
void SmartUploadDetails::refreshNames() {
    const auto& s = dialog_.cubit().state();
    if (!s.selectedDocumentType) return;
    const FilledTemplate target = s.uploadPath();
    // The template's path and the picked sub-folder are shown as one line: "Finance/2024 03" with
    // "/2024/Q1" reads "Finance › 2024 03 › 2024 › Q1". `mid(1)` drops the leading slash of the
    // sub-folder.
    QStringList segments = target.text.split(u'/', Qt::SkipEmptyParts);
    if (s.customSubpath) segments += s.customSubpath->mid(1).split(u'/', Qt::SkipEmptyParts);
    path_->setText(segments.join(QStringLiteral(" › ")));
    subfolder_->setVisible(s.selectedDocumentType->allowSubfolders);
    // A sub-folder is picked inside the template's path, so that path must first have all its
    // values; the tooltip says so while it has not.
    subfolder_->setEnabled(target.complete);
    subfolder_->setToolTip(
        target.complete ? QString() : corvanta::tr("file_manager.smart_upload.path_required_tags"));
    name_->setText(s.filename());
    nameRow_->setVisible(!s.customFilename);
    // The icon depends on the extension, so it is loaded again only when that changes and not on
    // every refresh.
    if (!nameIcon_ || nameIconFor_ != s.suffix()) {
        nameIconFor_ = s.suffix();
        // Deleted at once, which also takes it out of the row's layout, before the new icon goes
        // in front of the name.
        delete nameIcon_.data();
        IconOptions icon;
        icon.size = 24;
        nameIcon_ = IconReaderDefault().loadIcon(s.filename(), icon, nameRow_);
        nameIcon_->setObjectName(QStringLiteral("smartUploadFileIcon"));
        static_cast<QHBoxLayout*>(nameRow_->layout())->insertWidget(0, nameIcon_);
    }
    customName_->setVisible(s.customFilename);
    customSuffix_->setText(s.suffix());
    customSuffix_->setVisible(s.customFilename);
    // The rule applies only while custom names are on. If it stayed, an empty name in the hidden
    // field would fail the form's validation with nothing to see.
    nameField_->rules.clear();
    if (s.customFilename) nameField_->rules.push_back(requiredRule(QString()));
    // Left alone while the user types: setting the text would move the cursor, and clearing the
    // field to type a new name would bring the old one straight back.
    if (s.customFilename && !customName_->hasFocus()) {
        QString typed = nameField_->value().toString();
        if (typed.isEmpty()) {
            typed = s.basename();
            // The suggested name is put into the form field too, so that what is shown and what is
            // saved are the same.
            nameField_->setValue(typed);
        }
        customName_->setText(typed);
        customName_->setPlaceholderText(s.basename());
    }
    // Without the block, setting the box would fire its handler, which updates the state and so
    // starts another refresh from within this one.
    customNameBox_->blockSignals(true);
    customNameBox_->setChecked(s.customFilename);
    customNameBox_->blockSignals(false);
    aiButton_->setEnabled(!s.genAiPredictionLoading);
}

// Needs a selected type, which `refresh` has checked. The control is made anew only when the
// chosen type or the offered ones change.
void SmartUploadDetails::refreshTypeSelect() {
    const auto& s = dialog_.cubit().state();
    const auto& type = *s.selectedDocumentType;
    // The type choice offers the types that apply, the chosen one among them.
    std::vector<BackEndDocumentTypeResult> options;
    bool listed = false;
    // The chosen type stands first, then each offered one: "10/Invoice|10Invoice|11Receipt". A
    // renamed type changes the key as well, so the control does not keep an old name.
    QString typesKey = QString::number(type.documentTypeId.value_or(-1)) + u'/' + type.name;
    for (int i : s.offeredDocumentTypes()) {
        options.push_back(s.documentTypes[size_t(i)]);
        listed = listed || options.back().documentTypeId == type.documentTypeId;
        typesKey += u'|' + QString::number(options.back().documentTypeId.value_or(-1)) +
                    options.back().name;
    }
    // A chosen type that does not apply here is put in front, because the control could not show a
    // selection missing from its options.
    if (!listed) options.insert(options.begin(), type);
    if (!typeSelect_ || typesKey != typeSelectShown_) {
        typeSelectShown_ = typesKey;
        // Deleted directly and not later. That is possible because the control's own choice
        // changes the state through a queued call, so no handler of it is running here.
        delete typeSelect_.data();
        DocumentTypeSelect::Settings settings;
        settings.selected = type;
        settings.options = std::move(options);
        settings.required = true;
        settings.label = corvanta::tr("file_manager.smart_upload.doc_type");
        QPointer<SmartUploadDialog> owner(&dialog_);
        settings.onChanged = [owner](const std::optional<BackEndDocumentTypeResult>& chosen) {
            if (!owner || !chosen) return;
            SmartUploadUpdate u;
            u.selectedDocumentType = *chosen;
            // After the choice's own handling: the change rebuilds this very control.
            QMetaObject::invokeMethod(
                owner.data(),
                [owner, u] {
                    if (owner) owner->cubit().updateState(u);
                },
                Qt::QueuedConnection);
        };
        DocumentTypeSource source;
        // The function is copied, not its result, so each look-up sees the connections as they are
        // at that time.
        const auto connections = dialog_.services().holder.cloudConnections;
        source.tenantOf =
            [connections](const BackEndDocumentTypeResult& t) -> std::optional<TenantInfo> {
            if (connections)
                for (const auto& c : connections())
                    if (c.tenantId.compare(t.tenantId.value_or(QString()), Qt::CaseInsensitive) ==
                        0)
                        return c;
            return std::nullopt;
        };
        typeSelect_ = new DocumentTypeSelect(std::move(settings), std::move(source), details_);
        typeSelect_->setObjectName(QStringLiteral("smartUploadTypeSelect"));
        typeSelect_->setAccessibleName(corvanta::tr("file_manager.smart_upload.doc_type"));
        // First in the row with all the spare width, which leaves the AI button at the end.
        typeRow_->insertWidget(0, typeSelect_, 1);
    }
}

void SmartUploadDetails::refreshStepHeader() {
    const auto& s = dialog_.cubit().state();
    const auto& services = dialog_.services().holder;
    // Without the service the count is 0, which shows the header just as several connections do;
    // only exactly one hides it.
    const size_t connections = services.cloudConnections ? services.cloudConnections().size() : 0;
    // Nothing to go back to and nothing to choose among with one connection or a handed one.
    stepHeader_->setVisible(connections != 1 && !dialog_.cubit().skipConnectionSelect());
    // Set on a change only: setting it again would start its slide anew.
    if (backSection_->expand() != s.selectedConnection.has_value())
        backSection_->setExpand(s.selectedConnection.has_value());
    // A type being made from the template keeps its step until the save ends.
    back_->setEnabled(!templateSaving_);
    // The order of the cases is the one `rebuildSteps` uses to choose the content; change both
    // together. The step of the predicted types has no title when the AI part is hidden.
    const char* title = nullptr;
    if (s.selectedTemplate)
        title = "file_manager.document_types_management.configure";
    else if (!s.selectedConnection)
        title = s.hideAiFilter ? "file_manager.smart_upload.step_1_no_ai"
                               : "file_manager.smart_upload.step_1";
    else if (libraryStepShown(s))
        title = "file_manager.smart_upload.step_2";
    else if (!s.hideAiFilter)
        title = "file_manager.smart_upload.ai_suggestions";
    stepTitle_->setText(title ? corvanta::tr(title) : QString());
    // The way to the list of all types is offered on the first step only; the later steps carry a
    // type list of their own.
    withoutAi_->setVisible(!s.selectedConnection);
}

// Sets the flag and leaves the rest to `rebuildSteps`, whose key contains it: the change makes the
// steps rebuild and the pages slide.
void SmartUploadDetails::showManualList(bool manual) {
    if (manualSelection_ == manual) return;
    manualSelection_ = manual;
    refresh();
}

// Runs on every state change without a selected type and builds the current step: the list of all
// types, a template, the connections, the libraries or the predicted types, in that order of
// precedence. Lists enter its key by their size; 12 types with 5 of them offered give 12005.
void SmartUploadDetails::rebuildSteps() {
    const auto& s = dialog_.cubit().state();
    refreshStepHeader();
    // What the steps show; rebuilt only when it changes.
    QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                      .arg(s.selectedConnection ? s.selectedConnection->tenantId : QString())
                      .arg(s.preSelectedLibraryId.value_or(QString()))
                      .arg(s.drivePredictions.size())
                      .arg(s.prediction.size())
                      .arg(s.drivePredictionLoading)
                      .arg(s.docTypePredictionLoading)
                      .arg(s.documentTypes.size() * 1000 + s.offeredDocumentTypes().size())
                      .arg(s.selectedTemplate ? s.selectedTemplate->name : QString())
                      .arg(manualSelection_);
    key += s.predictionError.value_or(QString()) + QString::number(s.templateSuggestions.size()) +
           templateError_.value_or(QString()) + (templateSaving_ ? u'1' : u'0') +
           QString::number(s.noLibrariesfound.value_or(false));
    // Anything a step shows must be part of the key, or its change does not appear. The exception
    // is the template's library, whose handler updates the widgets itself.
    if (key == stepsShown_) return;
    stepsShown_ = key;
    // The search field is about to be replaced, so its text and focus are noted first. Without
    // this, predictions arriving while the user types would wipe the search.
    const QString filterText = filter_ ? filter_->text() : QString();
    const bool filterFocused = filter_ && filter_->hasFocus();
    // Cleared here because the widgets go only with the event loop; until then these pointers
    // would still lead to the old list.
    filter_ = nullptr;
    typeList_ = nullptr;
    // To or from the list of every type: the shown page's picture slides away first.
    QWidget* page = manualSelection_ ? manualPage_ : stepsPage_;
    if (stepsStack_->currentWidget() != page)
        motion::slideTo(stepsStack_, page, manualSelection_, motion::kSharedAxis);
    // Both are emptied although only one is filled below, so the type list does not exist on two
    // pages.
    clearLayout(stepsLayout_);
    clearLayout(manualLayout_);
    QVBoxLayout* into = manualSelection_ ? manualLayout_ : stepsLayout_;
    QPointer<SmartUploadDialog> dialog(&dialog_);
    QWidget* host = into->parentWidget();
    const auto connections = dialog_.services().holder.cloudConnections
                                 ? dialog_.services().holder.cloudConnections()
                                 : std::vector<TenantInfo>{};
    // The types to choose from: a search field over the rows the library lists
    // draw (DocLibListTile), each with the type's connection's name and provider icon.
    const auto addTypeList = [&] {
        auto* list = new RecordListView(corvanta::tr("file_manager.smart_upload.doc_type"), host);
        list->setObjectName(QStringLiteral("smartUploadTypeList"));
        list->view()->setObjectName(QStringLiteral("smartUploadTypeRows"));
        typeList_ = list;
        filter_ = list->search();
        filter_->setObjectName(QStringLiteral("smartUploadTypeFilter"));
        filter_->setAccessibleName(corvanta::tr("file_manager.smart_upload.select_doc_type"));
        list->emptyLabel()->setObjectName(QStringLiteral("smartUploadNoDocumentTypes"));
        list->setEmptyText(
            corvanta::tr("file_manager.document_types_management.no_document_types"));
        const auto connections = dialog_.services().holder.cloudConnections
                                     ? dialog_.services().holder.cloudConnections()
                                     : std::vector<TenantInfo>{};
        // Maps a row to its place in the state's types. With {0, 3} the second row is the type at
        // position 3.
        const std::vector<int> offered = s.offeredDocumentTypes();
        std::vector<RecordRow> rows;
        for (int i : offered) {
            const BackEndDocumentTypeResult& type = s.documentTypes[size_t(i)];
            RecordRow row;
            row.title = type.name;
            const QString tenant = type.tenantId.value_or(QString());
            for (const auto& c : connections)
                if (c.tenantId.compare(tenant, Qt::CaseInsensitive) == 0) {
                    row.third = connectionListName(c, connections);
                    row.iconPath = c.iconPath();
                    break;
                }
            rows.push_back(std::move(row));
        }
        list->model()->setRows(std::move(rows));
        // Set after the rows are in, so the noted search applies to the new list.
        filter_->setText(filterText);
        connect(list, &RecordListView::chosen, this, [dialog, offered](int row) {
            // The click arrives later than the list was built, and the types may have been
            // replaced since, so both the row and the position it leads to are checked again.
            if (!dialog || row < 0 || row >= int(offered.size())) return;
            const auto& types = dialog->cubit().state().documentTypes;
            const int i = offered[size_t(row)];
            if (i < 0 || i >= int(types.size())) return;
            SmartUploadUpdate u;
            u.selectedDocumentType = types[size_t(i)];
            // After the click's own handling: the choice replaces this very list.
            QMetaObject::invokeMethod(
                dialog,
                [dialog, u] {
                    if (dialog) dialog->cubit().updateState(u);
                },
                Qt::QueuedConnection);
        });
        into->addWidget(list, 1);
        // Typing goes on in the search field of a list built anew.
        if (filterFocused) filter_->setFocus();
    };
    // The request above the list of every type, 8 pixels from it.
    const auto addTypeListHint = [&] {
        auto* hint =
            plainLabel(corvanta::tr("file_manager.smart_upload.please_select_doc_type"), host);
        hint->setObjectName(QStringLiteral("smartUploadPleaseSelect"));
        into->addWidget(hint);
        into->addSpacing(8);
    };
    const auto addError = [&] {
        if (!s.predictionError) return;
        auto* row = new QHBoxLayout;
        auto* l = plainLabel(corvanta::tr("file_manager.smart_upload.no_prediction") +
                                 QStringLiteral(": ") + *s.predictionError,
                             host);
        l->setObjectName(QStringLiteral("smartUploadPredictionError"));
        row->addWidget(l, 1);
        auto* retry =
            textButton(corvanta::tr("common.retry"), QStringLiteral("smartUploadRetry"), host);
        connect(retry, &QAbstractButton::clicked, this, [dialog] {
            if (!dialog) return;
            auto& c = dialog->cubit();
            // Repeats the prediction that belongs to the current step: the libraries when none is
            // chosen and they are not skipped, the types across the whole connection for the one
            // kind that skips the libraries, otherwise the types of the chosen library.
            if (!c.state().preSelectedLibraryId && !c.state().skipDirvePrediction())
                c.runDrivePrediction();
            else if (c.state().selectedConnection &&
                     c.state().selectedConnection->keyText() == QLatin1String("dorvik") &&
                     c.state().skipDirvePrediction())
                c.runGlobalDocumentTypePrediction();
            else
                c.runDocumentTypePrediction();
        });
        row->addWidget(retry);
        into->addLayout(row);
    };

    // The list of all types stands alone: no predictions, no templates, no errors.
    if (manualSelection_) {
        addTypeList();
        return;
    }
    // Leaving the template forgets its name and editor, so picking the same one again starts
    // afresh and not with the earlier edits.
    if (!s.selectedTemplate) templateShown_.clear(), templateEditor_.reset();
    const auto& editing = dialog_.services().templateEditing;
    if (s.selectedTemplate) {
        // A template picked anew starts with the chosen target library and unedited.
        if (templateShown_ != s.selectedTemplate->name) {
            templateShown_ = s.selectedTemplate->name;
            templateLibrary_ = s.preSelectedLibraryId;
            templateEditor_.reset();
            templateServices_ = editing;
            if (editing) {
                // The editor receives a reference to the clock, so the substitute has to outlive
                // it; a static one does.
                static SystemClock fallback;
                templateEditor_ = std::make_unique<DocumentTypeEditCubit>(
                    s.selectedTemplate->copyToTemplate(true), editing->editServices,
                    editing->clock ? *editing->clock : fallback);
                if (templateLibrary_)
                    templateEditor_->updateDocumentType({.documentLibraryGuid = templateLibrary_});
            }
        }
        // The library of the new type, among the chosen connection's libraries.
        if (const auto& types = dialog_.services().documentTypes) {
            DocumentLibraryDropdown::Options o;
            o.type = DocumentLibraryDropdownType::documentLibraryOnly;
            // Limits the choice to libraries of the chosen connection, where the new type will be
            // made.
            if (s.selectedConnection) o.tenantId = s.selectedConnection->tenantId;
            o.selectedLibraryId = templateLibrary_;
            o.required = true;
            o.enabled = !templateSaving_;
            QPointer<SmartUploadDetails> self(this);
            // Updates the editor and the Create button directly. A refresh would not help, as the
            // library is not in the steps' key, and a rebuild would replace this dropdown while it
            // is in use.
            o.onChanged = [self](TenantLibraryInfo chosen) {
                if (!self) return;
                // An empty id counts as no choice, which disables Create. The editor keeps its
                // previous library then, but nothing can be saved until a new one replaces it.
                self->templateLibrary_ =
                    chosen.docLibId && !chosen.docLibId->isEmpty() ? chosen.docLibId : std::nullopt;
                if (self->templateEditor_ && self->templateLibrary_)
                    self->templateEditor_->updateDocumentType(
                        {.documentLibraryGuid = self->templateLibrary_});
                if (self->createButton_)
                    self->createButton_->setEnabled(
                        !self->templateSaving_ && self->templateLibrary_ && self->templateEditor_);
            };
            auto* library = new DocumentLibraryDropdown(types->pickers, std::move(o), host);
            library->setObjectName(QStringLiteral("smartUploadTemplateLibrary"));
            library->setAccessibleName(corvanta::tr("file_manager.smart_upload.library"));
            into->addWidget(library);
        }
        // The template's card, edited for the new type: its name, naming and path.
        if (templateEditor_) {
            auto* card = new DocumentTypeTemplateItem(*s.selectedTemplate, true, true,
                                                      *templateEditor_, nullptr, *templateServices_,
                                                      host, QColor(Qt::transparent), 0);
            card->setObjectName(QStringLiteral("smartUploadTemplateCard"));
            // Locked while the save runs, so the type is not changed under it.
            card->setEnabled(!templateSaving_);
            into->addWidget(card);
        } else {
            // Without editing services there is no editor; the step then only describes the
            // template, and Create stays disabled.
            into->addWidget(plainLabel(s.selectedTemplate->description.value_or(QString()), host));
        }
        if (templateError_) {
            auto* e = plainLabel(*templateError_, host);
            e->setObjectName(QStringLiteral("smartUploadTemplateError"));
            e->setStyleSheet(QStringLiteral("color: #c62828"));
            into->addWidget(e);
        }
        auto* create =
            textButton(corvanta::tr("common.create"), QStringLiteral("smartUploadCreateType"), host,
                       CVButtonVariant::outlined);
        // The same condition as in the dropdown's handler above; the two must be kept alike.
        create->setEnabled(!templateSaving_ && templateLibrary_ && templateEditor_);
        createButton_ = create;
        connect(create, &QAbstractButton::clicked, this, [this] { createFromTemplate(); });
        into->addWidget(create, 0, Qt::AlignLeft);
        into->addSpacing(24);
        into->addStretch(1);
        return;
    }
    if (!s.selectedConnection) {
        for (const auto& c : connections) {
            DocLibListTile::Options o;
            o.title = connectionListName(c, connections);
            o.info = c.login;
            o.iconPath = c.iconPath();
            auto* tile = stepTile(std::move(o), QStringLiteral("smartUploadConnection"), host);
            // The connection is captured by value, since the list it comes from ends with this
            // method.
            connect(tile, &DocLibListTile::tapped, this, [dialog, c] {
                if (!dialog) return;
                // Selected first, so that the reload that follows already finds the connection it
                // is for.
                dialog->cubit().selectConnection(c);
                dialog->cubit().reloadDocTypsForConnectionSlection();
            });
            into->addWidget(tile);
        }
        into->addStretch(1);
        return;
    }
    if (libraryStepShown(s)) {
        if (s.drivePredictionLoading) {
            // One placeholder tile under a shimmer while the libraries are predicted.
            DocLibListTile::Options o;
            o.title = corvanta::tr("file_manager.smart_upload.ai_processing");
            o.iconPath = s.selectedConnection->iconPath();
            o.loading = true;
            o.rounded = true;
            o.iconSize = 32;
            auto* tile = new DocLibListTile(std::move(o), host);
            tile->setObjectName(QStringLiteral("smartUploadDriveLoading"));
            tile->setAccessibleName(corvanta::tr("file_manager.smart_upload.ai_processing"));
            into->addWidget(tile);
        }
        addError();
        auto drives = dialog_.cubit().driveCandidates();
        // A stable sort keeps candidates of equal score in the cubit's order, so tiles do not swap
        // places from one rebuild to the next.
        std::stable_sort(drives.begin(), drives.end(),
                         [](const auto& a, const auto& b) { return a.score > b.score; });
        // The candidates come in one after the other.
        int index = 0;
        for (const auto& d : drives) {
            DocLibListTile::Options o;
            o.title = candidateTitle(d, dialog_.services().holder);
            o.info = percent(d.score);
            o.iconPath = s.selectedConnection->iconPath();
            // Marks the library already chosen; with none chosen no tile is marked.
            o.selected = d.driveId == s.preSelectedLibraryId;
            auto* tile = stepTile(std::move(o), QStringLiteral("smartUploadDrive"), host);
            connect(tile, &DocLibListTile::tapped, this, [dialog, d] {
                if (dialog) dialog->cubit().runDocumentTypePrediction(d);
            });
            into->addWidget(
                new StaggredListItem(index++, tile, host, dialog_.services().holder.clock));
        }
        // Said only when it is known to be true: nothing is running, no error is shown above, and
        // the AI part is not hidden.
        if (!s.drivePredictionLoading && drives.empty() && !s.predictionError && !s.hideAiFilter)
            into->addWidget(
                plainLabel(corvanta::tr("file_manager.smart_upload.no_prediction"), host));
        addTypeListHint();
        addTypeList();
    } else {
        // The predicted types' step.
        addError();
        QHBoxLayout* chipRow =
            sidewaysRow(stepsLayout_, QStringLiteral("smartUploadPredictions"), host);
        // Either prediction shows the chip, because the library prediction comes before that of
        // the types and the user waits for both.
        if (s.docTypePredictionLoading || s.drivePredictionLoading) {
            auto* chip = new LoadingChip(host);
            chipRow->addWidget(new ShimmerCardWrapper(chip, true, host));
        }
        // A copy, as the state itself must not be reordered. Predictions without a score count as
        // 0 and go to the end.
        auto predictions = s.prediction;
        std::stable_sort(predictions.begin(), predictions.end(), [](const auto& a, const auto& b) {
            return a.score.value_or(0) > b.score.value_or(0);
        });
        int chips = 0;
        const bool predicting = s.docTypePredictionLoading || s.drivePredictionLoading;
        // While a prediction runs the loop gets an empty list, so results of the run before do not
        // stand beside the loading chip.
        for (const auto& p : predicting ? decltype(predictions){} : predictions) {
            const auto it =
                std::find_if(s.documentTypes.begin(), s.documentTypes.end(),
                             [&](const auto& t) { return t.documentTypeId == p.documentTypeId; });
            // A prediction for a type that is not in the loaded list has no name or fields to
            // show, so it gets no chip.
            if (it == s.documentTypes.end()) continue;
            // A chip shows the first key value: its library's name, or the value itself.
            QString keyValue;
            // Takes the first key value that has a text; an empty one is passed over for the next.
            // The library's name goes before the value.
            for (const auto& v : p.customFieldPredictions)
                if (v.isKeyValue && keyValue.isEmpty())
                    keyValue =
                        v.libraryName && !v.libraryName->isEmpty() ? *v.libraryName : v.value;
            // Without a key value the chip would not tell what was recognised, so the prediction
            // is left out.
            if (keyValue.isEmpty()) continue;
            auto* b = predictionChip(*it, keyValue, connections, host);
            // Copied for the click, because the list `it` points into can be replaced before then.
            const auto type = *it;
            connect(b, &QAbstractButton::clicked, this, [dialog, p, type] {
                if (dialog) dialog->cubit().selectPredicted(p, type);
            });
            chipRow->addWidget(b);
            ++chips;
        }
        fitSidewaysRow(chipRow);
        // Counts the chips really added and not the predictions, so the message also appears when
        // every prediction was left out above.
        if (!chips && !predicting && !s.hideAiFilter && s.predictionSupported())
            into->addWidget(
                plainLabel(corvanta::tr("file_manager.smart_upload.no_prediction"), host));
        addTypeListHint();
        addTypeList();
    }
    // Reached only from the library step and the predicted types; the other steps have returned by
    // now.
    if (!s.templateSuggestions.empty()) {
        auto* l =
            plainLabel(corvanta::tr("file_manager.document_types_management.suggestion_new"), host);
        into->addWidget(l);
        QHBoxLayout* templates =
            sidewaysRow(stepsLayout_, QStringLiteral("smartUploadTemplates"), host);
        for (const auto& t : s.templateSuggestions) {
            // The template's name after a copy icon; its description as the tooltip, announced
            // by an info icon.
            auto* b = textButton(t.name, QStringLiteral("smartUploadTemplate"), host,
                                 CVButtonVariant::outlined);
            b->setLeadingGlyph(icons::fileCopy);
            const QString description = t.description.value_or(QString());
            if (!description.isEmpty()) b->setTrailingGlyph(icons::infoOutline);
            b->setToolTip(description);
            // The description reaches a mouse user through the tooltip; this gives it to a screen
            // reader too.
            b->setAccessibleDescription(description);
            CVButtonStyle style;
            style.margin = QMarginsF(0, 0, 4, 0);
            b->setButtonStyle(style);
            connect(b, &QAbstractButton::clicked, this, [dialog, t] {
                if (dialog) dialog->cubit().setSelectedTemplate(t);
            });
            templates->addWidget(b);
        }
        fitSidewaysRow(templates);
    }
}

QCoro::Task<void> SmartUploadDetails::createFromTemplate() {
    // Stops a second press while the first save runs, since each save would create another type.
    if (!templateEditor_ || templateSaving_) co_return;
    if (!templateLibrary_) {
        templateError_ = corvanta::tr("file_manager.smart_upload.choose_library");
        refresh();
        co_return;
    }
    QPointer<SmartUploadDetails> self(this);
    // Set before the refresh: the flag is part of the steps' key, so the rebuild locks the card,
    // the library and the Create button, and the header disables the way back. The editor thus
    // stays in place while its save runs.
    templateSaving_ = true;
    templateError_.reset();
    refresh();
    // The editor's save: the fields the type needs (the template's own) are created first, then
    // the type of the chosen library, which the editor holds already.
    DocumentTypeEditCubit* editor = templateEditor_.get();
    std::optional<BackEndDocumentTypeResult> created;
    std::optional<QString> error;
    // The outcome goes into local variables first, because the members may be gone by the time the
    // save ends. No exception and still no type counts as an error too.
    try {
        created = co_await editor->save();
        if (!created) error = QStringLiteral("The document type was not created");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    templateSaving_ = false;
    templateError_ = error;
    // Selecting the new type switches to its form. The template is dropped after that, so the
    // steps do not return to it, and the types are loaded again to include the new one.
    if (created) {
        auto& c = dialog_.cubit();
        SmartUploadUpdate u;
        u.selectedDocumentType = *created;
        c.updateState(std::move(u));
        c.setSelectedTemplate(std::nullopt);
        c.loadDocTyps();
    }
    // Needed even after a failure: the error and the flag are members here and not in the cubit,
    // so no change signal would show the message or unlock the step.
    refresh();
}

QCoro::Task<void> SmartUploadDetails::pickSubfolder() {
    QPointer<SmartUploadDetails> self(this);
    auto& services = dialog_.services();
    const auto& s = dialog_.cubit().state();
    if (!s.selectedDocumentType || !services.pickFolder) co_return;
    // The type's own repository comes first. A type without one can still use the chosen library,
    // through a temporary repository opened for it.
    std::shared_ptr<IFileManagerRepository> repository =
        services.holder.repositoryOf ? services.holder.repositoryOf(*s.selectedDocumentType)
                                     : nullptr;
    if (!repository && s.selectedLibrary && services.holder.tempRepository) {
        try {
            repository = co_await services.holder.tempRepository(*s.selectedLibrary);
        } catch (const std::exception&) {
        }
        // A failed opening is not reported here; it leaves the repository empty, and the next
        // check shows the message for both cases.
        if (!self) co_return;
    }
    if (!repository) {
        if (services.showError)
            services.showError(this, corvanta::tr("file_manager.smart_upload.path_required_tags"));
        co_return;
    }
    // Read from the state again, since values and path may have changed while the repository was
    // opened.
    const QString base = dialog_.cubit().state().uploadPath().text;
    const auto picked = co_await services.pickFolder(this, repository, base);
    // Closing the picker without a choice keeps the sub-folder chosen before.
    if (!self || !picked) co_return;
    // With the base "ACME/2024" the folder "/ACME/2024/a/b" gives "/a/b", and the base itself
    // gives an empty sub-path. A folder outside gives none and is refused, because the upload
    // always goes below the template's path.
    const auto relative = relativeSubpath(*picked, base);
    if (!relative) {
        if (services.showError)
            services.showError(this, QStringLiteral("Please choose a folder inside ") + base);
        co_return;
    }
    SmartUploadUpdate u;
    u.customSubpath = *relative;
    dialog_.cubit().updateState(std::move(u));
}

// ---- opening ----

QCoro::Task<std::optional<bool>> showSmartUploadDialog(QWidget* context,
                                                       SmartUploadDialogServices services,
                                                       QStringList paths,
                                                       SmartUploadOptions options) {
    QWidget* window = context ? context->window() : nullptr;
    // Sets the first layout from the window behind, before the dialog has a size; its own resize
    // event corrects this afterwards.
    const bool mobile = window && window->width() < SmartUploadDialog::kMobileBelow;
    // Made before the dialog, as it needs `services.holder` and the dialog then takes the services
    // over by move.
    auto cubit = std::make_unique<SmartUploadCubit>(
        services.holder, std::move(options.documentTypes), std::move(paths),
        std::move(options.selectedConnection), options.showContinueWhitoutSmartUpload,
        options.taskBoardId, std::move(options.taskId), mobile);
    auto* dialog = new SmartUploadDialog(std::move(cubit), std::move(services), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Leaves 40 pixels on each side: over a window of 1000 by 700 the dialog measures 920 by 620.
    // It does not go below 360 by 400, even over a smaller window.
    if (window)
        dialog->resize(std::max(360, window->width() - 80), std::max(400, window->height() - 80));
    else
        dialog->resize(1200, 800);
    QPointer<SmartUploadDialog> guard(dialog);
    bool without = false;
    // The choice is copied while the dialog still exists. It deletes itself on closing, so it must
    // not be asked after the wait below. `without` lives in the coroutine's frame and outlasts the
    // wait.
    QObject::connect(dialog, &QDialog::finished,
                     [&without, dialog] { without = dialog->choseWithout(); });
    dialog->open();
    co_await dialogFinished(dialog);
    // True means that the user chose to go on without smart upload. Every other end, a finished
    // smart upload included, gives none, so the caller has nothing left to upload.
    if (without) co_return true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> SmartUplaodPickerUtils::document(
    QWidget* context, SmartUploadDialogServices services,
    std::vector<BackEndDocumentTypeResult> documentTypes) {
    const QStringList picked = QFileDialog::getOpenFileNames(
        context ? context->window() : nullptr, corvanta::tr("file_manager.toolbar.smartUpload"),
        fileDialogStartFolder(false));
    // An empty list means the file dialog was cancelled; the smart upload then does not open.
    if (picked.isEmpty()) co_return std::nullopt;
    SmartUploadOptions options;
    options.documentTypes = std::move(documentTypes);
    // The plain upload is offered only where it has a target.
    options.showContinueWhitoutSmartUpload = services.plainUploadAvailable;
    const auto result =
        co_await showSmartUploadDialog(context, std::move(services), picked, std::move(options));
    // The paths go back only for the plain upload, which the caller then has to carry out. After a
    // smart upload or a cancel they are held back, so the files are not uploaded a second time.
    if (result == true) co_return picked;
    co_return std::nullopt;
}

}  // namespace corvanta
