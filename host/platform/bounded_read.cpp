/*
 * Reads a device in fixed pieces while counting bytes, so a source that grows or never ends is cut
 * off one byte past the bound.
 */
#include "platform/bounded_read.h"

#include <algorithm>

BoundedRead readInPieces(QIODevice& device, qint64 maxBytes,
                         const std::function<void(QByteArrayView)>& take) {
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // Never more than one byte past the bound.
        const qint64 wanted = std::min(kPiece, maxBytes + 1 - total);
        // With maxBytes 10, the first request is 11 bytes. If all 11 arrive, the total passes the
        // bound and PastBound returns before take sees them.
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
    // Bytes gathered so far are dropped on PastBound and on Failed.
    if (read != BoundedRead::Whole)
        return std::nullopt;
    return bytes;
}
