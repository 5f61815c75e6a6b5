#include "settings/plain_ini_format.h"

#include <QFileDevice>
#include <QMap>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr QByteArrayView kLineEnd = "\r\n";
#else
constexpr QByteArrayView kLineEnd = "\n";
#endif

bool isLineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int hexValue(char16_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octalValue(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One logical line of an INI text.
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1; // the first "=" outside quotes, or -1
};

// The next line from pos, as Qt's reader splits the text: a line ends at "\n" or "\r" outside quotes,
// a "\" carries it over the line end that follows, ";" starts a comment to the end of the line, and
// blank lines and comment lines are skipped. A line that starts with "#" is a comment too, as most
// people write their notes in INI files. False at the end of the text.
bool nextLine(QByteArrayView data, qsizetype& pos, Line& line) {
    const qsizetype size = data.size();
    qsizetype start = pos;
    while (start < size && isLineSpace(data[start]))
        ++start;
    line.equals = -1;
    bool quoted = false;
    bool ended = false;
    qsizetype i = start;
    while (i < size && !ended) {
        const char c = data[i++];
        switch (c) {
        case '=':
            if (!quoted && line.equals < 0)
                line.equals = i - 1;
            break;
        case '\n':
        case '\r':
            if (i == start + 1)
                ++start;
            else if (!quoted)
                ended = true;
            break;
        case '\\':
            if (i < size) {
                const char escaped = data[i++];
                if (i < size &&
                    ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n')))
                    ++i;
            }
            break;
        case '"':
            quoted = !quoted;
            break;
        case ';':
        case '#':
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && isLineSpace(data[i]))
                    ++i;
                start = i;
            } else if (c == ';' && !quoted) {
                ended = true;
            }
            break;
        default:
            break;
        }
    }
    if (ended)
        --i; // the line end or the ";" starts what follows
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

// What the reader takes from one line, the one rule of the reader and of the text check: a line that
// begins with "[" names a section, up to its "]" or the line's end; a line with an "=" outside quotes
// and a key before it is an entry, whatever its value holds. Nothing else is read.
struct ReadLine {
    enum class Kind { Section, Entry, Unread };
    Kind kind = Kind::Unread;
    QByteArrayView name; // the section's name or the entry's key, trimmed, still escaped
    QByteArrayView value;
};

ReadLine readLine(QByteArrayView text, const Line& line) {
    const QByteArrayView content = text.sliced(line.start, line.length);
    if (content.startsWith('[')) {
        qsizetype close = content.indexOf(']');
        if (close < 0)
            close = content.size();
        return {ReadLine::Kind::Section, content.sliced(1, close - 1).trimmed(), {}};
    }
    if (line.equals < 0)
        return {};
    const qsizetype equals = line.equals - line.start;
    const QByteArrayView key = content.first(equals).trimmed();
    if (key.isEmpty())
        return {};
    return {ReadLine::Kind::Entry, key, content.sliced(equals + 1)};
}

// Hands take each line of the text as the reader sees it, blank and comment lines left out, until
// take returns false; false then.
template <typename Take> bool forEachLine(QByteArrayView text, Take&& take) {
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    qsizetype pos = 0;
    Line line;
    while (nextLine(text, pos, line))
        if (!take(readLine(text, line)))
            return false;
    return true;
}

// Within the size bound, UTF-8 and without NUL bytes.
bool isPlainText(QByteArrayView bytes) {
    if (bytes.size() > PlainIniFormat::kMaxBytes || bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder tells an invalid sequence once it has decoded the text.
    [[maybe_unused]] const QString decoded = utf8(bytes);
    return !utf8.hasError();
}

// A key or section name: "\" stands for "/", "%XX" and "%UXXXX" for one character.
QString unescapedKey(QByteArrayView key) {
    const QString decoded = QString::fromUtf8(key);
    QString result;
    result.reserve(decoded.size());
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = decoded.at(i).unicode();
        if (c == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != '%' || i == size - 1) {
            result += QChar(c);
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (decoded.at(first) == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        char16_t code = 0;
        bool ok = first + digits <= size;
        for (qsizetype d = first; ok && d < first + digits; ++d) {
            const int value = hexValue(decoded.at(d).unicode());
            ok = value >= 0;
            code = char16_t(code * 16 + value);
        }
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// As forEachLine, with the whole key ("group/key") of each entry.
template <typename Take> bool forEachKeyedLine(QByteArrayView text, Take&& take) {
    QString section; // with its trailing "/", empty for the keys outside any section
    return forEachLine(text, [&](const ReadLine& line) {
        if (line.kind == ReadLine::Kind::Section) {
            if (line.name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (line.name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(line.name.sliced(1)) + QLatin1Char('/');
            else
                section = unescapedKey(line.name) + QLatin1Char('/');
        }
        return take(line, line.kind == ReadLine::Kind::Entry ? section + unescapedKey(line.name) : QString());
    });
}

// The escapes of Qt's INI values that stand for one character: the letter, then the character.
constexpr std::pair<char, char> kEscapes[] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                              {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                              {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};

char simpleEscape(char letter) {
    for (const auto& [escape, plain] : kEscapes)
        if (escape == letter)
            return plain;
    return 0;
}

// The letter Qt's writer escapes the character with ("?" and "'" it writes as they are), or 0.
char escapeLetterOf(char16_t c) {
    for (const auto& [escape, plain] : kEscapes)
        if (plain == c && c != '?' && c != '\'')
            return escape;
    return 0;
}

void chopBlanks(QString& text, qsizetype limit) {
    qsizetype n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// A value as Qt's reader unescapes it, or none when it is a list (a comma outside quotes). Blanks
// around an unquoted value go; an escape, a quote or a "\" at the very end keeps what precedes it.
std::optional<QString> unescapedValue(QByteArrayView value) {
    const qsizetype size = value.size();
    QString result;
    bool quoted = false;
    bool wasQuoted = false;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < size && isBlank(value[i]))
            ++i;
    };
    skipBlanks();
    qsizetype keep = 0; // blanks before this position are never chopped
    bool chop = true;
    while (i < size) {
        const char c = value[i];
        if (c == '\\') {
            ++i;
            if (i >= size) {
                chop = false;
                break;
            }
            const char e = value[i++];
            if (const char plain = simpleEscape(e)) {
                result += QLatin1Char(plain);
            } else if (e == 'x' && i < size && hexValue(uchar(value[i])) >= 0) {
                char16_t code = 0;
                while (i < size && hexValue(uchar(value[i])) >= 0)
                    code = char16_t((code << 4) + hexValue(uchar(value[i++])));
                result += QChar(code);
            } else if (octalValue(e) >= 0) {
                char16_t code = char16_t(octalValue(e));
                while (i < size && octalValue(value[i]) >= 0)
                    code = char16_t((code << 3) + octalValue(value[i++]));
                result += QChar(code);
            } else if (e == '\n' || e == '\r') {
                if (i < size && (value[i] == '\n' || value[i] == '\r') && value[i] != e)
                    ++i;
            } else if (e == 'x' && i >= size) {
                chop = false;
                break;
            }
            // any other escaped character is dropped
            keep = result.size();
        } else if (c == '"') {
            ++i;
            wasQuoted = true;
            quoted = !quoted;
            if (!quoted) {
                skipBlanks();
                keep = result.size();
            }
        } else if (c == ',' && !quoted) {
            return std::nullopt;
        } else {
            qsizetype end = i + 1;
            while (end < size && value[end] != '\\' && value[end] != '"' && value[end] != ',')
                ++end;
            const QByteArrayView run = value.sliced(i, end - i);
            // Runs end at ASCII bytes only, so each run of a UTF-8 text is whole UTF-8 itself.
            if (std::all_of(run.begin(), run.end(), [](char b) { return uchar(b) < 0x80; }))
                result += QLatin1StringView(run);
            else
                result += QString::fromUtf8(run);
            i = end;
        }
    }
    if (chop && !wasQuoted)
        chopBlanks(result, keep);
    return result;
}

// The value of a line as the program reads it: plain text only; "@@" stands for one "@".
std::optional<QString> plainValue(QByteArrayView value) {
    std::optional<QString> text = unescapedValue(value);
    if (!text || !text->startsWith(QLatin1Char('@')))
        return text;
    if (text->startsWith(QLatin1String("@@")))
        return text->sliced(1);
    return std::nullopt;
}

void appendEscapedKey(QStringView key, QByteArray& out) {
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key.at(i).unicode();
        // A "\" before the "=" would escape it: a "/" that ends the key is written as its code.
        if (c == '/' && i < key.size() - 1) {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
        }
    }
}

bool isHexDigit(char16_t c) {
    return hexValue(c) >= 0;
}

// Qt's INI escapes of a value: control characters escaped, quotes around a value that holds ";", ","
// or "=" or begins or ends with a blank; a hex digit after a "\x" or "\0" escape is escaped too, so
// that it is not read as part of it.
void appendEscapedValue(QStringView text, QByteArray& out) {
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeHexDigit = false;
    QStringEncoder utf8(QStringEncoder::Utf8);
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeHexDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        if (c == '\0') {
            out += "\\0";
            escapeHexDigit = true;
        } else if (const char letter = escapeLetterOf(c)) {
            out += '\\';
            out += letter;
        } else if (c <= 0x1F) {
            out += "\\x" + QByteArray::number(c, 16);
            escapeHexDigit = true;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            out += QByteArray(utf8(QStringView(&qc, 1)));
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// The text a plain value is written as; none for what the reader would not give back.
std::optional<QString> plainTextOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return std::nullopt;
    default:
        break;
    }
    if (!value.canConvert<QString>())
        return std::nullopt;
    QString text = value.toString();
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    return text;
}

} // namespace

bool PlainIniFormat::isText(QByteArrayView bytes) {
    if (!isPlainText(bytes))
        return false;
    // One line the reader reads is enough; the lines it does not read it skips.
    bool read = false;
    bool unread = false;
    forEachLine(bytes, [&](const ReadLine& line) {
        (line.kind == ReadLine::Kind::Unread ? unread : read) = true;
        return !read;
    });
    return read || !unread;
}

bool PlainIniFormat::isTextOf(QByteArrayView bytes, const std::function<bool(const QString&)>& isKey) {
    return isPlainText(bytes) && forEachKeyedLine(bytes, [&](const ReadLine& line, const QString& key) {
               return line.kind == ReadLine::Kind::Section ||
                      (line.kind == ReadLine::Kind::Entry && isKey(key));
           });
}

QSettings::SettingsMap PlainIniFormat::parse(QByteArrayView text) {
    QSettings::SettingsMap map;
    forEachKeyedLine(text, [&](const ReadLine& line, const QString& key) {
        if (line.kind != ReadLine::Kind::Entry)
            return true;
        if (std::optional<QString> value = plainValue(line.value))
            map.insert(key, *std::move(value));
        else
            map.remove(key);
        return true;
    });
    return map;
}

QByteArray PlainIniFormat::compose(const QSettings::SettingsMap& map) {
    // A key's group is the part before its first "/"; keys outside any group go to "[General]", and
    // so does a key that has no name of its own on either side of that "/", whole.
    QMap<QString, QList<std::pair<QString, QString>>> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const std::optional<QString> text = plainTextOf(it.value());
        if (!text)
            continue;
        const QString& key = it.key();
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash > 0 && slash < key.size() - 1)
            sections[key.first(slash)].append({key.sliced(slash + 1), *text});
        else
            sections[QString()].append({key, *text});
    }
    QByteArray out;
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        if (!out.isEmpty())
            out += kLineEnd;
        QByteArray name;
        appendEscapedKey(it.key(), name);
        if (name.isEmpty())
            out += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + name + ']';
        out += kLineEnd;
        for (const auto& [key, text] : it.value()) {
            appendEscapedKey(key, out);
            out += '=';
            appendEscapedValue(text, out);
            out += kLineEnd;
        }
    }
    return out;
}

bool PlainIniFormat::read(QIODevice& device, QSettings::SettingsMap& map) {
    // One byte past the bound tells a larger file without reading it all.
    const QByteArray bytes = device.read(kMaxBytes + 1);
    if (!isText(bytes))
        return false;
    map = parse(bytes);
    return true;
}

bool PlainIniFormat::write(QIODevice& device, const QSettings::SettingsMap& map) {
    const QByteArray text = compose(map);
    auto* file = qobject_cast<QFileDevice*>(&device);
    // QSettings renames its new file over the old one unless this fails, and it looks at no failure
    // of what its file still buffers: the text reaches the system here, or the old file stays whole.
    // QSettings puts the file on the disk itself before the rename; a failure here is its
    // AccessError, which SettingsWriteFailures::sync tells.
    return device.write(text) == text.size() && (file == nullptr || file->flush());
}
