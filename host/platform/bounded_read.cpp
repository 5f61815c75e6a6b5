#include "platform/bounded_read.h"

#include <algorithm>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode) {
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(mode))
        return false;
    if (file.isSequential()) {
        file.close();
        return false;
    }
    return true;
#else
    // Without waiting for a writer: a pipe opens at once and is refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

BoundedRead readInPieces(QIODevice& device, qint64 maxBytes,
                         const std::function<void(QByteArrayView)>& take) {
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // Never more than one byte past the bound.
        const qint64 wanted = std::min(kPiece, maxBytes + 1 - total);
        const qint64 n = device.read(piece.data(), wanted);
        if (n < 0)
            return BoundedRead::Failed;
        if (n == 0)
            return BoundedRead::Whole;
        total += n;
        if (total > maxBytes)
            return BoundedRead::PastBound;
        take(QByteArrayView(piece.constData(), n));
    }
}

std::optional<QByteArray> readUpTo(QIODevice& device, qint64 maxBytes, bool* pastBound) {
    QByteArray bytes;
    const BoundedRead read =
        readInPieces(device, maxBytes, [&bytes](QByteArrayView piece) { bytes.append(piece); });
    if (pastBound != nullptr)
        *pastBound = read == BoundedRead::PastBound;
    if (read != BoundedRead::Whole)
        return std::nullopt;
    return bytes;
}
