#pragma once

// Steps that every storage kind puts around its HTTP clients: waiting out a busy service, a
// client for addresses that carry their own authorisation, and a guard for server-given
// next-page links.
#include <QSet>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "utils/auth/client/http_client.h"

namespace corvanta {

class Clock;

// The wait an answer's Retry-After asks for (seconds or an HTTP date); none without one.
std::optional<std::chrono::seconds> retryAfter(const HttpResponse& answer, const Clock& clock);

// Waits on `clock`, so that tests can move the time by hand.
QCoro::Task<void> delayOn(Clock& clock, std::chrono::milliseconds interval);

// Sends a request again when the service says it is busy: a 429 to any request, a 503 to a GET.
// Waits what the answer's Retry-After asks (seconds or an HTTP date; 1, 2, 4 … seconds without
// one), never longer than `maxWait`, and gives up after `maxRetries` repeats, handing back the
// last answer. A cancelled request stops waiting.
class ThrottleInterceptor : public HttpInterceptor {
public:
    explicit ThrottleInterceptor(Clock& clock, int maxRetries = 3,
                                 std::chrono::seconds maxWait = std::chrono::seconds(60));
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override;

    // The wait before repeat number `attempt` (0 for the first) after `answer`.
    std::chrono::milliseconds waitFor(const HttpResponse& answer, int attempt) const;

private:
    Clock& clock_;
    int maxRetries_;
    std::chrono::seconds maxWait_;
};

// An address that a pre-authorised client refuses to call.
class InsecureAddressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A client for addresses that a service hands out with their own authorisation (upload
// sessions, copy monitors, download and thumbnail addresses): it never sends credentials
// headers, calls only https addresses, and waits out a busy service on `clock`.
std::unique_ptr<HttpClient> makePlainClient(
    Clock& clock, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A next-page link that leads away from the service it came from.
class ForeignPageLinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Follows the next-page links a service hands out: only to the service's own origin (scheme,
// host and port of `root`), and never in circles.
class PageLinkGuard {
public:
    explicit PageLinkGuard(QUrl root) : root_(std::move(root)) {}

    // The address to request for `link`; throws ForeignPageLinkError, before anything is sent,
    // for a link to another origin.
    QUrl follow(const QString& link) const;
    bool owns(const QUrl& url) const;
    // The link to keep after a page: none when the service repeated the one just followed or
    // the page brought no entry that was not already listed.
    static std::optional<QString> next(const QString& followed, const std::optional<QString>& given,
                                       bool pageAddedNew);

private:
    QUrl root_;
};

// The ids already listed in one folder, kept between pages so that a long listing does not
// collect them again for every page. Remembers a few folders only.
class KnownIds {
public:
    // The ids of the folder whose listing has `count` entries and will continue at `link`;
    // `collect` fills the set when the remembered one does not belong to that listing.
    template <class Collect>
    QSet<QString>& forListing(const QString& folderId, const QString& link, qint64 count,
                              Collect collect) {
        for (auto& entry : entries_)
            if (entry.folderId == folderId && entry.link == link && entry.count == count)
                return touch(entry).ids;
        Entry& entry = fresh(folderId);
        entry.link = link;
        entry.count = count;
        collect(entry.ids);
        return entry.ids;
    }
    // A listing's first page: its ids replace whatever was remembered of the folder.
    void start(const QString& folderId, const QString& link, qint64 count, QSet<QString> ids) {
        Entry& entry = fresh(folderId);
        entry.link = link;
        entry.count = count;
        entry.ids = std::move(ids);
    }
    // After a page: the listing now has `count` entries and continues at `link` (none: done).
    void advance(const QString& folderId, const std::optional<QString>& link, qint64 count);

    // The ids of the entries a listing holds, for a set collected anew.
    template <class Folder>
    static void collect(const Folder& folder, QSet<QString>& ids) {
        ids.reserve(qsizetype(folder.totalElemts()));
        for (const auto& d : folder.directories) ids.insert(d.id);
        for (const auto& f : folder.files) ids.insert(f.id);
    }
    // Drops from a page's entries those listed before (a service that ignores the offset repeats
    // them) and adds the rest to `known`.
    template <class Folder, class File>
    static void dropListed(QSet<QString>& known, std::vector<Folder>& folders,
                           std::vector<File>& files) {
        std::erase_if(folders, [&](const Folder& d) { return known.contains(d.id); });
        std::erase_if(files, [&](const File& f) { return known.contains(f.id); });
        for (const Folder& d : folders) known.insert(d.id);
        for (const File& f : files) known.insert(f.id);
    }

private:
    struct Entry {
        QString folderId;
        QString link;
        qint64 count = 0;
        QSet<QString> ids;
        quint64 used = 0;
    };
    Entry& touch(Entry& entry) {
        entry.used = ++tick_;
        return entry;
    }
    Entry& fresh(const QString& folderId);

    std::vector<Entry> entries_;
    quint64 tick_ = 0;
};

}  // namespace corvanta
