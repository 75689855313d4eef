/*
 * Separates the smart search from the classes that do its remote work: callers hold the abstract
 * interface, and the implementation below forwards to the backend client and the extensions
 * controller. Every operation is a coroutine whose result or exception arrives when its task is
 * awaited. The implementation keeps no results, so each call asks again.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/search_view.h"

namespace corvanta {

// Used here only through references and pointers, so declarations are enough and the users of this
// header need not include the full classes.
class BackendClient;
class ExtensionsController;
class SearchViewActionExtension;

// What the smart search asks of the backend and of the tenant actions. Errors pass to the caller.
class SmartSearchBackend {
public:
    // Lets an implementation be deleted through a pointer to the interface.
    virtual ~SmartSearchBackend() = default;
    // One page; none when the answer carried an error.
    virtual QCoro::Task<std::optional<BackEndSearchResultV2>> search(SearchEngineQuery query) = 0;
    // Lists and texts are taken by value throughout: a coroutine keeps its parameters in its own
    // frame, whereas a reference could dangle once the caller's temporary is gone during a wait.
    virtual QCoro::Task<std::vector<BackEndDocumentTypeResult>> documentTypeSuggestions(
        std::optional<QString> text, std::vector<BackEndQuickResult> chips,
        QStringList libraryIds) = 0;
    // The answers have the same type as the chips, unlike those of the document types above.
    virtual QCoro::Task<std::vector<BackEndQuickResult>> customFieldSuggestions(
        std::optional<QString> text, std::vector<BackEndQuickResult> chips,
        QStringList libraryIds) = 0;
    // The active types of the libraries.
    virtual QCoro::Task<std::vector<BackEndDocumentTypeResult>> activeDocumentTypes(
        QStringList libraryIds) = 0;
    // Takes a single library, so documents from several libraries need one call for each.
    virtual QCoro::Task<std::vector<BackEndExternalDocumentResult>> externalDocuments(
        QString libraryId, QStringList documentIds, std::optional<QString> tenantId) = 0;
    virtual QCoro::Task<SearchViewsAnswer> searchViews() = 0;
    virtual QCoro::Task<SearchView> saveView(SearchView view) = 0;
    virtual QCoro::Task<void> setFavorite(SearchView view) = 0;
    // The action stays with its owner and must outlive its use by the call.
    virtual QCoro::Task<void> runExtensionAction(const SearchViewActionExtension* action,
                                                 QStringList documentIds, SearchView view) = 0;
};

// The program's: the backend client and the tenant actions (null: no action runs).
class BackendSmartSearch : public SmartSearchBackend {
public:
    // Neither object is owned, so both must outlive this one and any call still running.
    BackendSmartSearch(BackendClient& backend, ExtensionsController* extensions)
        : backend_(backend), extensions_(extensions) {}
    QCoro::Task<std::optional<BackEndSearchResultV2>> search(SearchEngineQuery query) override;
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> documentTypeSuggestions(
        std::optional<QString> text, std::vector<BackEndQuickResult> chips,
        QStringList libraryIds) override;
    QCoro::Task<std::vector<BackEndQuickResult>> customFieldSuggestions(
        std::optional<QString> text, std::vector<BackEndQuickResult> chips,
        QStringList libraryIds) override;
    QCoro::Task<std::vector<BackEndDocumentTypeResult>> activeDocumentTypes(
        QStringList libraryIds) override;
    QCoro::Task<std::vector<BackEndExternalDocumentResult>> externalDocuments(
        QString libraryId, QStringList documentIds, std::optional<QString> tenantId) override;
    QCoro::Task<SearchViewsAnswer> searchViews() override;
    QCoro::Task<SearchView> saveView(SearchView view) override;
    QCoro::Task<void> setFavorite(SearchView view) override;
    QCoro::Task<void> runExtensionAction(const SearchViewActionExtension* action,
                                         QStringList documentIds, SearchView view) override;

private:
    BackendClient& backend_;
    // When null, only runExtensionAction fails; the other operations do not use it.
    ExtensionsController* extensions_;
};

}  // namespace corvanta
