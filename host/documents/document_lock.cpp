#include "document_lock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

DocumentLock::DocumentLock(const QString& documentPath) {
    const std::wstring path = documentPath.toStdWString();
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole) == 0) {
        CloseHandle(file);
        held_ = false;
        return;
    }
    handle_ = file;
}

DocumentLock::~DocumentLock() {
    if (handle_ != nullptr)
        CloseHandle(static_cast<HANDLE>(handle_));
}

#else

DocumentLock::DocumentLock(const QString& documentPath) {
    const QByteArray path = QFile::encodeName(documentPath);
    // A document that may be written but not read still takes the lock.
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return;
    // flock, not fcntl: the lock belongs to this descriptor, so a read of the document elsewhere in
    // this process cannot drop it.
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        held_ = errno != EWOULDBLOCK;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

DocumentLock::~DocumentLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

#endif
