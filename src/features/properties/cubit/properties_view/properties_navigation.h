#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "features/file_manager/cubit/item_actions.h"
#include "features/storage/models/file_manager_file.h"
#include "utils/backend/models/back_end_external_document.h"

namespace corvanta {

class FileManagerCubit;
class SmartSearchCubit;

// One entry of the list the properties dialog was opened from.
struct PropertiesNavigationEntry {
    std::optional<FileManagerFile> file;
    std::optional<BackEndExternalDocumentResult> record;
    bool isFolder = false;
};

// The list the dialog moves through with previous and next: a folder's sorted files, or the
// pages of 60 hits of the smart search.
class PropertiesNavigation : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 60;
    using QObject::QObject;

    virtual bool isSearch() const = 0;
    // Positions in the list (loaded or not).
    virtual int count() const = 0;
    // What "i of n" shows as n.
    virtual int total() const { return count(); }
    // Pages are loading or the user is typing: moves wait.
    virtual bool busy() const { return false; }
    // The entry at a position; none beyond the end or while its page is not loaded.
    virtual std::optional<PropertiesNavigationEntry> at(int position) const = 0;
    virtual std::optional<int> indexOf(const QString& id) const = 0;
    virtual QCoro::Task<void> loadPage(int) { co_return; }
    // An item's values were saved: its entry (a hit, a listed file's tags) is read again.
    virtual QCoro::Task<void> reloadItem(QString) { co_return; }
    // An item was renamed or deleted from the dialog: the list shows it so.
    virtual void itemRenamed(const QString&, const RenamedItem&) {}
    virtual void itemDeleted(const QString&) {}

Q_SIGNALS:
    void changed();
};

// A folder listing's sorted files (folders are not part of it).
std::unique_ptr<PropertiesNavigation> folderNavigation(std::shared_ptr<FileManagerCubit> listing);
// The smart search's results.
std::unique_ptr<PropertiesNavigation> searchNavigation(SmartSearchCubit& search);

}  // namespace corvanta
