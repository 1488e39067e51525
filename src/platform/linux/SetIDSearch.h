#pragma once

// The search for set-user-ID and set-group-ID programs in the places anyone can write to or where
// unpackaged software lives. Breadth-first over all places at once, one filesystem per place
// (find -xdev), and fair: a folder is read a slice at a time and goes back in the queue, so one
// crowded folder (a million files in /tmp) cannot hide the rest of the tree. Limits are counted
// in entries, so the same tree gives the same answer on a busy and an idle machine; the time
// limit is only a safety net, and either one, when reached, makes the result partial.

#include "platform/linux/LinuxSecurityAudit.h"

#include <sys/stat.h>

#include <chrono>

namespace velmora {

// Entries looked at before a search stops: a million-file /tmp plus a full desktop home.
inline constexpr qint64 kSetIDEntryBudget = 4'000'000;
// The safety net for a pathological tree (a hung network filesystem is not entered: -xdev).
inline constexpr std::chrono::milliseconds kSetIDTimeLimit{20'000};

struct SetIDSearchOptions {
    QString root;          // prefix of the tree standing for "/" ("" or "/" for this machine)
    QStringList places;    // absolute, as the user sees them
    qint64 entryLimit = kSetIDEntryBudget;
    std::chrono::milliseconds timeLimit = kSetIDTimeLimit;  // zero: none
    int slice = 4096;      // entries read from one folder before the next folder's turn (at most)
    int maxFound = 200;
};

struct SetIDHit {
    QByteArray path;       // as the user sees it (root prefix removed)
    struct stat st;
};

// The places searched by default: the temporary folders, the home, and where unpackaged software
// is installed.
QStringList defaultSetIDPlaces(const QString& home);

// Fills every count of `scan` (visited, folders, limits) and returns the set-ID regular files
// found; the caller adds owners and packages.
QList<SetIDHit> searchSetIDFiles(const SetIDSearchOptions& options, SetIDScan& scan);

} // namespace velmora
