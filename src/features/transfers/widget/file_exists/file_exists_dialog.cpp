#include "features/transfers/widget/file_exists/file_exists_dialog.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "utils/localization.h"

namespace corvanta {
namespace {

struct OptionRow {
    FileExistsOption option;
    const char* key;
    QStyle::StandardPixmap icon;
};

const OptionRow kOptions[] = {
    {FileExistsOption::overwrite, "file_manager.file_exists_options.replace", QStyle::SP_FileIcon},
    {FileExistsOption::keepAsCopy, "file_manager.file_exists_options.copy",
     QStyle::SP_FileDialogNewFolder},
    {FileExistsOption::cancel, "file_manager.file_exists_options.cancel",
     QStyle::SP_DialogCancelButton},
};

}  // namespace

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
            out += QStringLiteral("<b>") + text.mid(at, length).toHtmlEscaped() +
                   QStringLiteral("</b>");
            at += length;
        } else {
            out += text.mid(at, 1).toHtmlEscaped();
            ++at;
        }
    }
    return out;
}

FileExistsDialog::FileExistsDialog(FileExistsCubit& holder, const FileExistsPromptText& text,
                                   QWidget* parent)
    : QDialog(parent), holder_(holder) {
    setWindowTitle(corvanta::tr("file_manager.file_exists_options.replace"));
    setAccessibleName(QStringLiteral("file_exists_dialog"));
    setFixedWidth(400);
    auto* column = new QVBoxLayout(this);

    auto* header = new QFrame(this);
    header->setAccessibleName(QStringLiteral("file_exists_header"));
    header->setStyleSheet(QStringLiteral("QFrame { background: rgba(0, 0, 0, 12); }"));
    auto* headerRow = new QHBoxLayout(header);
    auto* icon = new QLabel(header);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(24, 24));
    icon->setAccessibleName(QStringLiteral("file_icon"));
    auto* fileName = new QLabel(text.fileName, header);
    fileName->setTextFormat(Qt::PlainText);
    fileName->setAccessibleName(QStringLiteral("file_name"));
    headerRow->addWidget(icon);
    headerRow->addWidget(fileName, 1);
    column->addWidget(header);

    auto* sentence = new QLabel(
        boldNamesIn(corvanta::tr("file_manager.file_exists_info", {text.folderName, text.fileName}),
                    {text.fileName, text.folderName}),
        this);
    sentence->setTextFormat(Qt::RichText);
    sentence->setWordWrap(true);
    sentence->setAccessibleName(QStringLiteral("file_exists_info"));
    column->addWidget(sentence);

    for (const OptionRow& row : kOptions) {
        auto* button =
            new QPushButton(style()->standardIcon(row.icon), corvanta::tr(row.key), this);
        button->setCheckable(true);
        button->setAccessibleName(corvanta::tr(row.key));
        const FileExistsOption option = row.option;
        connect(button, &QPushButton::clicked, this, [this, option] {
            holder_.updateDialogState(option);
            showSelection();
        });
        buttons_[int(option)] = button;
        column->addWidget(button);
    }

    auto* footer = new QHBoxLayout();
    if (text.hasMultipleFiles) {
        applyToAll_ = new QCheckBox(corvanta::tr("file_manager.file_exists_for_all"), this);
        applyToAll_->setAccessibleName(corvanta::tr("file_manager.file_exists_for_all"));
        footer->addWidget(applyToAll_);
    }
    footer->addStretch(1);
    confirm_ = new QPushButton(corvanta::tr("common.confirm"), this);
    confirm_->setAccessibleName(corvanta::tr("common.confirm"));
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(confirm_);
    column->addLayout(footer);

    connect(&holder_, &CubitBase::changed, this, [this] { showSelection(); });
    showSelection();
}

void FileExistsDialog::showSelection() {
    for (QPushButton* b : buttons_) b->setChecked(false);
    if (QPushButton* b = optionButton(holder_.state().selectedOption)) {
        b->setChecked(true);
        b->setFocus();
    }
}

QPushButton* FileExistsDialog::optionButton(FileExistsOption option) const {
    return buttons_[int(option)];
}

FileExistsAnswer FileExistsDialog::answer() const {
    return {holder_.state().selectedOption, applyToAll_ && applyToAll_->isChecked()};
}

FileExistsDialogPrompt::FileExistsDialogPrompt(std::function<QWidget*()> window)
    : window_(std::move(window)) {}

QCoro::Task<std::optional<FileExistsAnswer>> FileExistsDialogPrompt::ask(
    FileExistsCubit& holder, FileExistsPromptText text) {
    QWidget* window = window_ ? window_() : QApplication::activeWindow();
    QPointer<FileExistsDialog> dialog = new FileExistsDialog(holder, text, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    std::optional<FileExistsAnswer> result;
    // Fires on the turn after the dialog is gone, however it went.
    QTimer gone;
    gone.setSingleShot(true);
    QObject::connect(dialog, &QDialog::finished, &gone, [&result, dialog](int code) {
        if (dialog && code == QDialog::Accepted) result = dialog->answer();
    });
    QObject::connect(dialog, &QObject::destroyed, &gone, [&gone] { gone.start(0); });
    dialog->open();
    co_await qCoro(&gone, &QTimer::timeout);
    co_return result;
}

}  // namespace corvanta
