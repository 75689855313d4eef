#include "corvanta_ui/document_type_select.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

constexpr int kTileHeight = 58;
constexpr double kMenuHeightShare = 0.75;

}  // namespace

QString documentTypeKey(const BackEndDocumentTypeResult& type) {
    if (type.documentLibraryGuid) return *type.documentLibraryGuid;
    return type.tenantId.value_or(QString());
}

bool documentTypeMatches(const BackEndDocumentTypeResult& type, const QString& search) {
    return search.trimmed().isEmpty() || type.name.contains(search.trimmed(), Qt::CaseInsensitive);
}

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

    popup_ = new QFrame(this);
    popup_->setObjectName(QStringLiteral("documentTypeMenu"));
    popup_->setFrameShape(QFrame::StyledPanel);
    popup_->setAutoFillBackground(true);
    auto* inner = new QVBoxLayout(popup_);
    inner->setContentsMargins(8, 8, 8, 8);
    search_ = new QLineEdit(popup_);
    search_->setObjectName(QStringLiteral("documentTypeSearch"));
    search_->setPlaceholderText(corvanta::tr("common.search"));
    search_->setAccessibleName(corvanta::tr("common.search"));
    search_->addAction(cv::materialQIcon(icons::search, 18, cvThemeOf(this).onSurface()),
                       QLineEdit::LeadingPosition);
    inner->addWidget(search_);
    list_ = new QListWidget(popup_);
    list_->setObjectName(QStringLiteral("documentTypeList"));
    list_->setAccessibleName(label);
    list_->setIconSize(QSize(26, 26));
    inner->addWidget(list_);
    popup_->hide();
    connect(search_, &QLineEdit::textChanged, this, [this] { refill(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = item->data(Qt::UserRole).toInt();
        if (index < 0 || index >= int(items_.size())) return;
        toggled(items_.at(size_t(index)));
        if (!multiple_) {
            close();
        } else {
            // Marks follow the choice in place; the clicked row stays alive.
            for (int row = 0; row < list_->count(); ++row) {
                QListWidgetItem* shown = list_->item(row);
                const int at = shown->data(Qt::UserRole).toInt();
                shown->setCheckState(isChosen(items_.at(size_t(at))) ? Qt::Checked : Qt::Unchecked);
            }
        }
        refreshClosed();
    });
}

bool DocumentTypeChoiceBase::isOpen() const {
    return popup_->isVisible();
}

void DocumentTypeChoiceBase::open() {
    if (!isEnabled()) return;
    QWidget* window = this->window();
    popup_->setParent(window);
    const QPoint at = button_->mapTo(window, QPoint(0, button_->height()));
    const int room = int(window->height() * kMenuHeightShare);
    popup_->setGeometry(at.x(), at.y(), std::max(width(), 260),
                        std::clamp(window->height() - at.y(), 120, std::max(room, 120)));
    search_->clear();
    refill();
    popup_->show();
    popup_->raise();
    search_->setFocus();
}

void DocumentTypeChoiceBase::close() {
    popup_->hide();
}

void DocumentTypeChoiceBase::setItems(std::vector<BackEndDocumentTypeResult> items) {
    items_ = std::move(items);
    refill();
    refreshClosed();
}

QString DocumentTypeChoiceBase::connectionLine(const BackEndDocumentTypeResult& type,
                                               bool preferCustomName) const {
    const std::optional<TenantInfo> tenant =
        source_.tenantOf ? source_.tenantOf(type) : std::nullopt;
    if (!tenant) return {};
    if (preferCustomName && tenant->customName) return *tenant->customName;
    return tenant->displayName;
}

void DocumentTypeChoiceBase::refill() {
    list_->clear();
    const QString search = search_->text();
    for (size_t i = 0; i < items_.size(); ++i) {
        const BackEndDocumentTypeResult& type = items_[i];
        if (!documentTypeMatches(type, search)) continue;
        const std::optional<TenantInfo> tenant =
            source_.tenantOf ? source_.tenantOf(type) : std::nullopt;
        const QString line = connectionLine(type, preferCustomName_);
        // Names come from the backend: list items show them as plain text.
        auto* item =
            new QListWidgetItem(line.isEmpty() ? type.name : type.name + u'\n' + line, list_);
        item->setData(Qt::UserRole, int(i));
        item->setData(Qt::UserRole + 1, documentTypeKey(type));
        item->setSizeHint(QSize(0, kTileHeight));
        item->setIcon(
            QIcon(ListTileDriveIcon::bundledIcon(tenant ? tenant->iconPath() : QString())));
        if (multiple_)
            item->setCheckState(isChosen(type) ? Qt::Checked : Qt::Unchecked);
        else if (isChosen(type))
            item->setSelected(true);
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
    if (settings_.options) {
        setItems(*settings_.options);
    } else {
        refreshClosed();
        load(std::move(source));
    }
}

QCoro::Task<void> DocumentTypeSelect::load(DocumentTypeSource source) {
    if (!source.load) co_return;
    QPointer<DocumentTypeSelect> self(this);
    loading_ = true;
    const QStringList ids = source.libraryIds ? source.libraryIds() : QStringList();
    std::vector<BackEndDocumentTypeResult> found = co_await source.load(ids, true);
    // An answer that lands after the control is gone is dropped.
    if (!self) co_return;
    loading_ = false;
    setItems(std::move(found));
    Q_EMIT loaded();
}

bool DocumentTypeSelect::isChosen(const BackEndDocumentTypeResult& type) const {
    return selected_ && *selected_ == type;
}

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
    preferCustomName_ = false;
    setEnabled(settings_.enabled);
    setItems(settings_.options);
}

bool DocumentTypeMultiSelect::isChosen(const BackEndDocumentTypeResult& type) const {
    return std::find(selected_.begin(), selected_.end(), type) != selected_.end();
}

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
