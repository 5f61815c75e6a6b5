#pragma once

#include "settings/settings_file.h"

#include <QAnyStringView>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The keys of one settings file, as QSettings hands them, for the host's own stores: read when first
// asked for, and its changes written through SettingsFile by sync() or when it goes, so that the file
// keeps its owner, group, mode and ACL. Only the keys changed here are written; the others are the
// file's as it is then.
class SettingsStore {
  public:
    explicit SettingsStore(const QString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QVariant value(QAnyStringView key, const QVariant& fallback = {}) const;
    bool contains(QAnyStringView key) const;
    void setValue(QAnyStringView key, const QVariant& value);
    // Sets key unless it holds value's text already: nothing to write then.
    void setChanged(QAnyStringView key, const QVariant& value);
    // The key and every key below it.
    void remove(QAnyStringView key);
    // Every key, whatever the group.
    void clear();

    // Keys are read and written below prefix until endGroup().
    void beginGroup(QAnyStringView prefix);
    void endGroup();
    // The keys of the group (none of its subgroups) and all keys below it, relative to it.
    QStringList childKeys() const;
    QStringList allKeys() const;

    // Writes the changes made so far and reads the file again; a write refused is told (see
    // SettingsFile::change) and status() is then QSettings::AccessError.
    void sync();
    QSettings::Status status() const { return status_; }
    QString fileName() const { return file_.path(); }

  private:
    QString fullKey(QAnyStringView key) const;
    // The file's keys with the changes made here.
    QSettings::SettingsMap& values() const;

    SettingsFile file_;
    mutable std::optional<QSettings::SettingsMap> values_;
    QSettings::SettingsMap changed_;
    QStringList removed_;
    QString group_;
    QSettings::Status status_ = QSettings::NoError;
};
