#pragma once

#include <QString>

// How making a folder went.
enum class NewFolder {
    Made,
    // nothing but blanks
    EmptyName,
    // "." or "..", or a name with a separator: it would name another place than a folder in this one
    NotAName,
    // something (a file, a folder, a link) is at the name already
    NameInUse,
    // the folder to make it in is not there
    NoFolder,
    // the system refused: no right to write there, a read-only disk
    NotWritable,
    NameTooLong,
    DiskFull,
    Failed
};

// Makes the folder `name` directly in `parent` (a path), with the system's default rights; nothing
// is made unless the result is Made. The name is taken as typed, blanks around it included.
NewFolder makeFolderIn(const QString& parent, const QString& name);
