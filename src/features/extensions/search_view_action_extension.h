#pragma once

#include <QString>
#include <QUrl>
#include <stdexcept>
#include <string>

namespace corvanta {

// An action's service answered, but not with success: its HTTP status tells the user what to do.
class ActionServiceRefused : public std::runtime_error {
public:
    explicit ActionServiceRefused(int status)
        : std::runtime_error("The service answered with status " + std::to_string(status)),
          status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// An export action that a saved search view of one tenant offers. Each kind fixes its
// properties; the tenant and the service's host are settings.
class SearchViewActionExtension {
public:
    struct Properties {
        const char* title;
        const char* validViewName;
        const char* tenantSetting;
        const char* hostSetting;
        const char* path;
        bool isDownloadAction;
    };

    virtual ~SearchViewActionExtension() = default;

    // The button's text.
    QString title() const { return QString::fromUtf8(properties_.title); }
    // Offered by views whose name contains this, ignoring case.
    QString validViewName() const { return QString::fromUtf8(properties_.validViewName); }
    // The connection whose views offer it and whose sign-in runs it; empty when not set up.
    QString validTenantId() const;
    // Empty when its host is not set up.
    QUrl getWebServiceUrl() const;
    // A Material Icons code point.
    int iconCodePoint() const { return 58168; }
    // True: download a file; false: post the documents' ids.
    bool isDownloadAction() const { return properties_.isDownloadAction; }

protected:
    explicit SearchViewActionExtension(const Properties& properties) : properties_(properties) {}

private:
    Properties properties_;
};

// Hands the documents of "An FiBu übergeben" views to the accounting archive service.
class DorvikSearchViewActionExtension : public SearchViewActionExtension {
public:
    static constexpr const char* kTenantSetting = "extensions.dorvik.tenantId";
    static constexpr const char* kHostSetting = "extensions.dorvik.host";
    DorvikSearchViewActionExtension();
};

// Downloads the payment file of approved invoices.
class QBSearchViewActionExtension : public SearchViewActionExtension {
public:
    static constexpr const char* kTenantSetting = "extensions.qb.tenantId";
    static constexpr const char* kHostSetting = "extensions.qb.host";
    QBSearchViewActionExtension();
};

}  // namespace corvanta
