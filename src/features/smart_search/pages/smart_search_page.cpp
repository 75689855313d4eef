/*
 * Starts the stand-alone search from a URL query and shows one of three views in a stack: loading,
 * error or the search screen. The query becomes paired site and drive ids, and the constructor
 * builds the first two views and then starts init. That coroutine signs in, looks up each library,
 * registers them and only then creates the screen. Each failure goes through fail, which ends the
 * start; there is no retry. As the page can be destroyed during a wait, init checks a guarded
 * pointer after each one before it touches a member.
 */
#include "features/smart_search/pages/smart_search_page.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "features/theme/theme_cubit.h"
#include "utils/localization.h"
#include "widgets/file_viewer/circular_progress.h"

namespace corvanta {

namespace {

// The anchors demand that the whole text is a GUID of 8-4-4-4-12 hex digits, without braces. The
// expression is static so that it is compiled once.
bool isGuid(const QString& text) {
    static const QRegularExpression guid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return guid.match(text).hasMatch();
}

// The site ids of the comma-separated list. A Microsoft site id is itself "host,site
// GUID,web GUID": such a host and the two GUIDs after it are one id again, so a link naming
// sites by their full ids pairs each with its drive.
QStringList siteIdsOf(const QString& list) {
    const QStringList pieces = list.split(QLatin1Char(','));
    QStringList ids;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        // Three signs are needed to join: a dot in the piece, and two more pieces that are both
        // GUIDs. Thus "host.x,G1,G2,other", with G1 and G2 as GUIDs, gives two ids, "host.x,G1,G2"
        // and "other", while a host with just one GUID after it stays apart from it.
        if (piece.contains(QLatin1Char('.')) && !isGuid(piece) && i + 2 < pieces.size() &&
            isGuid(pieces[i + 1]) && isGuid(pieces[i + 2])) {
            ids << piece + u',' + pieces[i + 1] + u',' + pieces[i + 2];
            // Together with the loop's own step this passes all three joined pieces.
            i += 2;
        } else {
            ids << piece;
        }
    }
    return ids;
}

}  // namespace

SmartSearchPageArgs SmartSearchPageArgs::fromQuery(const QUrlQuery& query) {
    // Full decoding turns an escaped comma into a plain one before the list is split, so commas
    // inside a site id cannot be told from those between ids; siteIdsOf has to rejoin them.
    const auto value = [&](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    SmartSearchPageArgs args;
    args.upn = value("upn");
    // Text without a comma is one entry, empty text too.
    args.siteIds = siteIdsOf(value("siteIds"));
    // Drive ids are split at each comma without any rejoining. The pairing by position therefore
    // counts site ids after they were joined.
    args.driveIds = value("driveIds").split(QLatin1Char(','));
    // A missing theme is passed on as none, which keeps it apart from a theme given as empty text.
    args.themeMode = themeModeFromQuery(query.hasQueryItem(QStringLiteral("themeMode"))
                                            ? std::optional(value("themeMode"))
                                            : std::nullopt);
    return args;
}

// Members are initialized in the order the class declares them, so errorView_ must stay declared
// before error_ and back_, which take it as their parent.
SmartSearchPage::SmartSearchPage(SmartSearchPageArgs args, SmartSearchPageServices services,
                                 QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      services_(std::move(services)),
      stack_(new QStackedLayout(this)),
      loadingView_(new QWidget(this)),
      errorView_(new QWidget(this)),
      error_(new QLabel(errorView_)),
      back_(new CVButton(CVButtonVariant::solid, corvanta::tr("file_manager_screens.back"),
                         errorView_)) {
    setObjectName(QStringLiteral("SmartSearchPage"));
    setAccessibleName(corvanta::tr("common.global_search"));
    auto* column = new QVBoxLayout(loadingView_);
    column->addStretch(1);
    auto* logo = new CorvantaLogo(loadingView_);
    logo->setFixedHeight(200);
    logo->setAccessibleName(corvanta::tr("file_manager_screens.logo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(50);
    auto* progress = new CircularProgress(36, 4, loadingView_);
    progress->setAccessibleName(corvanta::tr("file_manager_screens.loading"));
    column->addWidget(progress, 0, Qt::AlignHCenter);
    column->addStretch(1);
    loadingView_->setAccessibleName(corvanta::tr("file_manager_screens.loading"));

    auto* errorColumn = new QVBoxLayout(errorView_);
    errorColumn->addStretch(1);
    // The text can contain the message of an exception; as plain text, any markup in it is shown
    // literally and its line breaks stay.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setObjectName(QStringLiteral("searchPageError"));
    errorColumn->addWidget(error_);
    back_->setObjectName(QStringLiteral("searchPageBack"));
    back_->setAccessibleName(corvanta::tr("file_manager_screens.back"));
    errorColumn->addWidget(back_, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    // The member is a plain QWidget pointer, so the cast is needed to reach the button's clicked
    // signal.
    connect(static_cast<CVButton*>(back_), &QAbstractButton::clicked, this, [this] {
        if (services_.leave) services_.leave();
    });
    stack_->addWidget(loadingView_);
    stack_->addWidget(errorView_);
    stack_->setCurrentWidget(loadingView_);
    // The theme before anything else, then the start without waiting for it.
    if (services_.setTheme) services_.setTheme(args_.themeMode);
    // A QCoro task runs at once up to its first wait, so this must stay last: with lists of
    // unequal length, fail already switches the stack before the constructor returns.
    init();
}

// Empty unless the error view is the one shown.
QString SmartSearchPage::errorText() const {
    return stack_->currentWidget() == errorView_ ? error_->text() : QString();
}

// Must be called only while the page exists, since it writes to the members and widgets directly.
void SmartSearchPage::fail(const QString& message) {
    loading_ = false;
    error_->setText(message);
    error_->setAccessibleName(message);
    stack_->setCurrentWidget(errorView_);
}

QCoro::Task<void> SmartSearchPage::init() {
    QPointer<SmartSearchPage> self(this);
    // Checked before the sign-in, so that a malformed link does not first ask the user to log in.
    // If both lists are missing from the query, each holds one empty id, the lengths match and one
    // lookup with empty ids follows.
    if (args_.siteIds.size() != args_.driveIds.size()) {
        fail(corvanta::tr("smart_search_screens.page_ids_unequal"));
        co_return;
    }
    QString problem;
    try {
        // Not a conditional inside the awaited call: the compiler destroys such a temporary
        // twice in a coroutine.
        std::optional<QString> hint;
        // An empty login name is passed as no hint at all.
        if (!args_.upn.isEmpty()) hint = args_.upn;
        if (services_.signIn) co_await services_.signIn(std::move(hint));
    } catch (const std::exception& e) {
        // Only noted in a local variable here: the page may be gone by now, and fail may run only
        // after the check below.
        problem = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (!problem.isEmpty()) {
        fail(corvanta::tr("file_manager_screens.sign_in_failed") + QStringLiteral("\n") + problem);
        co_return;
    }
    // Every library is looked up before any is registered.
    std::vector<DocumentLibraryInfo> found;
    for (qsizetype i = 0; i < args_.siteIds.size(); ++i) {
        std::optional<DocumentLibraryInfo> library;
        try {
            if (services_.lookUp)
                library = co_await services_.lookUp(args_.driveIds[i], args_.siteIds[i]);
        } catch (const std::exception& e) {
            problem = QString::fromUtf8(e.what());
        }
        if (!self) co_return;
        // Covers a lookup that threw, one that is not set and an answer without an id. The added
        // message can only come from this lookup, since any earlier problem has already ended the
        // start.
        if (!library || library->lib.id.isEmpty()) {
            fail(corvanta::tr("file_manager_screens.library_not_found") +
                 (problem.isEmpty() ? QString() : QStringLiteral("\n") + problem));
            co_return;
        }
        found.push_back(std::move(*library));
    }
    // A missing register function counts as a refusal, and the first refusal ends the start.
    for (const auto& library : found)
        if (!services_.registerLibrary || !services_.registerLibrary(library)) {
            fail(corvanta::tr("file_manager_screens.library_not_found"));
            co_return;
        }
    loading_ = false;
    // Without a factory an empty widget takes the screen's place, so the stack has something to
    // show. The search starts last, when the screen is already in place.
    screen_ = services_.searchScreen ? services_.searchScreen(this) : new QWidget(this);
    stack_->addWidget(screen_);
    stack_->setCurrentWidget(screen_);
    if (services_.startSearch) services_.startSearch();
}

}  // namespace corvanta
