/*
 * Builds the dialog that shows one source passage, waits for the user's choice and opens the
 * document behind the passage. The two buttons end the dialog with different result codes, which
 * showChunkDialog turns into its answer. Opening is a separate function, which asks sourceOpening
 * for the way to go and hands the work to the callbacks in the services, skipping those that are
 * not set.
 */
#include "features/smart_chat/widget/chunk_dialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>

#include "corvanta_ui/dialog.h"
#include "features/smart_chat/utils/smart_chat_view_logic.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

CorvantaDialog* ChunkDialog::make(const SmartChatSourceDocument& source, QWidget* parent) {
    auto* title = new QLabel(QStringLiteral("Smart Content"));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    auto* content = new QPlainTextEdit;
    content->setObjectName(QStringLiteral("chunkContent"));
    content->setAccessibleName(QStringLiteral("Smart Content"));
    content->setReadOnly(true);
    content->setPlainText(source.getContentText());
    content->setFrameShape(QFrame::NoFrame);
    const int windowWidth = parent && parent->window() ? parent->window()->width() : 600;
    // Leaves 80 pixels of the window free but stays between 200 and 600: a window 500 wide gives
    // 420, one 250 wide gives 200, and no parent counts as 600 and gives 520.
    content->setFixedWidth(std::min(600, std::max(200, windowWidth - 80)));
    content->setMinimumHeight(160);
    CorvantaDialogOptions options;
    options.spacing = 14;
    options.actionsPadding = {};
    options.showClose = false;
    std::vector<CorvantaDialogAction> actions;
    // The buttons' handlers must exist before the dialog that takes them, so they share a pointer
    // that is filled in at the end. It turns null when the dialog is destroyed, and a late press
    // then does nothing.
    auto made = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction close;
    close.onPressed = [made] {
        if (*made) (*made)->done(CorvantaDialog::declined);
    };
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::outlined;
    close.key = QStringLiteral("chunkClose");
    CorvantaDialogAction open;
    open.title = QStringLiteral("Open document");
    open.type = ButtonType::elevated;
    open.key = QStringLiteral("chunkOpen");
    open.onPressed = [made] {
        if (*made) (*made)->done(CorvantaDialog::confirmed);
    };
    actions.push_back(close);
    actions.push_back(open);
    auto* dialog = new CorvantaDialog(title, content, std::move(actions), options, parent);
    dialog->setObjectName(QStringLiteral("chunkDialog"));
    dialog->setAccessibleName(QStringLiteral("Smart Content"));
    *made = dialog;
    return dialog;
}

QCoro::Task<std::optional<bool>> showChunkDialog(QWidget* context,
                                                 const SmartChatScreenServices& services,
                                                 SmartChatSourceDocument source) {
    // The context may be destroyed while the dialog is open, and then nothing is opened. The
    // services are held by reference across the wait, so they must outlive it.
    QPointer<QWidget> over(context);
    auto* dialog = ChunkDialog::make(source, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int code = co_await dialogFinished(dialog);
    if (code == CorvantaDialog::declined) co_return false;
    if (code != CorvantaDialog::confirmed) co_return std::nullopt;
    if (over) openSourceDocument(over, services, source);
    co_return true;
}

void openSourceDocument(QWidget* context, const SmartChatScreenServices& services,
                        const SmartChatSourceDocument& source) {
    // Without a driveConnected callback the library counts as not connected.
    const bool connected = services.driveConnected && services.driveConnected(source.driveId);
    switch (sourceOpening(source, connected)) {
        case SourceOpening::webAddress: {
            // Reads the link without a check, so this case must be chosen only for a source that
            // has one.
            const QUrl url(*source.link, QUrl::StrictMode);
            const bool opened =
                services.openUrl ? services.openUrl(url) : QDesktopServices::openUrl(url);
            if (!opened) logger().w(QStringLiteral("The source's address could not be opened"));
            break;
        }
        case SourceOpening::refused:
            if (services.showError)
                services.showError(
                    corvanta::tr("smart_chat.link_refused", {source.link.value_or(QString())}));
            break;
        case SourceOpening::properties:
            if (services.openProperties) services.openProperties(context, source);
            break;
        case SourceOpening::missingLibrary:
            if (services.showMissingLibrary)
                services.showMissingLibrary(context, source.driveName.value_or(source.driveId));
            break;
    }
}

}  // namespace corvanta
