#pragma once

#include <QString>

// Why the file at path, through links, is no settings text ("no regular file", "no settings text"),
// or empty when it is one or there is nothing to read there: a missing file, or one this user may
// not open, which QSettings skips too.
QString notSettingsTextBecause(const QString& path);
