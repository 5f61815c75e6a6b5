#pragma once

#include <QString>

// A text that begins with "file://" is a file URL (percent escapes decoded); any other text is a path.
QString localPathFromText(const QString& pathOrUrl);

// Whole UTF-8 file, line ends as line feeds; ok is false when the file cannot be opened.
QString readUtf8File(const QString& path, bool* ok);

// Writes through a temporary file beside the target and replaces it in one step, so a failed write
// never leaves a truncated file. Line feeds reach the file as single bytes.
bool writeUtf8FileAtomically(const QString& path, const QString& content);

// Appends "<ms since epoch> <message>\n"; does nothing when the file cannot be opened.
void appendTimestampedLine(const QString& logPath, const QString& message);
