#include "documents/document_lock.h"

#include "platform/file_access.h"
#include "platform/file_lock.h"
#include "platform/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString DocumentLock::lockFilePath(const QString& documentPath) {
    const QFileInfo document(documentPath);
    // ".", the name and ".lock" within one file name.
    const QString name = QLatin1Char('.') + nameWithin(document.fileName(), 6) + QStringLiteral(".lock");
    return QDir(document.absolutePath()).filePath(name);
}

#ifdef Q_OS_WIN

DocumentLock::DocumentLock(const QString& documentPath) : lockPath_(lockFilePath(documentPath)) {
    // Shared with no one and gone when closed: a second open is the other instance's refusal.
    HANDLE lock = CreateFileW(lockPath_.toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) {
            refusal_ = Refusal::AnotherInstance;
            return;
        }
    } else {
        lockHandle_ = lock;
    }
    HANDLE file = CreateFileW(documentPath.toStdWString().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole) == 0) {
        CloseHandle(file);
        refusal_ = Refusal::AnotherProgram;
        return;
    }
    documentHandle_ = file;
}

void DocumentLock::lockDocument(const QString& documentPath) {
    Q_UNUSED(documentPath);
}

// The lock file goes with the handle that made it: none outlives its process.
void DocumentLock::removeIfStale(const QString& documentPath) {
    Q_UNUSED(documentPath);
}

DocumentLock::~DocumentLock() {
    if (documentHandle_ != nullptr)
        CloseHandle(static_cast<HANDLE>(documentHandle_));
    if (lockHandle_ != nullptr)
        CloseHandle(static_cast<HANDLE>(lockHandle_));
}

#else

// Gives the lock file this instance holds (and owns) read and write for each class that may write the
// document, nothing for the others, so that a user who may only read the document cannot lock it. A
// document not there yet may be written by whoever may make files in its folder. The group's bits are
// for the document's group (a new document's: the folder's, where the lock file has it): where that
// group is not the lock file's, the group gets nothing. Under an access ACL its entries say who may
// write, not the mode's group bits, which are then its mask.
static void giveLockFileAccess(int fd, const QByteArray& documentPath, const QByteArray& folderPath) {
    struct stat lock {};
    if (::fstat(fd, &lock) != 0 || lock.st_uid != ::geteuid())
        return;
    struct stat document {};
    const bool exists = ::stat(documentPath.constData(), &document) == 0;
    struct stat folder {};
    if (!exists && ::stat(folderPath.constData(), &folder) != 0)
        return;
    const mode_t mode = exists ? document.st_mode : folder.st_mode;
    const gid_t group = exists ? document.st_gid : folder.st_gid;
    if (exists) {
        const std::optional<FileAccess> access = brakmor::files::access_of(documentPath.toStdString());
        const std::string writers =
            access && access->acl ? brakmor::files::writers_only_acl(*access->acl) : std::string();
        if (!writers.empty()) {
            FileAccess given;
            given.group = unsigned(group);
            given.acl = writers;
            brakmor::files::give_access(fd, given);
            return;
        }
    }
    bool groupGiven = lock.st_gid == group;
    if (exists && !groupGiven)
        groupGiven = ::fchown(fd, static_cast<uid_t>(-1), group) == 0;
    mode_t wanted = S_IRUSR | S_IWUSR;
    if ((mode & S_IWGRP) != 0 && groupGiven)
        wanted |= S_IRGRP | S_IWGRP;
    if ((mode & S_IWOTH) != 0)
        wanted |= S_IROTH | S_IWOTH;
    if ((lock.st_mode & 07777) != wanted)
        ::fchmod(fd, wanted);
}

constexpr int kNotOpened = -1;
constexpr int kBusy = -2;

constexpr int kLockOpen = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// Opens path with the first flags, else the second (one that may only be written), and locks it: the
// descriptor, kNotOpened, or kBusy when another descriptor holds the lock.
static int openLocked(const QByteArray& path, int first, int second) {
    int fd = ::open(path.constData(), first | kLockOpen);
    if (fd < 0)
        fd = ::open(path.constData(), second | kLockOpen);
    if (fd < 0)
        return kNotOpened;
    if (!lockExclusively(fd)) {
        ::close(fd);
        return kBusy;
    }
    return fd;
}

DocumentLock::DocumentLock(const QString& documentPath) : lockPath_(lockFilePath(documentPath)) {
    const QByteArray lockPath = QFile::encodeName(lockPath_);
    const QByteArray document = QFile::encodeName(documentPath);
    // The owner of a lock file this instance cannot take: held by another, or not open to this user.
    std::optional<uid_t> othersLock;
    bool lockBusy = false;
    // A holder removes the file before it lets go; one locked after that removal is locked again. A
    // folder that takes no file takes no document either: the save fails there with its reason.
    for (int attempt = 0; attempt < 8 && lockFd_ < 0; ++attempt) {
        struct stat named {};
        if (::lstat(lockPath.constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
            refusal_ = Refusal::LockNotAFile;
            return;
        }
        // Private until it is locked and has its group: no one else locks it first. Another user's may
        // only be open to this one for reading.
        int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | kLockOpen, 0600);
        if (fd < 0)
            fd = ::open(lockPath.constData(), O_RDONLY | kLockOpen);
        struct stat opened {};
        if (fd < 0 || ::fstat(fd, &opened) != 0) {
            if (fd >= 0)
                ::close(fd);
            if (::lstat(lockPath.constData(), &named) == 0 && named.st_uid != ::geteuid())
                othersLock = named.st_uid;
            break;
        }
        // Swapped in since it was looked at: it stays as it is.
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            refusal_ = Refusal::LockNotAFile;
            return;
        }
        if (!lockExclusively(fd)) {
            ::close(fd);
            othersLock = opened.st_uid;
            lockBusy = true;
            break;
        }
        if (descriptorStillNames(fd, lockPath))
            lockFd_ = fd;
        else
            ::close(fd);
    }
    // New, or left by a killed save: open to the document's writers as they are now.
    if (lockFd_ >= 0)
        giveLockFileAccess(lockFd_, document, QFile::encodeName(QFileInfo(lockPath_).absolutePath()));
    // Earlier versions lock the document itself, and every instance does while it is there.
    documentFd_ = openLocked(document, O_RDONLY, O_WRONLY);
    const bool documentLocked = documentFd_ == kBusy;
    // Another user's held lock file with a document there that no one locks is no instance's: anyone
    // who may make files in the folder may make one, and the save goes on under the document's own
    // lock.
    const bool documentThere = documentFd_ >= 0 || documentLocked;
    if (lockBusy && *othersLock == ::geteuid())
        refusal_ = Refusal::AnotherInstance;
    else if (lockBusy && (documentLocked || !documentThere))
        refusal_ = Refusal::AnotherUser;
    else if (documentLocked)
        refusal_ = othersLock ? Refusal::AnotherUser : Refusal::AnotherProgram;
}

void DocumentLock::lockDocument(const QString& documentPath) {
    if (documentFd_ < 0 && held())
        documentFd_ = openLocked(QFile::encodeName(documentPath), O_RDONLY, O_WRONLY);
}

void DocumentLock::removeIfStale(const QString& documentPath) {
    const QByteArray lockPath = QFile::encodeName(lockFilePath(documentPath));
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    // Only a lock really taken here tells that no one holds it. An instance that opened the file
    // before it goes finds that its descriptor no longer names it, and locks a new one.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        descriptorStillNames(fd, lockPath))
        ::unlink(lockPath.constData());
    ::close(fd);
}

DocumentLock::~DocumentLock() {
    if (documentFd_ >= 0)
        ::close(documentFd_);
    if (lockFd_ >= 0) {
        ::unlink(QFile::encodeName(lockPath_).constData());
        ::close(lockFd_);
    }
}

#endif
