#pragma once

#include <QFile>
#include <QString>

#include <optional>

// The mode bits and group a file takes once it is in place.
struct FileAccess {
    unsigned mode = 0600;
    // None: the group the system gives a new file there (a setgid folder's own).
    std::optional<unsigned> group;
};

// What a file put at target (a final name, links already followed) takes: the replaced regular
// file's mode and group, or for a new one the mode the system gives new files (0666 less the umask).
FileAccess accessFor(const QString& target);

// The mode the system gives a new file: 0666 less the umask, read without changing it.
unsigned newFileMode();

// Makes a new file at path (nothing may be there, not even a link) for writing in file: created 0600,
// then given access on its descriptor before its first byte, so that no other user opens it wider
// meanwhile. A group that cannot be given takes the group's bits with it. The open file keeps no
// name: the caller's is path. False with the system's error number in error.
bool createFileWithAccess(QFile& file, const QString& path, const FileAccess& access, int& error);

// Gives what is at path (no link followed into) access: its group first, so that the mode is not
// widened for the wrong group; a folder keeps its setgid bit, as new files in it take its group.
bool giveAccess(const QString& path, const FileAccess& access);
