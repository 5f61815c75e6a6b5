#pragma once

#include <QByteArray>

// A list nested `depth` deep in QDataStream's form, as Qt's INI writer escapes it: the value that
// overflows the stack in Qt's own INI reader at 30,000 levels.
inline QByteArray nestedVariant(int depth) {
    QByteArray bytes;
    for (int i = 0; i < depth; ++i)
        bytes += QByteArray::fromHex("000000090000000001"); // a list of one, not null
    bytes += QByteArray::fromHex("000000020000000007");     // the int 7
    QByteArray escaped;
    for (char c : bytes)
        escaped += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16);
    return "@Variant(" + escaped + ")";
}
