// The files attached to a task item and the region where local files are added.
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "corvanta_ui/button.h"
#include "features/file_manager/widget/file_dialog_picker.h"
#include "features/properties/widget/properties_parts.h"
#include "features/smart_upload/utils/smart_upload_intake.h"
#include "features/transfers/widget/drag_and_drop/file_drag_and_drop.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// Shows the documents mapped to a task item as a column of buttons and collects local files to
// attach, picked in a file dialog or dropped. Both widgets draw from the state of the dialog's
// cubit: a change report runs refresh(), which compares the state with the copy it last drew and
// rebuilds its buttons only on a difference. Picks, drops and chip clicks go to the cubit and
// never touch the buttons directly, so what is on screen follows the state. A click on an attached
// document opens it through the dialog's services.
constexpr char16_t kAttachGlyph = 0xe226;
constexpr char16_t kFileGlyph = 0xe24d;
constexpr char16_t kSmallClose = 0xe5cd;

}  // namespace

// Only the first format the source lists is read; the others are ignored. Data without formats
// gives no file.
std::optional<QString> getAnyFile(const QMimeData& data, const QString& name) {
    const QStringList formats = data.formats();
    if (formats.isEmpty()) return std::nullopt;
    // A folder of its own per drop: nothing already there is overwritten.
    return privateCopyOf(name, data.data(formats.front()));
}

AttachedFilesList::AttachedFilesList(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("attachedFiles"));
    setAccessibleName(corvanta::tr("common.files"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget;
    new QVBoxLayout(list_);
    scroll_->setWidget(list_);
    column->addWidget(scroll_);
    connect(&dialog_.cubit(), &CubitBase::changed, this, &AttachedFilesList::refresh);
    // The signal reports later changes only, so the state that already stands is drawn here.
    refresh();
}

void AttachedFilesList::refresh() {
    const auto& s = dialog_.cubit().state();
    // Compared where it lies: every change of the holder comes here, and the list may be long.
    static const std::optional<std::vector<BackEndExternalDocumentResult>> none;
    // Both branches are const lvalues of one type, so the reference binds without a copy. A
    // temporary as the fallback would make the conditional copy the whole vector on each report.
    const auto& mapped = s.externalFile ? s.externalFile->mappedDocuments : none;
    // On the first run both sides can be "none" although nothing was drawn yet. The empty layout
    // tells that case apart, since every rebuild leaves at least a stretch behind.
    if (mapped == shown_ && list_->layout()->count() > 0) return;
    shown_ = mapped;
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // takeAt() hands over the layout item but not its widget, which stays a child of list_ and has
    // to be deleted on its own. Stretches have no widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // No mapping at all and an empty mapping look the same to the user.
    if (!mapped || mapped->empty()) {
        auto* none = new QLabel(corvanta::tr("common.no_files_attached"), list_);
        none->setObjectName(QStringLiteral("noFilesAttached"));
        none->setAlignment(Qt::AlignCenter);
        layout->addStretch(1);
        layout->addWidget(none);
        layout->addStretch(1);
        return;
    }
    // No remove button: the backend cannot take a mapping back, so a removed file would only
    // come back on the next load.
    for (const BackEndExternalDocumentResult& document : *mapped) {
        const QString name = document.documentName.value_or(document.documentGuid);
        auto* row = new CVButton(CVButtonVariant::soft, name, list_);
        // scrollTo() and rowRect() find a row by this name, so the prefix must be the same in all
        // three places.
        row->setObjectName(QStringLiteral("attached:") + document.documentGuid);
        row->setAccessibleName(name);
        row->setToolTip(name);
        row->setLeadingGlyph(kFileGlyph);
        layout->addWidget(row);
        QPointer<PropertiesDialog> host(&dialog_);
        // The document is captured by value: the click comes long after this loop, when the
        // state's vector may have been replaced.
        connect(row, &CVButton::clicked, this, [host, document] {
            if (!host || !host->services().openItem) return;
            PropertiesArgs args;
            args.docLibId = document.documentLibraryGuid;
            args.backEndFile = document;
            args.fileId = document.documentGuid;
            // Without a library record the tenant stays as PropertiesArgs sets it.
            if (document.library) args.tenantId = document.library->tenantId;
            host->services().openItem(host, std::move(args));
        });
    }
    layout->addStretch(1);
}

// False means that no row carries this guid, and the scroll position is then left alone.
bool AttachedFilesList::scrollTo(const QString& documentGuid) {
    auto* row = list_->findChild<QWidget*>(QStringLiteral("attached:") + documentGuid);
    if (!row) return false;
    scroll_->ensureWidgetVisible(row);
    return true;
}

// The rectangle is in the coordinates of viewport(), so it moves with scrolling: a row scrolled
// out above the top has a negative y. Without a row for the guid it is empty.
QRect AttachedFilesList::rowRect(const QString& documentGuid) const {
    auto* row = list_->findChild<QWidget*>(QStringLiteral("attached:") + documentGuid);
    if (!row) return {};
    return QRect(row->mapTo(scroll_->viewport(), QPoint(0, 0)), row->size());
}

QWidget* AttachedFilesList::viewport() const {
    return scroll_->viewport();
}

PropertiesFileDropRegion::PropertiesFileDropRegion(PropertiesDialog& dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("fileDropRegion"));
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    button_ =
        new CVButton(CVButtonVariant::outlined, corvanta::tr("common.select_or_drop_file"), this);
    button_->setObjectName(QStringLiteral("selectOrDropFile"));
    button_->setAccessibleName(corvanta::tr("common.select_or_drop_file"));
    button_->setLeadingGlyph(kAttachGlyph);
    button_->setMinimumHeight(64);
    column->addWidget(button_);
    strip_ = new QWidget(this);
    new QHBoxLayout(strip_);
    strip_->layout()->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(40);
    scroll->setWidget(strip_);
    column->addWidget(scroll);
    connect(button_, &CVButton::clicked, this, [this] {
        // A cancelled dialog returns an empty list, so the loop adds nothing.
        const QStringList paths = QFileDialog::getOpenFileNames(
            window(), corvanta::tr("common.select_or_drop_file"), fileDialogStartFolder(false));
        for (const QString& p : paths) dialog_.cubit().addLocalFile(CorvantaLocalFile::io(p));
    });
    connect(&dialog_.cubit(), &CubitBase::changed, this, &PropertiesFileDropRegion::refresh);
    refresh();
}

void PropertiesFileDropRegion::refresh() {
    const auto& files = dialog_.cubit().state().localFiles;
    // The layout count lets the first run through with no files, which is what hides the strip at
    // the start.
    if (files == shown_ && strip_->layout()->count() > 0) return;
    shown_ = files;
    auto* layout = static_cast<QHBoxLayout*>(strip_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A chip's click can lead back here while its signal is still being delivered;
        // deleteLater() keeps the chip alive until that has ended.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    const QString label = corvanta::tr("common.select_or_drop_file");
    button_->setText(files.empty() ? label
                                   : QStringLiteral("%1 (%2)").arg(label).arg(files.size()));
    // setWidget() put the strip into the scroll area's viewport, so the grandparent is the scroll
    // area itself. Hiding it frees its fixed 40 pixels. This needs the strip to be in the scroll
    // area before the first refresh().
    strip_->parentWidget()->parentWidget()->setVisible(!files.empty());
    for (const CorvantaLocalFile& file : files) {
        const QString name = QFileInfo(file.path).fileName();
        auto* chip = new CVButton(CVButtonVariant::soft, name, strip_);
        chip->setObjectName(QStringLiteral("localFile"));
        chip->setAccessibleName(corvanta::tr("properties.remove_file") + QLatin1Char(' ') + name);
        chip->setTrailingGlyph(kSmallClose);
        PropertiesViewCubit* cubit = &dialog_.cubit();
        connect(chip, &CVButton::clicked, this, [cubit, file] { cubit->removeLocalFile(file); });
        layout->addWidget(chip);
    }
    layout->addStretch(1);
}

bool PropertiesFileDropRegion::accepts(const QMimeData& data) const {
    // Items dragged out of the program's own views are not attached.
    return !data.hasFormat(QLatin1String(kOwnDragMimeType)) && !data.formats().isEmpty();
}

// Local file addresses are added as they are. Only when there are none, and at most one address,
// is the dragged content itself saved as a file.
void PropertiesFileDropRegion::drop(const QMimeData& data) {
    if (!accepts(data)) return;
    const QList<QUrl> urls = data.urls();
    bool added = false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        dialog_.cubit().addLocalFile(CorvantaLocalFile::io(url.toLocalFile()));
        added = true;
    }
    // Two web links, for example, add nothing, while a single one goes on to the content below.
    if (added || urls.size() > 1) return;
    // One item without a file address: its content becomes a file.
    const QString name = data.hasText() && !data.text().contains(QLatin1Char('\n'))
                             ? data.text().trimmed()
                             : QStringLiteral("dropped file");
    if (const auto path = getAnyFile(data, name))
        dialog_.cubit().addLocalFile(CorvantaLocalFile::io(*path));
}

void PropertiesFileDropRegion::dragEnterEvent(QDragEnterEvent* event) {
    // After an ignored enter Qt sends this widget no drop for the drag, so the highlight is not
    // switched on either.
    if (!accepts(*event->mimeData())) return event->ignore();
    hovering_ = true;
    button_->setVariant(CVButtonVariant::soft);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PropertiesFileDropRegion::dragLeaveEvent(QDragLeaveEvent* event) {
    hovering_ = false;
    button_->setVariant(CVButtonVariant::outlined);
    QWidget::dragLeaveEvent(event);
}

void PropertiesFileDropRegion::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight is taken back here as well.
    hovering_ = false;
    button_->setVariant(CVButtonVariant::outlined);
    drop(*event->mimeData());
    event->acceptProposedAction();
}

}  // namespace corvanta
