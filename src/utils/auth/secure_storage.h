#pragma once

#include <qcoro/qcorotask.h>
#include <QSet>
#include <QString>
#include <optional>
#include <stdexcept>

namespace corvanta {

// An error of the platform's secure store, or a damaged piece count.
class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's secure key-value store (Secret Service, Credential Manager) through
// QtKeychain. Long values are split into pieces because the Windows store caps the size of one
// entry. Never falls back to plain files.
class SecureStorage {
public:
    static constexpr int kMaxPlainLength = 2560;
    static constexpr int kPieceLength = 512;

    // `service` names the program's part of the store; tests pass their own.
    explicit SecureStorage(QString service = QStringLiteral("Corvanta"));

    QCoro::Task<std::optional<QString>> read(QString name);
    // Replaces whatever the name held before, plain or in pieces.
    QCoro::Task<void> write(QString name, QString value);
    QCoro::Task<void> remove(QString name);
    // Deletes every entry this program has written.
    QCoro::Task<void> deleteAll();
    // Reads the list of written names, which the first write needs, ahead of it. A failure is
    // left to that write.
    QCoro::Task<void> readNamesAhead();

    static QString countEntryName(const QString& name);
    static QString pieceEntryName(const QString& name, int piece);

private:
    QCoro::Task<int> readCount(const QString& name);
    QCoro::Task<void> removeStale(const QString& name);
    QCoro::Task<void> loadIndex();
    QCoro::Task<void> remember(const QString& name, bool present);

    QString service_;
    // The keychain cannot list its entries, so the names written are kept in one entry of
    // their own; `deleteAll` works from it.
    std::optional<QSet<QString>> index_;
};

}  // namespace corvanta
