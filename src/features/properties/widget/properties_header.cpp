// The header (title, path, previous/next), the item toolbar, the subscription and the save
// buttons of the properties dialog.
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/toggle_buttons.h"
#include "corvanta_ui/toolbar.h"
#include "features/document_types_management/widgets/document_type_action_row.h"
#include "features/file_manager/widget/path_bread_crumb/path_bread_crumb_navigation.h"
#include "features/properties/widget/properties_parts.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Icon code points in the Unicode private use area, each small enough for one char16_t. They draw
// as symbols only in the icon font the kit's buttons use; in a text font they have no agreed
// shape.
constexpr char16_t kNavigateBefore = 0xe408;
constexpr char16_t kNavigateNext = 0xe409;
constexpr char16_t kNotificationsActive = 0xe7f7;
constexpr char16_t kNotificationsOff = 0xe7f6;
constexpr char16_t kOpenInNew = 0xe89e;
constexpr char16_t kDownload = 0xf090;
constexpr char16_t kEdit = 0xe3c9;
constexpr char16_t kDelete = 0xe872;
constexpr char16_t kPaste = 0xe14f;
constexpr char16_t kRefresh = 0xe5d5;
constexpr char16_t kAutoAwesome = 0xe65f;
constexpr char16_t kSave = 0xe161;
constexpr char16_t kOpenInBrowser = 0xe89d;
constexpr char16_t kHistory = 0xe889;
constexpr char16_t kShare = 0xe80d;
constexpr char16_t kInfo = 0xe88e;
constexpr char16_t kClose = 0xe5cd;

// The button shows only a glyph, so the translated tip doubles as its accessible name. The object
// name tells the two directions apart, and the caller connects the click.
CVButton* navigationButton(bool next, QWidget* parent) {
    auto* b = new CVButton(CVButtonVariant::text, parent);
    b->setChildGlyph(next ? kNavigateNext : kNavigateBefore);
    b->setGlyphSize(28);
    const QString tip = corvanta::tr(next ? "common.next_doc" : "common.prev_doc");
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setObjectName(next ? QStringLiteral("nextItem") : QStringLiteral("previousItem"));
    return b;
}

}  // namespace

// Picks the title by kind of item. Without a task board it is the file's name, then the external
// record's name, then empty. With one, the board's title field decides: its stored text if there
// is any, otherwise the field's own name in quotes. For a field named Subject without text the
// result is "Subject" with the quotes included, and placeholder becomes true. The placeholder
// pointer may be null.
QString propertiesTitle(const PropertiesViewState& s, bool* placeholder) {
    if (placeholder) *placeholder = false;
    if (!s.taskBoard)
        return s.file                                           ? s.file->name
               : s.externalFile && s.externalFile->documentName ? *s.externalFile->documentName
                                                                : QString();
    const auto& field = s.taskBoard->titleField;
    // A board without a usable title field has no value to look up, so the external record's name
    // is used, or an empty string. This does not count as a placeholder.
    if (!field || !field->customFieldId)
        return s.externalFile ? s.externalFile->documentName.value_or(QString()) : QString();
    const auto text = valueText(s.values.value(fieldKey(*field->customFieldId)));
    if (text && !text->isEmpty()) return *text;
    if (placeholder) *placeholder = true;
    return QLatin1Char('"') + field->customFieldName + QLatin1Char('"');
}

// Builds the fixed widgets once; refresh() fills them from the cubit's state. The path bar and the
// type actions are not made here but by refreshPath() and refreshTypeActions(), which rebuild them
// when what they show changes.
PropertiesDialogHeader::PropertiesDialogHeader(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("propertiesHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("propertiesTitle"));
    // QLabel guesses the format by default, so a name containing something like <b> could be drawn
    // as markup. Plain text shows it literally; the path label needs the same.
    title_->setTextFormat(Qt::PlainText);
    QFont f = title_->font();
    f.setPixelSize(20);
    f.setWeight(QFont::Medium);
    title_->setFont(f);
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("propertiesPath"));
    path_->setTextFormat(Qt::PlainText);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(title_);
    column->addWidget(path_);
    row->addLayout(column, 1);
    // Both layouts are kept because widgets join them later: the path bar goes into the column,
    // the type actions into the row.
    column_ = column;
    row_ = row;
    busy_ = new QLabel(QStringLiteral("…"), this);
    busy_->setAccessibleName(corvanta::tr("properties.loading"));
    previous_ = navigationButton(false, this);
    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("propertiesPosition"));
    next_ = navigationButton(true, this);
    row->addWidget(busy_);
    row->addWidget(previous_);
    row->addWidget(position_);
    row->addWidget(next_);
    connect(previous_, &CVButton::clicked, this, [this] { dialog_.navigate(false); });
    connect(next_, &CVButton::clicked, this, [this] { dialog_.navigate(true); });
    // Navigation is optional. Without it nothing is connected here, and refresh() keeps the arrows
    // and the position hidden.
    if (auto* nav = dialog_.cubit().navigation()) {
        connect(nav, &PropertiesNavigation::changed, this, [this, nav] {
            // The item keeps its place while result pages load around it.
            const auto id = documentIdOf(dialog_.cubit().state());
            // Only search results are realigned. If the shown item was at index 4 and is now found
            // at index 24, the state takes 24. When the index is unchanged or the item is not
            // found, the state is left alone, which avoids a needless update.
            if (id && nav->isSearch())
                if (const auto at = nav->indexOf(*id);
                    at && at != dialog_.cubit().state().navigationIndex) {
                    PropertiesViewCubit::Update u;
                    u.navigationIndex = *at;
                    dialog_.cubit().updateState(u);
                }
            refresh();
        });
    }
    refresh();
}

// Brings the whole header in line with the state and can be called repeatedly. The path and type
// parts compare a key first, so an unrelated state change does not recreate their widgets.
void PropertiesDialogHeader::refresh() {
    const auto& s = dialog_.cubit().state();
    bool placeholder = false;
    const QString title = propertiesTitle(s, &placeholder);
    title_->setText(title);
    title_->setToolTip(title);
    title_->setAccessibleName(title);
    // Italic is set both ways on each refresh, so a title that gains real text loses the
    // placeholder look.
    QFont f = title_->font();
    f.setItalic(placeholder);
    title_->setFont(f);
    title_->setWordWrap(!s.isMobile);
    refreshPath();
    refreshTypeActions();
    auto* nav = dialog_.cubit().navigation();
    // A position needs both a navigation object and an index. The early return below relies on
    // this, since the code after it dereferences both.
    const bool shown = nav && s.navigationIndex;
    busy_->setVisible(shown && nav->busy());
    previous_->setVisible(shown);
    next_->setVisible(shown);
    position_->setVisible(shown);
    if (!shown) return;
    // The index counts from zero and the label from one: index 4 of 12 items reads as 5, the
    // translated word, then 12.
    position_->setText(QStringLiteral("%1 %2 %3")
                           .arg(*s.navigationIndex + 1)
                           .arg(corvanta::tr("common.of"))
                           .arg(nav->total()));
    position_->setAccessibleName(position_->text());
    previous_->setEnabled(dialog_.cubit().canNavigate(false));
    next_->setEnabled(dialog_.cubit().canNavigate(true));
}

// Chooses a path and an item name, then shows them either as a clickable bar or as plain text,
// never both. An item without a document leaves the path empty, which hides both.
void PropertiesDialogHeader::refreshPath() {
    const auto& s = dialog_.cubit().state();
    QString path;
    QString name;
    if (hasDocument(s)) {
        // A local file's id is its path; other items carry theirs in the backend's record.
        const auto& isLocal = dialog_.services().holder.isLocal;
        // isLocal is an optional callback, so it is tested before it is called. The order of the
        // branches matters: a local file uses its id, and only then does the external record's
        // path win over the file's own path.
        if (s.file && isLocal && isLocal(s.docLibId, s.tenantId)) {
            path = s.file->id;
            name = s.file->name;
        } else if (s.externalFile && s.externalFile->externalPath) {
            path = *s.externalFile->externalPath;
            name = s.externalFile->documentName.value_or(QString());
        } else if (s.file && s.file->path) {
            path = *s.file->path;
            name = s.file->name;
        }
    }
    const auto& crumbs = dialog_.services().crumbs;
    const bool bar = crumbs && s.repo && !path.isEmpty();
    // The key names what the bar was built for: drive, path and item name. It is empty when no bar
    // is wanted, so losing the path or the repository also counts as a change and removes the old
    // bar.
    const QString key = bar ? s.repo->driveId() + u'|' + path + u'|' + name : QString();
    if (key != pathShown_) {
        // Stored before the bar is built. If the constructor throws, the same path is not tried
        // again at each refresh, only once the key changes.
        pathShown_ = key;
        if (pathBar_) {
            // deleteLater() waits for the event loop, so the old bar is hidden at once to keep it
            // from showing beside its replacement. Clearing the pointer lets the code below tell
            // whether a new bar was made.
            pathBar_->hide();
            pathBar_->deleteLater();
            pathBar_ = nullptr;
        }
        if (bar) {
            PathBreadCrumbNavigation::Input input;
            input.repository = s.repo;
            input.path = path;
            input.itemName = name;
            input.closeAfterOpening = true;
            try {
                pathBar_ = new PathBreadCrumbNavigation(*crumbs, std::move(input), this);
            } catch (const std::exception& e) {
                // A repository that cannot split its paths: the path stays text.
                qDebug().noquote() << "No path bar:" << e.what();
            }
        }
        if (pathBar_) {
            pathBar_->setObjectName(QStringLiteral("propertiesPathBar"));
            pathBar_->setAccessibleName(corvanta::tr("file_manager_screens.breadcrumb"));
            // The place opened in the file manager: the dialog closes (asking about changes).
            connect(pathBar_, &PathBreadCrumbNavigation::closeRequested, this,
                    [this] { dialog_.requestClose(); });
            column_->addWidget(pathBar_);
        }
    }
    // Without a path bar, the path as text.
    path_->setText(pathBar_ ? QString() : path);
    path_->setVisible(!pathBar_ && !path.isEmpty());
}

// Keeps at most one actions row and replaces it only when the type's id, its name or the
// document's guid changes. A refresh for another reason leaves the row, and whatever the user has
// open in it, alone.
void PropertiesDialogHeader::refreshTypeActions() {
    const auto& s = dialog_.cubit().state();
    const auto& services = dialog_.services().documentTypes;
    // Editing and export of the item's type; not in the narrow layout nor for a task item.
    const bool shown = services && !s.isMobile && !s.taskBoard && s.docType;
    // A type without an id counts as -1, so an unsaved type named Invoice with no external record
    // gives the key "-1|Invoice|". The empty key stands for no row at all.
    const QString key = shown ? QStringLiteral("%1|%2|%3")
                                    .arg(s.docType->documentTypeId.value_or(-1))
                                    .arg(s.docType->name)
                                    .arg(s.externalFile ? s.externalFile->documentGuid : QString())
                              : QString();
    if (key == typeActionsShown_) return;
    typeActionsShown_ = key;
    if (typeActions_) {
        typeActions_->hide();
        typeActions_->deleteLater();
        typeActions_ = nullptr;
    }
    if (!shown) return;
    DocumentTypeActionsRow::Options options;
    options.documentType = s.docType;
    options.document = s.externalFile;
    options.hideCreateAndCopy = true;
    // The callback is handed to the row and may run after an edit has taken a while, so it holds a
    // guarded pointer that turns null when the dialog is destroyed.
    QPointer<PropertiesDialog> dialog(&dialog_);
    options.onChanged = [dialog](BackEndDocumentTypeResult type) {
        if (!dialog) return;
        // The edited type and its fields; the grid is built anew from them and a stored item's
        // values are read again for them (a new item gets the new fields' defaults).
        PropertiesViewCubit::Update u;
        // The fields are copied before the type is moved into the update on the next line; in the
        // reverse order they would be read from a moved-from object.
        u.customFields = type.customFields;
        u.docType = std::move(type);
        u.trigerBuild = true;
        dialog->cubit().updateState(std::move(u));
        // This comes after updateState() so that the values are read with the new type already in
        // the state.
        if (!isNewItem(dialog->cubit().state())) dialog->cubit().getCustomFieldValues();
    };
    typeActions_ = new DocumentTypeActionsRow(*services, std::move(options), this);
    typeActions_->setObjectName(QStringLiteral("propertiesTypeActions"));
    typeActions_->setAccessibleName(corvanta::tr("file_manager.smart_upload.doc_type"));
    // Index 1 is the place just after the title column and before the busy label, so a rebuilt row
    // lands in the same spot each time.
    row_->insertWidget(1, typeActions_);
}

// Computes the entries afresh from the current state. A new item gets none, an item without a
// document gets the task entries, and others get the file entries. Most entries depend on an
// optional callback in the services and are left out when it is empty. The actions hold copies of
// the file and repository from the time of the call, so the list must be built again when the file
// changes.
std::vector<PropertiesToolbarEntry> propertiesToolbarEntries(PropertiesDialog& dialog) {
    const auto& s = dialog.cubit().state();
    const auto& services = dialog.services();
    std::vector<PropertiesToolbarEntry> entries;
    if (isNewItem(s)) return entries;
    PropertiesViewCubit* cubit = &dialog.cubit();
    QPointer<PropertiesDialog> host(&dialog);
    if (!hasDocument(s)) {
        // The task toolbar.
        entries.push_back({QStringLiteral("deleteTask"),
                           corvanta::tr("file_manager.toolbar.delete"), kDelete, [host, cubit] {
                               // The inner lambda is a coroutine and captures nothing: its
                               // parameters are copied into the coroutine frame. Captures would
                               // live in the lambda object, which is gone once the first
                               // suspension returns to the caller. The other coroutines here
                               // follow the same pattern.
                               [](QPointer<PropertiesDialog> d,
                                  PropertiesViewCubit* c) -> QCoro::Task<void> {
                                   const auto yes = co_await showConfirmDialog(
                                       d, corvanta::tr("task_board.delete_task_confirm"),
                                       corvanta::tr("task_board.delete_task"));
                                   // The dialog may have been destroyed while the question was
                                   // open. An answer without a value, as well as a plain no,
                                   // deletes nothing.
                                   if (!d || !yes.value_or(false)) co_return;
                                   co_await c->deleteTaskItem();
                               }(host, cubit);
                           }});
        if (s.externalFile && s.repo && services.history)
            entries.push_back({QStringLiteral("history"),
                               corvanta::tr("file_manager.toolbar.history"), kHistory,
                               [host, id = s.externalFile->documentGuid, repo = s.repo] {
                                   if (host) host->services().history(host, id, repo);
                               }});
        // While text is being generated the entry stays visible but has no action. The busy flag
        // also enters the toolbar's key, so the toolbar is rebuilt when loading starts and ends.
        entries.push_back(
            {QStringLiteral("generateText"), QStringLiteral("Generate AI Text"), kAutoAwesome,
             s.aiTextLoading ? std::function<void()>()
                             : std::function<void()>([cubit] { cubit->generateAiMarkup(); }),
             s.aiTextLoading});
        return entries;
    }
    const auto file = s.file;
    const auto repo = s.repo;
    if (file && services.openFile) {
        PropertiesToolbarEntry open{QStringLiteral("openClient"),
                                    corvanta::tr("file_manager.toolbar.openClient"), kOpenInNew,
                                    [host, file, repo] {
                                        if (host) host->services().openFile(host, *file, repo);
                                    }};
        // With a browser preview available, the two ways of opening become sub-entries of one
        // group that has no action of its own. Otherwise the plain open entry stands alone.
        if (repo && repo->previewUriSupported(*file)) {
            // The file's own program, or its page in the browser.
            PropertiesToolbarEntry browser{
                QStringLiteral("openBrowser"), corvanta::tr("file_manager.toolbar.openBrowser"),
                kOpenInBrowser, [host, file, repo] {
                    [](QPointer<PropertiesDialog> d, FileManagerFile f,
                       std::shared_ptr<IFileManagerRepository> r) -> QCoro::Task<void> {
                        try {
                            co_await r->openFileInBrowser(AnyItem(f));
                        } catch (const std::exception& e) {
                            qWarning().noquote() << "The file could not be opened:" << e.what();
                            // The failure is logged first, so it is recorded even when the dialog
                            // has gone in the meantime. If it still exists, the message goes to
                            // errorToRead, or to toast when that is not set.
                            if (!d) co_return;
                            const auto& say = d->services().errorToRead ? d->services().errorToRead
                                                                        : d->services().toast;
                            if (say) say(d, QString::fromUtf8(e.what()));
                        }
                    }(host, *file, repo);
                }};
            PropertiesToolbarEntry group{QStringLiteral("openGroup"), open.label, kOpenInNew, {}};
            group.subEntries = {open, browser};
            entries.push_back(std::move(group));
        } else {
            entries.push_back(std::move(open));
        }
    }
    if (file && services.rename)
        entries.push_back(
            {QStringLiteral("rename"), corvanta::tr("file_manager.rename.rename_file"), kEdit,
             [host, file, repo, cubit] {
                 [](QPointer<PropertiesDialog> d, PropertiesViewCubit* c, FileManagerFile f,
                    std::shared_ptr<IFileManagerRepository> r) -> QCoro::Task<void> {
                     const auto renamed = co_await d->services().rename(d, f, r);
                     if (!d || !renamed) co_return;
                     // Renaming can change the id: where the id is the path, /docs/a.txt becomes
                     // /docs/b.txt. The old id is kept because the navigation still lists the item
                     // under it.
                     const QString before = f.id;
                     f.name = renamed->name;
                     if (!renamed->id.isEmpty()) f.id = renamed->id;
                     // The service changed the file: its time and editor are read anew.
                     if (r) {
                         try {
                             const QString id = f.id;
                             const std::optional<FileManagerFile> read = co_await r->getFile(id);
                             // The reread file replaces the local copy only if its id matches. If
                             // reading fails or returns nothing, the copy with the new name and id
                             // is used as it is.
                             if (read && read->id == f.id) f = *read;
                         } catch (const std::exception& e) {
                             qWarning().noquote()
                                 << "The renamed file could not be read:" << e.what();
                         }
                         // Reading the file suspends again, so the dialog has to be checked a
                         // second time before the state is touched.
                         if (!d) co_return;
                     }
                     PropertiesViewCubit::Update u;
                     u.file = f;
                     c->updateState(u);
                     // The listing or the search results it came from show the new name.
                     if (auto* nav = c->navigation()) nav->itemRenamed(before, *renamed);
                 }(host, cubit, *file, repo);
             }});
    if (file && file->canWrite && services.remove)
        entries.push_back({QStringLiteral("delete"), corvanta::tr("file_manager.toolbar.delete"),
                           kDelete, [host, file, repo] {
                               [](QPointer<PropertiesDialog> d, FileManagerFile f,
                                  std::shared_ptr<IFileManagerRepository> r) -> QCoro::Task<void> {
                                   const bool gone = co_await d->services().remove(d, f, r);
                                   // Nothing closes unless remove reports success. The navigation
                                   // is then told which id has gone before the dialog is asked to
                                   // close.
                                   if (!d || !gone) co_return;
                                   if (auto* nav = d->cubit().navigation()) nav->itemDeleted(f.id);
                                   Q_EMIT d->closeDialog();
                               }(host, *file, repo);
                           }});
    // Without an isLocal callback the item counts as not local, so download and history stay
    // possible. Both are withheld for local files.
    const bool localRepo =
        services.holder.isLocal && services.holder.isLocal(s.docLibId, s.tenantId);
    if (file && services.download && !localRepo)
        entries.push_back({QStringLiteral("download"),
                           corvanta::tr("file_manager.toolbar.download"), kDownload,
                           [host, file, repo] {
                               if (host) host->services().download(host, *file, repo);
                           }});
    if (file && services.smartUpload)
        entries.push_back({QStringLiteral("smartUpload"),
                           corvanta::tr("file_manager.toolbar.smartUpload"), kPaste,
                           [host, file, repo] {
                               if (!host) return;
                               // The parent window and the callback are taken out before the
                               // dialog closes, because the upload runs after that and must not
                               // depend on the dialog. The window is null if the dialog has no
                               // parent.
                               QWidget* window = host->window()->parentWidget();
                               auto run = host->services().smartUpload;
                               Q_EMIT host->closeDialog();
                               run(window, *file, repo);
                           }});
    if (file && repo && !localRepo && repo->supportsHistory() && services.history)
        entries.push_back({QStringLiteral("history"), corvanta::tr("file_manager.toolbar.history"),
                           kHistory, [host, id = file->id, repo] {
                               if (host) host->services().history(host, id, repo);
                           }});
    // Only where the file's service can share at all (the local disk and iCloud cannot).
    const bool sharing =
        (services.sharingMode && services.sharingMode()) || !repo || !repo->supportsFileSharing();
    // The flag is true when sharing must not be offered: sharing mode is on, there is no
    // repository, or the repository does not support it. Both share entries therefore require it
    // to be false.
    if (file && !sharing && services.share)
        entries.push_back({QStringLiteral("share"), corvanta::tr("file_manager.toolbar.share"),
                           kShare, [host, file, repo] {
                               if (host) host->services().share(host, *file, repo);
                           }});
    if (file && !sharing && services.shareInfo)
        entries.push_back({QStringLiteral("shareInfo"),
                           corvanta::tr("show_dialog_info.toolbar_title"), kInfo,
                           [host, file, repo] {
                               if (host) host->services().shareInfo(host, *file, repo);
                           }});
    // Needs neither a file nor a service, so an item known only by its external record still has
    // this entry.
    entries.push_back({QStringLiteral("refreshPreview"),
                       corvanta::tr("file_manager.toolbar.refresh_preview"), kRefresh,
                       [cubit] { cubit->refreshPreview(); }});
    return entries;
}

PropertiesDialogToolbar::PropertiesDialogToolbar(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    toolbar_ = new CVToolbar(this);
    toolbar_->setObjectName(QStringLiteral("propertiesToolbar"));
    toolbar_->setAccessibleName(corvanta::tr("properties.toolbar"));
    row->addWidget(toolbar_, 1);
    // The kit's toolbar lays out only after its first items.
    toolbar_->setItems({});
    // Connected to every state change, which is affordable because refresh() stops early when its
    // key is unchanged.
    connect(&dialog_.cubit(), &CubitBase::changed, this, &PropertiesDialogToolbar::refresh);
    refresh();
}

void PropertiesDialogToolbar::refresh() {
    const auto entries = propertiesToolbarEntries(dialog_);
    // The key lists the entries, with a star for a busy one, followed by the file's id, name and
    // modification time. A busy entry reads "generateText*,". The \x1f separator keeps id and name
    // apart, so "ab" with "c" differs from "a" with "bc".
    QString key;
    for (const auto& e : entries)
        key += e.key + (e.busy ? QStringLiteral("*,") : QStringLiteral(","));
    // The entries act on the file as it is now: a renamed or reread file builds them anew.
    if (const auto& file = dialog_.cubit().state().file)
        key += file->id + u'\x1f' + file->name + u'\x1f' +
               file->lastModified.toQDateTime().toString(Qt::ISODateWithMs);
    // Setting the items again would replace the toolbar's contents, so it is done only when the
    // entries or their file differ from what is shown.
    if (key == shown_) return;
    shown_ = key;
    std::vector<CVToolbarItem> items;
    for (const auto& e : entries) {
        CVToolbarItem item{e.run, e.label, e.icon, e.label, {}, {}};
        for (const auto& sub : e.subEntries)
            item.subItems.push_back({sub.run, sub.label, sub.icon, sub.label, {}, {}});
        items.push_back(std::move(item));
    }
    toolbar_->setItems(std::move(items));
    setVisible(!entries.empty());
}

SubscribeButton::SubscribeButton(std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = new CVButton(CVButtonVariant::solid, QString(), this);
    button_->setObjectName(QStringLiteral("subscribe"));
    row->addWidget(button_);
    connect(button_, &CVButton::clicked, this, [onChanged] { onChanged(); });
    // Starts hidden, since whether the user is subscribed is not known yet. The button appears
    // once show() receives a value.
    QWidget::hide();
}

// No value means the state is unknown and hides the button. Otherwise the label names what a click
// will do: a subscribed item offers to unsubscribe. This overload hides QWidget::show() for
// callers using this type.
void SubscribeButton::show(std::optional<bool> subscribed, bool busy) {
    setVisible(subscribed.has_value());
    if (!subscribed) return;
    const QString text = corvanta::tr(*subscribed ? "file_manager.toolbar.subscribe_off"
                                                  : "file_manager.toolbar.subscribe");
    button_->setText(text);
    button_->setAccessibleName(text);
    button_->setLeadingGlyph(*subscribed ? kNotificationsOff : kNotificationsActive);
    // The button shows the backend's answer, so it waits for it.
    button_->setEnabled(!busy);
}

// The set of segments and the presence of the subscribe button are decided once, from the state at
// construction. Later changes only update which segment is marked and what the subscribe button
// shows.
PropertiesDialogActions::PropertiesDialogActions(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent) {
    const auto& s = dialog.cubit().state();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new PropertiesDialogToolbar(dialog, this), 1);
    const bool local = dialog.services().holder.isLocal &&
                       dialog.services().holder.isLocal(s.docLibId, s.tenantId);
    const bool remote = s.repo && !local;
    // The wide layout's segments: tags, chat (with a chat), files.
    if (!s.isMobile && (isNewItem(s) || !local)) {
        std::vector<std::pair<QString, int>> segments{{corvanta::tr("common.tags"), kTagsTab}};
        if (remote && !isNewItem(s) && dialog.services().chatPage)
            segments.push_back({corvanta::tr("common.chat"), kChatTab});
        if (isNewItem(s) || !hasDocument(s))
            segments.push_back({corvanta::tr("common.files"), kFilesTab});
        // A single segment would offer no choice, so nothing is drawn. A stored remote document
        // without a chat page has only tags and gets no segments, while a new item has tags and
        // files and gets both.
        if (segments.size() > 1) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            row->addWidget(line);
            for (const auto& [label, index] : segments) {
                auto* b = new CVButton(CVButtonVariant::text, label, this);
                b->setObjectName(QStringLiteral("segment%1").arg(index));
                b->setAccessibleName(label);
                b->setCheckable(true);
                row->addWidget(b);
                PropertiesViewCubit* cubit = &dialog.cubit();
                const int tab = index;
                connect(b, &CVButton::clicked, this, [cubit, tab] {
                    PropertiesViewCubit::Update u;
                    u.selectedTabIndex = tab;
                    cubit->updateState(u);
                });
                // A checkable button toggles itself when clicked, so its mark is set from
                // selectedTabIndex instead. This also keeps the segments exclusive and follows tab
                // changes made elsewhere.
                const auto mark = [b, cubit, tab] {
                    const bool on = cubit->state().selectedTabIndex == tab;
                    b->setChecked(on);
                    b->setVariant(on ? CVButtonVariant::soft : CVButtonVariant::text);
                };
                // The button is the connection's context, so the connection ends with it and the
                // captured pointer is not used afterwards.
                connect(cubit, &CubitBase::changed, b, mark);
                mark();
            }
        }
    }
    if (remote) {
        PropertiesViewCubit* cubit = &dialog.cubit();
        subscribe_ = new SubscribeButton([cubit] { cubit->changeSubscription(); }, this);
        row->addWidget(subscribe_);
        const auto update = [this, cubit] {
            subscribe_->show(cubit->state().subscribed, cubit->state().subscribeBusy);
        };
        connect(cubit, &CubitBase::changed, subscribe_, update);
        update();
    }
}

// Holds two arrangements of the same actions: separate buttons for a wide window and one menu
// button for a narrow one. refresh() decides which is visible.
PropertiesSaveButtons::PropertiesSaveButtons(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("propertiesSaveButtons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    save_ = new CVButton(CVButtonVariant::solid, corvanta::tr("common.save"), this);
    save_->setObjectName(QStringLiteral("save"));
    save_->setAccessibleName(corvanta::tr("common.save"));
    saveNext_ = new CVButton(CVButtonVariant::solid, QString(), this);
    saveNext_->setObjectName(QStringLiteral("saveNext"));
    menu_ = new CVButton(CVButtonVariant::solid, corvanta::tr("common.save"), this);
    menu_->setObjectName(QStringLiteral("saveMenu"));
    menu_->setAccessibleName(corvanta::tr("common.save"));
    menu_->setTrailingGlyph(kSave);
    row->addWidget(save_);
    row->addWidget(saveNext_);
    row->addWidget(menu_);
    QPointer<PropertiesDialog> host(&dialog_);
    const auto saveOnly = [host] {
        [](QPointer<PropertiesDialog> d) -> QCoro::Task<void> {
            // Read before the save, because the dialog may be gone or its state changed once
            // save() resumes. A saved task item closes the dialog; other items stay open.
            const bool taskItem = d->cubit().state().taskBoard.has_value();
            const bool saved = co_await d->cubit().save();
            if (d && saved && taskItem) Q_EMIT d->closeDialog();
        }(host);
    };
    const auto saveNext = [host] { host->cubit().save(true); };
    const auto saveClose = [host] {
        [](QPointer<PropertiesDialog> d) -> QCoro::Task<void> {
            const bool saved = co_await d->cubit().save();
            if (d && saved) Q_EMIT d->closeDialog();
        }(host);
    };
    connect(save_, &CVButton::clicked, this, saveOnly);
    connect(saveNext_, &CVButton::clicked, this, saveNext);
    // The menu is built at each click, so the continue action appears only if the item has a
    // navigation index at that moment. It deletes itself when closed.
    connect(menu_, &CVButton::clicked, this, [this, saveOnly, saveNext, saveClose] {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("saveMenuList"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(corvanta::tr("common.save"), this, saveOnly);
        menu->addSeparator();
        menu->addAction(corvanta::tr("common.save_and_close"), this, saveClose);
        if (dialog_.cubit().state().navigationIndex) {
            menu->addSeparator();
            menu->addAction(corvanta::tr("common.save_and_continue"), this, saveNext);
        }
        // popup() returns without waiting for a choice. The negative offset opens the menu above
        // the button's top edge.
        menu->popup(menu_->mapToGlobal(QPoint(0, -140)));
    });
    refresh();
}

void PropertiesSaveButtons::refresh() {
    const auto& s = dialog_.cubit().state();
    // Saving needs complete required fields and actual changes. It is also blocked during a
    // running save, while values load and after they failed to load, when the state does not hold
    // the item's real values.
    const bool enabled = checkRequiredFields(s) && !s.saveInProgress && s.hasChanges &&
                         !s.valuesError && !s.valuesLoading;
    const QWidget* window = dialog_.window();
    // The width of the whole window decides, not that of this small widget, whose own width is
    // only the fallback.
    const bool row = asRow(window ? window->width() : width());
    save_->setVisible(row);
    saveNext_->setVisible(row && s.navigationIndex.has_value());
    menu_->setVisible(!row);
    for (CVButton* b : {save_, saveNext_, menu_}) b->setEnabled(enabled);
    // On the last item there is nothing to continue to, so the text and glyph change to closing.
    // The click handler stays the same.
    const bool last = dialog_.cubit().isLastItem();
    const QString next = corvanta::tr(last ? "common.save_and_close" : "common.save_and_continue");
    saveNext_->setText(next);
    saveNext_->setAccessibleName(next);
    saveNext_->setTrailingGlyph(last ? kClose : kNavigateNext);
}

}  // namespace corvanta
