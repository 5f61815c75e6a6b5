#pragma once

#include <QSettings>

// The settings formats registered with QSettings on first use: the application settings (".ini"
// files) and the native settings where those are an INI file (".conf"), both plain INI text. A file
// that is no longer the program's settings text by the time it is written (see
// notSettingsTextBecause) is not written over: the write fails, as QSettings' AccessError.
class SettingsFormats {
  public:
    static QSettings::Format application();
    static QSettings::Format native();
};
