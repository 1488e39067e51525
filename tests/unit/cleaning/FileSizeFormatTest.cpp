/*
 * Checks formatFileSize against 1000-based units: whole KB, MB to one decimal and GB and above to
 * two, with trailing zeros dropped and negative sizes keeping their sign.
 */
#include "cleaning/FileSizeFormat.h"

#include <gtest/gtest.h>
#include <limits>

using velmora::formatFileSize;

TEST(FormatFileSize, FileStyleDecimalUnits)
{
#ifdef __APPLE__
    EXPECT_EQ(formatFileSize(0), QString("Zero KB"));
#else
    EXPECT_EQ(formatFileSize(0), QString("0 bytes"));
#endif
    // Rounding that reaches 1000 moves up a unit: 999,950,000 is 999.95 MB, which rounds to
    // 1000.0, so it prints as 1 GB.
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {2048, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'000'000, "1 MB"},
        {1'234'567, "1.2 MB"},
        {1'250'000, "1.3 MB"},
        {10'000'000, "10 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        {2'500'000'000, "2.5 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'005'000'000, "1.01 GB"},
        {104'857'600, "104.9 MB"},
        {3'000'000'000'000, "3 TB"},
        {1'500'000'000'000'000, "1.5 PB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
        {-1'500, "-2 KB"},
    };
    // Streaming the byte count names the failing input in the test output.
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatFileSize(bytes).toStdString(), text) << bytes;
}
