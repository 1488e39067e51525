#pragma once

// Finds groups of files with identical content among scanned items, and keeps one copy of each.
//
// Only plain files take part. A file whose size no other candidate shares cannot have a twin;
// files alike in size whose first and last pages differ cannot either; only the rest are read in
// full, once each: a small bucket side by side, chunk by chunk, so files that stay equal share one
// SHA-256 (the group's label) and a file left alone is not read further; a large bucket file by
// file. In each group the oldest file (ties: the smaller path) is the copy kept: it starts
// unselected.

#include "cleaning/CleaningTypes.h"
#include "cleaning/ScanOptions.h"

#include <vector>

namespace velmora {

class DuplicateFinder {
public:
    explicit DuplicateFinder(const ScanOptions& options) : m_options(options) {}

    // The members of every group of two or more, groups in the order their first member appears
    // in `items`, members in input order; each marked as a duplicate with the group's label (the
    // digest's first characters).
    std::vector<CleanableItem> find(const std::vector<CleanableItem>& items) const;

private:
    const ScanOptions& m_options;
};

// Whether two plain files hold the same bytes; false when either cannot be read.
bool sameFileContent(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace velmora
