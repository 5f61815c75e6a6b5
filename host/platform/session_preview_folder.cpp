#include "platform/session_preview_folder.h"

#include "platform/file_lock.h"
#include "platform/process_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_WIN
using LockHandle = void*;
const LockHandle kNoLock = nullptr;

// Opened by no one else, and gone once closed.
LockHandle openLock(const QString& path, bool create) {
    HANDLE file = CreateFileW(path.toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              create ? CREATE_NEW : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | (create ? FILE_FLAG_DELETE_ON_CLOSE : 0), nullptr);
    return file == INVALID_HANDLE_VALUE ? kNoLock : file;
}
void closeLock(LockHandle lock) {
    CloseHandle(static_cast<HANDLE>(lock));
}
#else
using LockHandle = int;
const LockHandle kNoLock = -1;

// The lock file opened and locked, or kNoLock when it cannot be opened or another process holds it.
LockHandle openLock(const QString& path, bool create) {
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0), 0600);
    if (fd < 0)
        return kNoLock;
    // Locked by a cleaner that took it first, or removed before we locked it: not ours to use.
    if (!lockExclusively(fd) || !descriptorStillNames(fd, name)) {
        ::close(fd);
        return kNoLock;
    }
    return fd;
}
void closeLock(LockHandle lock) {
    ::close(lock);
}
#endif

// Removes the folder when no live process holds it. A folder of this form without its lock file was
// just being made, or was made again after someone removed it: its process id decides, as for the
// folders of earlier versions.
void removeWhenEnded(const QFileInfo& folder, qint64 pid) {
    const QString lockPath =
        folder.absoluteFilePath() + QLatin1Char('/') + SessionPreviewFolder::kLockFileName;
    const QFileInfo lockFile(lockPath);
    if (!lockFile.exists() && !lockFile.isSymLink()) {
        if (processHasEnded(pid))
            QDir(folder.absoluteFilePath()).removeRecursively();
        return;
    }
    const LockHandle lock = openLock(lockPath, false);
    if (lock == kNoLock)
        return;
    // Removed while the lock is held, so no process can take the folder up again meanwhile.
    QDir(folder.absoluteFilePath()).removeRecursively();
    closeLock(lock);
}

void removeEndedSessions(const QString& privateFolder) {
    static const QRegularExpression earlier(QStringLiteral("^previews-([0-9]{1,10})$"));
    static const QRegularExpression locked(QStringLiteral("^previews-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    static const QRegularExpression loose(
        QStringLiteral("^tarsquell_(xy_[0-9]+_[0-9]+\\.png|mat_[0-9]+_[0-9]+_mat[0-9]{3}\\.bk3d)$"));
    const QDir folder(privateFolder);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        if (entry.isDir()) {
            const QRegularExpressionMatch ours = locked.match(name);
            const QRegularExpressionMatch old = earlier.match(name);
            if (ours.hasMatch())
                removeWhenEnded(entry, ours.captured(1).toLongLong());
            else if (old.hasMatch() && processHasEnded(old.captured(1).toLongLong()))
                QDir(entry.absoluteFilePath()).removeRecursively();
        } else if (entry.isFile() && loose.match(name).hasMatch()) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}
} // namespace

SessionPreviewFolder::SessionPreviewFolder(const QString& privateFolder) {
    if (privateFolder.isEmpty())
        return;
    removeEndedSessions(privateFolder);
    const QString pattern =
        privateFolder + QStringLiteral("/previews-%1-XXXXXX").arg(QCoreApplication::applicationPid());
    // A folder whose lock another instance took between its making and our lock is that instance's to
    // remove: another is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QTemporaryDir made(pattern);
        if (!made.isValid())
            return;
        made.setAutoRemove(false);
        const QString lockPath = made.path() + QLatin1Char('/') + kLockFileName;
        lock_ = openLock(lockPath, true);
        // A folder that takes no lock file is used as it is; its process id then keeps it.
        if (lock_ != kNoLock || !QFileInfo::exists(lockPath)) {
            path_ = made.path();
            return;
        }
    }
}

SessionPreviewFolder::~SessionPreviewFolder() {
    if (lock_ != kNoLock)
        closeLock(lock_);
}
