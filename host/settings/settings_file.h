#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

// One INI settings file of this program as plain text (see PlainIniFormat), read from the disk each
// time and written through the files layer's one writer, as documents are: a replaced file keeps
// its owner, group, mode and ACL, and a new one gets what the system gives a new file there. A write
// waits on the lock QSettings takes beside the file, so that it and other instances' stores take
// turns, and reads the file anew under it: only the keys it was given change, and what another
// instance wrote to the others since stays.
class SettingsFile {
  public:
    explicit SettingsFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // The keys and texts the file holds now: none when there is none, or it is no settings text or no
    // regular file (never waited on).
    QSettings::SettingsMap read() const;
    // Sets the keys of values and removes those of removed with every key below them ("group" takes
    // "group/key"), and writes the file when that changes it. False when it could not be written, told
    // through SettingsWriteFailures: its lock or its folder refused, or it is no longer this program's
    // settings text (see notSettingsTextBecause), or the writer refused it.
    bool change(const QSettings::SettingsMap& values, const QStringList& removed) const;

  private:
    QString path_;
};

// Whether key is prefix or below it ("group" takes "group/key"); every key is below "".
bool isSettingsKeyOrBelow(const QString& key, const QString& prefix);
