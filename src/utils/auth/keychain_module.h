#pragma once

// QtKeychain lives in a module of its own, keychain.so beside app.so, loaded with the first read,
// write or deletion in the platform's secure store: a start that touches none of them never
// loads it. The module and the program share only this header: plain types, no symbols.
#include <QString>
#include <functional>

namespace corvanta::keychain {

enum class Operation { read, write, remove };

// How a job ended: a missing entry is told apart from the other failures.
enum class Outcome { ok, notFound, failed };

struct Request {
    Operation operation = Operation::read;
    QString service;
    QString key;
    QString value;  // what a write stores
};

struct Result {
    Outcome outcome = Outcome::failed;
    QString errorString;
    QString text;  // what a read found
};

struct Module {
    // Starts one job in the platform's store, never falling back to plain files. `done` runs on
    // the calling thread's event loop when the job has ended, never inside this call.
    void (*run)(const Request& request, std::function<void(Result)> done);
};

}  // namespace corvanta::keychain
