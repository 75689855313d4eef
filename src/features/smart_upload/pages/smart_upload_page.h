#pragma once

#include <qcoro/qcorotask.h>
#include <QUrlQuery>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/document_library_info.h"
#include "utils/backend/models/back_end_document_type.h"

class QLabel;
class QStackedLayout;

namespace corvanta {

class CVButton;
enum class ThemeMode;

// The query of the stand-alone smart upload: the login hint, the SharePoint site and library,
// and the theme mode ("light", "dark", otherwise the system's).
struct SmartUploadPageArgs {
    QString upn;
    QString siteId;
    QString driveId;
    ThemeMode themeMode;
    static SmartUploadPageArgs fromQuery(const QUrlQuery& query);
};

// What the stand-alone smart upload calls on its way in.
struct SmartUploadPageServices {
    // The browser sign-in with a login hint; throws when it failed.
    std::function<QCoro::Task<void>(std::optional<QString> loginHint)> signIn;
    // The library of a drive on a site; throws when it cannot be read.
    std::function<QCoro::Task<DocumentLibraryInfo>(QString driveId, QString siteId)> lookUp;
    // The active document types of the library; throws when they cannot be read.
    std::function<QCoro::Task<std::vector<BackEndDocumentTypeResult>>(DocumentLibraryInfo)>
        documentTypes;
    // Registers the found library with its repository; false when it has no connection.
    std::function<bool(const DocumentLibraryInfo& library)> registerLibrary;
    std::function<void(ThemeMode)> setTheme;
    // The file picker, then smart upload, with the library's document types.
    std::function<QCoro::Task<void>(QWidget* context, std::vector<BackEndDocumentTypeResult>)>
        pickAndUpload;
    // The transfers list at the page's right; none: no list.
    std::function<QWidget*(QWidget* parent)> transfersPanel;
    // The way back from a failed start.
    std::function<void()> leave;
};

// Signs in, reads the library and its active document types, registers the library, then
// offers "Smart Upload" through the file picker. A failed step shows its error with "Retry"
// (the whole preparation again) and a way back; nothing is registered before every read
// succeeded.
class SmartUploadPage : public QWidget {
public:
    SmartUploadPage(SmartUploadPageArgs args, SmartUploadPageServices services,
                    QWidget* parent = nullptr);
    bool loading() const { return loading_; }
    QString errorText() const;
    CVButton* uploadButton() const { return upload_; }
    CVButton* retryButton() const { return retry_; }
    CVButton* backButton() const { return back_; }
    const std::vector<BackEndDocumentTypeResult>& documentTypes() const { return types_; }

private:
    QCoro::Task<void> init();
    void fail(const QString& message);
    SmartUploadPageArgs args_;
    SmartUploadPageServices services_;
    QStackedLayout* stack_;
    QWidget* loadingView_;
    QWidget* errorView_;
    QWidget* readyView_;
    QLabel* error_;
    CVButton* retry_;
    CVButton* back_;
    CVButton* upload_;
    std::vector<BackEndDocumentTypeResult> types_;
    bool loading_ = true;
    bool registered_ = false;
};

}  // namespace corvanta
