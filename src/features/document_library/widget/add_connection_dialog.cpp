/*
 * Lets the user pick a kind of connection, fills in that kind's setup step and hands the resulting
 * configuration to the sign-in flow. What is on screen follows from the search text, the selection
 * (a configuration and its key) and whether the list is shown; rebuild() turns these into visible
 * and enabled widgets, and showStep() swaps the step. A choice hides the list at once, while going
 * back shows the list first and drops the selection after a delay. Busy state is read from the
 * shared flow, and the surrounding frame refuses to close while it holds. iCloud takes its own
 * path without a step or sign-in: info, folder picker, check, then straight into the registry.
 */
#include "features/document_library/widget/add_connection_dialog.h"

#include <qcoro/qcorotimer.h>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "features/auth/config/auth_configs.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/interfaces/document_library_services.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "layout_utils/layout_utils.h"
#include "platform_implementation/i_cloud_connector.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/widgets/flushbar.h"

namespace corvanta {
namespace {

constexpr int kDialogWidth = 600;
// The wait between the list coming back and the old step being removed; the test clock has to pass
// all 500 ms before the selection is gone.
constexpr auto kSlide = std::chrono::milliseconds(500);
// addICloud() accepts a picked folder only when the last part of its path equals this name
// exactly, case included.
const QString kICloudRootName = QStringLiteral("com~apple~CloudDocs");

QLabel* sectionHeader(const QString& key, QWidget* parent) {
    auto* label = new QLabel(corvanta::tr(key), parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(15);
    label->setFont(font);
    return label;
}

void showDialogError(QWidget* context, Clock* clock, const QString& message) {
    SystemClock system;
    CorvantaFlushbarHelper::createError(message)->show(context, clock ? *clock : system);
}

// The dialog frame: nothing leaves it while a sign-in runs.
class AddConnectionFrame : public CorvantaDialog {
public:
    AddConnectionFrame(AddConnectionDialog* content, std::vector<CorvantaDialogAction> actions,
                       QWidget* parent)
        : CorvantaDialog(nullptr, content, std::move(actions), {}, parent), content_(content) {}
    // Escape in a QDialog ends here, so returning early leaves the dialog open with no result set.
    void reject() override {
        if (content_ && content_->busy()) return;
        CorvantaDialog::reject();
    }

protected:
    // Closing the window itself arrives as an event and not as a plain reject(); the event has to
    // be ignored or Qt would go on to hide the window.
    void closeEvent(QCloseEvent* event) override {
        if (content_ && content_->busy()) {
            event->ignore();
            return;
        }
        CorvantaDialog::closeEvent(event);
    }

private:
    // Turns null if the content is destroyed before the frame, and both guards above then let the
    // frame close.
    QPointer<AddConnectionDialog> content_;
};

// The info shown before the folder picker of iCloud.
QCoro::Task<void> showICloudInfo(QWidget* context) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    for (const char* key : {"icloud_info.text1", "icloud_info.text2"}) {
        auto* text = new QLabel(corvanta::tr(key), body);
        text->setWordWrap(true);
        text->setMaximumWidth(450);
        column->addWidget(text);
    }
    auto* title = new QLabel(corvanta::tr("icloud_info.title"));
    const QString understoodText = corvanta::tr("common.understood");
    // The dialog deletes itself on close, so it is held by a pointer that notices this.
    QPointer<CorvantaDialog> dialog =
        new CorvantaDialog(title, body, {}, {}, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The one action closes it; made after the frame so that it can refer to it.
    auto* understood = new CVButton(CVButtonVariant::solid, understoodText, body);
    understood->setAccessibleName(understoodText);
    QObject::connect(understood, &CVButton::clicked, dialog.data(), &QDialog::accept);
    column->addWidget(understood, 0, Qt::AlignRight);
    dialog->show();
    // The result is not read: however the wait ends, the caller carries on to the folder picker.
    co_await dialogFinished(dialog.data());
}

}  // namespace

ConnectionKindTile::ConnectionKindTile(const ConnectionEntry& entry, QWidget* parent)
    : QAbstractButton(parent), entry_(entry) {
    const QString title = corvanta::tr(entry.title);
    const QString description = corvanta::tr(entry.description);
    // The button has no text of its own, as the labels draw it, so a screen reader needs the name
    // and description set here.
    setAccessibleName(title);
    setAccessibleDescription(description);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    auto* icon = new ListTileDriveIcon(false, entry.icon, 64, 8, this);
    // Without this the icon would take the press and the tile under it would not be clicked. The
    // two labels below get the same treatment.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto* descriptionLabel = new QLabel(description, this);
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setWordWrap(true);
    // Room for two lines and 2 spare pixels: at a line spacing of 16 this is 34 pixels, and a
    // longer description is cut off there.
    descriptionLabel->setMaximumHeight(descriptionLabel->fontMetrics().lineSpacing() * 2 + 2);
    for (QLabel* l : {titleLabel, descriptionLabel}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);
}

// rebuild() calls this for each tile whenever the state changes. Taking the focus policy away as
// well keeps Tab from stopping on a tile that would do nothing.
void ConnectionKindTile::setReacting(bool reacting) {
    reacting_ = reacting;
    setCursor(reacting ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(reacting ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

// Qt asks this for mouse presses, so false makes the tile deaf to the mouse. A click() from code
// does not pass through here, which is why choose() has its own check.
bool ConnectionKindTile::hitButton(const QPoint& pos) const {
    return reacting_ && QAbstractButton::hitButton(pos);
}

// An ignored key goes on to the parent widget, so Escape, for one, still reaches the dialog from a
// tile that does not react.
void ConnectionKindTile::keyPressEvent(QKeyEvent* event) {
    if (!reacting_) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Paints just the hover tint, with an alpha of 25 out of 255 or about a tenth; the icon and texts
// are child widgets that draw themselves on top.
void ConnectionKindTile::paintEvent(QPaintEvent*) {
    if (!underMouse() || !isEnabled() || !reacting_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = cvThemeOf(this).primaryColor();
    tint.setAlpha(25);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

// Defined here because the header only forward-declares Timer, and the unique_ptr holding one
// needs the full type to delete it.
AddConnectionDialog::~AddConnectionDialog() = default;

AddConnectionDialog::AddConnectionDialog(AddConnectionServices services, Options options,
                                         QWidget* parent)
    : QWidget(parent), services_(std::move(services)), options_(std::move(options)) {
    setObjectName(QStringLiteral("addConnectionDialog"));
    setMaximumWidth(kDialogWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* titleRow = new QHBoxLayout;
    back_ = new CVButton(CVButtonVariant::text, this);
    back_->setChildGlyph(icons::arrowBack);
    back_->setAccessibleName(corvanta::tr("common.back"));
    back_->setObjectName(QStringLiteral("addConnectionBack"));
    titleRow->addWidget(back_);
    title_ = new QLabel(
        corvanta::tr(options_.firstRun ? "common.signIn" : "file_manager.workspace.new"), this);
    title_->setFont(cvFont(CVTextStyle::largeTitle));
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);

    // The title row stays outside the scroll area, so the back button remains in reach however far
    // the list or step is scrolled.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(corvanta::tr("file_manager.workspace.new"));
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);

    // Made inside the dialog, so that its look follows the dialog's theme.
    search_ = new QLineEdit(body);
    applySearchFieldLook(search_);
    search_->setAccessibleName(corvanta::tr("common.search"));
    searchSection_ = new ExpandedSection(search_, true, {}, body, services_.clock);
    list->addWidget(searchSection_);
    // The text is lowered once here and handed to the filter that way: typing "Micro" filters by
    // "micro". Each change of the text recomputes the whole list.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        searchText_ = text.toLower();
        rebuild();
    });

    // Adds a header and one tile per entry, and returns the header through the reference. A tile
    // and its section are appended together, so the same index in tiles_ and tileSections_ means
    // the same entry.
    auto addSection = [&](const char* headerKey, const std::vector<ConnectionEntry>& entries,
                          QLabel*& header) {
        header = sectionHeader(QString::fromLatin1(headerKey), body);
        list->addWidget(header);
        for (const ConnectionEntry& entry : entries) {
            auto* tile = new ConnectionKindTile(entry);
            ExpandedSection::Options o;
            o.fade = true;
            auto* section = new ExpandedSection(tile, true, o, body, services_.clock);
            // The entry is captured by value, so the click does not depend on the list it came
            // from.
            connect(tile, &QAbstractButton::clicked, this, [this, entry] { choose(entry); });
            tiles_ << tile;
            tileSections_ << section;
            list->addWidget(section);
        }
    };
    // Private kinds must be added first: rebuild() tells the two groups apart by a tile's index
    // alone.
    addSection("connections.private", privateConnections(), privateHeader_);
    addSection("connections.business", businessConnections(), businessHeader_);

    // The step goes below the tiles, so once the other tiles have collapsed it sits right under
    // the chosen one.
    stepHolder_ = new QVBoxLayout;
    list->addLayout(stepHolder_);
    list->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    connect(back_, &CVButton::clicked, this, [this] { goBack(); });
    connect(&services_.flow, &AddConnectionFlow::busyChanged, this,
            [this](bool busy) { setBusy(busy); });

    // A quick-setup code opens the individual-storage step with the code put in.
    if (options_.code) {
        // Sets the same three fields as choose(), which cannot be used here without an entry at
        // hand. The key has to match a tile's key, or no tile would be shown above the step.
        selected_ = AuthConfigs::dorvik();
        selectedKey_ = QStringLiteral("dorvik");
        listVisible_ = false;
    }
    // Needed although showStep() also rebuilds, because that one returns early when nothing is
    // chosen, as in a plain opening.
    rebuild();
    showStep();
    if (listVisible_) search_->setFocus();
}

// Asks the flow each time and keeps no copy, so a sign-in started elsewhere on the same flow
// counts as well.
bool AddConnectionDialog::busy() const {
    return services_.flow.busy();
}

// Goes by the expand flag that rebuild() sets and not by what is painted, so the answer is right
// while sections are still sliding.
QList<ConnectionKindTile*> AddConnectionDialog::visibleTiles() const {
    QList<ConnectionKindTile*> out;
    for (int i = 0; i < tiles_.size(); ++i)
        if (tileSections_[i]->expand()) out << tiles_[i];
    return out;
}

// Derives what is shown and enabled from the current state and changes no selection, so it may be
// called after any change and as often as needed.
void AddConnectionDialog::rebuild() {
    const bool isBusy = busy();
    // Hidden as soon as the list is back, although the selection still lives on until the timer
    // has run.
    back_->setVisible(selectedKey_ && !listVisible_);
    back_->setEnabled(!isBusy);
    searchSection_->setExpand(listVisible_);
    const auto shownPrivate =
        visibleConnectionEntries(privateConnections(), searchText_, options_.firstRun);
    const auto shownBusiness =
        visibleConnectionEntries(businessConnections(), searchText_, options_.firstRun);
    privateHeader_->setVisible(listVisible_ && !shownPrivate.empty());
    businessHeader_->setVisible(listVisible_ && !shownBusiness.empty());
    for (int i = 0; i < tiles_.size(); ++i) {
        const ConnectionEntry& entry = tiles_[i]->entry();
        // Tiles are in the order they were added. With 4 private entries, for example, tiles 0 to
        // 3 are looked up in the private result and tile 4 onwards in the business one.
        const auto& shown = i < int(privateConnections().size()) ? shownPrivate : shownBusiness;
        const bool matches = std::find(shown.begin(), shown.end(), entry) != shown.end();
        const bool isSelected = selectedKey_ && *selectedKey_ == entry.key;
        // The search counts only while the list is shown. With the list hidden, the chosen tile
        // stays even if the search text would not match it.
        const bool visible = listVisible_ ? matches : isSelected;
        tileSections_[i]->setExpand(visible);
        // Depends on the selection and not on the list, so after going back the tiles are visible
        // but do not react until the timer has cleared the old choice.
        tiles_[i]->setReacting(!selectedKey_);
    }
    // Both casts give null for no step or a step of another class, so a step that takes no busy
    // state is passed over.
    if (auto* host = qobject_cast<CvHostStep*>(step_)) host->setBusy(isBusy);
    if (auto* budibase = dynamic_cast<CvBudibaseStep*>(step_)) budibase->setBusy(isBusy);
    if (signInButton_) signInButton_->setEnabled(!isBusy);
}

// Replaces the current step with the one for selected_. With nothing selected it just removes the
// old step, which is how going back ends.
void AddConnectionDialog::showStep() {
    if (step_) {
        // Deletion waits for the event loop, but the pointers are cleared now so that rebuild()
        // cannot reach the outgoing step. The sign-in button is a child of that step and has to go
        // with it.
        step_->deleteLater();
        step_ = nullptr;
        signInButton_ = nullptr;
    }
    if (!selected_) return;
    ConnectionStepInputs inputs;
    // The step keeps this callback, so it checks that the dialog still exists. The task it starts
    // is not awaited; QCoro runs it at once and it goes on by itself.
    inputs.onConfig = [self = QPointer<AddConnectionDialog>(this)](BaseAuthConfig config) {
        if (self) self->addNewConnection(std::move(config));
    };
    inputs.checks = services_.checks;
    inputs.storageConfig = services_.storageConfig;
    // Copied and not moved, so leaving the step and choosing a kind again puts the same code in
    // once more.
    inputs.code = options_.code;
    inputs.clock = services_.clock;
    switch (connectionStepOf(*selected_)) {
        case ConnectionStep::individualStorage:
            step_ = new CvIndividualStorageStep(std::move(inputs), this);
            break;
        case ConnectionStep::confluence:
            step_ = new CvConfluenceStep(std::move(inputs), this);
            break;
        case ConnectionStep::dracoon:
            step_ = new CvDracoonStep(std::move(inputs), this);
            break;
        case ConnectionStep::budibase:
            step_ = new CvBudibaseStep(std::move(inputs), this);
            break;
        case ConnectionStep::signInButton: {
            // Kinds without a form of their own get a bare widget with one button, so that step()
            // is not null for them either.
            step_ = new QWidget(this);
            auto* row = new QHBoxLayout(step_);
            const QString label = signInButtonLabel(*selected_);
            signInButton_ = new CVButton(CVButtonVariant::outlined, label, step_);
            signInButton_->setObjectName(QStringLiteral("signInButton"));
            signInButton_->setAccessibleName(label);
            followSignInTextColour(signInButton_);
            const QPixmap image = ListTileDriveIcon::bundledIcon(signInButtonIcon(*selected_));
            signInButton_->setLeadingPainter(
                [image](QPainter& p, const QRectF& box, const QColor&) {
                    p.drawPixmap(box, image, QRectF(image.rect()));
                },
                QSize(20, 20));
            connect(signInButton_, &CVButton::clicked, this, [this] {
                // The configuration is read at the click and not when the button is made.
                if (selected_ && !busy()) addNewConnection(*selected_);
            });
            row->addStretch(1);
            row->addWidget(signInButton_);
            row->addStretch(1);
            break;
        }
    }
    step_->setObjectName(QStringLiteral("connectionStep"));
    stepHolder_->addWidget(step_);
    // A child made after its parent is already on screen stays hidden until it is shown.
    step_->show();
    // Comes last so that the new step and button also receive the current busy state.
    rebuild();
}

// Refused while a kind is chosen, which includes the 500 ms after going back, so a second click
// cannot replace a step in use.
void AddConnectionDialog::choose(const ConnectionEntry& entry) {
    if (selectedKey_ || busy()) return;
    // iCloud sets no selection: the list stays as it is, and a cancelled picker leaves nothing to
    // undo.
    if (entry.key == QLatin1String("iCloud")) {
        addICloud();
        return;
    }
    selected_ = AuthConfigs::forDialogEntry(entry.key);
    selectedKey_ = entry.key;
    listVisible_ = false;
    // goBack() starts the timer even with nothing chosen; left running, it could reach into the
    // choice made here.
    if (backTimer_) backTimer_->stop();
    showStep();
}

// Shows the list first and leaves the selection in place, so the step does not vanish while the
// tiles slide back.
void AddConnectionDialog::goBack() {
    if (busy()) return;
    listVisible_ = true;
    rebuild();
    clearSelectionLater();
}

void AddConnectionDialog::clearSelectionLater() {
    // Made on first use and then reused, so going back twice restarts one timer and does not leave
    // two pending.
    if (!backTimer_) {
        SystemClock system;
        backTimer_ = services_.clock ? services_.clock->createTimer() : system.createTimer();
    }
    // The step collapses only once the list is back.
    backTimer_->start(kSlide, false, [this] {
        // If the list has been hidden again in the meantime, the selection is a current one and
        // must stay.
        if (!listVisible_) return;
        selected_.reset();
        selectedKey_.reset();
        showStep();
        // showStep() has returned early without a selection, so the tiles would not react again
        // without this call.
        rebuild();
    });
}

// The argument is left unused: rebuild() and the signal both ask the flow, so they cannot disagree
// with busy().
void AddConnectionDialog::setBusy(bool) {
    rebuild();
    Q_EMIT busyChanged(busy());
}

// Runs the flow and acts on its outcome. Only a completed sign-in leaves the dialog; an error, an
// unavailable kind or a cancelled page keeps the step for another try.
QCoro::Task<void> AddConnectionDialog::addNewConnection(BaseAuthConfig config) {
    QPointer<AddConnectionDialog> self(this);
    // Lives in the coroutine's frame, so the flow can write to it through the pointer across
    // suspensions. It stays true if the flow does not touch it.
    bool setupCompleted = true;
    AddConnectionOutcome outcome = AddConnectionOutcome::notCompleted;
    try {
        outcome = co_await services_.flow.run(config, options_.firstRun, &setupCompleted);
    } catch (const std::exception& e) {
        if (self) showDialogError(this, services_.clock, QString::fromUtf8(e.what()));
        co_return;
    }
    // The dialog may have been destroyed during the wait, and from here on its members are used.
    if (!self) co_return;
    switch (outcome) {
        case AddConnectionOutcome::unavailable:
            showDialogError(this, services_.clock, corvanta::tr("connections.not_available"));
            break;
        case AddConnectionOutcome::notCompleted:
            break;
        case AddConnectionOutcome::added:
            // The first-run pages are not inside a frame that closes, so they are told by
            // callback, with whether setup is complete, and finished() is not emitted.
            if (options_.firstRun) {
                if (services_.onFirstRunSignedIn) services_.onFirstRunSignedIn(setupCompleted);
            } else {
                Q_EMIT finished(true);
            }
            break;
    }
}

// Shows the info, asks for a folder, checks its name and registers it. A wrong folder leads to a
// question and, if confirmed, to another round without the info.
QCoro::Task<void> AddConnectionDialog::addICloud(bool skipInfo) {
    QPointer<AddConnectionDialog> self(this);
    if (!skipInfo) co_await showICloudInfo(this);
    if (!self || !services_.pickFolder) co_return;
    const std::optional<QString> folder = co_await services_.pickFolder();
    // No folder or an empty path ends the attempt without a message.
    if (!self || !folder || folder->isEmpty()) co_return;
    // Trailing separators are cut from a copy, since otherwise the last part would be empty:
    // "/a/com~apple~CloudDocs/" becomes "/a/com~apple~CloudDocs". A lone "/" is kept.
    QString path = *folder;
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
    const QString last = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    if (last != kICloudRootName) {
        const auto again = co_await showConfirmDialog(this, corvanta::tr("icloud_info.error_text"),
                                                      corvanta::tr("icloud_info.error_title"));
        // No answer counts as no. Only a clear yes opens the picker again.
        if (self && again.value_or(false)) co_await addICloud(true);
        co_return;
    }
    if (services_.iCloud) co_await services_.iCloud->saveUrl(*folder);
    std::optional<QString> device;
    if (services_.deviceId) device = co_await services_.deviceId->getDeviceId();
    if (!self) co_return;
    TenantInfo connection;
    // The id is made from the device and not from the folder, so two folders added on one computer
    // get the same id; the folder itself is kept in the login.
    connection.tenantId = QStringLiteral("iCloud/") + device.value_or(QString());
    connection.displayName = QStringLiteral("iCloud");
    connection.login = *folder;
    connection.isPrimary = false;
    connection.key = QStringLiteral("iCloud");
    connection.tenantPrefix = QStringLiteral("iCloud");
    services_.registry.addNewConnection(connection);
    for (const TenantInfo& t : services_.registry.state().connectionList())
        if (t.tenantId == connection.tenantId && t.keyText() == connection.keyText())
            services_.registry.setSelectedWorkspace(t);
    // False makes the frame close as declined, so the caller gets the same result as from the
    // close button.
    Q_EMIT finished(false);
}

CorvantaDialog* buildAddConnectionDialog(QWidget* context, AddConnectionServices services,
                                         std::optional<QString> code) {
    auto* content = new AddConnectionDialog(std::move(services), {false, std::move(code)});
    // The list and steps take the dialog's width, less on a window narrower than it.
    const QWidget* window = context ? context->window() : nullptr;
    // The room is the window less its margins and 48 pixels. If the margin were 16, a 500 pixel
    // window would leave 420, used as it is; a 900 pixel one leaves 820, capped to 552; a 250
    // pixel one leaves 170, raised to 200.
    const int room =
        window ? window->width() - 2 * dialogWindowMargin(window->width()) - 48 : kDialogWidth;
    content->setMinimumWidth(std::max(200, std::min(kDialogWidth - 48, room)));
    QPointer<AddConnectionDialog> guard(content);
    std::vector<CorvantaDialogAction> actions;
    // The action carries no handler; its click is connected below, where it can ask whether a
    // sign-in is running.
    CorvantaDialogAction close;
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::outlined;
    close.key = QStringLiteral("addConnectionClose");
    actions.push_back(close);
    auto* frame =
        new AddConnectionFrame(content, std::move(actions), context ? context->window() : nullptr);
    frame->setAccessibleName(corvanta::tr("file_manager.workspace.new"));
    frame->setMinimumWidth(kDialogWidth);
    QAbstractButton* closeButton = nullptr;
    for (QWidget* w : frame->actionWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w)) closeButton = b;
    if (closeButton) {
        QObject::connect(closeButton, &QAbstractButton::clicked, frame, [frame, guard] {
            // Ends with declined and not through reject(), so that the caller can tell the button
            // (false) from a dismissal (none).
            if (guard && !guard->busy()) frame->done(CorvantaDialog::declined);
        });
        QObject::connect(content, &AddConnectionDialog::busyChanged, closeButton,
                         [closeButton](bool busy) { closeButton->setEnabled(!busy); });
    }
    QObject::connect(content, &AddConnectionDialog::finished, frame, [frame](bool added) {
        // done() is not overridden by the frame, so a finished sign-in closes it without passing
        // the busy checks.
        frame->done(added ? CorvantaDialog::confirmed : CorvantaDialog::declined);
    });
    return frame;
}

QCoro::Task<std::optional<bool>> showAddConnectionDialog(QWidget* context,
                                                         AddConnectionServices services,
                                                         std::optional<QString> code) {
    QPointer<CorvantaDialog> frame =
        buildAddConnectionDialog(context, std::move(services), std::move(code));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowModality(Qt::WindowModal);
    frame->show();
    // The frame may be deleted once it has closed, so the result is taken from the wait and not
    // read from the frame.
    const int result = co_await dialogFinished(frame.data());
    if (result == CorvantaDialog::confirmed) co_return true;
    if (result == CorvantaDialog::declined) co_return false;
    // Any other result code, such as that of reject(), means the dialog was dismissed.
    co_return std::nullopt;
}

}  // namespace corvanta
