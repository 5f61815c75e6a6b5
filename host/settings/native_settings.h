#pragma once

#include <QSettings>

// The native settings ("Brakmor"/"Native"). Where the platform's native store is an INI file it is
// read and written as plain INI text in the same file; elsewhere (the registry, property lists) it
// stays in Qt's native format.
class NativeSettings : public QSettings {
  public:
    NativeSettings();
};
