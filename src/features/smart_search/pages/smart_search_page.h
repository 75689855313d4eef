#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QUrlQuery>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/document_library_info.h"

class QLabel;
class QStackedLayout;

namespace corvanta {

class IFileManagerRepository;
class SmartSearch;
enum class ThemeMode;

// The query of the stand-alone search: the user's login hint and the libraries as site and
// drive ids paired by position.
struct SmartSearchPageArgs {
    QString upn;
    QStringList siteIds;
    QStringList driveIds;
    ThemeMode themeMode;
    static SmartSearchPageArgs fromQuery(const QUrlQuery& query);
};

// What the stand-alone search calls on its way in.
struct SmartSearchPageServices {
    // The browser sign-in with a login hint; throws when it failed.
    std::function<QCoro::Task<void>(std::optional<QString> loginHint)> signIn;
    // The library of a drive on a site with the primary connection's sign-in; throws when it
    // cannot be read.
    std::function<QCoro::Task<DocumentLibraryInfo>(QString driveId, QString siteId)> lookUp;
    // Registers a found library with its repository; false when it has no connection.
    std::function<bool(const DocumentLibraryInfo& library)> registerLibrary;
    std::function<void(ThemeMode)> setTheme;
    // The search screen, once the libraries are registered.
    std::function<QWidget*(QWidget* parent)> searchScreen;
    // Starts the empty search.
    std::function<void()> startSearch;
    // The way back from a failed start.
    std::function<void()> leave;
};

// Signs the user in, looks up and registers the libraries of the query one after the other,
// then shows the search. A failed step (or site and drive lists of different lengths) shows
// its error with a way back; then nothing has been registered.
class SmartSearchPage : public QWidget {
public:
    SmartSearchPage(SmartSearchPageArgs args, SmartSearchPageServices services,
                    QWidget* parent = nullptr);
    bool loading() const { return loading_; }
    QString errorText() const;
    QWidget* backButton() const { return back_; }
    QWidget* screen() const { return screen_; }

private:
    QCoro::Task<void> init();
    void fail(const QString& message);
    SmartSearchPageArgs args_;
    SmartSearchPageServices services_;
    QStackedLayout* stack_;
    QWidget* loadingView_;
    QWidget* errorView_;
    QLabel* error_;
    QWidget* back_;
    QWidget* screen_ = nullptr;
    bool loading_ = true;
};

}  // namespace corvanta
