#pragma once

#include <files/file_access.h>

#include <QFile>
#include <QString>

// The mode, owner, group and ACL a file takes once it is in place (the files layer's own).
using FileAccess = brakmor::files::FileAccess;

// Makes a new file at path (nothing may be there, not even a link) for writing in file: with access,
// private and given it before its first byte; without, as the system makes a new file there. The
// open file keeps no name: the caller's is path. False with the system's error number in error.
bool createFileWithAccess(QFile& file, const QString& path, const FileAccess* access, int& error);

// Gives what is at path (no link followed into) access; a folder keeps its setgid bit.
bool giveAccess(const QString& path, const FileAccess& access);
