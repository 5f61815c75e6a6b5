#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

enum class BoundedRead { Whole, PastBound, Failed };

// Reads the open device to its end in pieces handed to take, and stops at the byte past maxBytes:
// the bound holds by the bytes read, whatever size the file said when it was opened (one that grows
// while it is read, a /proc file that says 0 and never ends).
BoundedRead readInPieces(QIODevice& device, qint64 maxBytes, const std::function<void(QByteArrayView)>& take);

// The device's bytes up to its end, or nothing past maxBytes (pastBound then true) or on a read error.
std::optional<QByteArray> readUpTo(QIODevice& device, qint64 maxBytes, bool* pastBound = nullptr);
