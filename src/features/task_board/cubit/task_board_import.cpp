// The task import from a CSV file: the whole file is read and checked first (size, encoding,
// separator, header, cell counts) on a thread of its own with progress, then one task per row is
// created, one after another, with progress and a way to stop.
#include <qcoro/qcorofuture.h>
#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>

#include "features/file_manager/utils/file_picker.h"
#include "features/task_board/cubit/task_board_cubit.h"
#include "features/task_board/utils/task_csv.h"
#include "utils/backend/backend_client.h"
#include "utils/backend/models/custom_field_type.h"
#include "utils/in_app_notification_utils.h"
#include "utils/localization.h"

namespace corvanta {

namespace {

struct PreparedTask {
    QString markup;
    std::vector<std::pair<int, QString>> values;
};

// The rich-text document of a description: one insert of the text and a line feed.
QString descriptionMarkup(const QString& text) {
    json ops = json::array();
    ops.push_back({{"insert", (text + u'\n').toStdString()}});
    return QString::fromStdString(ops.dump());
}

}  // namespace

QCoro::Task<void> TaskBoardCubit::importTasksCsv() {
    if (!services_.files) co_return;
    if (importing_) {
        toastError(corvanta::tr("task_board.import_running"));
        co_return;
    }
    const auto& board = state().selectedBoard;
    if (!board || !board->documentType) co_return;
    // A board of a connection-wide type needs a library to put the tasks in.
    if (!board->documentType->documentLibraryGuid && state().libraryFilter.empty()) {
        if (services_.notifications) services_.notifications->showTaskBaordImportNoDrive();
        co_return;
    }
    QPointer<TaskBoardCubit> self(this);
    const QStringList picked = co_await services_.files->pickFiles(false);
    if (!self || picked.isEmpty()) co_return;
    co_await importTasksFromFile(picked.first());
}

QCoro::Task<void> TaskBoardCubit::importTasksFromFile(QString path) {
    if (importing_) {
        toastError(corvanta::tr("task_board.import_running"));
        co_return;
    }
    if (!state().selectedBoard || !state().selectedBoard->documentType ||
        !state().selectedBoard->documentType->documentTypeId)
        co_return;
    const TaskBoard board = *state().selectedBoard;
    const BackEndDocumentTypeResult& type = *board.documentType;
    QPointer<TaskBoardCubit> self(this);

    // The file is read off the window's thread; the share read shows meanwhile and Cancel
    // stops the reading.
    importing_ = true;
    importCancelled_ = false;
    importStop_ = std::make_shared<std::atomic_bool>(false);
    setImportProgress(TaskImportProgress{0, 0, 0});
    TaskCsvRead parsed;
    {
        QFutureWatcher<TaskCsvRead> watcher;
        connect(&watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int percent) {
            if (importProgress_ && importProgress_->total == 0)
                setImportProgress(TaskImportProgress{0, 0, percent});
        });
        const QFuture<TaskCsvRead> reading = readTaskCsvFile(path, importStop_);
        watcher.setFuture(reading);
        parsed = co_await reading;
    }
    if (!self) co_return;
    importStop_.reset();
    importing_ = false;
    setImportProgress(std::nullopt);
    if (importCancelled_) co_return;
    if (const TaskCsvProblem* problem = std::get_if<TaskCsvProblem>(&parsed)) {
        // Translated here, on the window's thread.
        toastError(problem->message());
        co_return;
    }
    const auto& rows = std::get<std::vector<TaskCsvRow>>(parsed);
    if (rows.size() < 2) co_return;  // the header alone creates nothing

    // The header: the description column and a field for every other column.
    const QStringList header = rows.front().cells();
    const int markupColumn = int(header.indexOf(QStringLiteral("markup")));
    std::vector<std::optional<int>> fieldOfColumn(header.size());
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (c == markupColumn) continue;
        for (const auto& f : type.customFields)
            if (f.customField.customFieldName == header[c] &&
                f.customField.typeNumber != int(AutoFormFieldType::librarySelection) &&
                f.customField.customFieldId) {
                fieldOfColumn[c] = *f.customField.customFieldId;
                break;
            }
        if (!fieldOfColumn[c]) {
            if (services_.notifications)
                services_.notifications->showTaskBoardrdImportFieldNotFound(header[c]);
            co_return;
        }
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() > header.size()) {
            toastError(corvanta::tr("task_board.csv_long_row", {QString::number(rows[r].line)}));
            co_return;
        }
    }
    // Each row's task is made when it is created: strings of every cell at once would take many
    // times the file's size.
    const auto prepare = [&](const TaskCsvRow& row) {
        PreparedTask task;
        task.markup = descriptionMarkup(
            markupColumn >= 0 && markupColumn < row.size() ? row.cell(markupColumn) : QString());
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c == markupColumn) continue;
            const int id = *fieldOfColumn[std::size_t(c)];
            auto same = std::find_if(task.values.begin(), task.values.end(),
                                     [id](const auto& v) { return v.first == id; });
            if (same != task.values.end())
                same->second = row.cell(c);
            else
                task.values.emplace_back(id, row.cell(c));
        }
        return task;
    };
    const int total = int(rows.size()) - 1;

    if (!services_.backend) co_return;
    importing_ = true;
    importCancelled_ = false;
    setImportProgress(TaskImportProgress{0, total});
    int created = 0;
    int failed = 0;
    bool stopped = false;
    try {
        // Where the tasks go: the type's library, else the first library of the filter.
        QString library = type.documentLibraryGuid.value_or(QString());
        std::optional<LibrarySelectionItem> firstFilter;
        if (!state().libraryFilter.empty()) firstFilter = state().libraryFilter.front();
        if (library.isEmpty()) {
            if (!firstFilter || !services_.libraryIdOf) {
                if (services_.notifications) services_.notifications->showTaskBaordImportNoDrive();
                stopped = true;
                throw std::runtime_error("no library");
            }
            library = co_await services_.libraryIdOf(*firstFilter);
            if (!self) co_return;
        }
        std::optional<int> selectionField;
        for (const auto& f : type.customFields)
            if (f.customField.typeNumber == int(AutoFormFieldType::librarySelection)) {
                selectionField = f.customField.customFieldId;
                break;
            }
        const QString tenant = type.tenantId && !type.tenantId->isEmpty()
                                   ? *type.tenantId
                                   : (board.libraryInfo ? board.libraryInfo->tenantId : QString());
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (importCancelled_) break;
            PreparedTask task = prepare(rows[r]);
            if (selectionField && firstFilter)
                task.values.emplace_back(*selectionField, firstFilter->id1);
            std::optional<QString> id;
            try {
                id = co_await services_.backend->createNewTaskBoardItem(
                    library, tenant, task.markup, task.values, *type.documentTypeId);
            } catch (const std::exception& e) {
                qWarning().noquote() << "Creating an imported task failed:" << e.what();
            }
            if (!self) co_return;
            id ? ++created : ++failed;
            setImportProgress(TaskImportProgress{created + failed, total});
        }
    } catch (const std::exception& e) {
        if (!self) co_return;
        if (!stopped) toastError(QString::fromUtf8(e.what()));
        stopped = true;
    }
    importing_ = false;
    setImportProgress(std::nullopt);
    if (stopped && created == 0) co_return;
    if (created > 0) loadItems();
    if (importCancelled_)
        toastError(corvanta::tr("task_board.import_cancelled", {QString::number(created)}));
    else if (failed > 0)
        toastError(corvanta::tr("task_board.import_result",
                                {QString::number(created), QString::number(failed)}));
    else
        toastInfo(corvanta::tr("task_board.tasks_imported", {QString::number(created)}));
}

}  // namespace corvanta
