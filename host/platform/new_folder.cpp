/*
 * Checks a typed folder name and its parent, then creates the folder without replacing anything,
 * and turns the system's error into a NewFolder result. Every refusal is decided before anything
 * is made, so a result other than Made leaves the disk untouched.
 */
#include "platform/new_folder.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {
// Backslash is refused on every platform, not only where it separates folders.
bool isNotAName(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
           name.contains(QLatin1Char('\\')) || name.contains(QChar::Null);
}

// Compared as std::errc conditions, so one test covers the system's error numbers on each
// platform; any error not listed here is Failed.
NewFolder fromError(const std::error_code& error) {
    if (error == std::errc::file_exists)
        return NewFolder::NameInUse;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        return NewFolder::NotWritable;
    if (error == std::errc::filename_too_long)
        return NewFolder::NameTooLong;
    if (error == std::errc::no_space_on_device)
        return NewFolder::DiskFull;
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return NewFolder::NoFolder;
    return NewFolder::Failed;
}
} // namespace

// Checks run in order: blank name, bad name, missing parent, taken name; only then is the folder
// created.
NewFolder makeFolderIn(const QString& parent, const QString& name) {
    if (name.trimmed().isEmpty())
        return NewFolder::EmptyName;
    if (isNotAName(name))
        return NewFolder::NotAName;
    if (!QFileInfo(parent).isDir())
        return NewFolder::NoFolder;
    // The name is joined as typed: parent "/tmp/a" and name " b" give "/tmp/a/ b".
    const QString target = parent + QLatin1Char('/') + name;
    // A link that leads nowhere is a name in use too.
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink())
        return NewFolder::NameInUse;
    std::error_code error;
    // Never replaces anything: what turned up at the name meanwhile is a name in use.
    if (std::filesystem::create_directory(std::filesystem::path(target.toStdU16String()), error))
        return NewFolder::Made;
    // create_directory gives false without an error when a folder already stands at the name,
    // which also counts as a name in use.
    return error ? fromError(error) : NewFolder::NameInUse;
}
