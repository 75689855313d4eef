/*
 * Shows the filter entries of one kind as chips, narrowed by a search field, inside a window-modal
 * dialog. The widget keeps no selection of its own: a press only toggles the entry in the search
 * cubit, whose change signal leads to refresh(), which rebuilds entries, chips and badge from the
 * cubits' states. The list reports a press by row number, so shown_ and the chips given to the
 * list must keep the same order. The coroutine at the end wraps the widget in a dialog and
 * completes when that dialog finishes.
 */
#include "features/smart_search/widgets/filter/suggestions_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/dialog.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/smart_search/cubit/smart_search/smart_search_cubit.h"
#include "features/smart_search/widgets/filter/chip_list.h"
#include "utils/localization.h"

namespace corvanta {

using smart_search::FilterSuggestionsType;

SuggestionsDialog::SuggestionsDialog(const SmartSearchScreenServices& services,
                                     FilterSuggestionsType type, QWidget* parent)
    : QWidget(parent), services_(services), type_(type) {
    setObjectName(QStringLiteral("suggestionsDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(corvanta::tr(smart_search::filterSuggestionsTitleKey(type)), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(cvFont(CVTextStyle::mediumTitle));
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("suggestionsBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setMinimumSize(24, 24);
    // The radius of 12 is half the minimum side of 24, so a badge at its smallest size is a
    // circle.
    badge_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px;")
                              .arg(cvThemeOf(this).primaryColor().name()));
    titleRow->addWidget(title);
    titleRow->addWidget(badge_);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("suggestionsSearch"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    search_->setPlaceholderText(corvanta::tr("common.search"));
    applySearchFieldLook(search_);
    column->addWidget(search_);
    list_ = new ChipListView(true, this);
    list_->setObjectName(QStringLiteral("suggestionsList"));
    list_->setAccessibleName(title->text());
    list_->setMinimumSize(480, 360);
    // A long entry is shown whole; the list scrolls sideways to it.
    list_->setElideLongChips(false);
    column->addWidget(list_, 1);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(list_, &ChipListView::chipPressed, this, [this](int row) {
        if (row < 0 || row >= int(shown_.size())) return;
        // A copy, not a reference: the toggles below can emit changed, which runs refresh() and
        // replaces shown_ while this handler still reads the entry.
        const smart_search::SuggestionEntry entry = shown_[std::size_t(row)];
        if (entry.documentType) services_.search.toggleDocumentTypeSelection(*entry.documentType);
        if (entry.library) services_.search.toggleDriveSelection(*entry.library);
        if (entry.tag) services_.search.toggleTagSelection(*entry.tag);
    });
    connect(&services_.search, &CubitBase::changed, this, [this] { refresh(); });
    refresh();
    // Focus waits for the next turn of the event loop, as the widget is in no shown window while
    // its constructor runs. With search_ as the context object, the call is dropped if the field
    // is destroyed first.
    QTimer::singleShot(0, search_, [s = search_] { s->setFocus(); });
}

void SuggestionsDialog::refresh() {
    const auto all = smart_search::suggestionEntries(type_, services_.search.state(),
                                                     services_.libraries.state());
    shown_ = smart_search::filterEntries(all, search_->text());
    std::vector<ChipEntry> chips;
    chips.reserve(shown_.size());
    int index = 0;
    for (const auto& entry : shown_) {
        ChipEntry chip;
        // The running index keeps the keys distinct when two entries show the same text: two
        // entries "A" at the top become 0:A and 1:A.
        chip.key = QString::number(index++) + QLatin1Char(':') + entry.text;
        // A library shows its connection, site and name with an arrow between each two.
        chip.parts = entry.library ? arrowRowParts(smart_search::libraryLabelParts(
                                         services_.libraries.state(), *entry.library))
                                   : std::vector<ChipPart>{ChipPart{entry.text, false, {}}};
        chip.selected = entry.chosen;
        chip.tooltip = entry.tooltip;
        chips.push_back(std::move(chip));
    }
    list_->setEntries(std::move(chips));
    // Counted from the cubit's state and not from shown_, so chosen entries that the search text
    // hides still count.
    const int count = smart_search::chosenCount(type_, services_.search.state());
    badge_->setText(QString::number(count));
    badge_->setAccessibleName(QString::number(count));
}

QCoro::Task<void> showFilterSuggestionsDialog(QWidget* context,
                                              const SmartSearchScreenServices& services,
                                              FilterSuggestionsType type) {
    // The widget keeps services by reference, so services must live as long as the dialog, not
    // just until the dialog is open.
    auto* body = new SuggestionsDialog(services, type);
    // The close action is built before the dialog it closes, so its lambda holds this shared slot,
    // which is filled further down. The QPointer inside becomes null once the dialog is deleted,
    // and a press then does nothing.
    auto dialog = std::make_shared<QPointer<CorvantaDialog>>();
    CorvantaDialogAction close;
    close.title = corvanta::tr("common.close");
    close.type = ButtonType::outlined;
    close.key = QStringLiteral("close");
    close.onPressed = [dialog] {
        if (*dialog) (*dialog)->reject();
    };
    CorvantaDialogOptions options;
    options.showClose = true;
    *dialog =
        new CorvantaDialog(nullptr, body, {close}, options, context ? context->window() : nullptr);
    CorvantaDialog* made = *dialog;
    made->setObjectName(QStringLiteral("filterSuggestionsDialog"));
    made->setAccessibleName(corvanta::tr(smart_search::filterSuggestionsTitleKey(type)));
    made->setAttribute(Qt::WA_DeleteOnClose);
    made->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the waiting is done by the co_await below while the event loop
    // runs on.
    made->open();
    co_await dialogFinished(made);
}

}  // namespace corvanta
