#pragma once

#include <QString>

// Why the file at path is no settings text of this program ("no regular file", "no settings text"),
// or empty when it is one or there is nothing to read there: a missing file, or one this user may
// not open, which QSettings skips too. The program's own file at that name is its settings text when
// the reader reads it (see PlainIniFormat::isText); a file a link there leads to is someone's, and
// only settings text of the program's keys (see PlainIniFormat::isTextOf).
QString notSettingsTextBecause(const QString& path);
