#include "settings/settings_file.h"

#include "platform/bounded_read.h"
#include "platform/regular_file_open.h"
#include "platform/settings_write_failures.h"
#include "platform/text_files.h"
#include "settings/plain_ini_format.h"
#include "settings/settings_text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

namespace {

bool removedBy(const QString& key, const QStringList& removed) {
    return std::any_of(removed.begin(), removed.end(),
                       [&key](const QString& gone) { return isSettingsKeyOrBelow(key, gone); });
}

// The lock file is opened and waited on: anything but a regular file there (a pipe would hold the
// open) is never touched.
bool lockable(const QString& lock) {
    const QFileInfo info(lock);
    return !info.isSymLink() && (!info.exists() || info.isFile());
}

// The keys of the file at path: none for no file, nothing for one that cannot be read as settings text.
std::optional<QSettings::SettingsMap> keysAt(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QSettings::SettingsMap();
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readUpTo(file, PlainIniFormat::kMaxBytes);
    if (!bytes || !PlainIniFormat::isText(*bytes))
        return std::nullopt;
    return PlainIniFormat::parse(*bytes);
}

} // namespace

bool isSettingsKeyOrBelow(const QString& key, const QString& prefix) {
    return prefix.isEmpty() || key == prefix ||
           (key.size() > prefix.size() && key.startsWith(prefix) &&
            key.at(prefix.size()) == QLatin1Char('/'));
}

QSettings::SettingsMap SettingsFile::read() const {
    return keysAt(path_).value_or(QSettings::SettingsMap());
}

bool SettingsFile::change(const QSettings::SettingsMap& values, const QStringList& removed) const {
    const auto refused = [this] {
        SettingsWriteFailures::tell(path_);
        return false;
    };
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        return refused();
    const QString lockName = path_ + QStringLiteral(".lock");
    if (!lockable(lockName))
        return refused();
    QLockFile lock(lockName);
    if (!lock.lock())
        return refused();
    // Under the lock: what the name leads to may have become someone else's file since it was checked
    // (a link pointed at a script, its file rewritten), and only settings text is written over.
    if (!notSettingsTextBecause(path_).isEmpty())
        return refused();
    // One this user may not read is not written over with the new keys alone.
    const std::optional<QSettings::SettingsMap> stored = keysAt(path_);
    if (!stored)
        return refused();
    const QSettings::SettingsMap& before = *stored;
    QSettings::SettingsMap after;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (!removedBy(it.key(), removed))
            after.insert(it.key(), it.value());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        after.insert(it.key(), it.value());
    const QByteArray text = PlainIniFormat::compose(after);
    // Nothing changes: no write, and no file where there was none.
    const bool exists = QFileInfo::exists(path_);
    if ((exists && text == PlainIniFormat::compose(before)) || (!exists && after.isEmpty()))
        return true;
    if (!replaceFileContents(path_, text))
        return refused();
    return true;
}
