#include "features/document_library/widget/select_document_library_view.h"

#include <algorithm>

#include <QDebug>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/utils/library_dialogs.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

QString libraryTitle(const DocumentLibraryInfo& library) {
    return library.site.displayName + QStringLiteral(" | ") + library.lib.name;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QCoro::Task<void> connectEveryLibrary(DocumentLibrariesCubit& registry, TenantInfo connection) {
    try {
        co_await registry.addAllLibraries(std::move(connection));
    } catch (const std::exception& error) {
        qDebug() << "Exception while loading libraries:" << error.what();
    }
}

}  // namespace

SelectDocumentLibraryView::SelectDocumentLibraryView(DocumentLibrariesCubit& registry,
                                                     TenantInfo connection, Chosen onChanged,
                                                     QWidget* parent)
    : QWidget(parent),
      registry_(registry),
      connection_(std::move(connection)),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("selectDocumentLibraryView"));
    setAccessibleName(corvanta::tr("document_library.my_libraries"));
    setMaximumWidth(500);
    auto* column = new QVBoxLayout(this);
    auto* name = plainLabel(connection_.displayName, this);
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(name);
    if (!connection_.login.isEmpty() && connection_.login != connection_.displayName)
        column->addWidget(plainLabel(connection_.login, this));
    column->addSpacing(8);
    column->addWidget(plainLabel(corvanta::tr("document_library.my_libraries"), this));

    stack_ = new QStackedLayout;
    empty_ = plainLabel(corvanta::tr("document_library.permission_or_empty"), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    stack_->addWidget(empty_);
    list_ = new SearchCorvantaList({}, this);
    stack_->addWidget(list_);
    column->addLayout(stack_, 1);
    connect(list_, &SearchCorvantaList::itemActivated, this, [this](int index) {
        if (index < 0 || std::size_t(index) >= libraries_.size() || !onChanged_) return;
        onChanged_(libraries_[std::size_t(index)], true);
    });
    connect(&registry_, &CubitBase::changed, this, [this] { follow(); });
    follow();
    connectEveryLibrary(registry_, connection_);
}

void SelectDocumentLibraryView::follow() {
    auto libraries = librariesOfConnection(registry_.state(), connection_.tenantId);
    if (libraries.size() == libraries_.size() &&
        std::equal(libraries.begin(), libraries.end(), libraries_.begin(),
                   [](const DocumentLibraryInfo& a, const DocumentLibraryInfo& b) {
                       return a.lib.id == b.lib.id && libraryTitle(a) == libraryTitle(b);
                   }))
        return;
    libraries_ = std::move(libraries);
    QStringList titles;
    for (const DocumentLibraryInfo& library : libraries_) titles << libraryTitle(library);
    list_->setItems(titles);
    stack_->setCurrentIndex(libraries_.empty() ? 0 : 1);
}

}  // namespace corvanta
