/*
 * Shows an item's place as a scrolling row: a connection label, then buttons for the library and
 * each folder that pathCrumbsOf yields. Buttons are known by position, starting at 1 for the
 * library; a click hands its position to openCrumb, which turns it back into a path with
 * crumbPrefix and passes that to the opener. The opener is held by reference and must outlive the
 * widget.
 */
#include "features/file_manager/widget/path_bread_crumb/path_bread_crumb_navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "utils/localization.h"

namespace corvanta {

PathBreadCrumbNavigation::PathBreadCrumbNavigation(PathCrumbOpener& opener, Input input,
                                                   QWidget* parent)
    : QWidget(parent), opener_(opener), input_(std::move(input)) {
    setAccessibleName(corvanta::tr("pickers.breadcrumb"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAccessibleName(corvanta::tr("pickers.breadcrumb"));
    outer->addWidget(scroll_);
    auto* content = new QWidget(scroll_);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    scroll_->setWidget(content);
    // Without a repository the row stays empty, but scroll_ is already set, so row() still works.
    if (!input_.repository) return;

    const CVThemeData& theme = cvThemeOf(this);
    crumbs_ = pathCrumbsOf(*input_.repository, input_.path, input_.itemName);
    connectionText_ = opener_.connectionLabel(*input_.repository);
    auto* connection = new QLabel(connectionText_, content);
    // A QLabel would otherwise guess the format and could render a name as markup.
    connection->setTextFormat(Qt::PlainText);
    QFont small = cvFont(CVTextStyle::smallBody);
    small.setPixelSize(12);
    connection->setFont(small);
    QPalette hint = connection->palette();
    hint.setColor(QPalette::WindowText, theme.hint);
    connection->setPalette(hint);
    row->addWidget(connection);

    QStringList texts{opener_.libraryLabel(*input_.repository)};
    texts << crumbs_.shown;
    const QPixmap chevron =
        cv::materialIcon(icons::chevronRight, 12, theme.colorScheme.onSurface, devicePixelRatioF());
    for (int i = 0; i < texts.size(); ++i) {
        auto* sep = new QLabel(content);
        sep->setPixmap(chevron);
        row->addWidget(sep);
        // For a file the last crumb is the folder it lies in, or the library at the root, and is
        // highlighted. For a folder item the last crumb is only its parent, so none is.
        const bool last = i == texts.size() - 1;
        auto* crumb = new CVButton(
            last && !input_.itemIsFolder ? CVButtonVariant::soft : CVButtonVariant::text, texts[i],
            content);
        crumb->setFont(small);
        CVButtonStyle style;
        style.padding = QMarginsF(last ? 6 : 4, 4, last ? 6 : 4, 4);
        style.maxZoomEffect = 1.01;
        crumb->setButtonStyle(style);
        crumb->setAccessibleName(texts[i].isEmpty() ? corvanta::tr("pickers.breadcrumb")
                                                    : texts[i]);
        const int position = i + 1;
        // The position identifies the crumb, since a path such as A/B/A repeats names. The
        // returned task is dropped: a QCoro task starts at once and runs on without its handle.
        connect(crumb, &CVButton::clicked, this, [this, position] { openCrumb(position); });
        buttons_ << crumb;
        row->addWidget(crumb);
    }
    row->addStretch(1);
    // The row starts at its end, so that the item's own folder is in view.
    QPointer<QScrollBar> bar = scroll_->horizontalScrollBar();
    // The range is known only after layout, so the jump to the end waits for this signal and
    // repeats whenever a resize changes the range.
    connect(bar, &QScrollBar::rangeChanged, this, [bar](int, int max) {
        if (bar) bar->setValue(max);
    });
}

QCoro::Task<bool> PathBreadCrumbNavigation::openCrumb(int position) {
    if (!input_.repository) co_return false;
    // The widget may be destroyed while the opener is suspended, so the callback checks this
    // pointer before emitting. `close` stays empty when no closing was asked for.
    QPointer<PathBreadCrumbNavigation> self(this);
    std::function<void()> close;
    if (input_.closeAfterOpening)
        close = [self] {
            if (self) Q_EMIT self->closeRequested();
        };
    // A copy in the coroutine's frame keeps the repository alive even if the widget and its input_
    // go away meanwhile.
    const auto repository = input_.repository;
    co_return co_await opener_.open(*repository, crumbPrefix(crumbs_, position), close);
}

}  // namespace corvanta
