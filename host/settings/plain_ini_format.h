#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSettings>

// The settings files as INI text read without Qt's "@" forms. Qt's own INI reader hands a value that
// begins with "@Variant(" to QDataStream, and a list nested thousands deep there overflows the stack
// at every start. Here every value is read as the plain text it holds; a value that is no plain text
// (an "@" form, an unquoted list) is left out, so its key takes its default. The text on disk is the
// one Qt's INI format writes for plain values: the same lines, sections, key and value escapes, and
// "@@" for a text that begins with "@", so files of either reader read the same.
class PlainIniFormat {
  public:
    // Larger than any file the program writes (a full 256 x 256 matrix and its draft take about 600 KB).
    static constexpr qint64 kMaxBytes = 4ll * 1024 * 1024;

    // The application settings (".ini" files) and the native settings where those are an INI file
    // (".conf"), registered with QSettings on first use.
    static QSettings::Format application();
    static QSettings::Format native();

    // Whether the bytes are settings text: no larger than kMaxBytes, UTF-8, no NUL byte, and every
    // line one the reader reads (a section, a key and its value), a comment or blank. One other line,
    // as a script's commands, a JSON document or prose hold, makes them some other file.
    static bool isText(QByteArrayView bytes);
    // The keys ("group/key") and plain texts of an INI text.
    static QSettings::SettingsMap parse(QByteArrayView text);
    // The INI text of the map's plain values; other values (lists, invalid ones) are not written.
    static QByteArray compose(const QSettings::SettingsMap& map);

    // QSettings' reader and writer: a device whose bytes are no text yields no keys and fails; a
    // file the text does not reach whole fails, and QSettings keeps the old file. A file that is no
    // settings text by the time it is written (see notSettingsTextBecause) is not written over, and
    // that is told as a write that failed.
    static bool read(QIODevice& device, QSettings::SettingsMap& map);
    static bool write(QIODevice& device, const QSettings::SettingsMap& map);
};
