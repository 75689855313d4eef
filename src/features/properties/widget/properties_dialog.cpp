/*
 * Shows an item's properties in a window-modal dialog whose wide or narrow body is built from the
 * state of one cubit, which also holds the entered values. Every change signal goes to
 * scheduleRebuild(), which replaces the body only when its layout key differs. Navigating and
 * closing first settle unsaved changes with a question that can cancel them.
 * openPropertiesDialog() ties the parts together in a fixed order: cubit, body, frame, then
 * start() and open(). The frame owns the cubit and deletes the screens before it. The gallery
 * pages at the end show the same body with sample data.
 */
#include "features/properties/widget/properties_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "features/properties/widget/properties_gallery.h"
#include "features/properties/widget/properties_parts.h"
#include "utils/localization.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {
namespace {

// Exactly the opposite of the condition under which buildWide() puts the actions across the top,
// so one action bar is built in either case.
bool showsFilesPart(const PropertiesViewState& s) {
    return isNewItem(s) || !hasDocument(s);
}

}  // namespace

QCoro::Task<UnsavedAnswer> askUnsavedChanges(QWidget* context) {
    auto* title = new QLabel(corvanta::tr("properties.unsaved_title"));
    title->setTextFormat(Qt::PlainText);
    auto* text = new QLabel(corvanta::tr("properties.unsaved_text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Starts as cancel, so leaving the question by Escape loses nothing. It is shared because the
    // dialog deletes itself on closing, while the coroutine still reads the answer afterwards.
    auto answer = std::make_shared<UnsavedAnswer>(UnsavedAnswer::cancel);
    std::vector<CorvantaDialogAction> actions;
    actions.push_back({corvanta::tr("common.cancel"),
                       std::nullopt,
                       ButtonType::text,
                       [answer] { *answer = UnsavedAnswer::cancel; },
                       {},
                       {},
                       {},
                       QStringLiteral("cancel")});
    actions.push_back({corvanta::tr("properties.discard"),
                       std::nullopt,
                       ButtonType::outlined,
                       [answer] { *answer = UnsavedAnswer::discard; },
                       {},
                       {},
                       {},
                       QStringLiteral("discard")});
    actions.push_back({corvanta::tr("common.save"),
                       std::nullopt,
                       ButtonType::elevated,
                       [answer] { *answer = UnsavedAnswer::save; },
                       {},
                       {},
                       {},
                       QStringLiteral("save")});
    auto* dialog = new CorvantaDialog(title, text, std::move(actions), CorvantaDialogOptions{},
                                      context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("unsavedChanges"));
    dialog->setAccessibleName(corvanta::tr("properties.unsaved_title"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The callbacks above only record the answer; accepting is what ends the dialog and lets the
    // wait below go on.
    for (QWidget* w : dialog->actionWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QObject::connect(b, &QAbstractButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    co_await dialogFinished(dialog);
    co_return *answer;
}

PropertiesDialog::PropertiesDialog(PropertiesViewCubit& cubit, PropertiesDialogServices services,
                                   bool openChat, QWidget* parent)
    : QWidget(parent), cubit_(cubit), services_(std::move(services)) {
    setObjectName(QStringLiteral("propertiesDialog"));
    setAccessibleName(corvanta::tr("common.properties"));
    // Opened on the chat: the narrow layout's chat tab (the chat is a hook, so only with one).
    if (openChat && services_.chatPage) narrowTab_ = 2;
    // Made before the signals are connected, since scheduleRebuild() uses the header on every
    // change. Neither the header nor the action row gets this widget as parent: whoever shows the
    // body places them, and has to delete them too.
    header_ = new PropertiesDialogHeader(*this);
    actions_ = buildActions();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedLayout;
    column->addLayout(stack_, 1);
    auto* loading = new QWidget;
    auto* center = new QVBoxLayout(loading);
    auto* ring = new CircularProgress(40, 4);
    ring->setAccessibleName(corvanta::tr("properties.loading"));
    center->addWidget(ring, 0, Qt::AlignCenter);
    // The first page of the stack, never removed: rebuild() relies on index 0 being the loading
    // page.
    stack_->addWidget(loading);
    connect(&cubit_, &CubitBase::changed, this, &PropertiesDialog::scheduleRebuild);
    connect(&cubit_, &PropertiesViewCubit::closeRequested, this, &PropertiesDialog::closeDialog);
    // The cubit sends a translation key with its arguments, not finished text. Without a toast
    // hook the message is dropped.
    connect(&cubit_, &PropertiesViewCubit::message, this,
            [this](const QString& key, const QStringList& arguments) {
                if (services_.toast) services_.toast(this, corvanta::tr(key, arguments));
            });
    // Builds the body for the state the cubit has already; with the loading state that is just the
    // loading page.
    rebuild();
    // Only a new item still has its library to choose. The task is not awaited: it goes on by
    // itself and checks whether the dialog still exists.
    if (isNewItem(cubit_.state()) && services_.libraryItems) loadLibraryItems();
    if (openChat && services_.showChatDialog && cubit_.state().isMobile) {
        // The chat waits for the event loop, because the dialog is opened only after this
        // constructor has returned and would otherwise come up after its own chat.
        QPointer<PropertiesDialog> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->services_.showChatDialog(self, self->cubit_.state());
        });
    }
}

// Fetches the choices for a new item's library field. A failure is logged and treated like an
// empty list, so the dialog stays usable without them.
QCoro::Task<void> PropertiesDialog::loadLibraryItems() {
    QPointer<PropertiesDialog> self(this);
    std::vector<LibrarySelectionItem> items;
    try {
        items = co_await services_.libraryItems(cubit_.state().tenantId.value_or(QString()));
    } catch (const std::exception& e) {
        qWarning().noquote() << "The libraries to choose from could not be read:" << e.what();
    }
    // The dialog may have been closed during the wait, so no member may be touched before this
    // check.
    if (!self || items.empty()) co_return;
    // The items are not part of layoutKey(). Without clearing the shown key, the rebuild would
    // find nothing changed and the new choices would not reach the grid.
    libraryItems_ = std::move(items);
    // The grid offers them once built anew; the values stay in the holder.
    shownKey_.clear();
    scheduleRebuild();
}

QCoro::Task<void> PropertiesDialog::chooseTarget(LibrarySelectionItem item) {
    if (!isNewItem(cubit_.state()) || !services_.repositoryForLibrary) co_return;
    QPointer<PropertiesDialog> self(this);
    // Numbers the choices so that a slow answer cannot win: if library A is choice 1 and B is
    // choice 2, an answer for A that arrives last finds 1 against 2 and is dropped.
    const quint64 choice = ++targetChoice_;
    std::shared_ptr<IFileManagerRepository> repository;
    try {
        repository = co_await services_.repositoryForLibrary(std::move(item));
    } catch (const std::exception& e) {
        qWarning().noquote() << "No repository for the chosen library:" << e.what();
    }
    // Only the newest choice, and only while the dialog is shown.
    if (!self || choice != targetChoice_ || !repository) co_return;
    PropertiesViewCubit::Update u;
    u.repo = std::move(repository);
    cubit_.updateState(std::move(u));
}

// One row serves new and stored items alike: Create and the save buttons both exist, and the
// update function shows one or the other. The row is therefore built once and outlasts each
// rebuild of the body.
QWidget* PropertiesDialog::buildActions() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("propertiesActions"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // Why Save is off while the values were changed: the required fields still empty.
    auto* reason = new QLabel(row);
    reason->setObjectName(QStringLiteral("saveBlockedReason"));
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    layout->addWidget(reason, 1);
    auto* close = new CVButton(CVButtonVariant::outlined, corvanta::tr("common.close"), row);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(corvanta::tr("common.close"));
    layout->addWidget(close);
    connect(close, &CVButton::clicked, this, [this] { requestClose(); });
    auto* create = new CVButton(CVButtonVariant::solid, corvanta::tr("common.create"), row);
    create->setObjectName(QStringLiteral("create"));
    create->setAccessibleName(corvanta::tr("common.create"));
    layout->addWidget(create);
    connect(create, &CVButton::clicked, this, [this] {
        QPointer<PropertiesDialog> self(this);
        // The pointer is passed as a parameter because parameters are copied into the coroutine's
        // frame. A capture would live in the temporary lambda, which is gone when the coroutine
        // resumes after saving.
        [](QPointer<PropertiesDialog> dialog) -> QCoro::Task<void> {
            const bool saved = co_await dialog->cubit_.save();
            // The dialog can vanish while saving, hence the second test of the pointer. A failed
            // save leaves it open with the values.
            if (saved && dialog) Q_EMIT dialog->closeDialog();
        }(self);
    });
    auto* save = new PropertiesSaveButtons(*this, row);
    layout->addWidget(save);
    const auto update = [this, close, create, save, reason] {
        const auto& s = cubit_.state();
        const QStringList missing = missingRequiredFields(s);
        // The reason appears only after a change; an untouched item with empty required fields
        // shows no complaint, even though it cannot be saved yet.
        const QString why = s.hasChanges && !missing.isEmpty()
                                ? corvanta::tr("properties.save_needs_required",
                                               {missing.join(QStringLiteral(", "))})
                                : QString();
        reason->setText(why);
        reason->setAccessibleName(why);
        reason->setVisible(!why.isEmpty());
        create->setToolTip(why);
        save->setToolTip(why);
        close->setEnabled(!s.saveInProgress);
        const bool isNew = isNewItem(s);
        create->setVisible(isNew);
        // Four conditions must hold: the required fields are filled, no save is running, something
        // was changed and the values were loaded. The first matches the reason shown beside the
        // button; the others disable it without a text.
        create->setEnabled(checkRequiredFields(s) && !s.saveInProgress && s.hasChanges &&
                           !s.valuesError);
        save->setVisible(!isNew);
        save->refresh();
    };
    // The row is the connection's context, so the function and the buttons it captured are dropped
    // together with the row, even if the cubit lives on.
    connect(&cubit_, &CubitBase::changed, row, update);
    update();
    return row;
}

// Lists what decides which widgets the body consists of. While loading, nothing else counts. A
// narrow new item with list key 3 and none of the other parts gives "1|3|1|0|0|0||0|0". A state
// that affects the choice of widgets in buildWide() or buildNarrow() has to be added here, or its
// change will not replace the body.
QString PropertiesDialog::layoutKey() const {
    const auto& s = cubit_.state();
    if (s.loading) return QStringLiteral("loading");
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(s.isMobile)
        .arg(s.cfListKey)
        .arg(isNewItem(s))
        .arg(hasDocument(s))
        .arg(isTaskItem(s))
        .arg(s.externalFile.has_value())
        .arg(s.fileId.value_or(QString()))
        .arg(s.repo != nullptr)
        .arg(s.file.has_value());
}

void PropertiesDialog::scheduleRebuild() {
    header_->refresh();
    // Several changes before the event loop runs again lead to a single rebuild. The header is
    // refreshed each time all the same, as it lies outside the body.
    if (layoutKey() == shownKey_ || rebuildPending_) return;
    rebuildPending_ = true;
    // Not inside the signal of a control that the rebuild replaces.
    QTimer::singleShot(0, this, [this] {
        // Reset before rebuilding, so a change reported during the rebuild can schedule the next
        // one.
        rebuildPending_ = false;
        rebuild();
    });
}

void PropertiesDialog::rebuild() {
    const QString key = layoutKey();
    // Tested again because the state may have returned to the shown layout since the rebuild was
    // scheduled.
    if (key == shownKey_) return;
    shownKey_ = key;
    if (body_) {
        stack_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    // The tab bar belonged to the old narrow body; buildNarrow() sets the pointer anew and the
    // wide layout has none.
    tabs_ = nullptr;
    if (cubit_.state().loading) {
        stack_->setCurrentIndex(0);
        return;
    }
    body_ = cubit_.state().isMobile ? buildNarrow() : buildWide();
    stack_->addWidget(body_);
    stack_->setCurrentWidget(body_);
}

QWidget* PropertiesDialog::buildWide() {
    const auto& s = cubit_.state();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const bool files = showsFilesPart(s);
    // A stored item with a document has the actions across the full width. All others get them at
    // the top of the right column, above the fields.
    if (!isNewItem(s) && hasDocument(s)) column->addWidget(new PropertiesDialogActions(*this));
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    // The cast gives both branches a common type; the two widget classes have no implicit
    // conversion to each other.
    QWidget* left = isTaskItem(s) ? static_cast<QWidget*>(new ProperteisMarkupField(*this))
                                  : new PropertiesDialogPreview(*this);
    row->addWidget(left, 1);
    auto* right = new QWidget;
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(10);
    if (files) rightColumn->addWidget(new PropertiesDialogActions(*this));
    rightColumn->addWidget(new PropertiesDialogDetails(*this), 1);
    if (files) rightColumn->addWidget(new PropertiesFileDropRegion(*this));
    row->addWidget(right, 1);
    column->addLayout(row, 1);
    return body;
}

// Tabs and pages are added in pairs, because a tab's index is used directly as its page's index. A
// new tab needs a page at the same place, even an empty one.
QWidget* PropertiesDialog::buildNarrow() {
    const auto& s = cubit_.state();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PropertiesDialogActions(*this));
    tabs_ = new QTabBar(body);
    tabs_->setObjectName(QStringLiteral("propertiesTabs"));
    tabs_->setAccessibleName(corvanta::tr("properties.tabs"));
    tabs_->setExpanding(true);
    tabs_->setElideMode(Qt::ElideRight);
    auto* pages = new QStackedWidget(body);
    const bool task = isTaskItem(s);
    tabs_->addTab(task ? corvanta::tr("common.text") : corvanta::tr("common.preview"));
    pages->addWidget(task ? static_cast<QWidget*>(new ProperteisMarkupField(*this))
                          : new PropertiesDialogPreview(*this));
    tabs_->addTab(corvanta::tr("common.tags"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new PropertiesDialogDetails(*this));
    pages->addWidget(scroll);
    // The chat tab only while the chat exists; it opens the chat dialog instead of a page.
    int chatTab = -1;
    if (s.externalFile && services_.showChatDialog) {
        chatTab = tabs_->addTab(corvanta::tr("common.chat"));
        // An empty page that is there to keep the later indices aligned: without it the files tab
        // would point one page too far.
        pages->addWidget(new QWidget);
    }
    if (showsFilesPart(s)) {
        tabs_->addTab(corvanta::tr("common.files"));
        auto* files = new QWidget;
        auto* filesColumn = new QVBoxLayout(files);
        filesColumn->addWidget(new AttachedFilesList(*this), 1);
        filesColumn->addWidget(new PropertiesFileDropRegion(*this));
        pages->addWidget(files);
    }
    // The remembered tab may not exist in this body: with only two tabs, 2 becomes 1. Two tabs are
    // always added, so the upper bound is at least 1.
    narrowTab_ = std::clamp(narrowTab_, 0, tabs_->count() - 1);
    tabs_->setCurrentIndex(narrowTab_);
    pages->setCurrentIndex(narrowTab_);
    // Opening the chat does not change narrowTab_, so a later rebuild comes back to the page
    // chosen before. Every other click is remembered and survives the rebuild.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this, pages, chatTab](int index) {
        if (index == chatTab) {
            if (services_.showChatDialog) services_.showChatDialog(this, cubit_.state());
            tabs_->setCurrentIndex(narrowTab_);
            return;
        }
        narrowTab_ = index;
        pages->setCurrentIndex(index);
    });
    column->addWidget(tabs_);
    column->addWidget(pages, 1);
    return body;
}

void PropertiesDialog::setNarrow(bool narrow) {
    // Resizing reports every step of a drag; the state is only updated when the limit is crossed.
    if (cubit_.state().isMobile == narrow) return;
    PropertiesViewCubit::Update u;
    u.isMobile = narrow;
    cubit_.updateState(u);
}

void PropertiesDialog::resizeEvent(QResizeEvent* event) {
    // The save buttons are found by object name and then cast without a check, so no other widget
    // in the row may carry that name. The layout follows this widget's own width: exactly
    // kNarrowBelow still counts as wide.
    QWidget::resizeEvent(event);
    // The save buttons fold into one under 400 px.
    if (auto* save = actions_->findChild<QWidget*>(QStringLiteral("propertiesSaveButtons")))
        static_cast<PropertiesSaveButtons*>(save)->refresh();
    // The values live in the holder, so switching layouts keeps every entered value.
    setNarrow(event->size().width() < kNarrowBelow);
}

QCoro::Task<void> PropertiesDialog::navigate(bool next) {
    QPointer<PropertiesDialog> self(this);
    // Cancel stays on the item, save goes on only if it succeeded, and discard simply falls
    // through to the navigation.
    if (cubit_.state().hasChanges) {
        const UnsavedAnswer answer = co_await askUnsavedChanges(this);
        if (!self || answer == UnsavedAnswer::cancel) co_return;
        if (answer == UnsavedAnswer::save) {
            const bool saved = co_await cubit_.save();
            if (!self || !saved) co_return;
        }
    }
    // Asked only now, as the question and the save may have taken a while and the possible targets
    // can differ afterwards.
    if (!self || !cubit_.canNavigate(next)) co_return;
    co_await cubit_.navigateDocuments(next);
}

QCoro::Task<void> PropertiesDialog::requestClose() {
    QPointer<PropertiesDialog> self(this);
    // A close during a save is ignored, not queued; the user has to ask again once it is done.
    if (cubit_.state().saveInProgress) co_return;
    if (cubit_.state().hasChanges) {
        const UnsavedAnswer answer = co_await askUnsavedChanges(this);
        if (!self || answer == UnsavedAnswer::cancel) co_return;
        if (answer == UnsavedAnswer::save) {
            const bool saved = co_await cubit_.save();
            if (!self || !saved) co_return;
        }
    }
    // Only a signal: the frame listens and does the actual closing, so the body needs no knowledge
    // of it.
    if (self) Q_EMIT self->closeDialog();
}

namespace {

// The dialog's frame: it owns the holder, and a close by Escape asks like the close button.
class PropertiesDialogFrame : public CorvantaDialog {
public:
    // The base class is built first and already takes the header and action row, so the body must
    // be complete before the frame is made. The cubit the body refers to is then moved in, which
    // leaves its address unchanged.
    PropertiesDialogFrame(std::unique_ptr<PropertiesViewCubit> cubit, PropertiesDialog* body,
                          QWidget* parent)
        : CorvantaDialog(body->header(), body, actionsOf(body), optionsOf(), parent),
          cubit_(std::move(cubit)),
          body_(body) {
        setObjectName(QStringLiteral("propertiesDialogFrame"));
        setAccessibleName(corvanta::tr("common.properties"));
        connect(body, &PropertiesDialog::closeDialog, this, [this] {
            // From now on reject() no longer asks, so an Escape pressed before the delayed accept
            // does not bring up the question again.
            closing_ = true;
            // Not from inside the handler of one of the dialog's own buttons.
            QTimer::singleShot(0, this, &QDialog::accept);
        });
    }
    ~PropertiesDialogFrame() override {
        // The screens go before the holder they read.
        if (body_) {
            // Deleted by hand because Qt removes child widgets only in the base class's
            // destructor, when cubit_ is already destroyed. The header and action row are reached
            // through the body, so the body goes last.
            delete body_->header();
            delete body_->actionRow();
            delete body_;
        }
    }
    // The dialog stays open here until the body agrees; its closeDialog signal then leads to
    // accept().
    void reject() override {
        if (closing_) return CorvantaDialog::reject();
        if (body_) body_->requestClose();
    }

private:
    static std::vector<CorvantaDialogAction> actionsOf(PropertiesDialog* body) {
        CorvantaDialogAction row;
        // The whole button row is handed over as one custom widget, so the buttons and their
        // enabled states stay with the body.
        row.customWidget = [body](QWidget*) { return body->actionRow(); };
        return {row};
    }
    static CorvantaDialogOptions optionsOf() {
        CorvantaDialogOptions o;
        o.spacing = 14;
        o.actionsPadding = QMarginsF();
        o.showClose = false;
        return o;
    }
    std::unique_ptr<PropertiesViewCubit> cubit_;
    QPointer<PropertiesDialog> body_;
    bool closing_ = false;
};

}  // namespace

// The returned dialog deletes itself when it closes, so a caller must not use the pointer beyond
// that. The services' objects have to live as long as the dialog does.
CorvantaDialog* openPropertiesDialog(QWidget* context, PropertiesDialogServices services,
                                     PropertiesArgs args,
                                     std::unique_ptr<PropertiesNavigation> navigation) {
    QWidget* window = context ? context->window() : nullptr;
    const int width = window ? window->width() : 1200;
    // A first guess from the window's width. The body is narrower than the window by the margins,
    // and its resizeEvent() corrects the layout if that crosses the limit.
    args.isMobile = width < PropertiesDialog::kNarrowBelow;
    // Without the chat the dialog opens on the fields.
    if (!services.chatPage && !services.showChatDialog) args.openChat = false;
    const bool openChat = args.openChat;
    // services.holder is read here, before the services are moved into the body below.
    auto cubit = std::make_unique<PropertiesViewCubit>(std::move(args), services.holder,
                                                       std::move(navigation));
    auto* body = new PropertiesDialog(*cubit, std::move(services), openChat);
    // Kept as a plain pointer, because the unique pointer is empty once the frame has taken the
    // cubit.
    PropertiesViewCubit* holder = cubit.get();
    auto* dialog = new PropertiesDialogFrame(std::move(cubit), body, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (window) {
        const int margin = dialogWindowMargin(window->width());
        // With a margin of 40, a window 1000 wide gives 920; one 380 wide would give 300 and is
        // raised to 360, so the dialog can be wider than a small window.
        dialog->resize(std::max(360, window->width() - 2 * margin),
                       std::max(400, window->height() - 2 * margin));
    } else {
        dialog->resize(1200, 800);
    }
    // Started after the body has connected its signals, so no change is missed.
    holder->start();
    dialog->open();
    return dialog;
}

QCoro::Task<void> showPropertiesDialog(QWidget* context, PropertiesDialogServices services,
                                       PropertiesArgs args,
                                       std::unique_ptr<PropertiesNavigation> navigation) {
    CorvantaDialog* dialog =
        openPropertiesDialog(context, std::move(services), std::move(args), std::move(navigation));
    // The dialog looks after itself; this only lets the caller wait until the user is done.
    co_await dialogFinished(dialog);
}

}  // namespace corvanta

namespace corvanta {
namespace {

// ---- the gallery's pages ----

BackEndDocumentTypeResult galleryType() {
    BackEndDocumentTypeResult type;
    type.name = QStringLiteral("Invoice");
    type.documentTypeId = 10;
    type.tagGroups = {{QStringLiteral("Invoice data"), QStringLiteral("g"), 0}};
    // The order is the number of fields added so far, which gives 0 to 3 here. The group id must
    // equal that of the tag group above, since it is what ties a field to its group.
    const auto field = [&](int id, const char* name, int kind, bool required) {
        BackEndCustomFieldOrder order;
        order.order = int(type.customFields.size());
        order.groupGuid = QStringLiteral("g");
        order.required = required;
        order.customField.customFieldId = id;
        order.customField.customFieldName = QString::fromUtf8(name);
        order.customField.typeNumber = kind;
        // Only the field of this kind gets entries to choose from.
        if (kind == 7)
            order.customField.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{
                {QStringLiteral("Open"), QStringLiteral("#2e7d32"), 0, 1, std::nullopt},
                {QStringLiteral("Approved"), QStringLiteral("#f9a825"), 1, 2, std::nullopt}};
        type.customFields.push_back(order);
    };
    field(1, "Customer", 0, true);
    field(2, "Status", 7, false);
    field(3, "Due date", 4, true);
    field(4, "Keywords", 8, false);
    return type;
}

// A dialog body with the holder it reads; the body goes first.
class GalleryProperties : public QWidget {
public:
    GalleryProperties(PropertiesArgs args, Clock& clock, QWidget* parent) : QWidget(parent) {
        // Read before the arguments are moved into the cubit; the size below still needs it.
        const bool narrow = args.isMobile;
        // No hooks and no navigation are given, so the page shows no chat, toasts or library
        // choice.
        cubit_ = new PropertiesViewCubit(std::move(args), PropertiesServices{}, nullptr, this);
        PropertiesDialogServices services;
        services.clock = &clock;
        body_ = new PropertiesDialog(*cubit_, services, false, this);
        auto* column = new QVBoxLayout(this);
        column->addWidget(body_->header());
        column->addWidget(body_, 1);
        column->addWidget(body_->actionRow());
        cubit_->start();
        // The body picks its layout by width, so the size must suit the layout asked for, or the
        // page would switch.
        setFixedSize(narrow ? 600 : 1100, 700);
    }
    ~GalleryProperties() override {
        // The cubit is this widget's first child, and Qt would delete it before the screens that
        // read it. Deleting them here keeps the order right.
        delete body_->header();
        delete body_->actionRow();
        delete body_;
    }

private:
    PropertiesViewCubit* cubit_;
    PropertiesDialog* body_;
};

}  // namespace

std::vector<GalleryEntry> propertiesGalleryEntries(Clock& clock) {
    const auto newTask = [](bool narrow) {
        PropertiesArgs a;
        a.docLibId = QStringLiteral("L1");
        a.docType = galleryType();
        a.taskBoard = PropertiesTaskBoard{
            1, galleryType(), galleryType().customFields[0].customField, {}, {}};
        a.isMobile = narrow;
        // The key is "cf_" and the field's id, so this fills "Customer" and leaves the required
        // "Due date" empty.
        a.initialValues = {{QStringLiteral("cf_1"), QStringLiteral("Nordwind Werft")}};
        return a;
    };
    // The entries run after this function has returned, so they hold the clock's address and a
    // copy of newTask; the clock must outlive the pages.
    Clock* c = &clock;
    return {
        {QStringLiteral("properties-narrow"),
         [newTask, c](QWidget* parent) -> QWidget* {
             return new GalleryProperties(newTask(true), *c, parent);
         }},
        {QStringLiteral("properties-wide"),
         [newTask, c](QWidget* parent) -> QWidget* {
             return new GalleryProperties(newTask(false), *c, parent);
         }},
    };
}

}  // namespace corvanta
