#pragma once

// Peak memory and large source files of the transfer benchmarks.
#include <QFile>
#include <QString>
#include <algorithm>

#include "support/peak_memory.h"

namespace corvanta::bench {

// Writes `size` bytes of a repeating pattern to `path`; answers the path, empty on failure.
inline QString writeFileOf(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    QByteArray piece(4 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < piece.size(); ++i) piece[i] = char(i % 251);
    for (qint64 written = 0; written < size; written += piece.size())
        file.write(piece.constData(), std::min<qint64>(piece.size(), size - written));
    return path;
}

using test::PeakGrowth;

}  // namespace corvanta::bench
