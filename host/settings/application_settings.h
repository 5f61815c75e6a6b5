#pragma once

#include "settings/settings_store.h"

// The application settings (the interface's language and units, and the interface's own keys) in
// their INI file, written through the one writer.
class ApplicationSettings : public SettingsStore {
  public:
    ApplicationSettings();
};
