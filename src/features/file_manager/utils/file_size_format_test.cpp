/*
 * Checks the size formatter on byte counts at and around its unit steps, including one beyond the
 * largest unit.
 */
#include "features/file_manager/utils/file_size_format.h"

#include <gtest/gtest.h>

using corvanta::formatFileSize;

TEST(FileSizeFormat, WholeValuesInTheirUnitHaveNoDecimals) {
    // The unit is chosen before rounding: 1048575 / 1024 is 1023, so it stays in KB and prints as
    // 1024.00.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "1.50 KB"},
        {2048, "2 KB"},
        {1048575, "1024.00 KB"},
        {1LL << 20, "1 MB"},
        // A multiple of 1024 that is not whole in MB keeps its decimals.
        {1572864, "1.50 MB"},
        {3LL << 29, "1.50 GB"},
        {1LL << 30, "1 GB"},
        {1LL << 40, "1 TB"},
        {5LL << 50, "5 PB"},
        {2LL << 60, "2048 PB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFileSize(c.bytes), c.text) << c.bytes;
}
