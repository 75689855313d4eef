#pragma once

#include <QString>
#include <stdexcept>

namespace corvanta {

// Raised by an operation that a storage kind does not offer; the screens ask the capability
// getters before they offer it.
class UnsupportedOperationError : public std::runtime_error {
public:
    explicit UnsupportedOperationError(const char* operation)
        : std::runtime_error(std::string("Unsupported operation: ") + operation) {}
};

// Raised by the repository factory for a connection kind without a repository in this build.
class UnsupportedConnectionError : public std::runtime_error {
public:
    explicit UnsupportedConnectionError(const QString& key)
        : std::runtime_error("Unsupported connection type: " + key.toStdString()) {}
};

// A people search that needs the document it is for (the individual storage's connection-wide
// library asks the document's own library) was made without one; the text says so to the user.
class PeopleSearchNeedsDocumentError : public std::runtime_error {
public:
    PeopleSearchNeedsDocumentError();
};

// A file-system operation of a local library failed; the text names the path and the cause.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace corvanta
