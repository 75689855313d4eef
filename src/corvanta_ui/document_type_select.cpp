/*
 * Builds a closed field that shows the chosen document types and a pop-up list, with a search
 * field, for picking them. The base class holds the types and draws one tile per match, while the
 * derived classes hold the selection and answer what is chosen, what a click changes and what the
 * field says. A click goes from the list through toggled() to the selection, and from there back
 * into the marks and the field's text. Items arrive through setItems(), either from the given
 * options or from a coroutine that may finish after the control is deleted.
 */
#include "corvanta_ui/document_type_select.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/motion.h"
#include "utils/localization.h"
#include "utils/search_matching.h"

namespace corvanta {

namespace {

constexpr double kMenuHeightShare = 0.75;
constexpr auto kMenuFade = std::chrono::milliseconds(300);
// The search field shows only in a list of more than this many types.
constexpr std::size_t kSearchFromItems = 6;

}  // namespace

// Types in the same library share a key, so it does not single out a type; clicks go by the index
// stored in refill() instead. With neither a library nor a connection the key is an empty string.
QString documentTypeKey(const BackEndDocumentTypeResult& type) {
    if (type.documentLibraryGuid) return *type.documentLibraryGuid;
    return type.tenantId.value_or(QString());
}

bool documentTypeMatches(const BackEndDocumentTypeResult& type, const QString& search) {
    return searchMatches(search, type.name);
}

// Neither refill() nor refreshClosed() is called in here: they reach pure virtual methods, which
// work only once the derived part exists. The field therefore stays blank until a derived
// constructor fills it from its own body.
DocumentTypeChoiceBase::DocumentTypeChoiceBase(QString label, bool required, QString note,
                                               bool multiple, DocumentTypeSource source,
                                               QWidget* parent)
    : QWidget(parent), source_(std::move(source)), multiple_(multiple) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (label.isEmpty()) label = corvanta::tr("file_manager.smart_upload.doc_type");
    auto* caption = new QLabel(required ? label + QStringLiteral(" *") : label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(cvFont(CVTextStyle::smallBody));
    column->addWidget(caption);
    button_ = new CVButton(CVButtonVariant::outlined, this);
    button_->setObjectName(QStringLiteral("documentTypeField"));
    button_->setAccessibleName(label);
    button_->setTrailingGlyph(icons::chevronRight);
    column->addWidget(button_);
    if (!note.isEmpty()) {
        auto* line = new QLabel(note, this);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(cvFont(CVTextStyle::smallBody));
        column->addWidget(line);
    }
    connect(button_, &CVButton::clicked, this, [this] { isOpen() ? close() : open(); });

    // The open list: a pop-up on the surface colour that a click outside or Escape closes. It is a
    // window of its own: screen readers meet it below this control (marked before the pop-up
    // is made, so that its own interface says it is a pop-up).
    makePopupOwner(this, QAccessible::Grouping);
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("documentTypeMenu"));
    popup_->setAccessibleName(label);
    popup_->setAutoFillBackground(true);
    QPalette surface = popup_->palette();
    surface.setColor(QPalette::Window, cvThemeOf(this).colorScheme.surface);
    popup_->setPalette(surface);
    // Key presses that the search field or the list leave unhandled pass up to the pop-up, where
    // eventFilter() catches Escape.
    popup_->installEventFilter(this);
    auto* inner = new QVBoxLayout(popup_);
    inner->setContentsMargins(8, 8, 8, 8);
    search_ = new QLineEdit(popup_);
    search_->setObjectName(QStringLiteral("documentTypeSearch"));
    applySearchFieldLook(search_);
    inner->addWidget(search_);
    list_ = new QListWidget(popup_);
    list_->setObjectName(QStringLiteral("documentTypeList"));
    list_->setAccessibleName(label);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    inner->addWidget(list_);
    popup_->hide();
    announceEntryOnFocus(list_);
    connect(search_, &QLineEdit::textChanged, this, [this] { refill(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The item carries its index in items_, which differs from its row once a search hides
        // types: with Invoice and Contract and the search "CONTR", row 0 holds index 1.
        const int index = item->data(Qt::UserRole).toInt();
        if (index < 0 || index >= int(items_.size())) return;
        // The selection has to change first, since the marks and the field's text below are both
        // read back from it.
        toggled(items_.at(size_t(index)));
        if (!multiple_) {
            close();
        } else {
            // Marks follow the choice in place; the clicked row stays alive.
            for (int row = 0; row < list_->count(); ++row) {
                QListWidgetItem* shown = list_->item(row);
                const auto& type = items_.at(size_t(shown->data(Qt::UserRole).toInt()));
                const Qt::CheckState state = isChosen(type) ? Qt::Checked : Qt::Unchecked;
                // A row whose mark already agrees keeps its tile; the others get a new one,
                // because a tile takes its selected look only when it is made.
                if (shown->checkState() == state) continue;
                shown->setCheckState(state);
                list_->setItemWidget(shown, tileFor(type));
            }
        }
        refreshClosed();
    });
}

bool DocumentTypeChoiceBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popup_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool DocumentTypeChoiceBase::isOpen() const {
    return popup_->isVisible();
}

void DocumentTypeChoiceBase::open() {
    if (!isEnabled()) return;
    const QWidget* window = this->window();
    const QPoint below = button_->mapToGlobal(QPoint(0, button_->height()));
    const QRect area = window->geometry();
    // At most three quarters of the window's height, and never past its bottom.
    const int most = std::max(120, int(window->height() * kMenuHeightShare));
    const int room = std::max(120, area.bottom() - below.y());
    search_->clear();
    // The comparison is inclusive: six types show the field and five hide it.
    search_->setVisible(items_.size() >= kSearchFromItems);
    // Clearing the search refills the list only if there was text to clear, so the rows are
    // rebuilt here in any case to match the current selection.
    refill();
    popup_->setGeometry(below.x(), below.y(), std::max(width(), 260), std::min(most, room));
    // The opacity is set before show(), so that a fading pop-up does not flash at full strength
    // first.
    popup_->setWindowOpacity(motion::enabled() ? 0.0 : 1.0);
    popup_->show();
    popup_->raise();
    motion::animateValue(popup_, 0.0, 1.0, kMenuFade, QEasingCurve::OutCubic,
                         [popup = QPointer<QFrame>(popup_)](const QVariant& v) {
                             // The fade may outlast the control, so the callback holds a guarded
                             // pointer and does nothing once the pop-up is gone.
                             if (popup) popup->setWindowOpacity(v.toDouble());
                         });
    // This can be asked only after show(), because a child of a hidden window counts as not
    // visible whatever setVisible() was told.
    if (search_->isVisible())
        search_->setFocus();
    else
        list_->setFocus();
}

void DocumentTypeChoiceBase::close() {
    popup_->hide();
}

// The selection is left as it is: a chosen type that is not among the new items still shows in the
// closed field, though no row is marked for it.
void DocumentTypeChoiceBase::setItems(std::vector<BackEndDocumentTypeResult> items) {
    items_ = std::move(items);
    refill();
    refreshClosed();
}

// Returns an empty string when the source has no tenantOf or does not know the connection;
// refill() then leaves the second line out of the row's text.
QString DocumentTypeChoiceBase::connectionLine(const BackEndDocumentTypeResult& type,
                                               bool preferCustomName) const {
    const std::optional<TenantInfo> tenant =
        source_.tenantOf ? source_.tenantOf(type) : std::nullopt;
    if (!tenant) return {};
    if (preferCustomName && tenant->customName) return *tenant->customName;
    return tenant->displayName;
}

// The tile is made without a parent. The caller must hand it to setItemWidget(), which makes the
// list its owner.
QWidget* DocumentTypeChoiceBase::tileFor(const BackEndDocumentTypeResult& type) const {
    const std::optional<TenantInfo> tenant =
        source_.tenantOf ? source_.tenantOf(type) : std::nullopt;
    DocLibListTile::Options o;
    o.title = type.name;
    o.info = connectionLine(type, preferCustomName_);
    o.iconPath = tenant ? tenant->iconPath() : QString();
    o.iconSize = 42;
    o.iconPadding = 8;
    o.hideDescription = true;
    o.rounded = false;
    // The multiple choice marks what is chosen; the single one shows its choice in the field.
    o.selected = multiple_ && isChosen(type);
    o.color = QColor(Qt::transparent);
    auto* tile = new DocLibListTile(o);
    tile->setObjectName(documentTypeKey(type));
    // The list takes the clicks: a row replaced while it is clicked is never the one deleted.
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

// Rebuilds every row from items_ and the current search text. No choice is lost when a row
// disappears, since the selection lives in the derived class and is asked for again through
// isChosen().
void DocumentTypeChoiceBase::refill() {
    list_->clear();
    const QString search = search_->text();
    for (size_t i = 0; i < items_.size(); ++i) {
        const BackEndDocumentTypeResult& type = items_[i];
        if (!documentTypeMatches(type, search)) continue;
        const QString line = connectionLine(type, preferCustomName_);
        // The row's text stays for screen readers; its tile draws it. Names come from the
        // backend: the tile shows them as plain text.
        auto* item =
            new QListWidgetItem(line.isEmpty() ? type.name : type.name + u'\n' + line, list_);
        item->setData(Qt::ForegroundRole, QBrush(Qt::transparent));
        // The index stays valid only as long as items_ does, which is why setItems() refills at
        // once.
        item->setData(Qt::UserRole, int(i));
        item->setData(Qt::UserRole + 1, documentTypeKey(type));
        if (multiple_)
            item->setCheckState(isChosen(type) ? Qt::Checked : Qt::Unchecked);
        else if (isChosen(type))
            item->setSelected(true);
        QWidget* tile = tileFor(type);
        // The list sizes a row from its item and not from the widget laid over it; without this
        // hint the row would get the height of its own text and cut or stretch the tile.
        item->setSizeHint(QSize(0, tile->sizeHint().height()));
        list_->setItemWidget(item, tile);
    }
}

void DocumentTypeChoiceBase::refreshClosed() {
    const QString text = shownText();
    button_->setText(text);
    button_->setToolTip(text);
}

// DocumentTypeSelect

DocumentTypeSelect::DocumentTypeSelect(Settings settings, DocumentTypeSource source,
                                       QWidget* parent)
    : DocumentTypeChoiceBase(settings.label, settings.required, {}, false, source, parent),
      settings_(std::move(settings)),
      selected_(settings_.selected) {
    setEnabled(settings_.enabled);
    // An empty list of options still counts as given and stops the loading; only absent options
    // start it.
    if (settings_.options) {
        setItems(*settings_.options);
    } else {
        // Shows a preset selection at once, while the types are still on their way.
        refreshClosed();
        // The coroutine starts right here and runs to its first wait before the constructor
        // returns. The task it returns is not kept; the coroutine goes on without it. The base
        // class already has its own copy of the source, so this one can be moved.
        load(std::move(source));
    }
}

// The source is taken by value so that it lives in the coroutine's frame: its load function must
// outlast the wait even if the control, with the base class's copy, does not.
QCoro::Task<void> DocumentTypeSelect::load(DocumentTypeSource source) {
    // Without a load function nothing is pending: loading() stays false, the list stays empty and
    // loaded() is not emitted.
    if (!source.load) co_return;
    QPointer<DocumentTypeSelect> self(this);
    loading_ = true;
    const QStringList ids = source.libraryIds ? source.libraryIds() : QStringList();
    std::vector<BackEndDocumentTypeResult> found = co_await source.load(ids, true);
    // An answer that lands after the control is gone is dropped.
    if (!self) co_return;
    // The flag falls and the items are set before the signal, so a slot on loaded() finds the
    // control in its finished state.
    loading_ = false;
    setItems(std::move(found));
    Q_EMIT loaded();
}

bool DocumentTypeSelect::isChosen(const BackEndDocumentTypeResult& type) const {
    return selected_ && *selected_ == type;
}

// Picking the chosen type again keeps it and reports it again; a click cannot clear the choice.
// The callback runs before the pop-up closes and before the field shows the new name.
void DocumentTypeSelect::toggled(const BackEndDocumentTypeResult& type) {
    selected_ = type;
    if (settings_.onChanged) settings_.onChanged(selected_);
}

QString DocumentTypeSelect::shownText() const {
    return selected_ ? selected_->name : QString();
}

// DocumentTypeMultiSelect

DocumentTypeMultiSelect::DocumentTypeMultiSelect(Settings settings, DocumentTypeSource source,
                                                 QWidget* parent)
    : DocumentTypeChoiceBase(settings.label, false, settings.note, true, std::move(source), parent),
      settings_(std::move(settings)),
      selected_(settings_.selected) {
    // Must come before setItems(), which already builds the rows and their connection lines with
    // this setting.
    preferCustomName_ = false;
    setEnabled(settings_.enabled);
    setItems(settings_.options);
}

bool DocumentTypeMultiSelect::isChosen(const BackEndDocumentTypeResult& type) const {
    return std::find(selected_.begin(), selected_.end(), type) != selected_.end();
}

// A new choice goes to the end, so the order is that of the clicks and not of the list. With Memo
// chosen, a click on Invoice gives "Memo, Invoice", and a second click on Memo leaves "Invoice".
void DocumentTypeMultiSelect::toggled(const BackEndDocumentTypeResult& type) {
    const auto at = std::find(selected_.begin(), selected_.end(), type);
    if (at == selected_.end())
        selected_.push_back(type);
    else
        selected_.erase(at);
    if (settings_.onChanged) settings_.onChanged(selected_);
}

QString DocumentTypeMultiSelect::shownText() const {
    QStringList names;
    for (const BackEndDocumentTypeResult& type : selected_) names << type.name;
    return names.join(QStringLiteral(", "));
}

}  // namespace corvanta
