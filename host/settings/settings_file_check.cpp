#include "settings_file_check.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value's items as Qt's INI reader unescapes them ("\x40" and "\100" are "@", quotes group,
// unquoted commas split a list), cut to their first bytes: enough to see how each item begins.
QList<QByteArray> itemHeads(const QByteArray& value) {
    constexpr qsizetype kHead = 16;
    QList<QByteArray> items{QByteArray()};
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == ',' && !quoted) {
            items.append(QByteArray());
            continue;
        }
        if (c == '\\' && i + 1 < value.size()) {
            const char e = value[++i];
            if (e == 'x' || e == 'X') {
                int code = 0;
                while (i + 1 < value.size() && hexValue(value[i + 1]) >= 0)
                    code = (code * 16 + hexValue(value[++i])) & 0xFFFF;
                c = static_cast<char>(code > 0xFF ? '?' : code);
            } else if (e >= '0' && e <= '7') {
                int code = e - '0';
                while (i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '7')
                    code = (code * 8 + (value[++i] - '0')) & 0xFFFF;
                c = static_cast<char>(code > 0xFF ? '?' : code);
            } else {
                c = e;
            }
        }
        QByteArray& item = items.last();
        // Leading blanks of an unquoted item go, as Qt trims them.
        if (item.isEmpty() && !quoted && (c == ' ' || c == '\t'))
            continue;
        if (item.size() < kHead)
            item.append(c);
    }
    return items;
}

int nestingOf(const QByteArray& value) {
    int depth = 0;
    int deepest = 0;
    for (char c : value) {
        if (c == '[' || c == '{' || c == '(')
            deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}' || c == ')') && depth > 0)
            --depth;
    }
    return deepest;
}

QString datedName(const QString& file) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("%1.set-aside-%2").arg(file, stamp);
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = QStringLiteral("%1.set-aside-%2-%3").arg(file, stamp).arg(n);
    return name;
}

} // namespace

QStringList SettingsFileCheck::settingsFiles() {
    QStringList files;
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    // Where main puts the INI settings (an empty location leaves Qt's own, the generic one).
    QString iniFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (iniFolder.isEmpty())
        iniFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    files.append(QStringLiteral("%1/%2/%3.ini").arg(iniFolder, organisation, application));
#if !defined(Q_OS_WIN) && !defined(Q_OS_DARWIN)
    // The native settings are an INI file too here ("Native.conf").
    files.append(
        QStringLiteral("%1/%2/Native.conf")
            .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), organisation));
#endif
    return files;
}

QString SettingsFileCheck::refusalOf(const QByteArray& text) {
    if (text.size() > kMaxBytes)
        return QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray value = line.mid(equals + 1);
        for (const QByteArray& head : itemHeads(value))
            if (head.startsWith('@') && !head.startsWith("@@"))
                return QStringLiteral("a value of Qt's \"@\" form");
        if (nestingOf(value) > kMaxNesting)
            return QStringLiteral("a value nested deeper than %1").arg(kMaxNesting);
    }
    return {};
}

QList<SettingsFileCheck::SetAside> SettingsFileCheck::setAsideUnsafeFiles(const QStringList& files) {
    QList<SetAside> moved;
    for (const QString& file : files) {
        const QFileInfo info(file);
        QFile handle(file);
        // What Qt cannot open it does not parse either.
        if (!info.isFile() || !handle.open(QIODevice::ReadOnly))
            continue;
        // One byte past the bound tells a larger file without reading it all.
        const QString why = refusalOf(handle.read(kMaxBytes + 1));
        handle.close();
        if (why.isEmpty())
            continue;
        const QString target = datedName(file);
        if (!QFile::rename(file, target)) {
            qWarning() << "[Native] settings: could not move aside" << file << why;
            continue;
        }
        qWarning() << "[Native] settings: moved aside" << file << "to" << target << why;
        moved.append({file, target});
    }
    return moved;
}
