#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSettings>
#include <QStringList>

// The settings files as INI text read without Qt's "@" forms. Qt's own INI reader hands a value that
// begins with "@Variant(" to QDataStream, and a list nested thousands deep there overflows the stack
// at every start. Here every value is read as the plain text it holds; a value that is no plain text
// (an "@" form, an unquoted list) is left out, so its key takes its default. The text on disk is the
// one Qt's INI format writes for plain values: the same lines, sections, key and value escapes, and
// "@@" for a text that begins with "@", so files of either reader read the same. Lines that start
// with ";" or "#" are comments.
class PlainIniFormat {
  public:
    // Larger than any file the program writes (a full 256 x 256 matrix and its draft take about 600 KB).
    static constexpr qint64 kMaxBytes = 4ll * 1024 * 1024;

#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    // Qt's INI keys follow the file systems there.
    static constexpr Qt::CaseSensitivity keyCase = Qt::CaseInsensitive;
#else
    static constexpr Qt::CaseSensitivity keyCase = Qt::CaseSensitive;
#endif

    // Whether the bytes are settings text: no larger than kMaxBytes, UTF-8, no NUL byte, and either
    // one line at least that the reader reads (a section, a key and its value) or no line but
    // comments and blanks. The reader skips the other lines; a text of only such lines (a JSON
    // document, prose) is some other file.
    static bool isText(QByteArrayView bytes);
    // Whether the bytes are settings text of nothing but keys ("group/key") that isKey takes: every
    // line a section, an entry of one of them, a comment or blank.
    static bool isTextOf(QByteArrayView bytes, const std::function<bool(const QString&)>& isKey);
    // The keys ("group/key") and plain texts of an INI text.
    static QSettings::SettingsMap parse(QByteArrayView text);
    // The INI text of the map's plain values; other values (lists, invalid ones) are not written.
    // The reader reads every key of it back as the same key.
    static QByteArray compose(const QSettings::SettingsMap& map);

    // QSettings' reader and writer of a device: bytes that are no text yield no keys and fail; a
    // file the text does not reach whole fails, and QSettings keeps the old file.
    static bool read(QIODevice& device, QSettings::SettingsMap& map);
    static bool write(QIODevice& device, const QSettings::SettingsMap& map);
};
