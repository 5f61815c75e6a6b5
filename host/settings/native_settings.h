#pragma once

#include <QSettings>

#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
// The native settings ("Brakmor"/"Native") in the platform's native store (the registry, property
// lists), in Qt's native format.
class NativeSettings : public QSettings {
  public:
    NativeSettings();
};
#else
#include "settings/settings_store.h"

// The native settings ("Brakmor"/"Native") where the platform's native store is an INI file: read
// and written as plain INI text in that file, through the one writer.
class NativeSettings : public SettingsStore {
  public:
    NativeSettings();
};
#endif
