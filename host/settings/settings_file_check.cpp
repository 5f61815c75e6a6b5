#include "settings/settings_file_check.h"

#include "settings/settings_formats.h"
#include "settings/settings_location.h"
#include "settings/settings_text_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString datedName(const QString& file) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("%1.set-aside-%2").arg(file, stamp);
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = QStringLiteral("%1.set-aside-%2-%3").arg(file, stamp).arg(n);
    return name;
}

// Whether QSettings can write the file: it writes a new file beside it and renames that over it,
// so the nearest folder that exists on its way must be writable too.
bool canBeWritten(const QString& file) {
    const QFileInfo info(file);
    if (info.exists() && !(info.isFile() && info.isWritable()))
        return false;
    QFileInfo folder(info.absolutePath());
    while (!folder.exists() && !folder.isSymLink() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    return folder.isDir() && folder.isWritable();
}

// The files QSettings reads for organisation and application in folder: the application's, which it
// writes, then the organisation's.
QStringList storeFiles(const QString& folder, const QString& application, const QString& extension) {
    return {settingsFileIn(folder, application, extension),
            QStringLiteral("%1/%2%3").arg(folder, QCoreApplication::organizationName(), extension)};
}

} // namespace

QList<SettingsFileCheck::Store> SettingsFileCheck::stores() {
    QList<Store> stores{{SettingsFormats::application(),
                         storeFiles(applicationSettingsFolder(), QCoreApplication::applicationName(),
                                    QStringLiteral(".ini"))}};
#if !defined(Q_OS_WIN) && !defined(Q_OS_DARWIN)
    stores.append({SettingsFormats::native(),
                   storeFiles(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                              QStringLiteral("Native"), QStringLiteral(".conf"))});
#endif
    return stores;
}

SettingsFileCheck::Outcome SettingsFileCheck::check(const QList<Store>& stores) {
    Outcome outcome;
    for (const Store& store : stores) {
        const QString written = store.files.first();
        // QSettings also opens the lock file beside the file it writes, and waits on it.
        const QString lock = written + QStringLiteral(".lock");
        bool neverOpen = false;
        for (const QString& file : store.files + QStringList{lock}) {
            const QFileInfo info(file);
            const QString why = file != lock                      ? notSettingsTextBecause(file)
                                : info.exists() && !info.isFile() ? QStringLiteral("no regular file")
                                                                  : QString();
            if (why.isEmpty())
                continue;
            const QString target = datedName(file);
            if (QFile::rename(file, target)) {
                qWarning() << "[Native] settings: moved aside" << file << "to" << target << why;
                // A lock holds no settings: the settings read as ever, nothing to tell.
                if (file != lock)
                    outcome.setAside.append({file, target});
                continue;
            }
            qWarning() << "[Native] settings: could not move aside" << file << why;
            outcome.unread.append(file);
            // The plain reader refuses what is no text, and Qt refuses to open a folder as a file;
            // a fifo or a device, or a lock of either kind, must never be opened.
            if (file == lock || (!info.isFile() && !info.isDir()))
                neverOpen = true;
        }
#ifndef Q_OS_WIN
        // Below a device nothing can be opened or made: a QSettings of this run finds nothing there.
        // The host's own stores never wait on what is no regular file, and their writes are refused.
        if (neverOpen)
            QSettings::setPath(store.format, QSettings::UserScope, nowhere());
#endif
        if (neverOpen || !canBeWritten(written)) {
            const QString folder = QFileInfo(written).absolutePath();
            qWarning() << "[Native] settings: cannot be saved in" << folder;
            if (!outcome.unsaved.contains(folder))
                outcome.unsaved.append(folder);
        }
    }
    return outcome;
}
