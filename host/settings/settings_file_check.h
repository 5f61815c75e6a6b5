#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>

// Looks at this user's settings files before anything opens them. What is no settings text is moved
// aside under a dated name, so that its file (or the file a link leads to) is never written over: a
// file larger than the bound, not UTF-8, holding NUL bytes or no line the settings reader reads (a
// document, prose); through a link, a file that holds anything but sections, the program's keys,
// comments and blank lines (a script, an .env file, another program's config); and anything that is
// no regular file (a fifo would hold the start in its open, a device could be read without end), also
// as the lock file QSettings takes beside the file it writes. Also tells where the settings cannot be
// written, so that the interface can say once that changes will not be kept.
class SettingsFileCheck {
  public:
    struct SetAside {
        QString file;
        QString movedTo;
    };
    struct Outcome {
        QList<SetAside> setAside;
        // Files that could be neither read nor moved aside: their store starts with its defaults.
        QStringList unread;
        // Folders of stores whose file cannot be written.
        QStringList unsaved;
    };
    // One settings store: its format and the files QSettings reads for it in this user's folders, the
    // one it writes first.
    struct Store {
        QSettings::Format format;
        QStringList files;
    };

    // Where a store that must never be opened points for this run: nothing is read or written there.
    static QString nowhere() { return QStringLiteral("/dev/null"); }

    // The application settings and, where the native settings are an INI file, the native settings.
    static QList<Store> stores();
    // Sets aside what cannot be read, in every file of the stores; a store whose file or lock is no
    // regular file and cannot be moved is pointed where nothing is read or written, for this run.
    static Outcome check(const QList<Store>& stores);
};
