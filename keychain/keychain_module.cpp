// The keychain module, data/keychain.so: QtKeychain behind the plain interface of
// src/utils/auth/keychain_module.h.
#include <qt6keychain/keychain.h>

#include "utils/auth/keychain_module.h"

namespace corvanta::keychain {
namespace {

// The job comes back without a parent and without its key: run() sets the key and sees to its
// deletion.
QKeychain::Job* makeJob(const Request& request) {
    switch (request.operation) {
        case Operation::read:
            return new QKeychain::ReadPasswordJob(request.service);
        case Operation::write: {
            auto* job = new QKeychain::WritePasswordJob(request.service);
            job->setTextData(request.value);
            return job;
        }
        case Operation::remove:
            return new QKeychain::DeletePasswordJob(request.service);
    }
    return nullptr;
}

// A missing entry has an outcome of its own, so a caller can tell that nothing is stored from a
// failed access. The other errors all become failed, with the details left to the error text.
Outcome outcomeOf(QKeychain::Error error) {
    if (error == QKeychain::NoError) return Outcome::ok;
    return error == QKeychain::EntryNotFound ? Outcome::notFound : Outcome::failed;
}

void run(const Request& request, std::function<void(Result)> done) {
    QKeychain::Job* job = makeJob(request);
    job->setKey(request.key);
    // The queued handler still reads the job after finished was emitted, so the job must not
    // delete itself; the handler does that.
    job->setAutoDelete(false);
    // Without a secure store the job fails rather than keep the password in plain text.
    job->setInsecureFallback(false);
    // Queued: the caller hears of the end from its event loop even when the job fails at once.
    QObject::connect(
        job, &QKeychain::Job::finished, job,
        [done = std::move(done)](QKeychain::Job* finished) {
            Result result{outcomeOf(finished->error()), finished->errorString(), {}};
            // For a write or remove job the cast gives null and the text stays empty.
            if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                result.text = reader->textData();
            // Deleted later from the event loop, because this handler is still running on a
            // connection the job owns.
            finished->deleteLater();
            done(std::move(result));
        },
        Qt::QueuedConnection);
    job->start();
}

const Module kModule{&run};

}  // namespace
}  // namespace corvanta::keychain

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in the loaded library.
extern "C" __attribute__((visibility("default"))) const corvanta::keychain::Module*
corvanta_keychain_module() {
    return &corvanta::keychain::kModule;
}
