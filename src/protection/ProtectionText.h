#pragma once

// Small text helpers of the checks.

#include <QString>

namespace velmora {

// The first `n` characters as a reader sees them (grapheme clusters); a shorter text whole.
QString firstCharacters(const QString& text, int n);

// A count with its thousands marked by commas ("49,416").
QString groupedDigits(qint64 n);

// The last component of a path ("/a/b/" gives "b").
QString lastPathComponent(const QString& path);

// The extension after the last dot of the last component, without the dot; empty when none.
QString pathExtension(const QString& path);

// `text` as one shell word for a ready-to-paste command: unchanged when it holds only characters
// that a shell takes literally, otherwise single-quoted.
QString shellWord(const QString& text);

} // namespace velmora
