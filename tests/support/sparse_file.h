#pragma once

// Large local files for transfer tests without writing gigabytes: a sparse file whose holes read
// as zeros, with a marked block at the start, in the middle and at the end so that lost,
// repeated or shifted bytes change its digest.
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QString>

namespace corvanta::test {

inline bool writeSparseFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return false;
    QByteArray mark(4096, Qt::Uninitialized);
    for (int i = 0; i < mark.size(); ++i) mark[i] = char(i * 7 + 1);
    for (const qint64 at : {qint64(0), size / 2 + 12345, size - qint64(mark.size())}) {
        if (at < 0 || at + mark.size() > size) continue;
        if (!file.seek(at) || file.write(mark) != mark.size()) return false;
    }
    return true;
}

// The SHA-256 of a file in hex, read piece by piece; remembered per path and size.
inline std::string sha256OfFile(const QString& path) {
    static QHash<QString, std::string> known;
    QFile file(path);
    const QString key = path + QLatin1Char(':') + QString::number(file.size());
    if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return *known.insert(key, hash.result().toHex().toStdString());
}

}  // namespace corvanta::test
