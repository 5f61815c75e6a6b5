#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The settings files are read by Qt before anything can check a value: a crafted one (a "@Variant"
// value nested thousands deep) overflows the stack in QSettings and stops every start. Each file is
// looked at first as text and, when it cannot be one the program wrote, moved aside under a dated name,
// so the program starts with the defaults.
class SettingsFileCheck {
  public:
    struct SetAside {
        QString file;
        QString movedTo;
    };

    // Larger than any file the program writes (a full 256 x 256 matrix and its draft take about 600 KB).
    static constexpr qint64 kMaxBytes = 4ll * 1024 * 1024;
    // Brackets nested in one value; the program's own texts (the matrix and the draft) nest two deep.
    static constexpr int kMaxNesting = 32;

    // The two INI files of this user: the application settings and, where the platform's native
    // format is an INI file too, the native settings.
    static QStringList settingsFiles();
    // Why the text cannot be read safely, as a short diagnostic; empty when it can. The program writes
    // plain values only, so any "@" type (after Qt's escapes) is refused.
    static QString refusalOf(const QByteArray& text);
    // Moves each refused file aside; what was moved, and where to.
    static QList<SetAside> setAsideUnsafeFiles(const QStringList& files);
};
