#pragma once

#include <QString>

namespace corvanta {

// A byte count for the listing: below 1024 "<n> B", else in the largest unit from KB to PB that
// it reaches, with two decimals, or none when the value in that unit is whole ("2 KB",
// "1.50 KB", "1.50 MB").
QString formatFileSize(qint64 bytes);

}  // namespace corvanta
