#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/native_name.h"
#include <files/file_access.h>

// Sets ACL entries on path as setfacl takes them ("-m u:1:rw-", "-d -m g::rw-"); Debian's acl package.
inline bool setAcl(const QString& options, const QString& path) {
    return QProcess::execute(QStringLiteral("setfacl"),
                             options.split(QLatin1Char(' ')) + QStringList{path}) == 0;
}

// The access ACL of the file path as the system stores it: empty for none, nothing for no file.
inline std::optional<std::string> aclOf(const QString& path) {
    const std::optional<brakmor::files::FileAccess> access = brakmor::files::access_of(nativeName(path));
    return access ? access->acl : std::nullopt;
}
