#include "platform/temp_folder.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
// A folder that is ours, really a folder (not a link) and closed to everyone else.
static bool isOwnPrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}
#endif

QString privateTempFolder() {
#ifdef Q_OS_UNIX
    const QString base = QDir::tempPath();
    const QString fixed = base + QStringLiteral("/brakmor-%1").arg(getuid());
    const QByteArray fixedPath = QFile::encodeName(fixed);
    if (mkdir(fixedPath.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (isOwnPrivateFolder(fixedPath))
        return fixed;
    // Someone else took the name: fall back to a fresh folder that only we can have made.
    QByteArray pattern = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
#else
    // The per-user temporary folder of Windows is already private.
    return QDir::tempPath();
#endif
}
