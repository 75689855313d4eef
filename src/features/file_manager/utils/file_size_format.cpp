#include "features/file_manager/utils/file_size_format.h"

#include <array>

namespace corvanta {

QString formatFileSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    static constexpr std::array<const char*, 5> kUnits = {"KB", "MB", "GB", "TB", "PB"};
    std::size_t unit = 0;
    qint64 divisor = 1024;
    while (unit + 1 < kUnits.size() && bytes / divisor >= 1024) {
        divisor *= 1024;
        ++unit;
    }
    // Whole in its unit, not merely a multiple of 1024: 1.5 MB must not read "2 MB".
    const bool whole = bytes % divisor == 0;
    const double value = double(bytes) / double(divisor);
    return QString::number(value, 'f', whole ? 0 : 2) + QLatin1Char(' ') +
           QLatin1String(kUnits[unit]);
}

}  // namespace corvanta
