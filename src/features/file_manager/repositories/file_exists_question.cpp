/*
 * Passes the question about an existing file to one process-wide handler. Until setAsker has
 * installed one, ask answers cancel.
 */
#include "features/file_manager/repositories/file_exists_question.h"

namespace corvanta {
namespace {
FileExistsQuestion::Asker& asker() {
    static FileExistsQuestion::Asker current;
    return current;
}
}  // namespace

QCoro::Task<FileExistsOption> FileExistsQuestion::ask(std::optional<QString> batchId,
                                                      QString fileName, QString folderName) {
    // Copied before the await, so a handler replaced while the question is open stays alive for
    // this call.
    FileExistsQuestion::Asker current = asker();
    if (!current) co_return FileExistsOption::cancel;
    co_return co_await current(std::move(batchId), std::move(fileName), std::move(folderName));
}

void FileExistsQuestion::setAsker(Asker value) {
    asker() = std::move(value);
}

}  // namespace corvanta
