/*
 * Shows the wizard's three steps and turns the user's choices into calls on the shared SetupCubit.
 * SetupWizzard picks the step from the cubit's state; the template step lists the gallery, and in
 * custom setup each entry is edited through a DocumentTypeEditCubit of its own. An edit goes to
 * that editor first and from there into the cubit's selection. Redrawing follows the cubits'
 * changed signal, so handlers change state and leave the widgets to rebuild(). Widgets may be
 * deleted while a coroutine waits, so each coroutine checks for its widget after the wait.
 */
#include "features/setup/widgets/setup_wizzard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/template_text_field.h"
#include "features/document_library/widget/add_connection_dialog.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "features/setup/cubit/template_text.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Limits the connection form, the library picker and the step title, fixes the template panel, and
// is the least width of the list of existing types.
constexpr int kPanelWidth = 600;
// The "folder copy" glyph of the icon font.
constexpr char16_t kFolderCopyIcon = 0xebbd;

// Plain text format keeps QLabel from reading markup in names that come from outside: "<b>A</b>"
// is shown as typed.
QLabel* plainLabel(const QString& text, QWidget* parent,
                   CVTextStyle style = CVTextStyle::mediumBody) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(cvFont(style));
    label->setAccessibleName(text);
    return label;
}

// One line of outside text, elided at the end when it does not fit; the whole text is its
// tooltip.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, CVTextStyle style, QWidget* parent)
        : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setFont(cvFont(style));
        setAccessibleName(text);
        setToolTip(text);
        // With the Ignored policy the layout does not size the label by its text. Otherwise the
        // elided text would set the width it is elided to, and a long name would widen the whole
        // row.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        elide();
    }
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Starts from the full text each time, so a label that grows again gets back what it had lost.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }
    QString full_;
};

// A template text with its field placeholders drawn as chips.
class TemplateTextView : public QWidget {
public:
    // The accessible name and the tooltip join the pieces, so they carry the field names shown in
    // the chips and not the placeholders.
    TemplateTextView(std::vector<TemplateTextPiece> pieces, QWidget* parent)
        : QWidget(parent), pieces_(std::move(pieces)) {
        QFont f = cvFont(CVTextStyle::smallBody);
        f.setPointSizeF(11);
        setFont(f);
        QString text;
        for (const auto& p : pieces_) text += p.text;
        setAccessibleName(text);
        setToolTip(text);
        setMinimumHeight(fontMetrics().height() + 4);
    }
    // Adds up the same pieceWidth() that paintEvent() advances by; the two must agree or the last
    // pieces would be cut off.
    QSize sizeHint() const override {
        int width = 0;
        for (const auto& p : pieces_) width += pieceWidth(p);
        return {width, fontMetrics().height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& theme = cvThemeOf(this);
        QFont chipFont = font();
        chipFont.setPointSizeF(10);
        int x = 0;
        const int h = height();
        for (const auto& p : pieces_) {
            const int w = pieceWidth(p);
            if (p.chip) {
                // One pixel stays free on each side, which parts neighbouring chips. Half the
                // height as corner radius makes the ends round.
                const QRectF box(x + 1, 1, w - 2, h - 2);
                QPainterPath path;
                path.addRoundedRect(box, box.height() / 2, box.height() / 2);
                painter.fillPath(path, theme.primaryColor());
                painter.setFont(chipFont);
                painter.setPen(theme.colorScheme.onPrimary);
                painter.drawText(box, Qt::AlignCenter, p.text);
            } else {
                painter.setFont(font());
                painter.setPen(theme.hint);
                painter.drawText(QRect(x, 0, w, h), Qt::AlignVCenter | Qt::AlignLeft, p.text);
            }
            x += w;
            // Pieces beyond the right edge would not be seen, so drawing stops there.
            if (x > width()) break;
        }
    }

private:
    // A chip is measured in the 10 point font it is drawn with. A name 40 pixels wide gives 40 + 8
    // + 2 = 50: the box takes 48 of them, which leaves 4 on each side of the name.
    int pieceWidth(const TemplateTextPiece& p) const {
        if (!p.chip) return fontMetrics().horizontalAdvance(p.text);
        QFont chipFont = font();
        chipFont.setPointSizeF(10);
        return QFontMetrics(chipFont).horizontalAdvance(p.text) + 2 * 4 + 2;
    }
    std::vector<TemplateTextPiece> pieces_;
};

// A text button with a round count badge.
class BadgeButton : public CVButton {
public:
    BadgeButton(const QString& text, int count, QWidget* parent)
        : CVButton(CVButtonVariant::text, text, parent), count_(count) {
        // The count is painted, not part of the button's text, so the accessible name has to carry
        // it, as in "Types (3)".
        setAccessibleName(text + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
        // Makes room at the right for the badge, which takes the last 20 pixels: 18 for the circle
        // and 2 of margin.
        setMinimumWidth(sizeHint().width() + 24);
    }
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The button paints itself first, so that the badge lies on top.
        CVButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF badge(width() - 20, 0, 18, 18);
        painter.setBrush(QColor(0xFF4682B4));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(badge);
        painter.setPen(Qt::white);
        QFont f = font();
        f.setPointSizeF(8);
        painter.setFont(f);
        painter.drawText(badge, Qt::AlignCenter, QString::number(count_));
    }

private:
    int count_;
};

// Identifies a type in the editor map and in the list's shape key. The name stands in for a
// missing id, so types without an id are told apart by name only.
QString typeKey(const BackEndDocumentTypeResult& type) {
    return type.documentTypeId ? QString::number(*type.documentTypeId) : type.name;
}

}  // namespace

// ---- wizard ----

SetupWizzard::SetupWizzard(SetupCubit& cubit, SetupViewServices& services, QWidget* parent)
    : QWidget(parent), cubit_(cubit), services_(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The builders stand in the order of SetupState::step(): 0 connection, 1 library, 2 templates.
    // The stepper starts at -1, with no step chosen, until the rebuild() at the end of this
    // constructor sets the index.
    stepper_ = new CVStepper(
        {
            {corvanta::tr("first_setup.step1Subtitle"),
             [this](QWidget* parent) -> QWidget* {
                 // Centred under the logo like the other steps.
                 auto* panel = new QWidget(parent);
                 auto* row = new QHBoxLayout(panel);
                 row->setContentsMargins(0, 0, 0, 0);
                 // The service may be unset or may return null; an empty widget then takes the
                 // form's place, so the layout code below always has one.
                 QWidget* form = services_.connectionStep ? services_.connectionStep(panel)
                                                          : new QWidget(panel);
                 if (!form) form = new QWidget(panel);
                 form->setParent(panel);
                 form->setMaximumWidth(kPanelWidth);
                 // The form gets four of six parts of the width, but no more than kPanelWidth; the
                 // stretches on both sides keep it centred.
                 row->addStretch(1);
                 row->addWidget(form, 4);
                 row->addStretch(1);
                 // Only this kind of form reports being busy. Its signal is passed straight on as
                 // the wizard's own, which lets the page hide its back arrow.
                 if (auto* dialog = qobject_cast<AddConnectionDialog*>(form))
                     connect(dialog, &AddConnectionDialog::busyChanged, this,
                             &SetupWizzard::signInBusyChanged);
                 return panel;
             }},
            {corvanta::tr("first_setup.step2Subtitle"),
             [this](QWidget* parent) -> QWidget* {
                 auto* panel = new QWidget(parent);
                 auto* row = new QHBoxLayout(panel);
                 // Narrow windows get the smaller margin. The width is read when the step is
                 // built, so a later resize does not change it.
                 const int margin = parent->window()->width() < 768 ? 10 : 20;
                 row->setContentsMargins(margin, margin, margin, margin);
                 QWidget* picker =
                     services_.libraryStep
                         ? services_.libraryStep(panel,
                                                 [this](DocumentLibraryInfo l) {
                                                     // Nothing switches the step here: once the state
                                                     // holds a library, step() gives 2 and rebuild()
                                                     // moves on.
                                                     cubit_.setDocumentLibrary(std::move(l));
                                                 })
                         : new QWidget(panel);
                 picker->setMaximumWidth(kPanelWidth);
                 row->addWidget(picker, 0, Qt::AlignHCenter | Qt::AlignTop);
                 return panel;
             }},
            {QString(),
             [this](QWidget* parent) -> QWidget* {
                 auto* panel = new QWidget(parent);
                 auto* col = new QVBoxLayout(panel);
                 col->setContentsMargins(0, 0, 0, 0);
                 auto* title = plainLabel(corvanta::tr("first_setup.step3Subtitle"), panel,
                                          CVTextStyle::smallBody);
                 // rebuild() finds the title by this name to show or hide it, so the two strings
                 // must stay the same.
                 title->setObjectName(QStringLiteral("templateStepTitle"));
                 title->setMaximumWidth(kPanelWidth);
                 title->setAlignment(Qt::AlignCenter);
                 col->addWidget(title, 0, Qt::AlignHCenter);
                 col->addWidget(new DocumenttypeTemplateConfigStep(cubit_, services_, panel), 1);
                 return panel;
             }},
        },
        -1, this);
    column->addWidget(stepper_);
    // Connected before the first rebuild(), so that a change made while a step is being built is
    // noticed as well.
    connect(&cubit_, &CubitBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// Compares the three values the wizard's frame depends on with those last shown. Other changes,
// such as a new selection, end at the early return and leave the frame alone.
void SetupWizzard::rebuild() {
    const auto& s = cubit_.state();
    const Shown next{s.step(), s.saving, s.userCanConfigureDocumentTypes};
    if (next == shown_) return;
    // Recorded first: a step that changes the state while it is built comes back here.
    const bool stepChanged = next.step != shown_.step;
    shown_ = next;
    // The template step keeps its own state while saving; only its title comes and goes.
    if (stepChanged) {
        // A sign-in form that goes with its step is busy no more.
        Q_EMIT signInBusyChanged(false);
        stepper_->setCurrentIndex(next.step);
    }
    // Runs without a step change too, because saving or the answer about ownership can alter the
    // title alone. The comparison with true also hides it while that answer is still unknown.
    if (auto* content = stepper_->currentContent()) {
        if (auto* title = content->findChild<QLabel*>(QStringLiteral("templateStepTitle")))
            title->setVisible(s.userCanConfigureDocumentTypes == true && !s.saving);
    }
}

// ---- existing types ----

ExistingDocTypes::ExistingDocTypes(DocumentLibraryInfo library, SetupViewServices& services,
                                   QWidget* parent)
    : QWidget(parent), services_(services), library_(std::move(library)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    setAccessibleName(corvanta::tr("common.doc_type"));
    // Starts the request and returns at its first wait. The widget stays empty until an answer
    // with at least one administered type arrives.
    load();
}

// Asks for the library's types, keeps those the user administers and adds a button with their
// number. Without the service, after a failure, or with nothing kept, no button appears.
QCoro::Task<void> ExistingDocTypes::load() {
    if (!services_.existingTypes) co_return;
    loading_ = true;
    // The template step may replace its body during the wait and delete this widget with it; the
    // pointer then turns null and load() ends before it touches a member.
    QPointer<ExistingDocTypes> self(this);
    ExistingTypesAnswer answer;
    // A failure leaves `answer` empty, which ends like a library without types: the count is an
    // extra and must not stop the setup.
    try {
        answer = co_await services_.existingTypes(library_);
    } catch (const std::exception&) {
    }
    if (!self) co_return;
    // Sorted by name regardless of case. The filter below keeps the order, so the dialog lists the
    // types sorted.
    std::sort(answer.types.begin(), answer.types.end(),
              [](const auto& a, const auto& b) { return a.name.toLower() < b.name.toLower(); });
    kept_ = administeredActiveTypes(answer.types, answer.adminDriveIds, answer.adminTenantIds);
    loading_ = false;
    if (kept_.empty()) co_return;
    button_ = new BadgeButton(corvanta::tr("common.doc_type"), int(kept_.size()), this);
    layout()->addWidget(button_);
    // Name and icon are copied into the handler because `answer` ends with this coroutine, long
    // before a click.
    connect(button_, &CVButton::clicked, this,
            [this, name = answer.connectionName, icon = answer.connectionIconPath] {
                showList(name, icon);
            });
}

// Builds a new dialog from kept_ on each call, so a click sends no further request.
void ExistingDocTypes::showList(const QString& connectionName, const QString& connectionIcon) {
    {
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        for (const auto& type : kept_) {
            DocLibListTile::Options tile;
            tile.title = type.name;
            tile.subtitle = connectionName;
            tile.info = type.info.value_or(QString());
            tile.iconPath = connectionIcon;
            auto* row = new DocLibListTile(tile, body);
            row->setAccessibleName(type.name);
            col->addWidget(row);
        }
        body->setMinimumWidth(kPanelWidth);
        CorvantaDialogOptions options;
        options.showClose = true;
        auto* dialog = new CorvantaDialog(plainLabel(corvanta::tr("common.doc_type"), nullptr),
                                          body, {}, options, window());
        // open() returns at once, so the dialog cannot live on the stack; it deletes itself when
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAccessibleName(corvanta::tr("common.doc_type"));
        dialog->open();
    }
}

// ---- naming and path ----

TemplateStringRenderer::TemplateStringRenderer(DocumentTypeEditCubit& editor, SetupCubit* setup,
                                               SetupViewServices& services, bool editable,
                                               QWidget* parent)
    : QWidget(parent), editor_(editor), setup_(setup), services_(services), editable_(editable) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    setAccessibleName(corvanta::tr("common.upload_path"));
    // Fills the widget from the editor's current state; from then on the changed signal decides
    // whether to build again.
    rebuild();
    connect(&editor_, &CubitBase::changed, this, [this] {
        // A changed name or naming template is not among the values compared below, so those edits
        // leave the editors in place. A path taken over from the path editor does differ from the
        // one shown and rebuilds both editors. The read-only view is rebuilt on every change.
        const auto& t = editor_.state().documentType;
        // Editors keep their text and focus while typing; only a new set of fields or a path
        // from the folder dialog rebuilds them.
        if (editable_ && t.customFields == shownType_.customFields &&
            t.documentLibraryGuid == shownType_.documentLibraryGuid &&
            t.pathTemplate == shownType_.pathTemplate)
            return;
        rebuild();
    });
}

// Clears the layout and builds either the read-only view or the two editors from the editor
// cubit's state.
void TemplateStringRenderer::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        // Deleted later, not at once: a rebuild can be set off by a signal of one of these very
        // widgets, which must still exist when its handler returns.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Cleared before new editors exist, so that a late templateChanged in between meets the null
    // checks in the handlers. In the read-only view both stay null.
    pathEditor_ = namingEditor_ = nullptr;
    const BackEndDocumentTypeResult type = editor_.state().documentType;
    // Remembers what the widgets were built from; the changed handler compares against it.
    shownType_ = type;
    const auto heading = [this](const char* key) {
        auto* label =
            plainLabel(corvanta::tr(key) + QStringLiteral(": "), this, CVTextStyle::smallBody);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    column->addWidget(heading("common.upload_path"));
    if (!editable_) {
        auto* crumbs = new QWidget(this);
        auto* row = new QHBoxLayout(crumbs);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        // One view per folder level with a chevron between them: "Invoices/[[!100]]" gives two
        // levels and one chevron. An empty path still gives one empty level.
        const QStringList levels = type.pathTemplate.split(QLatin1Char('/'));
        for (int i = 0; i < levels.size(); ++i) {
            if (i > 0) {
                auto* chevron = plainLabel(QStringLiteral("›"), crumbs, CVTextStyle::smallBody);
                chevron->setAccessibleName(QStringLiteral("/"));
                row->addWidget(chevron);
            }
            row->addWidget(new TemplateTextView(templateTextPieces(levels[i], type), crumbs));
        }
        row->addStretch(1);
        column->addWidget(crumbs);
        column->addWidget(heading("file_manager.grid.name"));
        column->addWidget(new TemplateTextView(
            templateTextPieces(type.namingTemplate.value_or(QString()), type), this));
        return;
    }
    std::vector<TemplateTextfieldOption> options;
    // Group headings come along without a value, fields with their id.
    for (const auto& o : selectableTemplateOptions(type)) options.push_back({o.label, o.value});
    const auto removed = [](const QString&) { return corvanta::tr("common.removed"); };
    // Updates the editor first and then hands its whole resulting type to the selection, so edits
    // made earlier to other fields are kept. Without a setup cubit only the editor changes. The
    // editors' handlers hold a copy of this lambda, as it ends with rebuild().
    const auto handOn = [this](DocumentTypeUpdate update) {
        editor_.updateDocumentType(update);
        if (setup_) setup_->updateSelectedDocTypeTemplate(editor_.state().documentType);
    };
    TemplateTextField::Options path;
    path.options = options;
    path.fallbackLabel = removed;
    path.initialText = type.pathTemplate;
    path.allowFolders = true;
    // A tenant-global type gets no folder button, only the one that adds a level; the folder
    // dialog is opened for the drive of a single library.
    const bool global = type.isTenantGlobal;
    path.extraActions = [this, global](QWidget* parent,
                                       std::function<void(const TemplateTextfieldOption&)> insert) {
        auto* row = new QWidget(parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!global) {
            auto* select =
                new CVButton(CVButtonVariant::text, corvanta::tr("common.select_directoy"), row);
            select->setLeadingGlyph(kFolderCopyIcon);
            select->setAccessibleName(corvanta::tr("common.select_directoy"));
            connect(select, &CVButton::clicked, this, [this] {
                // The lambda captures nothing and takes the widget as a parameter: parameters live
                // in the coroutine's frame, while captures would be gone with the lambda object
                // after the first wait.
                [](QPointer<TemplateStringRenderer> self) -> QCoro::Task<void> {
                    if (!self || !self->services_.selectDirectory) co_return;
                    const QString drive =
                        self->editor_.state().documentType.documentLibraryGuid.value_or(QString());
                    const auto chosen = co_await self->services_.selectDirectory(self, drive);
                    // Both are needed: the widget may have been deleted while the dialog was open,
                    // and a dialog closed without a choice gives no path.
                    if (self && chosen) self->setPath(*chosen);
                }(this);
            });
            layout->addWidget(select);
        }
        auto* level =
            new CVButton(CVButtonVariant::text,
                         corvanta::tr("file_manager.document_types_management.add_new_level"), row);
        level->setLeadingGlyph(icons::folder);
        level->setAccessibleName(
            corvanta::tr("file_manager.document_types_management.add_new_level"));
        // Inserts a plain "/" as label and value, which starts a new folder level in the path.
        connect(level, &CVButton::clicked, row, [insert] {
            insert({QStringLiteral("/"), QStringLiteral("/")});
        });
        layout->addWidget(level);
        layout->addStretch(1);
        return row;
    };
    pathEditor_ = new TemplateTextField(std::move(path), this);
    pathEditor_->setAccessibleName(corvanta::tr("common.upload_path"));
    pathEditor_->setObjectName(QStringLiteral("path_template"));
    connect(pathEditor_, &TemplateTextField::templateChanged, this,
            [this, handOn](const QString& text) {
                // Taken when the editor reports its tidied text on losing focus.
                if (!pathEditor_ || pathEditor_->hasFocus()) return;
                // Text equal to the stored path is dropped; handing it on would report a change
                // and rebuild for nothing.
                if (text != editor_.state().documentType.pathTemplate)
                    handOn({.pathTemplate = text});
            });
    column->addWidget(pathEditor_);
    column->addWidget(heading("file_manager.grid.name"));
    TemplateTextField::Options naming;
    naming.options = options;
    naming.fallbackLabel = removed;
    naming.initialText = type.namingTemplate.value_or(QString());
    namingEditor_ = new TemplateTextField(std::move(naming), this);
    namingEditor_->setAccessibleName(corvanta::tr("file_manager.grid.name"));
    namingEditor_->setObjectName(QStringLiteral("naming_template"));
    connect(namingEditor_, &TemplateTextField::templateChanged, this,
            [this, handOn](const QString& text) {
                // Follows the same rule as the path: text reported while the field has the focus
                // is left for later.
                if (!namingEditor_ || namingEditor_->hasFocus()) return;
                // A missing naming template counts as empty text, so leaving an untouched empty
                // field does not turn none into "".
                if (text != editor_.state().documentType.namingTemplate.value_or(QString()))
                    handOn({.namingTemplate = text});
            });
    column->addWidget(namingEditor_);
}

// Takes over a path from the folder dialog. It is tidied first and then loses its leading slashes,
// as paths here are relative: "/Invoices/2024" becomes "Invoices/2024". The path editor is not set
// directly; the changed signal rebuilds it with the new path.
void TemplateStringRenderer::setPath(const QString& path) {
    QString tidy = TemplateEditingController::fixedFolderStructure(path);
    while (tidy.startsWith(QLatin1Char('/'))) tidy.remove(0, 1);
    editor_.updateDocumentType({.pathTemplate = tidy});
    if (setup_) setup_->updateSelectedDocTypeTemplate(editor_.state().documentType);
}

// ---- one template ----

DocumentTypeTemplateItem::DocumentTypeTemplateItem(BackEndDocumentTypeResult type, bool selected,
                                                   bool editMode, DocumentTypeEditCubit& editor,
                                                   SetupCubit* setup, SetupViewServices& services,
                                                   QWidget* parent, std::optional<QColor> color,
                                                   int padding)
    : QWidget(parent), type_(std::move(type)), editMode_(editMode), setup_(setup) {
    // Reads type_ from here on, since the parameter has been moved from.
    setAccessibleName(type_.name);
    setToolTip(type_.name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    CorvantaListTile::Input tile;
    tile.iconBoxSize = 42;
    tile.spacing = padding;
    tile.title = type_.name;
    tile.description = type_.description;
    tile.color = color;
    // In edit mode a click must reach the fields and not toggle the type.
    tile.pressable = !editMode_;
    if (editMode_) {
        // Taken from the editor and not from type_: the editor outlasts a rebuilt entry, for
        // instance after a search, and may already hold a changed name.
        nameField_ = new QLineEdit(editor.state().documentType.name);
        nameField_->setPlaceholderText(corvanta::tr("common.name"));
        nameField_->setAccessibleName(corvanta::tr("common.name"));
        // textEdited fires for the user's typing only, not for setText(). Each keystroke goes
        // through the editor into the selection, so the name needs no loss of focus to count.
        connect(nameField_, &QLineEdit::textEdited, this, [&editor, setup](const QString& name) {
            editor.updateDocumentType({.name = name});
            if (setup) setup->updateSelectedDocTypeTemplate(editor.state().documentType);
        });
        tile.titleWidget = nameField_;
        tile.footer = new TemplateStringRenderer(editor, setup, services, true);
    } else {
        tile.titleWidget = new ElidedLabel(type_.name, CVTextStyle::largeBody, nullptr);
        check_ = new QCheckBox;
        check_->setChecked(selected);
        // The box only mirrors the selection. Mouse events pass through it and the entry toggles
        // the type in the cubit; a box that switched itself could drift from the state.
        check_->setAttribute(Qt::WA_TransparentForMouseEvents);
        check_->setFocusPolicy(Qt::NoFocus);
        check_->setAccessibleName(type_.name);
        tile.trailing = check_;
    }
    auto* row = new CorvantaListTile(tile, this);
    connect(row, &CorvantaListTile::pressed, this, [this] {
        if (!editMode_ && setup_) setup_->toogleDocTypeTemplateSelec(type_);
    });
    column->addWidget(row);
}

// Entries in edit mode have no check box, so there the call does nothing.
void DocumentTypeTemplateItem::setSelected(bool selected) {
    if (check_) check_->setChecked(selected);
}

// A release that arrives at the entry itself toggles the type just as a press of the tile does.
// Letting go outside the entry leaves the selection alone.
void DocumentTypeTemplateItem::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (!editMode_ && setup_ && rect().contains(event->position().toPoint()))
        setup_->toogleDocTypeTemplateSelec(type_);
}

// ---- template step ----

DocumenttypeTemplateConfigStep::DocumenttypeTemplateConfigStep(SetupCubit& cubit,
                                                               SetupViewServices& services,
                                                               QWidget* parent)
    : QWidget(parent), cubit_(cubit), services_(services) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    connect(&cubit_, &CubitBase::changed, this, [this] { rebuild(); });
    // Loaded once the step is in place, so that what the load emits never reaches a host that
    // is still building it.
    QTimer::singleShot(0, this, [this] { cubit_.loadDocTypesTemplates(); });
    // Shows what the present state calls for, usually the loading view, before the deferred load
    // has begun.
    rebuild();
}

DocumenttypeTemplateConfigStep::~DocumenttypeTemplateConfigStep() {
    *alive_ = false;
}

// Lowered once here, because rebuildList() compares it with lowered names. Only the list is
// rebuilt, so the search field keeps its focus and cursor.
void DocumenttypeTemplateConfigStep::setSearchText(const QString& text) {
    searchText_ = text.toLower();
    rebuildList();
}

// Switches between picking and editing. Dropping the editors makes editorFor() start again from
// the types as listed, so edits from one round do not turn up in the next.
void DocumenttypeTemplateConfigStep::setCustomSetup(bool on) {
    if (customSetup_ == on) return;
    customSetup_ = on;
    editors_.clear();
    rebuild();
}

// Returns the one editor of a type, creating it on first use. Keeping it in editors_ lets edits
// survive when a search hides the entry and shows it again. The key joins type and mode, as in "7
// true".
DocumentTypeEditCubit& DocumenttypeTemplateConfigStep::editorFor(
    const BackEndDocumentTypeResult& type) {
    const QString key =
        typeKey(type) + QLatin1Char(' ') + QLatin1String(customSetup_ ? "true" : "false");
    auto& editor = editors_[key];
    if (!editor) {
        // Static, so the clock lasts as long as any editor that was given it.
        static SystemClock fallback;
        editor = std::make_unique<DocumentTypeEditCubit>(
            type, services_.editServices, services_.clock ? *services_.clock : fallback);
    }
    return *editor;
}

// Before the picker is built, and in the views without a list, the result is empty.
QList<DocumentTypeTemplateItem*> DocumenttypeTemplateConfigStep::items() const {
    return list_ ? list_->findChildren<DocumentTypeTemplateItem*>()
                 : QList<DocumentTypeTemplateItem*>{};
}

// Chooses one of four views from the state and replaces the body only when the view changes.
// Staying in the picker goes to rebuildList() instead.
void DocumenttypeTemplateConfigStep::rebuild() {
    const auto& s = cubit_.state();
    // What the step shows; an unchanged picker keeps its widgets (and the focus of its fields).
    int mode;
    // The order matters. A local connection comes first because it waits for no answer. Then 1
    // means loading or saving, 2 that the user may not configure types, and 3 the picker; the flag
    // can be read for 2 only because 1 has ruled out none.
    if (services_.selectedConnectionIsLocal && services_.selectedConnectionIsLocal())
        mode = 0;
    else if (!s.userCanConfigureDocumentTypes || !s.docTypesTemplates || s.saving)
        mode = 1;
    else if (!*s.userCanConfigureDocumentTypes)
        mode = 2;
    else
        mode = 3;
    // The view shown is kept as a property of the widget; -1 stands for none yet, so the first
    // call always builds.
    const int shown = property("mode").isValid() ? property("mode").toInt() : -1;
    if (mode == 3 && shown == 3 && body_) {
        rebuildList();
        return;
    }
    if (mode == shown && mode != 3) return;
    setProperty("mode", mode);
    if (body_) {
        // Out of the layout at once; deleted once the events that reach it are done.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    // Both belonged to the old body. Views 0 to 2 return without setting them, and the null tells
    // rebuildList() and items() that there is no list.
    list_ = nullptr;
    search_ = nullptr;
    column_->addWidget(body_, 1);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    switch (mode) {
        case 0:
            // A local library has no document types: finish at once, creating nothing.
            if (!submittedLocal_) {
                // Once per step: coming back to this view after a save must not submit again by
                // itself.
                submittedLocal_ = true;
                // Deferred to the event loop, because rebuild() may be running inside the
                // constructor or a changed signal of the cubit.
                QTimer::singleShot(0, this, [this] { handleSubmit(std::nullopt); });
            }
            return;
        // Also stands in while saving. If the save fails, the picker is built anew, and
        // searchText_, customSetup_ and editors_ bring back what the user had, as they are not
        // part of the body.
        case 1: {
            auto* loading = new CorvantaLoading(100, body_);
            loading->setAccessibleName(corvanta::tr("common.loading"));
            col->addWidget(loading, 0, Qt::AlignCenter);
            return;
        }
        // The user does not own the library, so there is nothing to pick; the button finishes
        // without a template choice.
        case 2: {
            auto* card = new QFrame(body_);
            card->setFrameShape(QFrame::StyledPanel);
            auto* inner = new QVBoxLayout(card);
            inner->setContentsMargins(24, 24, 24, 24);
            auto* heading = plainLabel(corvanta::tr("first_setup.step3OrgInfo"), card,
                                       CVTextStyle::mediumTitle);
            inner->addWidget(heading);
            inner->addSpacing(16);
            auto* text = plainLabel(corvanta::tr("first_setup.step3OrgInfo2"), card);
            text->setWordWrap(true);
            text->setFixedWidth(400);
            inner->addWidget(text);
            auto* finish =
                new CVButton(CVButtonVariant::solid, corvanta::tr("common.finish_setup"), card);
            finish->setAccessibleName(corvanta::tr("common.finish_setup"));
            connect(finish, &CVButton::clicked, this, [this] { handleSubmit(std::nullopt); });
            inner->addWidget(finish, 0, Qt::AlignRight);
            col->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
            col->addStretch(1);
            return;
        }
        default:
            break;
    }
    auto* panel = new QWidget(body_);
    panel->setFixedWidth(kPanelWidth);
    auto* pcol = new QVBoxLayout(panel);
    pcol->setContentsMargins(0, 0, 0, 0);
    auto* headingRow = new QHBoxLayout;
    auto* heading = plainLabel(QString(), panel, CVTextStyle::mediumTitle);
    // rebuildList() looks up "heading", "count" and "actions" by name and fills them in, so they
    // start empty here.
    heading->setObjectName(QStringLiteral("heading"));
    auto* count = plainLabel(QString(), panel, CVTextStyle::smallBody);
    count->setObjectName(QStringLiteral("count"));
    QFont countFont = count->font();
    countFont.setPointSizeF(12);
    count->setFont(countFont);
    QPalette hint = count->palette();
    hint.setColor(QPalette::WindowText, cvThemeOf(this).hint);
    count->setPalette(hint);
    headingRow->addWidget(heading);
    headingRow->addWidget(count);
    headingRow->addStretch(1);
    // The list of existing types needs a library to ask about; without one the row ends at the
    // stretch.
    if (s.documentLibrary)
        headingRow->addWidget(new ExistingDocTypes(*s.documentLibrary, services_, panel));
    pcol->addLayout(headingRow);
    search_ = new QLineEdit(panel);
    search_->setPlaceholderText(corvanta::tr("common.search"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    search_->setClearButtonEnabled(true);
    // Restored before the signal is connected, so that it does not count as a new search.
    search_->setText(searchText_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearchText(t); });
    pcol->addWidget(search_);
    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    pcol->addWidget(divider);
    list_ = new QWidget(panel);
    list_->setObjectName(QStringLiteral("list"));
    new QVBoxLayout(list_);
    list_->layout()->setContentsMargins(0, 0, 0, 0);
    pcol->addWidget(list_);
    pcol->addSpacing(14);
    auto* actions = new QWidget(panel);
    actions->setObjectName(QStringLiteral("actions"));
    new QHBoxLayout(actions);
    actions->layout()->setContentsMargins(4, 0, 0, 0);
    actions->layout()->setSpacing(8);
    pcol->addWidget(actions);
    pcol->addSpacing(14);
    col->addWidget(panel, 0, Qt::AlignHCenter | Qt::AlignTop);
    col->addStretch(1);
    // Only a newly built picker takes the focus. Later changes go through rebuildList() and leave
    // it where the user put it.
    search_->setFocus();
    rebuildList();
}

// Brings the heading, count, entries and buttons in line with the state. Entries and buttons each
// carry a key of what they were built for, and are replaced only when that key changes.
void DocumenttypeTemplateConfigStep::rebuildList() {
    if (!list_ || !body_) return;
    const auto& s = cubit_.state();
    const int selected = int(s.selectedDocTypesTemplates.size());
    if (auto* heading = body_->findChild<QLabel*>(QStringLiteral("heading"))) {
        heading->setText(
            corvanta::tr(customSetup_ ? "common.edit_template" : "common.select_template"));
        heading->setAccessibleName(heading->text());
    }
    if (auto* count = body_->findChild<QLabel*>(QStringLiteral("count")))
        count->setText(selected > 0 ? QStringLiteral("(%1)").arg(selected) : QString());

    // The entries: rebuilt only when what is listed changed; a new selection outside custom
    // setup only sets their check marks, so long galleries stay quick.
    QStringList shape{QString::number(customSetup_), searchText_};
    // Points into the cubit's gallery without copying; the pointers are used up before this call
    // ends.
    std::vector<const BackEndDocumentTypeResult*> listed;
    // A named empty list keeps the loop on a reference in both cases. A temporary copy of the
    // gallery would be gone after the loop and leave `listed` dangling.
    static const std::vector<BackEndDocumentTypeResult> none;
    for (const auto& t : s.docTypesTemplates ? *s.docTypesTemplates : none) {
        // An empty search text is contained in every name, so it lists the whole gallery.
        if (!t.name.toLower().contains(searchText_)) continue;
        // Custom setup lists only the selected types, since only those are edited.
        if (customSetup_ && !s.isSelected(t)) continue;
        listed.push_back(&t);
        shape << typeKey(t);
    }
    // Custom setup with no search and the types 7 and 9 gives "1||7|9". The key comes from the
    // gallery and not from the edited copies in the selection, so typing in an entry does not
    // rebuild it under the cursor.
    const QString key = shape.join(QLatin1Char('|'));
    if (list_->property("shape").toString() != key) {
        list_->setProperty("shape", key);
        for (QWidget* w : list_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            w->hide();
            // Taken out of the list at once, so that items() no longer finds the old entries while
            // their deletion is pending.
            w->setParent(nullptr);
            w->deleteLater();
        }
        for (const auto* t : listed) {
            auto* item = new DocumentTypeTemplateItem(*t, s.isSelected(*t), customSetup_,
                                                      editorFor(*t), &cubit_, services_, list_);
            list_->layout()->addWidget(item);
        }
    }
    // Runs for kept entries too; this is how a toggled type gets its check mark.
    for (auto* item : items()) item->setSelected(s.isSelected(item->type()));

    auto* actions = body_->findChild<QWidget*>(QStringLiteral("actions"));
    // Two digits, selection and custom setup: "10" means something is selected outside custom
    // setup. Going from one selected type to two keeps the key, so the buttons stay.
    const QString actionKey = QString::number(selected > 0) + QString::number(customSetup_);
    if (!actions || actions->property("shape").toString() == actionKey) return;
    actions->setProperty("shape", actionKey);
    for (QWidget* w : actions->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    // The old buttons have left the layout with their parent; what remains is the stretch, which
    // would otherwise pile up with each rebuild.
    auto* row = static_cast<QHBoxLayout*>(actions->layout());
    while (QLayoutItem* item = row->takeAt(0)) delete item;
    row->addStretch(1);
    const auto button = [&](CVButtonVariant variant, const QString& text) {
        auto* b = new CVButton(variant, text, actions);
        b->setAccessibleName(text);
        row->addWidget(b);
        return b;
    };
    // With nothing selected the step can finish with the default configuration. A selection first
    // leads into custom setup, and only there can it be cancelled or submitted as edited.
    if (selected == 0) {
        connect(button(CVButtonVariant::solid, corvanta::tr("first_setup.step3Continue")),
                &CVButton::clicked, this, [this] { handleSubmit(true); });
    } else if (!customSetup_) {
        connect(button(CVButtonVariant::outlined, corvanta::tr("common.custom_setup")),
                &CVButton::clicked, this, [this] { setCustomSetup(true); });
    } else {
        connect(button(CVButtonVariant::outlined, corvanta::tr("common.cancel")),
                &CVButton::clicked, this, [this] { cancelCustomSetup(); });
        connect(button(CVButtonVariant::solid, corvanta::tr("common.finish_setup")),
                &CVButton::clicked, this, [this] { handleSubmit(false); });
    }
}

// Asks before the edits are thrown away, then resets the selection and returns to the picker.
QCoro::Task<void> DocumenttypeTemplateConfigStep::cancelCustomSetup() {
    // The coroutine holds its own copy of the flag's handle, so the flag can be read even after
    // the step is gone.
    const auto alive = alive_;
    ConfirmOptions options;
    options.width = 400;
    const auto answer =
        co_await showConfirmDialog(this, corvanta::tr("alerts.return_warning"),
                                   corvanta::tr("common.confirm"), std::move(options));
    // The flag is tested first, as the lines below use members. A dialog closed without an answer
    // counts as no.
    if (!*alive || answer != true) co_return;
    cubit_.resetSelectedDocTypesTemplates();
    setCustomSetup(false);
}

// Finishes the setup and reports a failure as a toast. The argument is none when there are no
// types to configure, true for the default configuration, and false for the templates edited in
// custom setup.
QCoro::Task<void> DocumenttypeTemplateConfigStep::handleSubmit(
    std::optional<bool> useDefaultConfiguration) {
    const auto alive = alive_;
    SetupCubit& cubit = cubit_;
    QString error;
    try {
        co_await cubit.finishSetup(useDefaultConfiguration);
    } catch (const std::exception& e) {
        // Below, an empty text means success, so an exception without a message is given "?" to
        // still count as a failure.
        error = QString::fromUtf8(e.what()).isEmpty() ? QStringLiteral("?")
                                                      : QString::fromUtf8(e.what());
    }
    // The step (and what it was lent) may be gone by now.
    if (!*alive) co_return;
    // After a failure the step stays where it is and the user can correct the entry and submit
    // again; the toast appears only if the host supplied one.
    if (!error.isEmpty()) {
        if (services_.toast)
            services_.toast({Toast::Kind::error, QString(),
                             corvanta::tr("alerts.unexpectedError") + QStringLiteral("\n ") + error,
                             std::chrono::seconds(5)});
        co_return;
    }
    // Only a finished wizard leaves, and only the setup page goes home.
    if (cubit.state().firstSetupCompleted && services_.goHome) services_.goHome();
}

}  // namespace corvanta
