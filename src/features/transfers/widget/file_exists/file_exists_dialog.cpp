/*
 * Asks what to do with a file whose name is already taken in the target folder. The widgets are
 * built before the dialog itself, by a free function whose result the private constructor hands to
 * the base class and then wires up. The chosen option lives in the holder and not in the dialog: a
 * click writes it there, the buttons are redrawn from it, and the answer is read back from it. The
 * prompt wraps one such dialog in a coroutine that resumes once the dialog has been destroyed,
 * with an answer only if it was accepted.
 */
#include "features/transfers/widget/file_exists/file_exists_dialog.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "platform_implementation/widgets/icon_reader.h"
#include "utils/localization.h"

namespace corvanta {
namespace {

// The key is a translation key, looked up when the button is built, and serves both as its label
// and as its accessible name.
struct OptionRow {
    FileExistsOption option;
    const char* key;
    char16_t icon;
};

// A document, a copy, a cancelled page.
const OptionRow kOptions[] = {
    {FileExistsOption::overwrite, "file_manager.file_exists_options.replace", 0xe873},
    {FileExistsOption::keepAsCopy, "file_manager.file_exists_options.copy", icons::contentCopy},
    {FileExistsOption::cancel, "file_manager.file_exists_options.cancel", 0xe0e9},
};

// Runs while the constructor arguments are still being evaluated, so there is no dialog yet to act
// as parent: `content` starts without one, and the other widgets hang below it.
FileExistsDialog::Body buildBody(const FileExistsPromptText& text) {
    FileExistsDialog::Body body;
    body.content = new QWidget;
    body.content->setAccessibleName(QStringLiteral("file_exists_dialog"));
    auto* column = new QVBoxLayout(body.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QFrame(body.content);
    header->setObjectName(QStringLiteral("fileExistsHeader"));
    header->setAccessibleName(QStringLiteral("file_exists_header"));
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // also draw the background and corners on the labels inside.
    header->setStyleSheet(
        QStringLiteral("QFrame#fileExistsHeader { background: rgba(0, 0, 0, 12); "
                       "border-radius: 10px; }"));
    auto* headerRow = new QHBoxLayout(header);
    // The icon of the file's type.
    auto* icon = IconReader::instance().loadIcon(text.fileName, {std::nullopt, false, 30}, header);
    icon->setAccessibleName(QStringLiteral("file_icon"));
    auto* fileName = new QLabel(text.fileName, header);
    // Keeps Qt from detecting markup in a file name and rendering it.
    fileName->setTextFormat(Qt::PlainText);
    fileName->setAccessibleName(QStringLiteral("file_name"));
    fileName->setFont(cvFont(CVTextStyle::smallBody));
    fileName->setWordWrap(true);
    headerRow->addWidget(icon);
    headerRow->addWidget(fileName, 1);
    column->addWidget(header);

    auto* sentence = new QLabel(
        boldNamesIn(corvanta::tr("file_manager.file_exists_info", {text.folderName, text.fileName}),
                    {text.fileName, text.folderName}),
        body.content);
    sentence->setTextFormat(Qt::RichText);
    sentence->setWordWrap(true);
    sentence->setAccessibleName(QStringLiteral("file_exists_info"));
    column->addWidget(sentence);

    for (const OptionRow& row : kOptions) {
        auto* button = new CVButton(CVButtonVariant::text, corvanta::tr(row.key), body.content);
        button->setCheckable(true);
        button->setLeadingGlyph(row.icon);
        button->setAccessibleName(corvanta::tr(row.key));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The enum value is the index, so each option in the table must have its own value from 0
        // to 2 to fit the three slots of `buttons`.
        body.buttons[int(row.option)] = button;
        column->addWidget(button);
    }
    // For a single file the box is not made and the pointer stays null, which `answer()` has to
    // check.
    if (text.hasMultipleFiles) {
        body.applyToAll =
            new QCheckBox(corvanta::tr("file_manager.file_exists_for_all"), body.content);
        body.applyToAll->setAccessibleName(corvanta::tr("file_manager.file_exists_for_all"));
        column->addWidget(body.applyToAll);
    }
    return body;
}

}  // namespace

// Walks the unescaped text from left to right and takes the longest name at each position. With
// "Docs/Docs2" and the names "Docs" and "Docs2", position 0 matches 4 characters, the slash is
// copied, and at position 5 the match of 4 is replaced by the one of 5, which gives
// "<b>Docs</b>/<b>Docs2</b>".
QString boldNamesIn(const QString& text, const QStringList& names) {
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        // The longest name that starts here, so a name inside another stays in it.
        qsizetype length = 0;
        for (const QString& n : names)
            if (!n.isEmpty() && n.size() > length && QStringView(text).mid(at).startsWith(n))
                length = n.size();
        if (length > 0) {
            // Escaping comes after matching. Were the text escaped first, a name containing "<" or
            // "&" would no longer be found in it.
            out += QStringLiteral("<b>") + text.mid(at, length).toHtmlEscaped() +
                   QStringLiteral("</b>");
            at += length;
        } else {
            // Moving on by one UTF-16 unit is enough: escaping changes only markup characters, so
            // both halves of a surrogate pair are copied in turn and meet again in the output.
            out += text.mid(at, 1).toHtmlEscaped();
            ++at;
        }
    }
    return out;
}

FileExistsDialog::FileExistsDialog(FileExistsCubit& holder, const FileExistsPromptText& text,
                                   QWidget* parent)
    : FileExistsDialog(holder, buildBody(text), parent) {}

namespace {

// Escape and the window's close still end the question without an answer (the file is
// skipped); a press beside it does not, so a misclick skips nothing.
CorvantaDialogOptions questionOptions() {
    CorvantaDialogOptions options;
    options.closesOnPressOutside = false;
    return options;
}

}  // namespace

// The confirm lambda captures `this` before the object is complete, which works because it runs
// only on a press. The holder is kept by reference and must outlive the dialog.
FileExistsDialog::FileExistsDialog(FileExistsCubit& holder, Body body, QWidget* parent)
    : CorvantaDialog(nullptr, body.content,
                     {CorvantaDialogAction{corvanta::tr("common.confirm"),
                                           std::nullopt,
                                           ButtonType::elevated,
                                           [this] { accept(); },
                                           {},
                                           std::nullopt,
                                           QString(),
                                           QStringLiteral("fileExistsConfirm")}},
                     questionOptions(), parent),
      holder_(holder),
      body_(body) {
    setWindowTitle(corvanta::tr("file_manager.file_exists_options.replace"));
    setAccessibleName(QStringLiteral("file_exists_dialog"));
    setFixedWidth(kWidth);
    for (const OptionRow& row : kOptions) {
        const FileExistsOption option = row.option;
        connect(body_.buttons[int(option)], &QAbstractButton::clicked, this, [this, option] {
            holder_.updateDialogState(option);
            // A checkable button has already toggled itself when `clicked` arrives, so pressing
            // the chosen option again would leave it unchecked. Redrawing here restores it without
            // relying on the holder to report a change.
            showSelection();
        });
    }
    // Also follows changes made to the holder from outside this dialog.
    connect(&holder_, &CubitBase::changed, this, [this] { showSelection(); });
    showSelection();
}

// Safe to call from the click handler and from `changed`: `setChecked` emits `toggled` but not
// `clicked`, so redrawing does not write to the holder again.
void FileExistsDialog::showSelection() {
    const FileExistsOption selected = holder_.state().selectedOption;
    for (const OptionRow& row : kOptions) {
        CVButton* b = body_.buttons[int(row.option)];
        const bool on = row.option == selected;
        b->setChecked(on);
        // The chosen option is lightly filled and carries a check mark at its end.
        b->setVariant(on ? CVButtonVariant::soft : CVButtonVariant::text);
        b->setTrailingGlyph(on ? std::optional<char16_t>(icons::check) : std::nullopt);
        if (on) b->setFocus();
    }
}

QAbstractButton* FileExistsDialog::optionButton(FileExistsOption option) const {
    return body_.buttons[int(option)];
}

// Finds the button by the object name given to the action in the constructor; null if no action
// widget carries that name or the one that does is not a button.
QAbstractButton* FileExistsDialog::confirmButton() const {
    for (QWidget* w : actionWidgets())
        if (w->objectName() == QLatin1String("fileExistsConfirm"))
            return qobject_cast<QAbstractButton*>(w);
    return nullptr;
}

// Reads the state at the moment of the call, so it has to be taken while the dialog and its check
// box still exist.
FileExistsAnswer FileExistsDialog::answer() const {
    return {holder_.state().selectedOption, body_.applyToAll && body_.applyToAll->isChecked()};
}

FileExistsDialogPrompt::FileExistsDialogPrompt(std::function<QWidget*()> window)
    : window_(std::move(window)) {}

QCoro::Task<std::optional<FileExistsAnswer>> FileExistsDialogPrompt::ask(
    FileExistsCubit& holder, FileExistsPromptText text) {
    // The active window is used only when no function was given. A function that returns null
    // leaves the dialog without a parent.
    QWidget* window = window_ ? window_() : QApplication::activeWindow();
    QPointer<FileExistsDialog> dialog = new FileExistsDialog(holder, text, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Stays empty unless the dialog is accepted, so each other way of ending means no answer.
    std::optional<FileExistsAnswer> result;
    // Fires on the turn after the dialog is gone, however it went.
    QTimer gone;
    gone.setSingleShot(true);
    // The timer is the context object of both connections. If the coroutine is destroyed while it
    // waits, the timer goes with it and the lambdas can no longer reach the dead locals.
    QObject::connect(dialog, &QDialog::finished, &gone, [&result, dialog](int code) {
        if (dialog && code == QDialog::Accepted) result = dialog->answer();
    });
    // Waits for `destroyed` and not for `finished`, because a parent window that deletes the open
    // dialog causes no `finished` and the coroutine would never resume.
    QObject::connect(dialog, &QObject::destroyed, &gone, [&gone] { gone.start(0); });
    dialog->open();
    // `open()` returns at once, so the wait happens here. Resuming from the timer lets the
    // dialog's destructor finish before the caller continues.
    co_await qCoro(&gone, &QTimer::timeout);
    co_return result;
}

}  // namespace corvanta
