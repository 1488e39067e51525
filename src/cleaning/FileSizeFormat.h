#pragma once

#include <QString>
#include <cstdint>

namespace velmora {

// A byte count in the platform's file style: decimal units (1 KB = 1,000 bytes), nothing as
// "Zero KB" on macOS and "0 bytes" elsewhere,
// "1 byte", "N bytes" below 1,000, kilobytes without decimals, megabytes with one, gigabytes and
// up with two, trailing zeros dropped; a value that rounds to 1,000 of a unit moves up a unit.
QString formatFileSize(std::int64_t bytes);

} // namespace velmora
